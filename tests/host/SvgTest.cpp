// The drawing picture as a plotted drawing shows it: line types as dash arrays at the drawing's and the
// entity's scale, line weights in millimetres with ByLayer and ByBlock resolved, texts slanted, turned and
// as wide as the extent rule, leader arrowheads by their arrow block, hatch patterns as lines clipped
// to the boundary and solid fills filled (a whole circle among their edges too).

#include "HostFixture.h"
#include "support/Ezdxf.h"
#include "support/FileBytes.h"
#include "support/Rsvg.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using automation::Variant;
using hosttest::HostTest;

using SvgPicture = HostTest;

QString Picture(const Variant& doc)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.svg"));
    QString error;
    EXPECT_TRUE(host::SaveSvg(doc.ToDispatch(), file, &error)) << error.toStdString();
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// The first element of the picture that starts with the text, whole ("<line x1=\"5\" ... />").
QString Element(const QString& svg, const QString& start)
{
    const qsizetype at = svg.indexOf(start);
    if (at < 0)
        return {};
    return svg.mid(at, svg.indexOf(u'>', at) - at + 1);
}

// An attribute of an element; "-" when it has none.
QString Attribute(const QString& element, const char* name)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(" %1=\"([^\"]*)\"").arg(QLatin1StringView(name))).match(element);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("-");
}

TEST_F(SvgPicture, ASolidHatchBoundedByAWholeCircleIsFilledAsTwoHalves)
{
    const Variant hatch = space.Call(u"AddHatch", 1, QStringLiteral("SOLID"), true);
    const Variant circle = space.Call(u"AddCircle", Pt(10, 5), 4.0);
    hatch.Call(u"AppendOuterLoop", Variant::Objects({circle.ToDispatch()}));
    circle.Call(u"Delete");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hatch.svg"));
    QString error;
    ASSERT_TRUE(host::SaveSvg(doc.ToDispatch(), file, &error)) << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(f.readAll());
    const QRegularExpressionMatch path =
        QRegularExpression(QStringLiteral("<path d=\"([^\"]*)\" fill=\"#000000\" fill-rule=\"evenodd\"")).match(svg);
    ASSERT_TRUE(path.hasMatch()) << svg.toStdString();
    // From (14,5) through the opposite point (6,5) and back.
    EXPECT_EQ(path.captured(1).trimmed(), QStringLiteral("M 14 5 A 4 4 0 0 1 6 5 A 4 4 0 0 1 14 5 Z"));
}

// Numbers have ten significant digits as printf's "%.10g" gives them (an exact tie to even, as
// std::to_chars rounds it), with no "-0": whole ones, those near a tie, the smallest and largest of the
// usual range and those beyond it.
TEST_F(SvgPicture, NumbersAreWrittenWithTenSignificantDigits)
{
    std::vector<double> values = {0.0,        -0.0,          1e-7,         -1e-7,     1e-4,         9.99999999995e-5,
                                  0.1 + 0.2,  1 / 3.0,       2.5,          -2.5,      8.897777479,  0.5567073171,
                                  12,         -2400,         123456789.1,  999999999, 999999999.95, 1e9,
                                  4294967296, 1.00000000005, 12345678.125, 1e12,      -1e12,        1e300};
    std::mt19937_64 random(60);
    for (int i = 0; i < 2000; ++i) {
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-6, 12)(random));
        const double v = i % 3 == 0   ? std::round(magnitude)
                         : i % 3 == 1 ? std::round(magnitude * 1000) / 1000
                                      : magnitude;
        values.push_back(i % 2 ? -v : v);
    }
    for (const double v : values)
        space.Call(u"AddLine", Pt(v, 1), Pt(2, 3));
    const QString svg = Picture(doc);
    QRegularExpressionMatchIterator lines =
        QRegularExpression(QStringLiteral("<line x1=\"([^\"]*)\"")).globalMatch(svg);
    for (const double v : values) {
        ASSERT_TRUE(lines.hasNext());
        char text[32];
        const char* end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 10).ptr;
        const QString expected = v == 0 ? QStringLiteral("0") : QString::fromLatin1(text, end - text);
        EXPECT_EQ(lines.next().captured(1), expected) << QString::asprintf("%.17g", v).toStdString();
    }
}

