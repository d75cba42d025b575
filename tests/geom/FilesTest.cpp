// Drawings with blocks, attributes, hatches, splines and dimensions written as DXF (audited by ezdxf)
// and packed into our drawing file: opened again, and inserted as a block.

#include "host/HostFixture.h"
#include "support/Ezdxf.h"

#include "host/Document.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <numbers>

namespace hosttest {
namespace {

constexpr double Pi = std::numbers::pi;

class FilesTest : public HostTest {
protected:
    // A sheet: a title block definition with attributes, inserted and made anonymous, a sector
    // hatch, a break line, one dimension of each kind, and current layer and styles of its own.
    void Fill(const Variant& d)
    {
        const Variant s = d.Get(u"ModelSpace");
        d.Get(u"Layers").Call(u"Add", u"Рамка");
        d.Get(u"TextStyles").Call(u"Add", u"ГОСТ").Put(u"FontFile", u"gost.shx");
        d.Get(u"DimStyles").Call(u"Add", u"ЕСКД");
        d.Put(u"ActiveLayer", d.Get(u"Layers").Call(u"Item", u"Рамка"));
        d.Put(u"ActiveTextStyle", d.Get(u"TextStyles").Call(u"Item", u"ГОСТ"));
        d.Put(u"ActiveDimStyle", d.Get(u"DimStyles").Call(u"Item", u"ЕСКД"));
        d.Get(u"SummaryInfo").Put(u"Comments", u"Формат А4");

        const Variant def = d.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"TITLE");
        def.Call(u"AddLine", Pt(0, 0), Pt(185, 0));
        def.Call(u"AddLine", Pt(185, 0), Pt(185, 55));
        def.Call(u"AddAttribute", 5.0, 16, u"Обозначение", Pt(70, 40), u"DOC_DES", u"АБВГ.123456.001");
        const Variant name = def.Call(u"AddAttribute", 7.0, 0, u"Наименование", Pt(70, 20), u"DOC_NAME", u"Вал");
        name.Put(u"MTextAttribute", true);
        name.Put(u"MTextAttributeContent", u"\\W0.8;Вал\\Pступенчатый");
        def.Call(u"AddAttribute", 2.5, 1, u"", Pt(0, 0), u"POSS-47A1-B8DE-7AC0F69B0B7E", u"-1");
        const Variant ref = s.Call(u"InsertBlock", Pt(25, 5), u"TITLE", 1.0, 1.0, 1.0, 0.0);
        ref.Call(u"SetXData", Variant::Shorts({1001, 1002, 1070, 1000, 1002}),
                 Variant::Variants({Variant(u"FRMT-4A4B-B54F-D2629F524B30"), Variant(u"{"), Variant::I2(1),
                                    Variant(u"Сталь 45"), Variant(u"}")}));
        ref.Call(u"ConvertToAnonymousBlock");
        d.Get(u"Blocks").Call(u"Item", u"TITLE").Call(u"Delete");

        const Variant l1 = s.Call(u"AddLine", Pt(50, 110), Pt(50, 100)),
                      l2 = s.Call(u"AddLine", Pt(60, 100), Pt(50, 100));
        const Variant arc = s.Call(u"AddArc", Pt(50, 100), 10.0, 0.0, Pi / 2);
        const Variant hatch = s.Call(u"AddHatch", 1, u"SOLID", false, 0);
        hatch.Call(u"AppendOuterLoop", Variant::Objects({arc.ToDispatch(), l1.ToDispatch(), l2.ToDispatch()}));
        hatch.Call(u"Evaluate");
        for (const Variant& e : {l1, l2, arc})
            e.Call(u"Delete");

        s.Call(u"AddSpline", Variant::Doubles({0, 150, 0, 24.9, 152.2, 0, 74.7, 143.5, 0, 100, 150, 0}),
               Pt(0.996, 0.087), Pt(0.968, 0.25));

