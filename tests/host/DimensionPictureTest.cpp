// A dimension's picture: its text is a multiline text that keeps the override's codes, with only the
// first "<>" standing for the value; the drawing's picture resolves the codes (signs, stacks, lines).

#include "HostFixture.h"

#include "automation/TextFiles.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

using automation::Variant;
using hosttest::HostTest;

using DimensionPicture = HostTest;

struct Written {
    QString dxf, svg;
};

Written Write(const Variant& doc)
{
    QTemporaryDir dir;
    Written w;
    QString error;
    const QString dxf = dir.filePath(QStringLiteral("d.dxf")), svg = dir.filePath(QStringLiteral("d.svg"));
    EXPECT_TRUE(host::SaveDxf(doc.ToDispatch(), dxf, &error)) << error.toStdString();
    EXPECT_TRUE(host::SaveSvg(doc.ToDispatch(), svg, &error)) << error.toStdString();
    for (auto [path, out] : {std::pair{dxf, &w.dxf}, std::pair{svg, &w.svg}}) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The drawing is written in the Windows Cyrillic code page, the picture in UTF-8.
        *out = out == &w.dxf ? textfiles::FromCp1251(bytes) : QString::fromUtf8(bytes);
    }
    return w;
}

// The multiline texts of a DXF as (text, attachment), their groups 3 and 1 joined.
std::vector<std::pair<QString, int>> MTexts(const QString& dxf)
{
    const QStringList lines = dxf.split(QStringLiteral("\n"));
    std::vector<std::pair<QString, int>> found;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i].trimmed() != u"0" || lines[i + 1].trimmed() != u"MTEXT")
            continue;
        QString text, tail;
        int attachment = 0;
        for (qsizetype k = i + 2; k + 1 < lines.size() && lines[k].trimmed() != u"0"; k += 2) {
            const int code = lines[k].trimmed().toInt();
            const QString value = lines[k + 1];
            if (code == 3)
                text += value;
            else if (code == 1)
                tail = value;
            else if (code == 71)
                attachment = value.trimmed().toInt();
        }
        found.emplace_back(text + tail, attachment);
    }
    return found;
}

// The picture's text pieces as (text, x, y).
struct Piece {
    QString text;
    double x, y;
};
std::vector<Piece> Pieces(const QString& svg)
{
    std::vector<Piece> out;
    const QRegularExpression piece(
        QStringLiteral("<text transform=\"translate\\(([^,]*),([^)]*)\\)[^\"]*\"[^>]*>([^<]*)</text>"));
    for (auto it = piece.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(3);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        out.push_back({text.replace(QStringLiteral("&amp;"), QStringLiteral("&")), m.captured(1).toDouble(),
                       m.captured(2).toDouble()});
    }
    return out;
}