TEST_F(SvgPicture, TextsShowTheirSignsAndFillTheMeasuredWidth)
{
    struct Case {
        QString text;
        double height, widthFactor;
        QString shown;
        double across; // the measured width over the width of the glyphs at 0.6 em
    };
    const Case cases[] = {
        {QStringLiteral("А-А (2:1)"), 5, 1, QStringLiteral("А-А (2:1)"), 1 / 1.4},
        {QStringLiteral("90%%d"), 5, 1, QStringLiteral("90°"), 1 / 1.4},
        {QStringLiteral("%%C20%%p0,1"), 2.5, 0.8, QStringLiteral("⌀20±0,1"), 0.8 / 1.4},
        // Switches take a place in the measure but show nothing.
        {QStringLiteral("%%uab%%%"), 3, 1, QStringLiteral("ab%"), 4 / 3.0 / 1.4},
        {QStringLiteral("a<b&c"), 3, 1, QStringLiteral("a&lt;b&amp;c"), 1 / 1.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Variant text = space.Call(u"AddText", c.text, Pt(10, 20), c.height);
        text.Put(u"ScaleFactor", c.widthFactor);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("text.svg"));
        QString error;
        ASSERT_TRUE(host::SaveSvg(doc.ToDispatch(), file, &error)) << error.toStdString();
        text.Call(u"Delete");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString svg = QString::fromUtf8(f.readAll());
        const QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("<text transform=\"translate\\(10,20\\) rotate\\(0\\) scale\\(([^,]*),-1\\)\" "
                               "font-size=\"([^\"]*)\"[^>]*>([^<]*)</text>"))
                .match(svg);
        ASSERT_TRUE(m.hasMatch()) << svg.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), c.across, 1e-9);
        EXPECT_DOUBLE_EQ(m.captured(2).toDouble(), c.height * 1.4);
        EXPECT_EQ(m.captured(3), c.shown);
    }
}

TEST_F(SvgPicture, LinesShowTheirLineTypeAndWeightWithByLayerAndByBlockResolved)
{
    const Variant linetypes = doc.Get(u"Linetypes");
    linetypes.Call(u"Load", QStringLiteral("DASHED"), QStringLiteral("acadiso.lin")); // 12, -6
    linetypes.Call(u"Load", QStringLiteral("HIDDEN"), QStringLiteral("acadiso.lin")); // 6, -3
    const Variant layer = doc.Get(u"Layers").Call(u"Add", QStringLiteral("HIDDEN35"));
    layer.Put(u"Linetype", QStringLiteral("HIDDEN"));
    layer.Put(u"Lineweight", 35);
    // Inside a block at twice the size: the reference's line type and weight, the weight plotted as it is.
    const Variant block = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), QStringLiteral("B"));
    const Variant inner = block.Call(u"AddLine", Pt(0, 90), Pt(10, 90));
    inner.Put(u"Linetype", QStringLiteral("ByBlock"));
    inner.Put(u"Lineweight", -2);
    const Variant ref = space.Call(u"InsertBlock", Pt(0, 0), QStringLiteral("B"), 2.0, 2.0, 2.0, 0.0);
    ref.Put(u"Linetype", QStringLiteral("DASHED"));
    ref.Put(u"Lineweight", 70);
    struct Case {
        double y;
        const char* linetype;
        double scale;
        int weight;
        const char* layer;
        const char* dashes;
        double width;
    };
    const Case cases[] = {
        {10, "DASHED", 1, 50, "0", "12,6", 0.5},
        {20, "DASHED", 0.5, 18, "0", "6,3", 0.18},
        {30, "ByLayer", 1, -1, "HIDDEN35", "6,3", 0.35},
        {40, "Continuous", 1, -3, "0", "-", 0.25}, // the default weight
        {50, "ByLayer", 1, -1, "0", "-", 0.25},    // layer 0: continuous, default
    };
    for (const Case& c : cases) {
        const Variant line = AddLine(0, c.y, 10, c.y);
        line.Put(u"Linetype", QString::fromLatin1(c.linetype));
        line.Put(u"LinetypeScale", c.scale);
        line.Put(u"Lineweight", c.weight);
        line.Put(u"Layer", QString::fromLatin1(c.layer));
    }
    for (const double ltscale : {1.0, 2.0}) {
        SCOPED_TRACE(ltscale);
        doc.Call(u"SetVariable", QStringLiteral("LTSCALE"), ltscale);
        const QString svg = Picture(doc);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.y);
            const QString line = Element(svg, QStringLiteral("<line x1=\"0\" y1=\"%1\"").arg(c.y));
            ASSERT_FALSE(line.isEmpty()) << svg.toStdString();
            QString dashes = QString::fromLatin1(c.dashes);
            if (dashes != u"-" && ltscale != 1) {
                QStringList scaled;
                for (const QString& d : dashes.split(u','))
                    scaled << QString::number(d.toDouble() * ltscale);
                dashes = scaled.join(u',');
            }
            EXPECT_EQ(Attribute(line, "stroke-dasharray"), dashes);
            EXPECT_DOUBLE_EQ(Attribute(line, "stroke-width").toDouble(), c.width);
        }
        // The block's line: 0.7 mm at the block's scale of 2, its dashes in the block's own units.
        const QString byBlock = Element(svg, QStringLiteral("<line x1=\"0\" y1=\"90\""));
        EXPECT_DOUBLE_EQ(Attribute(byBlock, "stroke-width").toDouble(), 0.35);
        EXPECT_EQ(Attribute(byBlock, "stroke-dasharray"), ltscale == 1 ? u"12,6" : u"24,12");
    }
}

