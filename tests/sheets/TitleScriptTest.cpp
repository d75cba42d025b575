// The delivered sheet formats and the title-block example end to end: the name and the material are MText
// attributes in every format of the library the build writes, no ruling line of its title block crosses
// a label, and the values the example fills in are read back from the drawing it saves.

#include "core/Database.h"
#include "core/VeldorCommon.h"
#include "support/HostProcess.h"
#include "support/HostSession.h"

#include <QFile>
#include <QImage>
#include <QLineF>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace {

using automation::Variant;

class TitleScript : public testsupport::HostSession {
protected:
    // Every attribute (or definition) of the entity list as tag -> the object.
    static std::map<QString, Variant> ByTag(const std::vector<Variant>& Attributes)
    {
        std::map<QString, Variant> out;
        for (const Variant& a : Attributes)
            out.emplace(a.Get(u"TagString").ToString(), a);
        return out;
    }
    // Opens each format of the library the build writes and hands its drawing to Check; the names in
    // the library's order.
    QStringList ForEachDeliveredFormat(const std::function<void(const Variant&)>& Check)
    {
        db::Connection library;
        library.Open(testsupport::BinDir() + QStringLiteral("/Formats.s3db"));
        db::Statement rows(library, QStringLiteral("SELECT BlockName, DwgFile FROM Formats ORDER BY ID"));
        QStringList names;
        while (rows.Step()) {
            const QString name = rows.Column(0).toString();
            SCOPED_TRACE(name.toStdString());
            names << name;
            const QString file = dir.filePath(name + QStringLiteral(".dwg"));
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(rows.Column(1).toByteArray());
            out.close();
            const Variant drawing = app.Get(u"Documents").Call(u"Open", file, true, QString());
            Check(drawing);
            drawing.Call(u"Close");
        }
        return names;
    }
    std::vector<Variant> ModelSpace(const Variant& Document) const
    {
        std::vector<Variant> out;
        const Variant ms = Document.Get(u"ModelSpace");
        for (int i = 0; i < ms.Get(u"Count").ToInt(); ++i)
            out.push_back(ms.Call(u"Item", i));
        return out;
    }
};

TEST_F(TitleScript, TheNameAndTheMaterialOfEveryDeliveredFormatAreMTextAttributes)
{
    const QStringList names = ForEachDeliveredFormat([&](const Variant& drawing) {
        std::vector<Variant> definitions;
        for (const Variant& e : ModelSpace(drawing))
            if (e.Get(u"ObjectName").ToString() == u"AcDbAttributeDefinition")
                definitions.push_back(e);
        const std::map<QString, Variant> tags = ByTag(definitions);
        struct Field {
            const char* tag;
            bool mtext;
            double height;
        };
        for (const Field& f : {Field{"DOC_NAME", true, 5}, Field{"MATERIAL", true, 3.5}, Field{"DOC_DES", false, 5},
                               Field{"SCALE", false, 3.5}}) {
            SCOPED_TRACE(f.tag);
            const auto it = tags.find(QString::fromLatin1(f.tag));
            ASSERT_NE(it, tags.end());
            EXPECT_EQ(it->second.Get(u"MTextAttribute").ToBool(), f.mtext);
            EXPECT_DOUBLE_EQ(it->second.Get(u"Height").ToDouble(), f.height);
            EXPECT_DOUBLE_EQ(it->second.Get(u"ScaleFactor").ToDouble(), 0.8);
        }
    });
    EXPECT_EQ(names, (QStringList{QStringLiteral("A4"), QStringLiteral("A3")}));
}

TEST_F(TitleScript, NoRulingLineOfADeliveredFormatCrossesALabel)
{
    const auto point = [](const Variant& P) { return QPointF(P.Element(0).ToDouble(), P.Element(1).ToDouble()); };
    ForEachDeliveredFormat([&](const Variant& drawing) {
        std::vector<QLineF> lines;
        std::vector<std::pair<QString, QRectF>> labels;
        for (const Variant& e : ModelSpace(drawing)) {
            const QString kind = e.Get(u"ObjectName").ToString();
            if (kind == u"AcDbLine") {
                lines.emplace_back(point(e.Get(u"StartPoint")), point(e.Get(u"EndPoint")));
            } else if (kind == u"AcDbText") {
                Variant lo, hi;
                e.Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
                labels.emplace_back(e.Get(u"TextString").ToString(), QRectF(point(lo), point(hi)).normalized());
            }
        }
        ASSERT_GT(lines.size(), 30u);
        ASSERT_GT(labels.size(), 20u);
        for (const auto& [text, box] : labels) {
            for (const QLineF& l : lines) {
                const std::string where = QStringLiteral("\"%1\" and the line (%2, %3)-(%4, %5)")
                                              .arg(text)
                                              .arg(l.x1())
                                              .arg(l.y1())
                                              .arg(l.x2())
                                              .arg(l.y2())
                                              .toStdString();
                // The ruling is straight: each line is vertical or horizontal.
                ASSERT_TRUE(l.x1() == l.x2() || l.y1() == l.y2()) << where;
                const bool vertical = l.x1() == l.x2();
                const double at = vertical ? l.x1() : l.y1();
                const double from = vertical ? std::min(l.y1(), l.y2()) : std::min(l.x1(), l.x2());
                const double to = vertical ? std::max(l.y1(), l.y2()) : std::max(l.x1(), l.x2());
                const double lo = vertical ? box.left() : box.top(), hi = vertical ? box.right() : box.bottom();
                const double along0 = vertical ? box.top() : box.left(), along1 = vertical ? box.bottom() : box.right();
                EXPECT_FALSE(at > lo && at < hi && from < along1 && to > along0) << where;
            }
        }
    });
}