        const Variant dims[] = {
            s.Call(u"AddDimRotated", Pt(0, 200), Pt(30, 240), Pt(0, 250), 0.0),
            s.Call(u"AddDimAligned", Pt(0, 200), Pt(30, 240), Pt(0, 250)),
            s.Call(u"AddDimAngular", Pt(100, 200), Pt(110, 200), Pt(100, 210), Pt(105, 205)),
            s.Call(u"AddDim3PointAngular", Pt(100, 200), Pt(90, 200), Pt(100, 190), Pt(95, 195)),
            s.Call(u"AddDimDiametric", Pt(140, 200), Pt(160, 200), 5.0),
            s.Call(u"AddDimRadial", Pt(150, 250), Pt(156, 258), 5.0),
            s.Call(u"AddDimRadialLarge", Pt(0, 300), Pt(0, 400), Pt(0, 320), Pt(5, 330), Pi / 4),
            s.Call(u"AddDimOrdinate", Pt(12, 300), Pt(12, 330), true),
            s.Call(u"AddDimArc", Pt(200, 200), Pt(210, 200), Pt(200, 210), Pt(208, 208)),
        };
        dims[0].Put(u"TextOverride", u"%%c<>H7");
        dims[0].Put(u"DecimalSeparator", u",");
        dims[0].Put(u"PrimaryUnitsPrecision", 2);
        dims[0].Put(u"LinearScaleFactor", 2.0);
        dims[0].Put(u"TextColor", Variant::UI4(1));
        dims[2].Put(u"AngleFormat", 1);
        dims[2].Put(u"TextPrecision", 3);
    }

    // What the filled drawing must read back as.
    void Check(const Variant& d)
    {
        const Variant s = d.Get(u"ModelSpace");
        std::map<int, int> kinds;
        for (int i = 0; i < s.Get(u"Count").ToInt(); ++i)
            ++kinds[s.Call(u"Item", i).Get(u"EntityType").ToInt()];
        const std::map<int, int> expected{{7, 1},  {17, 1}, {30, 1}, {15, 1}, {9, 1},  {10, 1},
                                          {11, 1}, {12, 1}, {14, 1}, {45, 1}, {13, 1}, {44, 1}};
        EXPECT_EQ(kinds, expected);
        EXPECT_EQ(d.Get(u"ActiveLayer").Get(u"Name").ToString(), u"Рамка");
        EXPECT_EQ(d.Get(u"ActiveTextStyle").Get(u"Name").ToString(), u"ГОСТ");
        EXPECT_EQ(d.Get(u"ActiveDimStyle").Get(u"Name").ToString(), u"ЕСКД");
        EXPECT_EQ(d.Get(u"SummaryInfo").Get(u"Comments").ToString(), u"Формат А4");
        for (int i = 0; i < s.Get(u"Count").ToInt(); ++i) {
            const Variant e = s.Call(u"Item", i);
            switch (e.Get(u"EntityType").ToInt()) {
            case 7: {
                EXPECT_TRUE(e.Get(u"Name").ToString().startsWith(u"*U"));
                const Variant attrs = e.Call(u"GetAttributes");
                ASSERT_EQ(attrs.ArrayData().Length(), 3);
                EXPECT_EQ(attrs.Element(0).Get(u"TextString").ToString(), u"АБВГ.123456.001");
                EXPECT_TRUE(attrs.Element(0).Get(u"LockPosition").ToBool());
                EXPECT_TRUE(attrs.Element(1).Get(u"MTextAttribute").ToBool());
                EXPECT_EQ(attrs.Element(1).Get(u"MTextAttributeContent").ToString(), u"\\W0.8;Вал\\Pступенчатый");
                EXPECT_TRUE(attrs.Element(2).Get(u"Invisible").ToBool());
                Variant codes, values;
                e.Call(u"GetXData", u"FRMT-4A4B-B54F-D2629F524B30", Variant::ByRef(&codes), Variant::ByRef(&values));
                EXPECT_EQ(values.Element(3).ToString(), u"Сталь 45");
                break;
            }
            case 17:
                EXPECT_NEAR(e.Get(u"Area").ToDouble(), 25 * Pi, 1e-9);
                break;
            case 30:
                EXPECT_EQ(e.Get(u"FitPoints").ToDoubles(),
                          (std::vector<double>{0, 150, 0, 24.9, 152.2, 0, 74.7, 143.5, 0, 100, 150, 0}));
                break;
            case 15:
                EXPECT_EQ(e.Get(u"TextOverride").ToString(), u"%%c<>H7");
                EXPECT_EQ(e.Get(u"DecimalSeparator").ToString(), u",");
                EXPECT_EQ(e.Get(u"PrimaryUnitsPrecision").ToInt(), 2);
                EXPECT_EQ(e.Get(u"LinearScaleFactor").ToDouble(), 2.0);
                EXPECT_EQ(e.Get(u"TextColor").ToInt(), 1);
                EXPECT_EQ(e.Get(u"TextStyle").ToString(), u"ГОСТ");
                EXPECT_NEAR(e.Get(u"Measurement").ToDouble(), 30, 1e-9);
                break;
            case 10:
                EXPECT_EQ(e.Get(u"AngleFormat").ToInt(), 1);
                EXPECT_EQ(e.Get(u"TextPrecision").ToInt(), 3);
                EXPECT_NEAR(e.Get(u"Measurement").ToDouble(), Pi / 2, 1e-9);
                break;
            case 44:
                EXPECT_EQ(e.Get(u"EntityName").ToString(), u"AcDbArcDimension");
                EXPECT_NEAR(e.Get(u"Measurement").ToDouble(), 5 * Pi, 1e-9);
                break;
            case 13:
                EXPECT_NEAR(e.Get(u"Measurement").ToDouble(), 12, 1e-9);
                break;
            default:
                break;
            }
        }
    }