TEST_F(SvgPicture, TextsAreSlantedTurnedAndAsWideAsTheExtentRule)
{
    const Variant oblique = space.Call(u"AddText", QStringLiteral("Ab"), Pt(10, 20), 5.0);
    oblique.Put(u"ObliqueAngle", 15 * std::numbers::pi / 180);
    const Variant turned = space.Call(u"AddText", QStringLiteral("Cd"), Pt(30, 20), 5.0);
    turned.Put(u"Rotation", std::numbers::pi / 2);
    turned.Put(u"ScaleFactor", 0.5);
    const QString svg = Picture(doc);
    const QString a = Element(svg, QStringLiteral("<text transform=\"translate(10,20)"));
    EXPECT_EQ(Attribute(a, "transform"), u"translate(10,20) rotate(0) scale(0.7142857143,-1) skewX(-15)");
    // Two glyphs of 0.6 heights: the length before the scale across gives the measured 6 units.
    EXPECT_NEAR(Attribute(a, "textLength").toDouble() * 0.7142857143, 6, 1e-8);
    const QString c = Element(svg, QStringLiteral("<text transform=\"translate(30,20)"));
    EXPECT_EQ(Attribute(c, "transform"), u"translate(30,20) rotate(90) scale(0.3571428571,-1)");
    EXPECT_EQ(Attribute(c, "font-family"), u"sans-serif");
}

TEST_F(SvgPicture, AMultilineTextTurnsByItsDirectionOrItsAngleAndTakesItsStyle)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.dxf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nNARROW\n70\n0\n40\n0\n41\n0.5\n50\n10\n"
                "3\nsimplex.shx\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                "0\nMTEXT\n8\n0\n100\nAcDbEntity\n100\nAcDbMText\n10\n5\n20\n5\n30\n0\n40\n2\n71\n1\n1\nvertical\n"
                "7\nNARROW\n50\n90\n"
                "0\nMTEXT\n8\n0\n100\nAcDbEntity\n100\nAcDbMText\n10\n7\n20\n5\n30\n0\n40\n2\n71\n1\n1\nturned\n"
                "50\n90\n11\n-1\n21\n0\n31\n0\n0\nENDSEC\n0\nEOF\n");
    }
    const QString svg = Picture(app.Get(u"Documents").Call(u"Open", file));
    const QString vertical = Element(svg, QStringLiteral("<g transform=\"translate(5,5)"));
    EXPECT_EQ(Attribute(vertical, "transform"), u"translate(5,5) rotate(90) scale(1,-1) skewX(-10)");
    // The style's width factor: eight glyphs of 0.6 heights at half the width.
    const QString text = Element(svg.mid(svg.indexOf(vertical)), QStringLiteral("<text "));
    const QRegularExpressionMatch across =
        QRegularExpression(QStringLiteral("scale\\(([^,]+),1\\)")).match(Attribute(text, "transform"));
    ASSERT_TRUE(across.hasMatch()) << text.toStdString();
    EXPECT_NEAR(Attribute(text, "textLength").toDouble() * across.captured(1).toDouble(), 8 * 0.6 * 2 * 0.5, 1e-8);
    // The direction wins over the angle.
    EXPECT_EQ(Attribute(Element(svg, QStringLiteral("<g transform=\"translate(7,5)")), "transform"),
              u"translate(7,5) rotate(180) scale(1,-1)");
}

