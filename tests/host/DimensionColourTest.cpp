// A dimension's text colour: a change gives the picture's text the colour and keeps the rest of the
// picture as drawn, and what is drawn and saved is what drawing the whole picture anew gives.

#include "HostFixture.h"

#include "host/Dimension.h"
#include "host/Document.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

using automation::Variant;
using hosttest::HostTest;

using DimensionColour = HostTest;

const host::Block* PictureOf(const Variant& doc, const Variant& dim)
{
    const auto& d = *host::HostCast<host::Dimension>(dim);
    return host::HostCast<host::Document>(doc)->Blocks().FindAs<host::Block>(d.blockName);
}

// The picture's entities, held so that none of them is freed and its place taken by a new one.
std::vector<automation::Ptr<host::Entity>> Drawn(const host::Block& block)
{
    return {block.Entities().begin(), block.Entities().end()};
}

QString Saved(const Variant& doc, const QString& path, bool svg)
{
    QString error;
    EXPECT_TRUE(svg ? host::SaveSvg(doc.ToDispatch(), path, &error) : host::SaveDxf(doc.ToDispatch(), path, &error))
        << error.toStdString();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll());
}

// A DXF with each handle replaced by the order it first appears in: a picture drawn anew takes new
// handles, which is all that may tell it from one recoloured.
QString HandlesInOrder(const QString& dxf)
{
    const QStringList lines = dxf.split(u'\n');
    QHash<QString, int> order;
    QStringList out;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        QString value = lines[i + 1].trimmed();
        const bool handle = code == 5 || code == 105 || (code >= 320 && code <= 369) || (code >= 390 && code <= 399) ||
                            code == 480 || code == 481 || code == 1005;
        if (handle) {
            auto at = order.constFind(value);
            if (at == order.constEnd())
                at = order.insert(value, int(order.size()));
            value = QString::number(*at);
        }
        out << QString::number(code) << value;
    }
    return out.join(u'\n');
}

// An ezdxf drawing with one dimension whose picture ezdxf drew, its text typed over the value.
QString EzdxfDimension(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new("R2000", setup=True)
msp = doc.modelspace()
msp.add_linear_dim(base=(15, 10), p1=(0, 0), p2=(30, 0), text="25").render()
doc.saveas(sys.argv[1])
)"),
                                                 path});
    EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    return path;
}

TEST_F(DimensionColour, AColourChangeRecoloursTheTextWithoutDrawingThePictureAgain)
{
    const Variant dim = space.Call(u"AddDimRotated", Pt(0, 0), Pt(25, 0), Pt(10, 10), 0.0);
    dim.Put(u"TextOverride", QStringLiteral("30"));
    const host::Block* block = PictureOf(doc, dim);
    ASSERT_NE(block, nullptr);
    const std::vector<automation::Ptr<host::Entity>> before = Drawn(*block);
    ASSERT_GT(before.size(), 1u);
    for (int colour : {1, 256, 0, 44}) {
        SCOPED_TRACE(colour);
        dim.Put(u"TextColor", colour);
        dim.Call(u"Update");
        EXPECT_EQ(dim.Get(u"TextColor").ToInt(), colour);
        EXPECT_EQ(Drawn(*block), before) << "the lines and arrows stay as they were drawn";
        EXPECT_STREQ(block->Entities().back()->DxfName(), "MTEXT");
        EXPECT_EQ(block->Entities().back()->Color(), colour);
    }
    // Any other change draws the picture anew, its text in the colour set.
    dim.Put(u"TextOverride", QStringLiteral("31"));
    EXPECT_NE(block->Entities().back(), before.back());
    EXPECT_EQ(block->Entities().back()->Color(), 44);
}

// Each case makes a drawing with one dimension, the first entity of its model space, in a new
// document; the same drawing is made twice: one recoloured, the other recoloured and drawn anew (its
// text put back as it was).
struct ColourCase {
    const char* name;
    std::function<Variant(const Variant& documents, const QString& dir, int turn)> make;
};