TEST_F(TitleScript, TheOutlineAndTheGraphBordersOfEveryDeliveredTitleBlockAreThickTheRowsThin)
{
    // Lines of the title block from its lower left corner, in millimetres, and their plotted weight in
    // hundredths: the frame's 0.5 mm or the captions' 0.25 mm.
    struct Ruling {
        const char* name;
        QLineF line;
        int weight;
    };
    const Ruling rulings[] = {
        {"the outline's left side", {0, 0, 0, 55}, 50},
        {"the outline's top", {0, 55, 185, 55}, 50},
        {"the border of the names' column", {17, 0, 17, 55}, 50},
        {"the border of the dates' column", {65, 0, 65, 55}, 50},
        {"the line between the change's number and its sheet", {7, 30, 7, 55}, 50},
        {"a signature row", {0, 5, 65, 5}, 25},
        {"the last signature row", {0, 25, 65, 25}, 25},
        {"under the changes' header", {0, 30, 65, 30}, 50},
        {"over the changes' header", {0, 35, 65, 35}, 50},
        {"a change row", {0, 45, 65, 45}, 25},
        {"under the designation", {65, 40, 185, 40}, 50},
        {"over the material and the enterprise", {65, 15, 185, 15}, 50},
        {"the border of the right column", {135, 0, 135, 40}, 50},
        {"under the letter, mass and scale captions", {135, 35, 185, 35}, 50},
        {"under the letter, mass and scale", {135, 20, 185, 20}, 50},
        {"a letter cell", {140, 20, 140, 35}, 25},
        {"the other letter cell", {145, 20, 145, 35}, 25},
        {"the border of the mass", {150, 20, 150, 40}, 50},
        {"between the sheet and the sheets", {155, 15, 155, 20}, 50},
    };
    const auto point = [](const Variant& P) { return QPointF(P.Element(0).ToDouble(), P.Element(1).ToDouble()); };
    ForEachDeliveredFormat([&](const Variant& drawing) {
        // The title block stands in the frame's lower right corner, where the ruling ends right and below.
        std::vector<Variant> lines;
        for (const Variant& e : ModelSpace(drawing))
            if (e.Get(u"ObjectName").ToString() == u"AcDbLine")
                lines.push_back(e);
        double right = -1e9, bottom = 1e9;
        for (const Variant& e : lines)
            for (const QPointF p : {point(e.Get(u"StartPoint")), point(e.Get(u"EndPoint"))}) {
                right = std::max(right, p.x());
                bottom = std::min(bottom, p.y());
            }
        const QPointF corner(right - 185, bottom);
        // Each line's weight by its two ends, either way round.
        using Ends = std::tuple<double, double, double, double>;
        std::map<Ends, int> weights;
        int thin = 0, thick = 0;
        for (const Variant& e : lines) {
            int weight = e.Get(u"Lineweight").ToInt();
            if (weight == -1) // by layer
                weight = drawing.Get(u"Layers").Call(u"Item", e.Get(u"Layer")).Get(u"Lineweight").ToInt();
            (weight == 50 ? thick : thin) += 1;
            EXPECT_TRUE(weight == 50 || weight == 25) << weight;
            const QPointF a = point(e.Get(u"StartPoint")) - corner, b = point(e.Get(u"EndPoint")) - corner;
            weights[{a.x(), a.y(), b.x(), b.y()}] = weights[{b.x(), b.y(), a.x(), a.y()}] = weight;
        }
        // The rows of the changes and signatures but the header's two borders, and the two letter cells.
        EXPECT_EQ(thin, 10);
        EXPECT_EQ(thick, 42);
        for (const Ruling& r : rulings) {
            SCOPED_TRACE(r.name);
            const auto it = weights.find({r.line.x1(), r.line.y1(), r.line.x2(), r.line.y2()});
            ASSERT_NE(it, weights.end());
            EXPECT_EQ(it->second, r.weight);
        }
    });
}