// Every line of a text, single-line or multiline, as librsvg draws it (it honours no textLength): as wide
// as the extent rule, within what its font's glyphs differ from the rule, and from where its leading
// spaces put it.
TEST_F(SvgPicture, LibrsvgDrawsEachTextLineAsWideAsTheExtentRule)
{
    struct Case {
        const char* text;
        bool multiline;
        int spaces, glyphs; // leading, and of the widest line with them
    };
    const Case cases[] = {
        {"Steel 45 GOST 1050-2013", false, 0, 23},
        {"   Steel 45", false, 3, 11},
        {"Steel 45 GOST 1050-2013", true, 0, 23},
        {"Shaft\\PSteel 45 GOST 1050-2013\\P30 g6", true, 0, 23},
    };
    constexpr double Height = 5, Dpi = 254; // ten pixels a millimetre
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Variant drawing = app.Get(u"Documents").Call(u"Add");
        if (c.multiline) {
            const QString file = dir.filePath(QStringLiteral("m.dxf"));
            ASSERT_TRUE(testsupport::Write(file, "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n8\n0\n100\nAcDbEntity\n100\n"
                                                 "AcDbMText\n10\n0\n20\n0\n30\n0\n40\n5\n71\n7\n1\n" +
                                                     QByteArray(c.text) + "\n0\nENDSEC\n0\nEOF\n"));
            drawing = app.Get(u"Documents").Call(u"Open", file);
        } else {
            drawing.Get(u"ModelSpace").Call(u"AddText", QString::fromLatin1(c.text), Pt(0, 0), Height);
        }
        const QString svg = Picture(drawing);
        QString why;
        const QImage image = testsupport::RsvgImage(svg, Dpi, &why);
        ASSERT_FALSE(image.isNull()) << why.toStdString();
        const QStringList box = Attribute(Element(svg, QStringLiteral("<svg ")), "viewBox").split(u' ');
        const double perPixel = box[2].toDouble() / image.width();
        const QRect ink = testsupport::InkBox(image);
        const double left = box[0].toDouble() + ink.left() * perPixel;
        const double width = (ink.width() + 1) * perPixel;
        const double advance = 0.6 * Height;
        if (c.spaces > 0) {
            // As wide as the font's spaces, which are narrower than the rule's glyphs.
            EXPECT_GT(left, 0.5 * c.spaces * advance);
            continue;
        }
        EXPECT_LT(ink.right(), image.width() - 1) << "runs out of its picture";
        EXPECT_NEAR(left, 0, 0.1 * Height);
        const double expected = c.glyphs * advance;
        EXPECT_GT(width, 0.85 * expected);
        EXPECT_LT(width, 1.12 * expected);
    }
}

