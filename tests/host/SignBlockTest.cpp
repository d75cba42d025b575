// What a sign placed as an anonymous block on a leader needs of the host: the leader keeps its
// annotation (in the model and in DXF), anonymous names come in order, and a definition is in use
// exactly while a reference names it, whatever renamed, copied or erased that reference.

#include "HostFixture.h"
#include "support/Ezdxf.h"

#include "host/Document.h"
#include "host/Dxf.h"

#include <QFile>
#include <QTemporaryDir>

namespace hosttest {
namespace {

class SignBlocks : public HostTest {
protected:
    // A reference to a new definition of one line.
    Variant Sign(const QString& name, double x = 0) const
    {
        doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), name).Call(u"AddLine", Pt(0, 0), Pt(5, 5));
        return space.Call(u"InsertBlock", Pt(x, 0), name, 1.0, 1.0, 1.0, 0.0);
    }
    // The groups of every leader of the drawing as written, from the subclass marker to the next entity.
    std::string LeaderGroups() const
    {
        const std::string dxf = host::WriteDxf(*host::HostCast<host::Document>(doc));
        std::string out;
        for (std::size_t at = dxf.find("AcDbLeader"); at != std::string::npos; at = dxf.find("AcDbLeader", at + 1))
            out += dxf.substr(at, dxf.find("\n  0\n", at) - at);
        return out;
    }
    Variant Block(const QString& name) const { return doc.Get(u"Blocks").Call(u"Item", name); }
    host::HRESULT DeleteBlock(const QString& name) const
    {
        return ErrorOf([&] { Block(name).Call(u"Delete"); });
    }
    Variant Reopen(const QString& file) const
    {
        const std::string dxf = host::WriteDxf(*host::HostCast<host::Document>(doc));
        const QString path = files.filePath(file);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dxf.data(), static_cast<qint64>(dxf.size()));
        f.close();
        return app.Get(u"Documents").Call(u"Open", path);
    }
    QTemporaryDir files;
};

TEST_F(SignBlocks, ALeaderKeepsItsBlockAnnotationInTheModelAndInTheFile)
{
    const Variant ref = Sign(QStringLiteral("SIGN"), 12);
    const Variant leader = space.Call(u"AddLeader", Variant::Doubles({0, 0, 0, 10, 10, 0, 30, 10, 0}), ref, 2);
    EXPECT_EQ(leader.Get(u"Annotation").Get(u"Handle").ToString(), ref.Get(u"Handle").ToString());
    // Made anonymous, the reference is still the annotation.
    ref.Call(u"ConvertToAnonymousBlock");
    EXPECT_EQ(leader.Get(u"Annotation").Get(u"Name").ToString(), u"*U1");

    const std::string dxf = host::WriteDxf(*host::HostCast<host::Document>(doc));
    const std::string leaderGroups = LeaderGroups();
    EXPECT_NE(leaderGroups.find("\n 73\n2\n"), std::string::npos);
    EXPECT_NE(leaderGroups.find("\n340\n" + ref.Get(u"Handle").ToString().toStdString() + "\n"), std::string::npos);

    const Variant reopened = Reopen(QStringLiteral("annotated.dxf"));
    const Variant ms = reopened.Get(u"ModelSpace");
    const Variant readLeader = ms.Call(u"Item", 1);
    ASSERT_EQ(readLeader.Get(u"ObjectName").ToString(), u"AcDbLeader");
    EXPECT_EQ(readLeader.Get(u"Annotation").Get(u"Handle").ToString(), ref.Get(u"Handle").ToString());
    EXPECT_EQ(host::WriteDxf(*host::HostCast<host::Document>(reopened)), dxf);
}

TEST_F(SignBlocks, ALeaderWithoutAnnotationOrWithAnErasedOneWritesNone)
{
    const Variant bare = space.Call(u"AddLeader", Variant::Doubles({0, 0, 0, 10, 10, 0}), Variant(), 2);
    EXPECT_TRUE(bare.Get(u"Annotation").IsClear());
    const Variant ref = Sign(QStringLiteral("SIGN"));
    const Variant leader = space.Call(u"AddLeader", Variant::Doubles({0, 0, 0, 10, 10, 0}), ref, 2);
    ref.Call(u"Delete");
    EXPECT_TRUE(leader.Get(u"Annotation").IsClear());
    const std::string leaders = LeaderGroups();
    EXPECT_EQ(leaders.find("\n340\n"), std::string::npos);
    const std::size_t first = leaders.find("\n 73\n3\n");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(leaders.rfind("\n 73\n3\n"), first) << "both leaders without annotation";
}

