// Hostile and damaged drawings: blocks that contain themselves, references nested deep and wide, files
// cut short. Each is refused with a reason or handled in bounded work; none crashes the host.

#include "HostFixture.h"
#include "support/Ezdxf.h"

#include "host/Document.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"

#include <QFile>
#include <QTemporaryDir>

namespace hosttest {
namespace {

// DXF text from "code value" groups separated by '|'.
QByteArray Dxf(const QString& groups)
{
    QByteArray out;
    for (const QString& g : groups.split(u'|')) {
        const qsizetype blank = g.indexOf(u' ');
        out += g.left(blank).toUtf8() + '\n' + g.mid(blank + 1).toUtf8() + '\n';
    }
    return out;
}

QString Block(const QString& name, const QString& entities)
{
    return QStringLiteral("0 BLOCK|2 %1|10 0|20 0|%2|0 ENDBLK").arg(name, entities);
}

QString Insert(const QString& name, double x = 0, double y = 0, double scale = 1)
{
    return QStringLiteral("0 INSERT|8 0|2 %1|10 %2|20 %3|41 %4|42 %4").arg(name).arg(x).arg(y).arg(scale);
}

QString Drawing(const QString& blocks, const QString& entities)
{
    return QStringLiteral("0 SECTION|2 BLOCKS|%1|0 ENDSEC|0 SECTION|2 ENTITIES|%2|0 ENDSEC|0 EOF")
        .arg(blocks, entities);
}

const QString Leaf = QStringLiteral("0 LINE|8 0|10 0|20 0|11 1|21 1");

class HostileDrawingTest : public HostTest {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Ten levels of ten references each, scaled down a tenth per level, above a one-line block.
    static QString FanOut()
    {
        QString blocks = Block(QStringLiteral("L10"), Leaf);
        for (int level = 9; level >= 1; --level) {
            QStringList inserts;
            for (int i = 0; i < 10; ++i)
                inserts << Insert(QStringLiteral("L%1").arg(level + 1), i, 0, 0.1);
            blocks += u'|' + Block(QStringLiteral("L%1").arg(level), inserts.join(u'|'));
        }
        return Drawing(blocks, Insert(QStringLiteral("L1")));
    }
    QTemporaryDir dir;
};

TEST_F(HostileDrawingTest, DamagedDrawingsAreRefusedWithTheReason)
{
    // A drawing the host wrote, with blocks, to cut at several points.
    const Variant def = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"FRAME");
    def.Call(u"AddLine", Pt(0, 0), Pt(10, 0));
    def.Call(u"AddAttribute", 2.5, 0, u"Имя", Pt(1, 1), u"NAME", u"Вал");
    space.Call(u"InsertBlock", Pt(5, 5), u"FRAME", 1.0, 1.0, 1.0, 0.0);
    AddLine(0, 0, 30, 40);
    const QByteArray whole = QByteArray::fromStdString(host::WriteDxf(*host::HostCast<host::Document>(doc)));
    auto cutAt = [&](const char* mark, int after = 0) {
        const qsizetype at = whole.lastIndexOf(mark);
        EXPECT_GE(at, 0) << mark;
        return whole.left(at + after);
    };
    // Groups with a NUL character between the two parts.
    auto nul = [](const char* before, const char* after) {
        return Dxf(QString::fromUtf8(before) + QChar(0) + QString::fromUtf8(after));
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error; // a part of the message
    } cases[] = {
        {"a block inserting itself", Dxf(Drawing(Block("A", Insert("A")), Insert("A"))),
         "damaged drawing: the block A contains itself (A -> A)"},
        {"two blocks inserting each other",
         Dxf(Drawing(Block("A", Leaf + u'|' + Insert("B")) + u'|' + Block("B", Insert("A")), Insert("A"))),
         "contains itself (A -> B -> A)"},
        {"a ring below an unreferenced block",
         Dxf(Drawing(Block("TOP", Insert("B")) + u'|' + Block("B", Insert("C")) + u'|' + Block("C", Insert("B")),
                     Leaf)),
         "contains itself (B -> C -> B)"},
        {"the model space inserting itself", Dxf(Drawing(Leaf, Insert("*Model_Space"))),
         "the block *Model_Space contains itself"},
        {"a dimension pictured by its own block",
         Dxf(Drawing(Block("*D1", "0 DIMENSION|8 0|2 *D1|10 0|20 0|13 0|23 0|14 5|24 0|70 32"), Leaf)),
         "the block *D1 contains itself"},
        {"cut inside the header", cutAt("  9\n$HANDSEED"),
         "incomplete drawing: the file ends inside the HEADER section"},
        {"cut inside the tables", cutAt("  2\nBLOCK_RECORD"), "the file ends inside the TABLES section"},
        {"cut inside a block definition", cutAt("100\nAcDbAttributeDefinition"),
         "the block definition FRAME has no end"},
        {"cut inside the entities", cutAt("AcDbLine\n", 9), "the file ends inside the ENTITIES section"},
        {"cut inside a group", cutAt("AcDbLine\n", 13), "incomplete drawing: the file ends inside a group"},
        {"cut before the end mark", cutAt("  0\nEOF"), "incomplete drawing: the file has no end-of-file mark"},
        {"no handle left for the objects it lacks",
         Dxf(QStringLiteral("0 SECTION|2 HEADER|9 $HANDSEED|5 FFFFFFFFFFFFFFFF|0 ENDSEC|0 SECTION|2 ENTITIES|%1|0 "
                            "ENDSEC|0 EOF")
                 .arg(Leaf)),
         "no handle is left for the objects the drawing lacks"},
        // A kind is written by its name up to the NUL: kept as read it would come back as another kind.
        {"an entity kind ending in a NUL", nul("0 SECTION|2 ENTITIES|0 SPLINE", "|8 0|0 ENDSEC|0 EOF"),
         "DXF: an entity kind holds a NUL character at byte 23"},
        {"an entity kind with a NUL after a line",
         nul(("0 SECTION|2 ENTITIES|" + Leaf + "|0 INSERT").toUtf8().constData(), "|2 *Model_Space|0 ENDSEC|0 EOF"),
         "an entity kind holds a NUL character at byte 54"},
        {"an entity kind starting with a NUL in a block",
         nul("0 SECTION|2 BLOCKS|0 BLOCK|2 A|10 0|20 0|0 ", "LINE|8 0|0 ENDBLK|0 ENDSEC|0 EOF"),
         "an entity kind holds a NUL character at byte 43"},
        {"a block without its end",
         Dxf(QStringLiteral("0 SECTION|2 BLOCKS|0 BLOCK|2 A|%1|0 ENDSEC|0 SECTION|2 ENTITIES|%2|0 ENDSEC|0 EOF")
                 .arg(Leaf, Insert("A"))),
         "the block definition A has no end"},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("damaged.dxf"), c.bytes);
        const int before = app.Get(u"Documents").Get(u"Count").ToInt();
        const QString message = MessageOf([&] { app.Get(u"Documents").Call(u"Open", path); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.error))) << c.name << ": " << message.toStdString();
        EXPECT_EQ(ErrorOf([&] { app.Get(u"Documents").Call(u"Open", path); }), host::ErrFile) << c.name;
        EXPECT_EQ(app.Get(u"Documents").Get(u"Count").ToInt(), before) << c.name;
        // The same as the text of a drawing file, opened and packed.
        const QString packed = dir.filePath(QStringLiteral("damaged.dwg"));
        host::drawingfile::Write(packed, c.bytes, QImage());
        EXPECT_TRUE(
            MessageOf([&] { app.Get(u"Documents").Call(u"Open", packed); }).contains(QString::fromUtf8(c.error)))
            << c.name;
        EXPECT_EQ(ErrorOf([&] { host::drawingfile::PackFile(path, dir.filePath(QStringLiteral("out.dwg"))); }),
                  host::ErrFile)
            << c.name;
    }
    // The whole drawing opens.
    EXPECT_EQ(ErrorOf([&] { app.Get(u"Documents").Call(u"Open", Write(QStringLiteral("whole.dxf"), whole)); }), 0);
}