// Line weights are seen as plotted at the picture's size: a drawing that fits the largest sheet (A0) is
// drawn at 1:1, a larger one on that sheet at the scale that fits it, its lines as wide on the sheet.
TEST_F(SvgPicture, LinesAreAsWideAsPlottedOnTheSheetTheDrawingFits)
{
    struct Case {
        double width, height; // of the drawing
        double scale;         // it is plotted at (1:scale)
    };
    const Case cases[] = {
        {100, 50, 1},
        {1000, 700, 1},
        {4050, 18225, 18225 * 1.1 / 1189},
        {2400, 1200, 2400 * 1.1 / 1189},
        {1200, 2400, 2400 * 1.1 / 1189},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const Variant drawing = app.Get(u"Documents").Call(u"Add");
        const Variant line = drawing.Get(u"ModelSpace").Call(u"AddLine", Pt(0, 0), Pt(c.width, c.height));
        line.Put(u"Lineweight", 50);
        const QString svg = Picture(drawing);
        const QString head = Element(svg, QStringLiteral("<svg "));
        const QStringList box = Attribute(head, "viewBox").split(u' ');
        const double mm = Attribute(head, "width").chopped(2).toDouble();
        EXPECT_NEAR(box[2].toDouble() / mm, c.scale, 1e-6);
        EXPECT_NEAR(Attribute(head, "height").chopped(2).toDouble(), box[3].toDouble() / c.scale, 1e-6);
        // 0.5 mm on the sheet.
        EXPECT_NEAR(Attribute(Element(svg, QStringLiteral("<line ")), "stroke-width").toDouble() / c.scale, 0.5, 1e-9);
    }
}

TEST_F(SvgPicture, LeaderArrowheadsAreDrawnByTheirArrowBlock)
{
    struct Case {
        int type;
        const char* element; // what stands at the tip, "" for nothing
        const char* fill;
        const char* block; // the arrow block the drawing gets, with its shape drawn in
        int parts;
    };
    const Case cases[] = {
        {0, "<polygon points=\"0,0 ", "#000000", "", 0}, // closed filled, the default
        {1, "<polygon points=\"0,0 ", "-", "_ClosedBlank", 3},
        {3, "<circle cx=\"0\" cy=\"0\" r=\"1.25\"", "#000000", "_Dot", 2},
        {12, "<circle cx=\"0\" cy=\"0\" r=\"1.25\"", "-", "_DotBlank", 1},
        {6, "<polyline points=\"2.5,-0.4166666667 0,0 2.5,0.4166666667\"", "-", "_Open", 2},
        {19, "", "", "_None", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Variant leader = space.Call(u"AddLeader", Variant::Doubles({0, 0, 0, 20, 0, 0, 30, 0, 0}), Variant(), 2);
        leader.Put(u"ArrowheadType", c.type);
        if (*c.block) {
            EXPECT_EQ(doc.Get(u"Blocks").Call(u"Item", QString::fromLatin1(c.block)).Get(u"Count").ToInt(), c.parts);
        }
        const QString svg = Picture(doc);
        leader.Call(u"Delete");
        const QString body = svg.mid(svg.indexOf(QStringLiteral("<polyline points=\"0,0 20,0 30,0\"")));
        const QStringList elements = body.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(elements.size(), 2);
        if (!*c.element) {
            EXPECT_TRUE(elements[1].startsWith(u"</g>")) << elements[1].toStdString();
            continue;
        }
        EXPECT_TRUE(elements[1].startsWith(QLatin1StringView(c.element))) << elements[1].toStdString();
        EXPECT_EQ(Attribute(elements[1], "fill"), QLatin1StringView(c.fill));
    }
}

TEST_F(SvgPicture, PatternHatchesAreTheirLinesClippedToTheBoundary)
{
    // A 20 x 10 rectangle with ANSI31 (45 degrees, 3.175 apart) at twice its size.
    const Variant hatch = space.Call(u"AddHatch", 1, QStringLiteral("ANSI31"), true);
    hatch.Put(u"PatternScale", 2.0);
    const Variant sides[] = {AddLine(0, 0, 20, 0), AddLine(20, 0, 20, 10), AddLine(20, 10, 0, 10),
                             AddLine(0, 10, 0, 0)};
    hatch.Call(u"AppendOuterLoop", Variant::Objects({sides[0].ToDispatch(), sides[1].ToDispatch(),
                                                     sides[2].ToDispatch(), sides[3].ToDispatch()}));
    for (const Variant& side : sides)
        side.Call(u"Delete");
    const QString svg = Picture(doc);
    const QString path = Element(svg, QStringLiteral("<path d=\"M "));
    ASSERT_FALSE(path.isEmpty()) << svg.toStdString();
    EXPECT_EQ(Attribute(path, "fill"), u"-");
    const QStringList d = Attribute(path, "d").split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(d.size() % 6, 0);
    std::vector<double> offsets;
    for (qsizetype i = 0; i < d.size(); i += 6) {
        ASSERT_EQ(d[i], u"M");
        ASSERT_EQ(d[i + 3], u"L");
        const double x1 = d[i + 1].toDouble(), y1 = d[i + 2].toDouble(), x2 = d[i + 4].toDouble(),
                     y2 = d[i + 5].toDouble();
        EXPECT_NEAR(y2 - y1, x2 - x1, 1e-6); // at 45 degrees
        for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            const bool onBorder =
                std::abs(x) < 1e-6 || std::abs(x - 20) < 1e-6 || std::abs(y) < 1e-6 || std::abs(y - 10) < 1e-6;
            EXPECT_TRUE(onBorder) << x << "," << y;
        }
        offsets.push_back((y1 - x1) / std::sqrt(2.0));
    }
    // Every line of the family that crosses the rectangle, 6.35 apart: of the offsets from -20/sqrt(2) to
    // 10/sqrt(2), -12.7, -6.35, 0 (through the corner) and 6.35.
    ASSERT_EQ(offsets.size(), 4u);
    for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_NEAR(std::remainder(offsets[i], 6.35), 0, 1e-6);
}