TEST_F(SignBlocks, AnAnnotationOtherThanTextToleranceOrBlockIsRefused)
{
    const Variant others[] = {AddLine(0, 0, 1, 1), space.Call(u"AddCircle", Pt(0, 0), 1.0),
                              space.Call(u"AddText", u"A", Pt(0, 0), 2.5),
                              space.Call(u"AddLeader", Variant::Doubles({0, 0, 0, 1, 1, 0}), Variant(), 2)};
    for (const Variant& other : others) {
        const int count = space.Get(u"Count").ToInt();
        EXPECT_EQ(ErrorOf([&] {
                      space.Call(u"AddLeader", Variant::Doubles({0, 0, 0, 10, 10, 0}), other, 2);
                  }),
                  host::ErrInvalidInput)
            << other.Get(u"ObjectName").ToString().toStdString();
        EXPECT_EQ(space.Get(u"Count").ToInt(), count);
    }
    EXPECT_EQ(ErrorOf([&] {
                  space.Call(u"AddLeader", Variant::Doubles({0, 0, 0, 10, 10, 0}), 5, 2);
              }),
              host::ErrInvalidInput);
}

TEST_F(SignBlocks, AnonymousNamesComeInOrderAndAreFoundInAnyCase)
{
    for (int i = 0; i < 3; ++i) {
        const Variant ref = Sign(QStringLiteral("TEMP"), i * 10);
        ref.Call(u"ConvertToAnonymousBlock");
        EXPECT_EQ(ref.Get(u"Name").ToString(), QStringLiteral("*U%1").arg(i + 1));
        EXPECT_EQ(DeleteBlock(QStringLiteral("temp")), 0) << "the named definition is free again";
    }
    EXPECT_EQ(Block(QStringLiteral("*u2")).Get(u"Name").ToString(), u"*U2");
    EXPECT_EQ(Block(QStringLiteral("*U3")).Get(u"Count").ToInt(), 1);
}

TEST_F(SignBlocks, ADefinitionIsInUseExactlyWhileAReferenceNamesIt)
{
    const Variant a = Sign(QStringLiteral("A"));
    Sign(QStringLiteral("B"));
    EXPECT_EQ(DeleteBlock(QStringLiteral("a")), host::ErrReferenced);

    // A second reference uses it too; renaming the first moves its use.
    const Variant copy = space.Call(u"InsertBlock", Pt(9, 9), u"a", 1.0, 1.0, 1.0, 0.0);
    a.Put(u"Name", u"B");
    EXPECT_EQ(DeleteBlock(QStringLiteral("A")), host::ErrReferenced);
    copy.Call(u"Delete");
    EXPECT_EQ(DeleteBlock(QStringLiteral("A")), 0);

    // A reference inside a definition uses what it names until that definition goes.
    const Variant outer = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"OUTER");
    doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"INNER").Call(u"AddLine", Pt(0, 0), Pt(1, 0));
    outer.Call(u"InsertBlock", Pt(0, 0), u"INNER", 1.0, 1.0, 1.0, 0.0);
    EXPECT_EQ(DeleteBlock(QStringLiteral("INNER")), host::ErrReferenced);
    EXPECT_EQ(DeleteBlock(QStringLiteral("OUTER")), 0);
    EXPECT_EQ(DeleteBlock(QStringLiteral("INNER")), 0);

    // A read drawing counts the references it holds.
    const Variant reopened = Reopen(QStringLiteral("used.dxf"));
    EXPECT_EQ(ErrorOf([&] { reopened.Get(u"Blocks").Call(u"Item", u"B").Call(u"Delete"); }), host::ErrReferenced);
}

} // namespace
} // namespace hosttest