TEST_F(DimensionPicture, TheTextIsAMultilineTextWithTheCodesAndOnlyTheFirstPlaceholderReplaced)
{
    struct Case {
        const char16_t* override_;
        const char16_t* text;
        int attachment;
        std::vector<const char16_t*> shown; // the picture's pieces, in order
    };
    const Case cases[] = {
        {u"", u"25.00", 8, {u"25.00"}},
        {u"<>", u"25.00", 8, {u"25.00"}},
        {u"%%c<>H7", u"%%c25.00H7", 8, {u"⌀25.00H7"}},
        {u"<> x <>", u"25.00 x <>", 8, {u"25.00 x <>"}},
        {u"\\U+2205<>{\\H0.6x;\\S+0.021^-0.010;}",
         u"\\U+2205"
         u"25.00{\\H0.6x;\\S+0.021^-0.010;}",
         8,
         {u"∅25.00", u"+0.021", u"-0.010"}},
        {u"<>\\XГОСТ", u"25.00\\XГОСТ", 5, {u"25.00", u"ГОСТ"}},
        {u"{\\Fsimplex.shx;\\U+00b0}<>%%p0.1", u"{\\Fsimplex.shx;\\U+00b0}25.00%%p0.1", 8, {u"°25.00±0.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.override_).toStdString());
        host::ResetSession();
        app = Variant(host::CreateApplication());
        doc = app.Get(u"ActiveDocument");
        const Variant dim = doc.Get(u"ModelSpace").Call(u"AddDimRotated", Pt(0, 0), Pt(25, 0), Pt(10, 10), 0.0);
        dim.Put(u"PrimaryUnitsPrecision", 2);
        dim.Put(u"TextOverride", QString::fromUtf16(c.override_));
        const Written w = Write(doc);
        const auto texts = MTexts(w.dxf);
        ASSERT_EQ(texts.size(), 1u) << w.dxf.toStdString();
        EXPECT_EQ(texts[0].first, QString::fromUtf16(c.text));
        EXPECT_EQ(texts[0].second, c.attachment);
        EXPECT_EQ(w.dxf.count(QStringLiteral("\nTEXT\n")), 0);
        const std::vector<Piece> pieces = Pieces(w.svg);
        ASSERT_EQ(pieces.size(), c.shown.size()) << w.svg.toStdString();
        for (std::size_t i = 0; i < pieces.size(); ++i)
            EXPECT_EQ(pieces[i].text, QString::fromUtf16(c.shown[i]));
    }
}

TEST_F(DimensionPicture, AStackStandsUpperOverLowerAfterTheValueAndASlashDrawsItsBar)
{
    const Variant dim = space.Call(u"AddDimRotated", Pt(0, 0), Pt(25, 0), Pt(10, 10), 0.0);
    dim.Put(u"PrimaryUnitsPrecision", 0);
    dim.Put(u"TextOverride", u"<>{\\H0.6x;\\S+0.021^-0.010;}(\\SH7/g6;)");
    const Written w = Write(doc);
    const std::vector<Piece> p = Pieces(w.svg);
    ASSERT_EQ(p.size(), 7u) << w.svg.toStdString();
    EXPECT_EQ(p[0].text, u"25");
    // The picture's y runs down the page: the upper part has the smaller y.
    EXPECT_EQ(p[1].text, u"+0.021");
    EXPECT_EQ(p[2].text, u"-0.010");
    EXPECT_LT(p[1].y, p[0].y);
    EXPECT_GT(p[2].y, p[1].y);
    EXPECT_DOUBLE_EQ(p[1].x, p[2].x);
    EXPECT_GT(p[1].x, p[0].x);
    EXPECT_EQ(p[3].text, u"(");
    EXPECT_EQ(p[4].text, u"H7");
    EXPECT_EQ(p[5].text, u"g6");
    EXPECT_EQ(p[4].x, p[5].x);
    EXPECT_EQ(p[6].text, u")");
    // One bar, under H7: the line of the dimension and its extension lines are the other three.
    EXPECT_EQ(w.svg.count(QStringLiteral("<line ")), 4);
}

TEST_F(DimensionPicture, AMultilineTextReadFromAFileIsDrawnWithItsCodesResolved)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.dxf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n8\n0\n100\nAcDbEntity\n100\nAcDbMText\n10\n5\n20\n5\n30\n0\n40\n2.5\n"
            "71\n1\n3\n\\A1;%%c20\n1\n\\P{\\C1;\\Sa^b;}\n0\nENDSEC\n0\nEOF\n");
    }
    const Variant opened = app.Get(u"Documents").Call(u"Open", file);
    const std::vector<Piece> p = Pieces(Write(opened).svg);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].text, u"⌀20");
    EXPECT_EQ(p[1].text, u"a");
    EXPECT_EQ(p[2].text, u"b");
    EXPECT_GT(p[1].y, p[0].y); // the second line
}

} // namespace

namespace {

TEST_F(DimensionPicture, ATextWithoutItsStyleGroupIsOnTheStandardStyle)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.dxf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n100\nAcDbEntity\n100\nAcDbText\n10\n1\n20\n2\n30\n0\n40\n3.5\n"
                "1\nshaft\n100\nAcDbText\n0\nENDSEC\n0\nEOF\n");
    }
    const Variant opened = app.Get(u"Documents").Call(u"Open", file);
    const Variant text = opened.Get(u"ModelSpace").Call(u"Item", 0);
    EXPECT_EQ(text.Get(u"StyleName").ToString(), u"Standard");
    const QStringList lines = Write(opened).dxf.split(u'\n');
    const qsizetype at = lines.indexOf(QStringLiteral("shaft"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at + 1, 2).join(u'|').remove(u' '), QStringLiteral("7|Standard"));
}

} // namespace