TEST_F(SvgPicture, AHatchFarFromTheOriginIsStillDrawnAsItsLines)
{
    // So far out across the pattern's lines that adding one to a row number no longer changes it.
    const double far = 1e18;
    const Variant hatch = space.Call(u"AddHatch", 1, QStringLiteral("ANSI31"), true);
    const Variant sides[] = {AddLine(far, 0, far + 100, 0), AddLine(far + 100, 0, far + 100, 100),
                             AddLine(far + 100, 100, far, 100), AddLine(far, 100, far, 0)};
    hatch.Call(u"AppendOuterLoop", Variant::Objects({sides[0].ToDispatch(), sides[1].ToDispatch(),
                                                     sides[2].ToDispatch(), sides[3].ToDispatch()}));
    for (const Variant& side : sides)
        side.Call(u"Delete");
    const QString path = Element(Picture(doc), QStringLiteral("<path d=\"M "));
    EXPECT_EQ(Attribute(path, "fill"), u"-") << path.toStdString(); // lines, not the tint of a pattern too fine
    // About 100 * sqrt(2) / 3.175 lines, each one piece (so far out, the square is only about 100 wide).
    const qsizetype pieces = Attribute(path, "d").count(u'M');
    EXPECT_GT(pieces, 30);
    EXPECT_LT(pieces, 70);
}

} // namespace

