// The groups a drawing brings that the model keeps as read: values far longer than any writer makes,
// codes beyond the usual range, texts beyond ASCII, and a kept entity moved many times, all come back
// as they came.

#include "HostFixture.h"

#include "support/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>

namespace hosttest {
namespace {

class KeptGroupsTest : public HostTest {
protected:
    // Opens a drawing of release 2018 (texts in UTF-8) whose entities section holds `entities`.
    Variant Open(const QByteArray& entities)
    {
        const QString path = dir.filePath(QStringLiteral("in.dxf"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" +
                entities + "  0\nENDSEC\n  0\nEOF\n");
        f.close();
        return app.Get(u"Documents").Call(u"Open", path);
    }
    QByteArray Save(const Variant& opened)
    {
        const QString path = dir.filePath(QStringLiteral("out.dxf"));
        opened.Call(u"SaveAs", path);
        return testsupport::Read(path);
    }
    QTemporaryDir dir;
};

TEST_F(KeptGroupsTest, GroupsOfEveryLengthAndCodeComeBackAsRead)
{
    const QByteArray longText(70000, 'a');
    struct Case {
        const char* what;
        QByteArray groups; // after the entity's kind, written back as they are
    } cases[] = {
        {"a value of 70 000 bytes",
         "  8\n0\n100\nAcDbMText\n 10\n1.5\n 20\n2.5\n 30\n0.0\n  3\n" + longText + "\n  1\nend\n"},
        {"a value of 65 535 bytes",
         "  8\n0\n100\nAcDbMText\n 10\n1.5\n 20\n2.5\n 30\n0.0\n  1\n" + QByteArray(65535, 'b') + "\n"},
        {"a code beyond 16 bits", "  8\n0\n100\nAcDbOther\n40000\nfar\n 10\n1.0\n"},
        {"texts beyond ASCII", "  8\n0\n100\nAcDbMText\n 10\n1.5\n 20\n2.5\n 30\n0.0\n  1\n"
                               "\xD0\x92\xD0\xB0\xD0\xBB\\P\xD0\xBF\xD1\x80\xD1\x8F\xD0\xBC\xD0\xBE\xD0\xB9\n"},
    };
    for (const Case& c : cases) {
        const QByteArray kind = c.groups.contains("AcDbOther") ? "OTHERKIND" : "MTEXT";
        const QByteArray saved = Save(Open("  0\n" + kind + "\n" + c.groups));
        // The common groups (layer) are the host's to write; the kind's own follow as read.
        const QByteArray own = c.groups.mid(c.groups.indexOf("100\n"));
        EXPECT_TRUE(saved.contains("\n" + own)) << c.what;
    }
}

// Each move rewrites the numbers of its points; the texts beside them stay as read, and the numbers
// come back to what they were.
TEST_F(KeptGroupsTest, AKeptEntityMovedManyTimesKeepsItsGroups)
{
    const QByteArray groups = "100\nAcDbMText\n 10\n1.5\n 20\n2.5\n 30\n0.0\n 40\n2.0\n  3\n" + QByteArray(300, 'c') +
                              "\n  1\n\xD0\x92\xD0\xB0\xD0\xBB\\P\xD1\x8F\n 11\n1.0\n 21\n0.0\n 31\n0.0\n";
    const Variant opened = Open("  0\nMTEXT\n  8\n0\n" + groups);
    const Variant text = opened.Get(u"ModelSpace").Call(u"Item", 0);
    for (int i = 0; i < 300; ++i)
        text.Call(u"Move", Pt(0, 0), Pt(1, 2));
    text.Call(u"Move", Pt(300, 600), Pt(0, 0));
    EXPECT_TRUE(Save(opened).contains("\n" + groups));
}

// A kept entity's numbers are parsed when asked, as the reader takes them: blanks around them and a
// leading plus allowed, any spelling std::from_chars reads, anything else 0. The picture shows them.
TEST_F(KeptGroupsTest, NumbersOfAKeptEntityAreReadInEverySpelling)
{
    struct Case {
        const char* value;
        const char* shown; // in the picture, ten significant digits
    } cases[] = {
        {"1.5", "1.5"},
        {"  2.25", "2.25"},
        {"+3.125", "3.125"},
        {"-0.0", "0"},
        {"-4.75", "-4.75"},
        {"0003.50", "3.5"},
        {"1e1", "10"},
        {"-2.5E-1", "-0.25"},
        {".5", "0.5"},
        {"7.", "7"},
        {"123456789012345678", "1.23456789e+17"},
        {"0.1234567890123456789", "0.123456789"},
        {"999999999999999", "1e+15"},
        {"1.2.3", "0"},
        {"12abc", "0"},
        {"-", "0"},
    };
    QByteArray groups = "  0\nLWPOLYLINE\n  8\n0\n100\nAcDbEntity\n100\nAcDbPolyline\n 90\n" +
                        QByteArray::number(qsizetype(std::size(cases))) + "\n 70\n0\n";
    for (const Case& c : cases)
        groups += " 10\n" + QByteArray(c.value) + "\n 20\n1\n";
    const Variant opened = Open(groups);
    const QString path = dir.filePath(QStringLiteral("out.svg"));
    QString error;
    ASSERT_TRUE(host::SaveSvg(opened.ToDispatch(), path, &error)) << error.toStdString();
    const QByteArray svg = testsupport::Read(path);
    QByteArray points;
    for (const Case& c : cases)
        points += (points.isEmpty() ? "" : " ") + QByteArray(c.shown) + ",1";
    EXPECT_TRUE(svg.contains("<polyline points=\"" + points + "\"")) << svg.toStdString();
}

} // namespace
} // namespace hosttest