namespace {

// What ezdxf reads of each dimension of a drawing: its type and flags, its points, its overrides and
// the entities of its picture block, one line each.
QStringList EzdxfDimensions(const QString& path)
{
    static const char* script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
def p(v): return "%.6f %.6f" % (v[0], v[1])
for dim in doc.modelspace().query("DIMENSION ARC_DIMENSION LARGE_RADIAL_DIMENSION"):
    d = dim.dxf
    print("DIM", d.dimtype, p(d.defpoint), p(d.text_midpoint),
          *(p(d.get(k)) if d.hasattr(k) else "- -" for k in ("defpoint2", "defpoint3", "defpoint4", "defpoint5")))
    print("OVERRIDE", *sorted("%s=%s" % (k, v) for k, v in dim.override().dimstyle_attribs.items()))
    for e in dim.get_geometry_block():
        t = e.dxftype()
        if t == "LINE": print("LINE", p(e.dxf.start), p(e.dxf.end))
        elif t == "ARC": print("ARC", p(e.dxf.center), "%.6f %.6f %.6f" % (e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle))
        elif t == "SOLID": print("SOLID", p(e.dxf.vtx0), p(e.dxf.vtx1), p(e.dxf.vtx2))
        elif t == "INSERT": print("INSERT", e.dxf.name, p(e.dxf.insert), "%.6f %.6f" % (e.dxf.rotation, e.dxf.xscale),
                                  len(doc.blocks[e.dxf.name]))
        elif t == "MTEXT": print("MTEXT", p(e.dxf.insert), e.dxf.attachment_point, "%.6f" % (e.get_rotation() % 360), e.text)
        else: print(t)
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "ezdxf: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// One dimension as ezdxf sees it.
struct DimSeen {
    QStringList head, overrides;
    std::vector<QStringList> parts; // each part's words
    std::vector<double> Numbers(const QStringList& words, qsizetype from) const
    {
        std::vector<double> out;
        for (qsizetype i = from; i < words.size(); ++i)
            out.push_back(words[i].toDouble());
        return out;
    }
};
std::vector<DimSeen> Dimensions(const QStringList& lines)
{
    std::vector<DimSeen> dims;
    for (const QString& line : lines) {
        const QStringList words = line.split(u' ');
        if (words[0] == u"DIM")
            dims.push_back({words, {}, {}});
        else if (dims.empty())
            continue;
        else if (words[0] == u"OVERRIDE")
            dims.back().overrides = words.mid(1);
        else
            dims.back().parts.push_back(words);
    }
    return dims;
}

bool Near(double x1, double y1, double x2, double y2)
{
    return std::hypot(x1 - x2, y1 - y2) < 1e-4;
}

// An arrowhead at the point: a solid with its tip there, or an arrow block holding something inserted
// there at the arrow size.
bool ArrowAt(const DimSeen& dim, double x, double y)
{
    for (const QStringList& w : dim.parts) {
        if (w[0] == u"SOLID" && Near(w[1].toDouble(), w[2].toDouble(), x, y))
            return true;
        if (w[0] == u"INSERT" && Near(w[2].toDouble(), w[3].toDouble(), x, y) && w[5].toDouble() == 2.5 &&
            w[6].toInt() > 0)
            return true;
    }
    return false;
}

TEST_F(DimensionPicture, EveryKindKeepsItsArrowsTextPlaceAndBrokenLineThroughAStackedOverride)
{
    struct Case {
        const char* name;
        std::function<Variant(const Variant& space)> make;
        std::vector<std::pair<double, double>> tips;
        double textX, textY, textAngle; // where the text stands on the dimension line, its angle
        bool dotArrows;                 // the override's arrow block, else the default closed filled
        int glyphs;                     // of the value: "40", "%%c40", "90%%d"
        bool arc;                       // the dimension line is an arc of radius r about the origin
    };
    const double r = 20 * std::sqrt(2.0);
    const Case cases[] = {
        {"rotated",
         [](const Variant& s) { return s.Call(u"AddDimRotated", Pt(0, 0), Pt(40, 0), Pt(20, 10), 0.0); },
         {{0, 10}, {40, 10}},
         20,
         10,
         0,
         false,
         2,
         false},
        {"aligned",
         [](const Variant& s) { return s.Call(u"AddDimAligned", Pt(0, 0), Pt(0, 40), Pt(-10, 20)); },
         {{-10, 0}, {-10, 40}},
         -10,
         20,
         90,
         true,
         2,
         false},
        {"angular",
         [](const Variant& s) { return s.Call(u"AddDimAngular", Pt(0, 0), Pt(40, 0), Pt(0, 40), Pt(20, 20)); },
         {{r, 0}, {0, r}},
         20,
         20,
         315,
         false,
         3,
         true},
        {"three-point angle",
         [](const Variant& s) { return s.Call(u"AddDim3PointAngular", Pt(0, 0), Pt(40, 0), Pt(0, 40), Pt(20, 20)); },
         {{r, 0}, {0, r}},
         20,
         20,
         315,
         true,
         3,
         true},
        {"diametric",
         [](const Variant& s) { return s.Call(u"AddDimDiametric", Pt(-20, 0), Pt(20, 0), 5.0); },
         {{-20, 0}, {20, 0}},
         0,
         0,
         0,
         false,
         3,
         false},
        {"radial",
         [](const Variant& s) { return s.Call(u"AddDimRadial", Pt(0, 0), Pt(20, 0), 5.0); },
         {{20, 0}},
         10,
         0,
         0,
         true,
         3,
         false},
        {"arc length",
         [r](const Variant& s) { return s.Call(u"AddDimArc", Pt(0, 0), Pt(20, 0), Pt(0, 20), Pt(r / 2, r / 2)); },
         {{20, 0}, {0, 20}},
         r / 2,
         r / 2,
         315,
         false,
         2,
         true},
    };
    // Text above the line (the host's own style), then in it; the dimension's own text, then an override
    // with a stacked tolerance. The "_Dot" block is empty, as a leader's arrowhead type makes it: a
    // dimension that names it gets its shape drawn in.
    for (const bool inLine : {false, true}) {
        for (const QString& override_ : {QString(), QStringLiteral("<>{\\H0.7x;\\S+0.1^-0.2;}")}) {
            host::ResetSession();
            app = Variant(host::CreateApplication());
            doc = app.Get(u"ActiveDocument");
            const Variant dotBlock = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), QStringLiteral("_Dot"));
            for (const Case& c : cases) {
                const Variant dim = c.make(doc.Get(u"ModelSpace"));
                std::vector<std::pair<std::int16_t, Variant>> dstyle{{1000, Variant(QStringLiteral("DSTYLE"))},
                                                                     {1002, Variant(QStringLiteral("{"))}};
                if (inLine)
                    dstyle.insert(dstyle.end(), {{1070, Variant::I2(77)}, {1070, Variant::I2(0)}});
                if (c.dotArrows)
                    dstyle.insert(dstyle.end(), {{1070, Variant::I2(342)}, {1005, dotBlock.Get(u"Handle")}});
                dstyle.push_back({1002, Variant(QStringLiteral("}"))});
                std::vector<std::int16_t> codes{1001};
                std::vector<Variant> values{Variant(QStringLiteral("ACAD"))};
                for (const auto& [code, value] : dstyle) {
                    codes.push_back(code);
                    values.push_back(value);
                }
                dim.Call(u"SetXData", Variant::Shorts(codes), Variant::Variants(values));
                dim.Put(u"PrimaryUnitsPrecision", 0);
                dim.Put(u"TextPrecision", 0);
                dim.Put(u"TextOverride", override_);
            }
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("d.dxf"));
            QString error;
            ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), file, &error)) << error.toStdString();
            const QStringList seen = EzdxfDimensions(file);
            const std::vector<DimSeen> dims = Dimensions(seen);
            ASSERT_EQ(dims.size(), std::size(cases)) << seen.join(u'\n').toStdString();
            for (std::size_t i = 0; i < dims.size(); ++i) {
                const Case& c = cases[i];
                const DimSeen& dim = dims[i];
                SCOPED_TRACE(std::string(c.name) + (inLine ? ", in the line" : ", above") +
                             (override_.isEmpty() ? "" : ", stacked"));
                for (const auto& [x, y] : c.tips) {
                    EXPECT_TRUE(ArrowAt(dim, x, y)) << x << "," << y << "\n" << seen.join(u'\n').toStdString();
                    if (c.dotArrows) { // the arrow block is drawn, not empty
                        EXPECT_TRUE(std::ranges::any_of(dim.parts, [](const QStringList& w) {
                            return w[0] == u"INSERT" && w[1] == u"_Dot" && w[6].toInt() > 0;
                        }));
                    }
                }
                const auto text =
                    std::ranges::find_if(dim.parts, [](const QStringList& w) { return w[0] == u"MTEXT"; });
                ASSERT_NE(text, dim.parts.end());
                const double tx = (*text)[1].toDouble(), ty = (*text)[2].toDouble();
                const int attachment = (*text)[3].toInt();
                EXPECT_NEAR((*text)[4].toDouble(), c.textAngle, 1e-6);
                EXPECT_EQ(text->mid(5).join(u' ').contains(u"\\S+0.1^-0.2;"), !override_.isEmpty());
                const double ux = std::cos(c.textAngle * std::numbers::pi / 180),
                             uy = std::sin(c.textAngle * std::numbers::pi / 180);
                if (!inLine) {
                    // Above the line by the gap: the lower middle of the text's box, on its upper side.
                    EXPECT_EQ(attachment, 8);
                    EXPECT_NEAR(tx, c.textX - uy * 0.625, 1e-6);
                    EXPECT_NEAR(ty, c.textY + ux * 0.625, 1e-6);
                    continue;
                }
                EXPECT_EQ(attachment, 5);
                EXPECT_NEAR(tx, c.textX, 1e-6);
                EXPECT_NEAR(ty, c.textY, 1e-6);
                // The line stops the gap short of the text on both sides; a stack is as wide as its
                // wider part: "+0.1" at 0.7 of the height, after the value.
                const double width = c.glyphs * 0.6 * 2.5 + (override_.isEmpty() ? 0 : 4 * 0.6 * 2.5 * 0.7);
                double nearest = INFINITY;
                for (const QStringList& w : dim.parts) {
                    std::vector<std::pair<double, double>> ends;
                    if (w[0] == u"LINE")
                        ends = {{w[1].toDouble(), w[2].toDouble()}, {w[3].toDouble(), w[4].toDouble()}};
                    else if (w[0] == u"ARC")
                        for (const double a : {w[4].toDouble(), w[5].toDouble()})
                            ends.emplace_back(w[1].toDouble() + w[3].toDouble() * std::cos(a * std::numbers::pi / 180),
                                              w[2].toDouble() + w[3].toDouble() * std::sin(a * std::numbers::pi / 180));
                    for (const auto& [x, y] : ends)
                        nearest = std::min(nearest, std::hypot(x - tx, y - ty));
                }
                // On an arc the cut is the text's half width as an angle each side: its chord.
                const double radius = std::hypot(c.textX, c.textY), half = width / 2 + 0.625;
                EXPECT_NEAR(nearest, c.arc ? 2 * radius * std::sin(std::asin(half / radius) / 2) : half, 1e-5);
            }
        }
    }
}