    QTemporaryDir dir;
};

TEST_F(FilesTest, DxfAuditsCleanAndReadsBack)
{
    Fill(doc);
    const QString path = dir.filePath(QStringLiteral("sheet.dxf"));
    QString error;
    ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), path, &error)) << error.toStdString();
    const auto report = testsupport::EzdxfAudit(path);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    Check(app.Get(u"Documents").Call(u"Open", path, true));
}

TEST_F(FilesTest, OpeningDropsAnonymousBlocksNoReferenceUses)
{
    const Variant def = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"ROW");
    def.Call(u"AddLine", Pt(0, 0), Pt(5, 0));
    std::vector<Variant> refs;
    for (int i = 0; i < 3; ++i) {
        refs.push_back(space.Call(u"InsertBlock", Pt(i * 10, 0), u"ROW", 1.0, 1.0, 1.0, 0.0));
        refs.back().Call(u"ConvertToAnonymousBlock");
    }
    // *U2 left without its reference, *U3 used only inside an unused *U4.
    const QString second = refs[1].Get(u"Name").ToString();
    refs[1].Call(u"Delete");
    const QString third = refs[2].Get(u"Name").ToString();
    const Variant nest = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"NEST");
    nest.Call(u"InsertBlock", Pt(0, 0), third, 1.0, 1.0, 1.0, 0.0);
    const Variant outer = space.Call(u"InsertBlock", Pt(50, 0), u"NEST", 1.0, 1.0, 1.0, 0.0);
    outer.Call(u"ConvertToAnonymousBlock");
    const QString fourth = outer.Get(u"Name").ToString();
    outer.Call(u"Delete");
    nest.Call(u"Delete");
    refs[2].Call(u"Delete");
    const QString path = dir.filePath(QStringLiteral("anonymous.dxf"));
    QString error;
    ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), path, &error)) << error.toStdString();
    const Variant opened = app.Get(u"Documents").Call(u"Open", path, true);
    QStringList names;
    const Variant blocks = opened.Get(u"Blocks");
    for (int i = 0; i < blocks.Get(u"Count").ToInt(); ++i)
        names << blocks.Call(u"Item", i).Get(u"Name").ToString();
    EXPECT_TRUE(names.contains(refs[0].Get(u"Name").ToString()));
    for (const QString& gone : {second, third, fourth})
        EXPECT_FALSE(names.contains(gone)) << gone.toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("ROW"))) << "named definitions stay";
}