Variant NewDimension(const Variant& documents, const char* text)
{
    const Variant d = documents.Call(u"Add");
    const Variant dim = d.Get(u"ModelSpace")
                            .Call(u"AddDimRotated", Variant::Doubles({0, 0, 0}), Variant::Doubles({25, 0, 0}),
                                  Variant::Doubles({10, 10, 0}), 0.0);
    if (*text)
        dim.Put(u"TextOverride", QString::fromUtf8(text));
    return d;
}

TEST_F(DimensionColour, ARecolouredPictureIsThePictureDrawnAnew)
{
    QTemporaryDir dir;
    const QString ezdxf = EzdxfDimension(dir.filePath(QStringLiteral("ezdxf.dxf")));
    const std::vector<ColourCase> cases = {
        {"the host's own, showing its value",
         [](const Variant& ds, const QString&, int) { return NewDimension(ds, ""); }},
        {"the host's own, its text typed over the value",
         [](const Variant& ds, const QString&, int) { return NewDimension(ds, "25 max"); }},
        {"a file's, its picture drawn by ezdxf",
         [&ezdxf](const Variant& ds, const QString& d, int turn) {
             // Each copy its own file, so that each is a document of its own.
             const QString copy = QStringLiteral("%1/copy%2.dxf").arg(d).arg(turn);
             QFile::remove(copy);
             EXPECT_TRUE(QFile::copy(ezdxf, copy));
             return ds.Call(u"Open", copy);
         }},
        {"the host's own, saved and opened again",
         [](const Variant& ds, const QString& d, int turn) {
             const QString file = QStringLiteral("%1/own%2.dxf").arg(d).arg(turn);
             QString error;
             EXPECT_TRUE(host::SaveDxf(NewDimension(ds, "25").ToDispatch(), file, &error)) << error.toStdString();
             return ds.Call(u"Open", file);
         }},
        {"the host's own, a line added to its picture since",
         [](const Variant& ds, const QString&, int) {
             const Variant d = NewDimension(ds, "25");
             const auto& dim = *host::HostCast<host::Dimension>(d.Get(u"ModelSpace").Call(u"Item", 0));
             d.Get(u"Blocks")
                 .Call(u"Item", dim.blockName)
                 .Call(u"AddLine", Variant::Doubles({0, 0, 0}), Variant::Doubles({5, 5, 0}));
             return d;
         }},
    };
    const Variant documents = app.Get(u"Documents");
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant recoloured = c.make(documents, dir.path(), 0), drawn = c.make(documents, dir.path(), 1);
        const Variant a = recoloured.Get(u"ModelSpace").Call(u"Item", 0), b = drawn.Get(u"ModelSpace").Call(u"Item", 0);
        for (const Variant& dim : {a, b}) {
            dim.Put(u"TextColor", 3);
            dim.Call(u"Update");
        }
        b.Put(u"TextOverride", b.Get(u"TextOverride"));
        const host::Block *pa = PictureOf(recoloured, a), *pb = PictureOf(drawn, b);
        ASSERT_TRUE(pa && pb);
        ASSERT_EQ(pa->Entities().size(), pb->Entities().size());
        EXPECT_EQ(pa->Entities().back()->Color(), 3);
        const QString at = dir.filePath(QStringLiteral("a")), bt = dir.filePath(QStringLiteral("b"));
        EXPECT_EQ(HandlesInOrder(Saved(recoloured, at + QStringLiteral(".dxf"), false)).toStdString(),
                  HandlesInOrder(Saved(drawn, bt + QStringLiteral(".dxf"), false)).toStdString());
        EXPECT_EQ(Saved(recoloured, at + QStringLiteral(".svg"), true).toStdString(),
                  Saved(drawn, bt + QStringLiteral(".svg"), true).toStdString());
        recoloured.Call(u"Close");
        drawn.Call(u"Close");
    }
}

} // namespace