namespace {

// The dashes of a line of the given length, as (from, to) along it, touching ones joined.
using Dashes = std::vector<std::pair<double, double>>;
void AddDash(Dashes& d, double from, double to)
{
    if (!d.empty() && std::abs(d.back().second - from) < 1e-9)
        d.back().second = to;
    else
        d.emplace_back(from, to);
}

// As the definition says: its elements from the line's start (a positive dash, a negative gap).
Dashes DefinedDashes(const std::vector<double>& pattern, double length)
{
    Dashes d;
    for (double pos = 0; pos < length;)
        for (double v : pattern) {
            if (v > 0 && pos < length)
                AddDash(d, pos, std::min(pos + v, length));
            pos += std::abs(v);
        }
    return d;
}

// As a viewer draws the picture's line: the dash array from the offset into it.
Dashes DrawnDashes(const QString& array, const QString& offset, double length)
{
    std::vector<double> v;
    for (const QString& item : array.split(u','))
        v.push_back(item.toDouble());
    double period = 0;
    for (double x : v)
        period += x;
    Dashes d;
    double pos = -std::fmod(offset == u"-" ? 0 : offset.toDouble(), period);
    for (std::size_t i = 0; pos < length; i = (i + 1) % v.size()) {
        if (i % 2 == 0 && pos + v[i] > 0)
            AddDash(d, std::max(pos, 0.0), std::min(pos + v[i], length));
        pos += v[i];
    }
    return d;
}

TEST_F(SvgPicture, DashesStartWhereTheLineTypeStartsItsPatternEvenWithAGap)
{
    const std::vector<std::vector<double>> patterns = {
        {-1.5, 3, -2},          // a gap first and last: the two gaps one in the array
        {-1, 2, -1, 3},         // a gap first, a dash last
        {2, -1, 3},             // a dash first and last: the two dashes one in the array
        {4, -1, -0.5, 2, -1.5}, // two gaps in a row
    };
    for (const double scale : {1.0, 0.75}) {
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "pattern " << i << " at " << scale);
            QByteArray elements;
            double total = 0;
            for (double v : patterns[i]) {
                elements += "49\n" + QByteArray::number(v) + "\n74\n0\n";
                total += std::abs(v);
            }
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("lt.dxf"));
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nPATTERN\n70\n0\n3\n\n72\n65\n73\n" +
                        QByteArray::number(patterns[i].size()) + "\n40\n" + QByteArray::number(total) + "\n" +
                        elements + "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n6\nPATTERN\n48\n" +
                        QByteArray::number(scale) + "\n10\n0\n20\n0\n30\n0\n11\n40\n21\n0\n31\n0\n0\nENDSEC\n0\nEOF\n");
            }
            const QString line = Element(Picture(app.Get(u"Documents").Call(u"Open", file)), QStringLiteral("<line "));
            ASSERT_FALSE(line.isEmpty());
            std::vector<double> scaled = patterns[i];
            for (double& v : scaled)
                v *= scale;
            const Dashes expected = DefinedDashes(scaled, 40);
            const Dashes drawn =
                DrawnDashes(Attribute(line, "stroke-dasharray"), Attribute(line, "stroke-dashoffset"), 40);
            ASSERT_EQ(drawn.size(), expected.size()) << line.toStdString();
            for (std::size_t k = 0; k < drawn.size(); ++k) {
                EXPECT_NEAR(drawn[k].first, expected[k].first, 1e-9) << k;
                EXPECT_NEAR(drawn[k].second, expected[k].second, 1e-9) << k;
            }
        }
    }
}

} // namespace

namespace {

// A large drawing is drawn in runs at once: the picture keeps the drawing's order, a block reference
// stands where it stood among the lines, and the view box holds all of them.
TEST_F(SvgPicture, ALargeDrawingKeepsItsOrderWithItsBlocksInPlace)
{
    const Variant block = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), QStringLiteral("B"));
    block.Call(u"AddLine", Pt(0, 0.5), Pt(1, 0.5));
    constexpr int count = 12000;
    for (int i = 0; i < count; ++i) {
        if (i % 997 == 0)
            space.Call(u"InsertBlock", Pt(2, i), QStringLiteral("B"), 1.0, 1.0, 1.0, 0.0);
        else
            AddLine(0, i, 1, i);
    }
    const QString svg = Picture(doc);
    double last = -1;
    int lines = 0;
    static const QRegularExpression line(
        QStringLiteral("<(line x1=\"[^\"]*\" y1=\"([^\"]*)\"|g transform=\"translate\\(2,([^)]*)\\))"));
    for (auto it = line.globalMatch(svg); it.hasNext(); ++lines) {
        const auto m = it.next();
        const bool reference = m.captured(2).isEmpty();
        const double y = reference ? m.captured(3).toDouble() : m.captured(2).toDouble();
        if (reference && it.hasNext())
            it.next(); // the block's own line, inside its group
        EXPECT_GT(y, last) << lines;
        last = y;
    }
    EXPECT_EQ(lines, count);
    const QStringList box = Attribute(Element(svg, QStringLiteral("<svg ")), "viewBox").split(u' ');
    ASSERT_EQ(box.size(), 4);
    // From the first reference's line at 0.5 to the last line, with the margin below.
    EXPECT_NEAR(-box[1].toDouble() - box[3].toDouble(), 0.5 - 0.05 * (count - 1 - 0.5), 1e-6);
}