TEST_F(TitleScript, TheExampleWritesEveryValueItFillsIn)
{
    const testsupport::HostProcess host;
    // The script names its drawing from the source tree's top.
    ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString out = host.Run({QStringLiteral("examples/title.vsc")});
    EXPECT_TRUE(out.contains(QStringLiteral("InsertFormat -> 0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("EditTitle -> 0"))) << out.toStdString();

    const Variant drawing =
        app.Get(u"Documents").Call(u"Open", host.dir.filePath(QStringLiteral("out/title.dxf")), true, QString());
    std::vector<Variant> formats;
    for (const Variant& e : ModelSpace(drawing))
        if (e.Get(u"ObjectName").ToString() == u"AcDbBlockReference")
            formats.push_back(e);
    ASSERT_EQ(formats.size(), 1u);
    const Variant list = formats[0].Call(u"GetAttributes");
    std::vector<Variant> attributes;
    for (int i = list.LowBound(); i <= list.HighBound(); ++i)
        attributes.push_back(list.Element(i));
    const std::map<QString, Variant> tags = ByTag(attributes);
    const auto text = [&](const char* tag) {
        const auto it = tags.find(QString::fromLatin1(tag));
        return it == tags.end() ? QStringLiteral("<none>") : it->second.Get(u"TextString").ToString();
    };
    EXPECT_EQ(text("DOC_DES"), QStringLiteral("АБВГ.301122.001"));
    EXPECT_EQ(text("DOC_DES_UP"), QStringLiteral("АБВГ.301122.001"));
    EXPECT_EQ(text("DEVELOPED"), QStringLiteral("Иванов"));
    EXPECT_EQ(text("SCALE"), QStringLiteral("1:2"));

    // The name and the material come back as MText, the name with the height and width factor given.
    const Variant name = tags.at(QStringLiteral("DOC_NAME"));
    EXPECT_TRUE(name.Get(u"MTextAttribute").ToBool());
    EXPECT_EQ(name.Get(u"MTextAttributeContent").ToString(), QStringLiteral("Вал ступенчатый"));
    EXPECT_DOUBLE_EQ(name.Get(u"Height").ToDouble(), 5);
    EXPECT_DOUBLE_EQ(name.Get(u"ScaleFactor").ToDouble(), 0.7);
    const Variant material = tags.at(QStringLiteral("MATERIAL"));
    EXPECT_TRUE(material.Get(u"MTextAttribute").ToBool());
    EXPECT_EQ(material.Get(u"MTextAttributeContent").ToString(), QStringLiteral("Сталь 45 ГОСТ 1050-2013"));
    Variant codes, values;
    formats[0].Call(u"GetXData", QStringLiteral("FRMT-4A4B-B54F-D2629F524B30"), Variant::ByRef(&codes),
                    Variant::ByRef(&values));
    ASSERT_EQ(VarArrayLength(values), 9);
    EXPECT_EQ(values.Element(3).ToString(), QStringLiteral("Сталь 45 ГОСТ 1050-2013"));
    drawing.Call(u"Close");
}

} // namespace

TEST_F(TitleScript, TheFilledInMaterialStaysInItsCellAsLibrsvgDrawsIt)
{
    const testsupport::HostProcess host;
    ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString out = host.Run({QStringLiteral("examples/title.vsc")});
    ASSERT_TRUE(out.contains(QStringLiteral("EditTitle -> 0"))) << out.toStdString();
    const QString svg = host.dir.filePath(QStringLiteral("out/title.svg")),
                  png = host.dir.filePath(QStringLiteral("out/title.png"));
    // Five pixels a millimetre.
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("-d"), QStringLiteral("127"), QStringLiteral("-p"), QStringLiteral("127"),
                QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"), png, svg});
    ASSERT_TRUE(rsvg.waitForFinished(60000)) << "rsvg-convert (librsvg2-bin) did not run";
    ASSERT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());

    // The drawing's millimetres to the picture's pixels: the picture's y is the drawing's turned.
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("viewBox=\"([-0-9.]+) ([-0-9.]+) ([0-9.]+) ([0-9.]+)\""))
            .match(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(box.hasMatch());
    const double left = box.captured(1).toDouble(), top = box.captured(2).toDouble();
    const double k = image.width() / box.captured(3).toDouble();
    // Dark pixels within a rectangle of the drawing (x0, y0)-(x1, y1).
    const auto ink = [&](double x0, double y0, double x1, double y1) {
        int dark = 0;
        for (int px = int((x0 - left) * k); px <= int((x1 - left) * k); ++px)
            for (int py = int((-y1 - top) * k); py <= int((-y0 - top) * k); ++py)
                if (qGray(image.pixel(px, py)) < 128)
                    ++dark;
        return dark;
    };
    // The A3 sheet at the origin: the material cell is 295..365 across and 5..20 up; the enterprise's
    // empty cell lies right of it, the empty dates of the last signatures left of it (between their rows).
    EXPECT_GT(ink(296, 6, 364, 19), 100) << "no material drawn";
    EXPECT_EQ(ink(365.6, 5.6, 380, 19.4), 0) << "the material runs past its cell's right line";
    for (const double row : {5.0, 10.0, 15.0})
        EXPECT_EQ(ink(285.6, row + 0.6, 294.4, row + 4.4), 0) << "the material runs past its cell's left line";
}