TEST_F(FilesTest, PackedDrawingOpensAndInsertsAsABlock)
{
    Fill(doc);
    const QString dxf = dir.filePath(QStringLiteral("A4.dxf")), dwg = dir.filePath(QStringLiteral("A4.dwg"));
    QString error;
    ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), dxf, &error)) << error.toStdString();
    host::drawingfile::PackFile(dxf, dwg);
    QFile f(dwg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("AC1015"));
    const auto preview = host::drawingfile::Preview(bytes);
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->isNull());
    int drawn = 0;
    for (int y = 0; y < preview->height(); ++y)
        for (int x = 0; x < preview->width(); ++x)
            drawn += preview->pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(drawn, 100); // the drawing is in the picture

    Check(app.Get(u"Documents").Call(u"Open", dwg, true));

    // Into a new drawing: a definition named after the file, with the file's layers and styles. Its
    // anonymous blocks take new names where the drawing has ones of the same names already.
    const Variant target = app.Get(u"Documents").Call(u"Add");
    const Variant own = target.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"OWN");
    own.Call(u"AddCircle", Pt(0, 0), 1.0);
    target.Get(u"ModelSpace")
        .Call(u"InsertBlock", Pt(0, 0), u"OWN", 1.0, 1.0, 1.0, 0.0)
        .Call(u"ConvertToAnonymousBlock");
    target.Get(u"ModelSpace").Call(u"AddDimAligned", Pt(0, 0), Pt(1, 0), Pt(0, 1));
    const Variant ref = target.Get(u"ModelSpace").Call(u"InsertBlock", Pt(10, 10), dwg, 1.0, 1.0, 1.0, 0.0);
    const Variant inserted = target.Get(u"Blocks").Call(u"Item", u"A4");
    for (int i = 0; i < inserted.Get(u"Count").ToInt(); ++i) {
        const Variant e = inserted.Call(u"Item", i);
        if (e.Get(u"EntityType").ToInt() == 7) {
            EXPECT_NE(e.Get(u"Name").ToString(), u"*U1");
            EXPECT_EQ(target.Get(u"Blocks").Call(u"Item", e.Get(u"Name").ToString()).Get(u"Count").ToInt(), 5);
        }
    }
    EXPECT_EQ(target.Get(u"Blocks").Call(u"Item", u"*U1").Get(u"Count").ToInt(), 1);
    EXPECT_EQ(ref.Get(u"Name").ToString(), u"A4");
    EXPECT_GT(target.Get(u"Blocks").Call(u"Item", u"A4").Get(u"Count").ToInt(), 10);
    EXPECT_EQ(target.Get(u"Layers").Call(u"Item", u"рамка").Get(u"Name").ToString(), u"Рамка");
    EXPECT_EQ(target.Get(u"TextStyles").Call(u"Item", u"ГОСТ").Get(u"FontFile").ToString(), u"gost.shx");
    ref.Call(u"ConvertToAnonymousBlock");
    target.Get(u"Blocks").Call(u"Item", u"A4").Call(u"Delete");
    const QString saved = dir.filePath(QStringLiteral("target.dxf"));
    ASSERT_TRUE(host::SaveDxf(target.ToDispatch(), saved, &error)) << error.toStdString();
    const auto report = testsupport::EzdxfAudit(saved);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
}

TEST_F(FilesTest, NativeDrawingWithoutOurTextIsRefused)
{
    const QString dwg = dir.filePath(QStringLiteral("native.dwg"));
    QByteArray bytes = host::drawingfile::Pack("", QImage());
    bytes.truncate(bytes.indexOf("VELDOR"));
    bytes.replace(0, 6, "AC1018");
    QFile f(dwg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const std::size_t before = std::size_t(app.Get(u"Documents").Get(u"Count").ToInt());
    EXPECT_EQ(ErrorOf([&] { app.Get(u"Documents").Call(u"Open", dwg, true); }), host::ErrFile);
    EXPECT_EQ(std::size_t(app.Get(u"Documents").Get(u"Count").ToInt()), before);
    EXPECT_EQ(ErrorOf([&] { space.Call(u"InsertBlock", Pt(0, 0), dwg, 1.0, 1.0, 1.0, 0.0); }), host::ErrFile);
    EXPECT_EQ(space.Get(u"Count").ToInt(), 0);
    EXPECT_EQ(ErrorOf([&] {
                  space.Call(u"InsertBlock", Pt(0, 0), dir.filePath(QStringLiteral("none.dwg")), 1.0, 1.0, 1.0, 0.0);
              }),
              host::ErrFile);
}

} // namespace
} // namespace hosttest