// A polyline whose vertices have no end (SEQEND) opens closed after its last vertex, with a note, and
// is saved with its end: what follows it, and what a command adds, stays outside it, and ezdxf and
// the host read the save as it was meant.
TEST_F(HostileDrawingTest, APolylineWithoutItsEndIsClosedAfterItsLastVertex)
{
    const QString polyline = QStringLiteral("0 POLYLINE|8 0|66 1|70 0|0 VERTEX|8 0|10 0|20 0|0 VERTEX|8 0|10 5|20 5");
    const struct {
        const char* name;
        QString text;
        QStringList types; // of model space, the line added last
    } cases[] = {
        {"at the end of the entities",
         QStringLiteral("0 SECTION|2 ENTITIES|%1|0 ENDSEC|0 EOF").arg(polyline),
         {"POLYLINE", "LINE"}},
        {"before a line",
         QStringLiteral("0 SECTION|2 ENTITIES|%1|%2|0 ENDSEC|0 EOF").arg(polyline, Leaf),
         {"POLYLINE", "LINE", "LINE"}},
        {"in a block definition", Drawing(Block(QStringLiteral("A"), polyline), Insert(QStringLiteral("A"))),
         {"INSERT", "LINE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ClearTranscript();
        Variant opened = app.Get(u"Documents").Call(u"Open", Write(QStringLiteral("open.dxf"), Dxf(c.text)));
        EXPECT_TRUE(host::Transcript().contains(
            QStringLiteral("Polylines without their end (SEQEND) are closed after their last vertex: 1.")))
            << host::Transcript().toStdString();
        opened.Get(u"ModelSpace").Call(u"AddLine", Pt(0, 0), Pt(9, 9));
        const QString saved = dir.filePath(QStringLiteral("saved.dxf"));
        opened.Call(u"SaveAs", saved);
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The vertices, then their end, wherever the polyline lies.
        const qsizetype vertices = text.lastIndexOf("VERTEX\n");
        EXPECT_EQ(text.indexOf("\n  0\n", vertices), text.indexOf("\n  0\nSEQEND\n", vertices));
        const auto report = testsupport::EzdxfAudit(saved);
        EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
        EXPECT_EQ(report.types, c.types);
        host::ClearTranscript();
        Variant again = app.Get(u"Documents").Call(u"Open", saved);
        EXPECT_FALSE(host::Transcript().contains(u"SEQEND")) << host::Transcript().toStdString();
        EXPECT_EQ(again.Get(u"ModelSpace").Get(u"Count").ToInt(), c.types.size());
        opened.Call(u"Close");
        again.Call(u"Close");
    }
}

TEST_F(HostileDrawingTest, DrawingFilesCutShortAreDamagedNotForeign)
{
    const QByteArray text = Dxf(Drawing(Block("A", Leaf), Insert("A")));
    const QByteArray file = host::drawingfile::Pack(text, QImage());
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"cut inside the drawing text", file.left(file.size() - 20), "damaged: incomplete drawing: the drawing text"},
        {"cut inside the image", file.left(0x60), "damaged: incomplete drawing: the image section"},
        {"the payload mark without its image",
         file.left(6) + QByteArray(80, '\0') + file.mid(file.indexOf("VELDOR DXF")),
         "damaged: damaged drawing: its image section is broken"},
        {"a native drawing", QByteArray("AC1018") + QByteArray(200, '\0'), "of the native format (AC1018)"},
    };
    for (const Case& c : cases) {
        const QString message = MessageOf([&] { host::drawingfile::TextOf(c.bytes, QStringLiteral("f.dwg")); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.error))) << c.name << ": " << message.toStdString();
        const QString path = Write(QStringLiteral("cut.dwg"), c.bytes);
        EXPECT_EQ(ErrorOf([&] { app.Get(u"Documents").Call(u"Open", path); }), host::ErrFile) << c.name;
        EXPECT_EQ(ErrorOf([&] { space.Call(u"InsertBlock", Pt(0, 0), path, 1.0, 1.0, 1.0, 0.0); }), host::ErrFile)
            << c.name;
    }
    EXPECT_EQ(host::drawingfile::TextOf(file, QStringLiteral("f.dwg")), text);
}