TEST_F(DimensionPicture, ADimensionFromAFileKeepsItsOverridesPointsAndFlags)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made.dxf")), saved = dir.filePath(QStringLiteral("saved.dxf"));
    // ezdxf's own dimensions: one decimal and a comma, an ordinate from an origin of its own, two lines
    // that meet away from their starts; their pictures rendered by ezdxf.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new("R2000", setup=True)
msp = doc.modelspace()
msp.add_linear_dim(base=(15, 10), p1=(0, 0), p2=(30, 0), override={"dimdec": 1, "dimdsep": 44, "dimtad": 0}).render()
dim = msp.add_linear_dim(base=(15, -10), p1=(0, 0), p2=(30, 0))
dim.render()
dim.dimension.dxf.dimtype = 0  # no flags beyond the kind
msp.add_ordinate_x_dim(feature_location=(12, 5), offset=(0, 10), origin=(2, 3)).render()
msp.add_angular_dim_2l(base=(30, 30), line1=((10, 0), (40, 0)), line2=((5, 5), (25, 25))).render()
doc.saveas(sys.argv[1])
)"),
                                                 made});
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    const Variant opened = app.Get(u"Documents").Call(u"Open", made);
    QString error;
    ASSERT_TRUE(host::SaveDxf(opened.ToDispatch(), saved, &error)) << error.toStdString();
    const std::vector<DimSeen> before = Dimensions(EzdxfDimensions(made)), after = Dimensions(EzdxfDimensions(saved));
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        // The type with its flags, every definition point, the overrides as the file had them.
        EXPECT_EQ(after[i].head.join(u' ').toStdString(), before[i].head.join(u' ').toStdString());
        EXPECT_EQ(after[i].overrides.join(u' ').toStdString(), before[i].overrides.join(u' ').toStdString());
    }
    EXPECT_EQ(after[0].overrides.join(u' '), QStringLiteral("dimdec=1 dimdsep=44 dimtad=0"));
    // The members read what the file holds: one decimal and a comma.
    const Variant first = opened.Get(u"ModelSpace").Call(u"Item", 0);
    EXPECT_EQ(first.Get(u"PrimaryUnitsPrecision").ToInt(), 1);
    EXPECT_EQ(first.Get(u"DecimalSeparator").ToString(), u",");
}

} // namespace