namespace hosttest {
namespace {

TEST_F(FilesTest, PackFromTheCommandLine)
{
    space.Call(u"AddCircle", Pt(0, 0), 10.0);
    const QString dxf = dir.filePath(QStringLiteral("in.dxf")), dwg = dir.filePath(QStringLiteral("out.dwg"));
    QString error;
    ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), dxf, &error)) << error.toStdString();
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/veldor-host");
    struct Case {
        QString in;
        int exitCode;
    };
    for (const Case& c : {Case{dxf, 0}, Case{dir.filePath(QStringLiteral("missing.dxf")), 2}}) {
        QProcess p;
        p.start(tool, {QStringLiteral("pack"), c.in, dwg});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << p.readAllStandardOutput().toStdString();
    }
    QFile f(dwg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("AC1015"));
    EXPECT_TRUE(host::drawingfile::Payload(bytes));
    EXPECT_TRUE(host::drawingfile::Preview(bytes));
}

} // namespace
} // namespace hosttest

namespace hosttest {
namespace {

// A DXF file with one SPLINE entity of the given groups.
QByteArray SplineDxf(const char* groups)
{
    return QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nSPLINE\n  8\n0\n100\nAcDbEntity\n100\nAcDbSpline\n") + groups +
           "  0\nENDSEC\n  0\nEOF\n";
}

// A spline the host cannot make a curve of is kept as the file holds it, never the drawing refused.
TEST_F(FilesTest, SplinesOfOtherProgramsAreReadOrKeptAsRead)
{
    struct Case {
        const char* name;
        const char* groups;
        int fitPoints, controlPoints; // -1: kept as read
    };
    const Case cases[] = {
        {"control points and knots only",
         " 71\n3\n 40\n0\n 40\n0\n 40\n0\n 40\n0\n 40\n1\n 40\n2\n 40\n2\n 40\n2\n 40\n2\n"
         " 10\n0\n 20\n0\n 30\n0\n 10\n1\n 20\n3\n 30\n0\n 10\n3\n 20\n3\n 30\n0\n 10\n4\n 20\n0\n 30\n0\n"
         " 10\n6\n 20\n1\n 30\n0\n",
         0, 7},
        {"fit points with tangents", " 71\n3\n 12\n1\n 22\n0\n 32\n0\n 11\n0\n 21\n0\n 31\n0\n 11\n5\n 21\n5\n 31\n0\n",
         2, 4},
        {"a rational spline", " 71\n3\n 41\n1\n 10\n0\n 20\n0\n 30\n0\n", -1, 0},
        {"knots that do not fit", " 71\n3\n 40\n0\n 40\n1\n 10\n0\n 20\n0\n 30\n0\n 10\n1\n 20\n1\n 30\n0\n", -1, 0},
        {"a coordinate without its x", " 20\n5\n", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("spline.dxf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(SplineDxf(c.groups));
        f.close();
        const Variant opened = app.Get(u"Documents").Call(u"Open", path, true);
        if (c.fitPoints < 0) {
            ASSERT_EQ(opened.Get(u"ModelSpace").Get(u"Count").ToInt(), 1);
            const std::string text = host::WriteDxf(*host::HostCast<host::Document>(opened));
            EXPECT_NE(text.find(std::string("AcDbSpline\n") + c.groups), std::string::npos) << text;
            continue;
        }
        const Variant s = opened.Get(u"ModelSpace").Call(u"Item", 0);
        EXPECT_EQ(s.Get(u"NumberOfFitPoints").ToInt(), c.fitPoints);
        EXPECT_EQ(s.Get(u"NumberOfControlPoints").ToInt(), c.controlPoints);
    }
}

} // namespace
} // namespace hosttest