TEST_F(HostileDrawingTest, ReferencesNestedDeepAndWideCostTheirDefinitionsOnly)
{
    // 10^9 lines when every reference is drawn out; each definition is worked out once.
    const QString path = Write(QStringLiteral("fan.dxf"), Dxf(FanOut()));
    const Variant opened = app.Get(u"Documents").Call(u"Open", path);
    Variant lo, hi;
    opened.Get(u"ModelSpace").Call(u"Item", 0).Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
    double x = 1, y = 1;
    for (int level = 9; level >= 1; --level) {
        x = 9 + 0.1 * x;
        y = 0.1 * y;
    }
    const std::vector<double> low = lo.ToDoubles(), high = hi.ToDoubles();
    EXPECT_NEAR(low[0], 0, 1e-12);
    EXPECT_NEAR(high[0], x, 1e-9);
    EXPECT_NEAR(high[1], y, 1e-15);

    QString error;
    ASSERT_TRUE(host::SaveDxf(opened.ToDispatch(), dir.filePath(QStringLiteral("fan-out.dxf")), &error))
        << error.toStdString();
    ASSERT_TRUE(host::SaveSvg(opened.ToDispatch(), dir.filePath(QStringLiteral("fan-out.svg")), &error))
        << error.toStdString();
    // The picture draws a bounded number of block entities and outlines the rest.
    QFile svg(dir.filePath(QStringLiteral("fan-out.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray picture = svg.readAll();
    EXPECT_LT(picture.count("<line"), 250000);
    EXPECT_GT(picture.count("<rect"), 0);
    host::drawingfile::PackFile(path, dir.filePath(QStringLiteral("fan.dwg")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("fan.dwg"))));
    // Selecting by window works through the same outlines.
    const Variant set = opened.Get(u"SelectionSets").Call(u"Add", u"S");
    set.Call(u"Select", 0, Pt(-1, -1), Pt(10, 1));
    EXPECT_EQ(set.Get(u"Count").ToInt(), 1);
}

TEST_F(HostileDrawingTest, NestedRotatedReferencesKeepTheirOutline)
{
    // A line turned twice by 45 degrees stands upright; its box follows the corners of the inner box.
    const QString path =
        Write(QStringLiteral("turned.dxf"), Dxf(Drawing(Block("B", "0 LINE|8 0|10 0|20 0|11 10|21 0") + u'|' +
                                                            Block("A", "0 INSERT|8 0|2 B|10 0|20 0|50 45"),
                                                        "0 INSERT|8 0|2 A|10 0|20 0|50 45")));
    const Variant opened = app.Get(u"Documents").Call(u"Open", path);
    Variant lo, hi;
    opened.Get(u"ModelSpace").Call(u"Item", 0).Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
    const double h = 10 * std::sqrt(0.5) * std::sqrt(0.5) * 2;
    EXPECT_NEAR(lo.ToDoubles()[0], -h / 2, 1e-9);
    EXPECT_NEAR(lo.ToDoubles()[1], 0, 1e-9);
    EXPECT_NEAR(hi.ToDoubles()[0], h / 2, 1e-9);
    EXPECT_NEAR(hi.ToDoubles()[1], h, 1e-9);
}

TEST_F(HostileDrawingTest, NoBlockCanBeMadeToContainItself)
{
    // A drawing whose block DANGLING refers to a block it does not define, "LOOP".
    const Variant opened =
        app.Get(u"Documents")
            .Call(u"Open", Write(QStringLiteral("host.dxf"), Dxf(Drawing(Block("DANGLING", Insert("LOOP")), Leaf))));
    const Variant ms = opened.Get(u"ModelSpace");
    const int blocks = opened.Get(u"Blocks").Get(u"Count").ToInt();
    struct Case {
        const char* name;
        const char* file; // inserted by its path
        QByteArray bytes;
    } cases[] = {
        {"its model space inserts its own name", "SELF.dxf", Dxf(Drawing(Block("SELF", Leaf), Insert("SELF")))},
        {"through a block of the drawing it goes into", "LOOP.dxf", Dxf(Drawing(Leaf, Insert("DANGLING")))},
        {"through its own blocks", "DEEP.dxf",
         Dxf(Drawing(Block("X", Insert("Y")) + u'|' + Block("Y", Insert("deep")), Insert("X")))},
    };
    for (const Case& c : cases) {
        const QString path = Write(QString::fromUtf8(c.file), c.bytes);
        EXPECT_EQ(ErrorOf([&] { ms.Call(u"InsertBlock", Pt(0, 0), path, 1.0, 1.0, 1.0, 0.0); }), host::ErrInvalidInput)
            << c.name;
        EXPECT_EQ(opened.Get(u"Blocks").Get(u"Count").ToInt(), blocks) << c.name;
    }
    // A block of the file's own name that nothing refers to gives way to the new definition.
    const QString own = Write(QStringLiteral("OWN.dxf"), Dxf(Drawing(Block("OWN", Leaf + u'|' + Leaf), Leaf)));
    ms.Call(u"InsertBlock", Pt(0, 0), own, 1.0, 1.0, 1.0, 0.0);
    EXPECT_EQ(opened.Get(u"Blocks").Call(u"Item", u"OWN").Get(u"Count").ToInt(), 1);

    // Renaming a reference to the block that holds it.
    const Variant outer = opened.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"OUTER");
    opened.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"INNER").Call(u"AddLine", Pt(0, 0), Pt(1, 0));
    const Variant ref = outer.Call(u"InsertBlock", Pt(0, 0), u"INNER", 1.0, 1.0, 1.0, 0.0);
    EXPECT_EQ(ErrorOf([&] { ref.Put(u"Name", u"OUTER"); }), host::ErrInvalidInput);
    EXPECT_EQ(ref.Get(u"Name").ToString(), u"INNER");
    EXPECT_EQ(
        ErrorOf([&] {
            opened.Get(u"Blocks").Call(u"Item", u"INNER").Call(u"InsertBlock", Pt(0, 0), u"OUTER", 1.0, 1.0, 1.0, 0.0);
        }),
        host::ErrInvalidInput);
}