// Python's XML parser reads the picture at argv[1] and prints each text element's characters, with
// what is not printable ASCII escaped; it fails on what is not XML 1.0.
const char* const XmlTexts = R"py(import sys, xml.etree.ElementTree as ET
for e in ET.parse(sys.argv[1]).getroot().iter():
    if e.tag.endswith('}text'):
        print(''.join(e.itertext()).encode('ascii', 'backslashreplace').decode())
)py";

// A text, or the font file its style names, can hold after decoding what XML 1.0 does not allow: the
// picture leaves it out, and outside parsers take the picture with the signs around it.
TEST_F(SvgPicture, CharactersXmlDoesNotAllowAreLeftOutAndOutsideParsersTakeThePicture)
{
    struct Case {
        const char* what;
        const char* version;
        const char* page; // null: the file names none
        const char* kind;
        QByteArray text; // the bytes of group 1
        const char* shown;
        QByteArray font = {}; // the font file of the text's style
    };
    const Case cases[] = {
        {"an escaped U+0000", "AC1015", "ANSI_1252", "TEXT", "A\\U+0000B", "AB"},
        {"a raw U+001B", "AC1015", "ANSI_1251", "TEXT", "C\033D", "CD"},
        {"U+FFFE in UTF-8", "AC1021", nullptr, "TEXT", "E\357\277\276F", "EF"},
        {"an escaped U+FFFF in a multiline text", "AC1015", "ANSI_1252", "MTEXT", "G\\U+FFFFH", "GH"},
        {"ANSI_932's U+001A", "AC1015", "ANSI_932", "TEXT", "I\x1AJ", "IJ"},
        {"a raw 0x01 byte", "AC1015", nullptr, "TEXT", "K\x01L", "KL"},
        {"an escaped surrogate without its partner", "AC1015", "ANSI_1252", "TEXT", "M\\U+D800N", "MN"},
        {"a lone low surrogate and U+0000 in a multiline text", "AC1015", "ANSI_1252", "MTEXT", "O\\U+DC00\\U+0000P",
         "OP"},
        {"a pair of surrogates kept", "AC1021", nullptr, "TEXT", "Q\xF0\x9F\x98\x80R\x02", "Q\\U0001f600R"},
        {"U+FFFF and U+0001 in the name of the style's font file", "AC1021", nullptr, "TEXT", "ST", "ST",
         "S\357\277\277\001ans.ttf"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray dxf = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n" + QByteArray(c.version) + "\n";
        if (c.page)
            dxf += "  9\n$DWGCODEPAGE\n  3\n" + QByteArray(c.page) + "\n";
        dxf += "  0\nENDSEC\n";
        if (!c.font.isEmpty())
            dxf += "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nSTYLE\n 70\n1\n  0\nSTYLE\n  2\nS\n 70\n0\n 40\n0\n"
                   " 41\n1\n 50\n0\n 71\n0\n 42\n2.5\n  3\n" +
                   c.font + "\n  4\n\n  0\nENDTAB\n  0\nENDSEC\n";
        dxf += "  0\nSECTION\n  2\nENTITIES\n  0\n" + QByteArray(c.kind) + "\n  8\n0\n" +
               (c.font.isEmpty() ? "" : "  7\nS\n") + " 10\n0\n 20\n0\n 40\n2.5\n  1\n" + c.text +
               "\n  0\nENDSEC\n  0\nEOF\n";
        const QString file = dir.filePath(QStringLiteral("texts.dxf")), svg = dir.filePath(QStringLiteral("texts.svg"));
        ASSERT_TRUE(testsupport::Write(file, dxf));
        const Variant drawing = app.Get(u"Documents").Call(u"Open", file);
        QString error;
        ASSERT_TRUE(host::SaveSvg(drawing.ToDispatch(), svg, &error)) << error.toStdString();
        drawing.Call(u"Close");
        EXPECT_EQ(testsupport::EzdxfScript(XmlTexts, {svg}).toStdString(), c.shown);
        QString why;
        EXPECT_FALSE(testsupport::RsvgImage(QString::fromUtf8(testsupport::Read(svg)), 96, &why).isNull())
            << why.toStdString();
    }
}

} // namespace