TEST_F(HostileDrawingTest, ADimensionNeverEmptiesAnotherBlock)
{
    // A dimension whose picture names a named block: moving it draws a picture of its own.
    const Variant opened =
        app.Get(u"Documents")
            .Call(u"Open",
                  Write(QStringLiteral("dim.dxf"),
                        Dxf(Drawing(
                            Block("PART", Leaf),
                            "0 DIMENSION|8 0|2 PART|10 0|20 10|13 0|23 0|14 10|24 0|70 32|100 AcDbRotatedDimension|" +
                                Insert("PART")))));
    const Variant dim = opened.Get(u"ModelSpace").Call(u"Item", 0);
    dim.Call(u"Move", Pt(0, 0), Pt(5, 5));
    EXPECT_EQ(opened.Get(u"Blocks").Call(u"Item", u"PART").Get(u"Count").ToInt(), 1);
}

} // namespace
// Counts and flags of a hatch boundary are read as integers: a huge real there is no cast out of range.
TEST_F(HostileDrawingTest, AHatchWithAHugeEdgeCountOpensWithTheEdgesThatAreThere)
{
    const QString path = Write(
        QStringLiteral("hatch.dxf"),
        Dxf(Drawing(Block(QStringLiteral("B"), Leaf),
                    QStringLiteral("0 HATCH|8 0|2 SOLID|70 1|71 0|91 1|92 1e83|93 8.9e82|72 1.5e300|10 0|20 0|11 1|21 "
                                   "0|97 0|75 0|76 1|98 0"))));
    EXPECT_EQ(ErrorOf([&] { app.Get(u"Documents").Call(u"Open", path); }), 0);
}

} // namespace hosttest
