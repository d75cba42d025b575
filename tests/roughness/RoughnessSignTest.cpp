// The roughness sign as a block: its definition's entities and attributes for the cases that shape it,
// and its record written and read back.

#include "commands/RoughnessSign.h"
#include "commands/TempBlock.h"
#include "core/VeldorCommon.h"
#include "core/ulxAcadIntf.h"
#include "core/VeldorOptions.h"
#include "support/HostSession.h"

#include <QFile>
#include <QRectF>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using automation::Variant;

constexpr double Pi = std::numbers::pi;
const double K = std::sqrt(3.0);

// One entity of a definition: its kind and text, and its numbers (points, radius, angles, rotation).
struct TItem {
    QString what;
    std::vector<double> numbers;
};

void PrintTo(const TItem& Item, std::ostream* Out)
{
    *Out << Item.what.toStdString();
    for (double v : Item.numbers)
        *Out << ' ' << v;
}

bool Near(const TItem& A, const TItem& B)
{
    if (A.what != B.what || A.numbers.size() != B.numbers.size())
        return false;
    for (std::size_t i = 0; i < A.numbers.size(); ++i)
        if (std::fabs(A.numbers[i] - B.numbers[i]) > 1e-9)
            return false;
    return true;
}

TItem Line(double x1, double y1, double x2, double y2)
{
    return {QStringLiteral("LINE"), {x1, y1, x2, y2}};
}
TItem Circle(double x, double y, double r)
{
    return {QStringLiteral("CIRCLE"), {x, y, r}};
}
TItem Arc(double x, double y, double r, double a, double b)
{
    return {QStringLiteral("ARC"), {x, y, r, a, b}};
}
// An attribute: tag=text, insertion point, rotation, height.
TItem Att(const QString& TagText, double x, double y, double rotation = 0, double height = 3.5)
{
    return {QStringLiteral("ATT ") + TagText, {x, y, rotation, height}};
}

std::vector<TItem> Items(const Variant& Block)
{
    std::vector<TItem> out;
    for (int i = 0; i < Block.Get(u"Count").ToInt(); ++i) {
        const Variant e = Block.Call(u"Item", i);
        const QString kind = e.Get(u"ObjectName").ToString();
        auto xy = [&](const char16_t* member) {
            const std::vector<double> p = e.Get(member).ToDoubles();
            return std::vector<double>{p[0], p[1]};
        };
        TItem item;
        if (kind == u"AcDbLine") {
            item.what = QStringLiteral("LINE");
            item.numbers = xy(u"StartPoint");
            for (double v : xy(u"EndPoint"))
                item.numbers.push_back(v);
        } else if (kind == u"AcDbCircle") {
            item.what = QStringLiteral("CIRCLE");
            item.numbers = xy(u"Center");
            item.numbers.push_back(e.Get(u"Radius").ToDouble());
        } else if (kind == u"AcDbArc") {
            item.what = QStringLiteral("ARC");
            item.numbers = xy(u"Center");
            item.numbers.push_back(e.Get(u"Radius").ToDouble());
            item.numbers.push_back(e.Get(u"StartAngle").ToDouble());
            item.numbers.push_back(e.Get(u"EndAngle").ToDouble());
        } else if (kind == u"AcDbAttributeDefinition") {
            item.what =
                QStringLiteral("ATT %1=%2").arg(e.Get(u"TagString").ToString(), e.Get(u"TextString").ToString());
            item.numbers = xy(u"InsertionPoint");
            item.numbers.push_back(e.Get(u"Rotation").ToDouble());
            item.numbers.push_back(e.Get(u"Height").ToDouble());
        } else {
            item.what = kind;
        }
        out.push_back(item);
    }
    return out;
}

class RoughnessBlock : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        CreateOptions();
        // Texts 3.5 high: a character is 2.1 wide by the host's extent rule.
        VeldorOpt->Roughness.Text.Height = 3.5;
    }
};

TEST_F(RoughnessBlock, TheDefinitionHoldsTheSignAsItsCaseShapesIt)
{
    // The short leg of a sign 3.5 high, and the heights of the long leg with no or one text line.
    const double S = 7 / K, Hl0 = 5.25, Hl1 = 5.5;
    struct Case {
        const char* name;
        std::function<void(TRoughnessOpt&)> set;
        double width, vertexOffset;
        std::vector<TItem> items;
    };
    const double Sc = 10.5 / K, Hlc = 7.875; // in the corner: 1.5 times as high
    const double Vcx = -(Hlc / K + 7.3) - 10, Vcy = -Hlc - 10;
    const double V1 = Hl0 / K + 12.5 - 5.25; // the remaining-surfaces sign's vertex
    const Case cases[] = {
        {"nothing: no shelf, no attribute",
         [](TRoughnessOpt&) {},
         S / 2 + Hl0 / K + 12.5,
         S / 2,
         {Line(-S / 2, 3.5, 0, 0), Line(0, 0, Hl0 / K, Hl0)}},
        {"the method alone: a shelf as long as it, the method centred over it",
         [](TRoughnessOpt& O) { O.Method = QStringLiteral("Полировать"); },
         S / 2 + Hl0 / K + 21,
         S / 2,
         {Line(-S / 2, 3.5, 0, 0), Line(0, 0, Hl0 / K, Hl0), Line(Hl0 / K, Hl0, Hl0 / K + 21, Hl0),
          Att(QStringLiteral("METHOD=Полировать"), Hl0 / K, Hl0 + 1)}},
        {"a lay and the base length: the lay left of the length, nothing shifted",
         [](TRoughnessOpt& O) {
             O.SurfaceLay = rslParallel;
             O.Length = QStringLiteral("0.8");
         },
         S / 2 + Hl1 / K + 7.3,
         S / 2,
         {Line(-S / 2, 3.5, 0, 0), Line(0, 0, Hl1 / K, Hl1), Line(Hl1 / K, Hl1, Hl1 / K + 7.3, Hl1),
          Att(QStringLiteral("LENGTH=0.8"), Hl1 / K, 1), Att(QStringLiteral("LAY=="), Hl1 / K - 3.1, 1)}},
        {"the perpendicular lay on the upper value: the column shifted, the T turned",
         [](TRoughnessOpt& O) {
             O.SurfaceLay = rslPerpendicular;
             O.Range = QStringLiteral("Ra");
             O.ParamUp = QStringLiteral("6.3");
         },
         S / 2 + Hl1 / K + 15.6,
         S / 2,
         {Line(-S / 2, 3.5, 0, 0), Line(0, 0, Hl1 / K, Hl1), Line(Hl1 / K, Hl1, Hl1 / K + 15.6, Hl1),
          Att(QStringLiteral("RANGE=Ra"), Hl1 / K + 2.1, 3.25), Att(QStringLiteral("PARAMUP=6.3"), Hl1 / K + 6.3, 1),
          Att(QStringLiteral("LAY=T"), Hl1 / K + 1.1, 4.5, Pi)}},
        {"two values and a sampling length: three lines of text",
         [](TRoughnessOpt& O) {
             O.ParamUp = QStringLiteral("3.2");
             O.ParamDn = QStringLiteral("1.6");
             O.Step = QStringLiteral("0.8");
         },
         S / 2 + 14.5 / K + 7.3,
         S / 2,
         {Line(-S / 2, 3.5, 0, 0), Line(0, 0, 14.5 / K, 14.5), Line(14.5 / K, 14.5, 14.5 / K + 7.3, 14.5),
          Att(QStringLiteral("STEP=0.8"), 14.5 / K, 1), Att(QStringLiteral("PARAMDOWN=1.6"), 14.5 / K, 5.5),
          Att(QStringLiteral("PARAMUP=3.2"), 14.5 / K, 10)}},
        {"in the corner: taller, the shelf's end the gaps away from the corner",
         [](TRoughnessOpt& O) {
             O.Features = rfCorner;
             O.Length = QStringLiteral("0.8");
         },
         Sc / 2 + Hlc / K + 7.3,
         Sc / 2,
         {Line(Vcx - Sc / 2, Vcy + 5.25, Vcx, Vcy), Line(Vcx, Vcy, -17.3, -10), Line(-17.3, -10, -10, -10),
          Att(QStringLiteral("LENGTH=0.8"), -17.3, Vcy + 1)}},
        {"the marks with no texts: circles, the remaining-surfaces sign at the reserved width's end",
         [](TRoughnessOpt& O) {
             O.Machining = rmWithoutMachining;
             O.Around = true;
             O.Remaining = true;
         },
         S / 2 + Hl0 / K + 12.5,
         S / 2,
         {Line(-S / 2, 3.5, 0, 0), Line(0, 0, Hl0 / K, Hl0), Circle(Hl0 / K, Hl0, 1.5),
          Circle(0, 3.5 - 7.0 / 6, 7.0 / 6), Line(V1 - S / 2, 3.5, V1, 0), Line(V1, 0, V1 + 5.25 / K, 5.25),
          Arc(V1, 2.625, 5.25, 5 * Pi / 6, 7 * Pi / 6), Arc(V1, 2.625, 5.25, 11 * Pi / 6, Pi / 6)}},
        {"the machining bar closes the triangle; all around lengthens the shelf and moves the texts",
         [](TRoughnessOpt& O) {
             O.Machining = rmMachining;
             O.Around = true;
             O.Step = QStringLiteral("2.5");
         },
         S / 2 + Hl1 / K + 8.8,
         S / 2,
         {Line(-S / 2, 3.5, 0, 0), Line(0, 0, Hl1 / K, Hl1), Line(Hl1 / K, Hl1, Hl1 / K + 8.8, Hl1),
          Circle(Hl1 / K, Hl1, 1.5), Line(-S / 2, 3.5, S / 2, 3.5), Att(QStringLiteral("STEP=2.5"), Hl1 / K + 1.5, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        delete VeldorOpt; // saves the last case's options: a fresh file instead
        VeldorOpt = nullptr;
        QFile::remove(iniFile);
        CreateOptions();
        VeldorOpt->Roughness.Text.Height = 3.5;
        c.set(VeldorOpt->Roughness);
        TRoughnessSign sign(VeldorOpt->Roughness);
        sign.PrepareLayers();
        TTempBlock block(QString::fromUtf16(RoughnessKindTag));
        sign.FBlock = block.Definition();
        double width = 0, offset = 0;
        sign.BuildRoughnessBlock(width, offset);
        EXPECT_NEAR(width, c.width, 1e-9);
        EXPECT_NEAR(offset, c.vertexOffset, 1e-9);
        const std::vector<TItem> items = Items(block.Definition());
        ASSERT_EQ(items.size(), c.items.size()) << testing::PrintToString(items);
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_TRUE(Near(items[i], c.items[i])) << "item " << i << ": " << testing::PrintToString(items[i])
                                                    << " expected " << testing::PrintToString(c.items[i]);
    }
}

// Where a placed sign's lay stands, in the sign's own axes (the vertex at the origin, the shelf along x):
// the box its character fills, from the lay attribute of a reference turned by Angle.
struct TLayPlace {
    QRectF box;
    double rotation; // the character's own turn within the sign
    double legTop;   // x of the long leg's top, where it meets the shelf
};

TLayPlace PlaceLay(const TRoughnessOpt& O, double Angle)
{
    TRoughnessSign sign(O);
    sign.PrepareLayers();
    TTempBlock block(QString::fromUtf16(RoughnessKindTag));
    sign.FBlock = block.Definition();
    double width = 0, offset = 0;
    sign.BuildRoughnessBlock(width, offset);
    const QPointF at(120, 40);
    const Variant ref = block.Insert(ActiveDocument().Get(u"ModelSpace"), MakePoint(at.x(), at.y(), 0), Angle);
    TLayPlace out{};
    const Variant list = ref.Call(u"GetAttributes");
    for (int i = list.LowBound(); i <= list.HighBound(); ++i) {
        const Variant a = list.Element(i);
        if (a.Get(u"TagString").ToString() != u"LAY")
            continue;
        // Back into the sign's axes.
        const std::vector<double> p = a.Get(u"InsertionPoint").ToDoubles();
        const double dx = p[0] - at.x(), dy = p[1] - at.y(), c = std::cos(Angle), s = std::sin(Angle);
        const QPointF q(dx * c + dy * s, -dx * s + dy * c);
        out.rotation = std::remainder(a.Get(u"Rotation").ToDouble() - Angle, 2 * Pi);
        const double w = 2.1, h = a.Get(u"Height").ToDouble();
        const bool turned = std::fabs(std::fabs(out.rotation) - Pi) < 1e-9;
        out.box = turned ? QRectF(q.x() - w, q.y() - h, w, h) : QRectF(q.x(), q.y(), w, h);
    }
    out.legTop = block.Definition().Call(u"Item", 1).Get(u"EndPoint").ToDoubles()[0];
    return out;
}

TEST_F(RoughnessBlock, TheTurnedLayStandsWhereAnUprightLayStandsAtEveryTurnOfTheSign)
{
    struct Texts {
        const char* name;
        std::function<void(TRoughnessOpt&)> set;
    };
    const Texts texts[] = {
        {"on the upper value, the column shifted",
         [](TRoughnessOpt& O) {
             O.Range = QStringLiteral("Ra");
             O.ParamUp = QStringLiteral("6.3");
         }},
        {"on the base length under the upper value",
         [](TRoughnessOpt& O) {
             O.ParamUp = QStringLiteral("Ra 3.2");
             O.Length = QStringLiteral("0.8");
         }},
    };
    for (const Texts& t : texts) {
        for (double degrees : {0.0, 30.0, 90.0, 135.0, 180.0, 270.0, 315.0}) {
            SCOPED_TRACE(std::string(t.name) + ", turned by " + std::to_string(degrees));
            const double angle = degrees * Pi / 180;
            TRoughnessOpt& O = VeldorOpt->Roughness;
            O.Range.clear();
            O.ParamUp.clear();
            O.Length.clear();
            t.set(O);
            O.SurfaceLay = rslParallel;
            const TLayPlace upright = PlaceLay(O, angle);
            O.SurfaceLay = rslPerpendicular;
            const TLayPlace turned = PlaceLay(O, angle);
            EXPECT_NEAR(upright.rotation, 0, 1e-9);
            EXPECT_NEAR(std::fabs(turned.rotation), Pi, 1e-9);
            EXPECT_NEAR(turned.box.left(), upright.box.left(), 1e-9);
            EXPECT_NEAR(turned.box.top(), upright.box.top(), 1e-9);
            EXPECT_NEAR(turned.box.right(), upright.box.right(), 1e-9);
            EXPECT_NEAR(turned.box.bottom(), upright.box.bottom(), 1e-9);
            // The stem of the ⊥, up the box's middle, stands right of the long leg (y = x tan 60°) and
            // under the shelf.
            const double stem = turned.box.center().x();
            EXPECT_GT(stem * K, turned.box.bottom());
            EXPECT_LE(turned.box.bottom(), turned.legTop * K + 1e-9);
        }
    }
}

TEST_F(RoughnessBlock, AttributesCarryTheTextOptions)
{
    VeldorOpt->Roughness.Method = QStringLiteral("Точить");
    TRoughnessSign sign(VeldorOpt->Roughness);
    sign.PrepareLayers();
    TTempBlock block(QString::fromUtf16(RoughnessKindTag));
    sign.FBlock = block.Definition();
    double width = 0, offset = 0;
    sign.BuildRoughnessBlock(width, offset);
    const Variant a = block.Definition().Call(u"Item", 3);
    EXPECT_EQ(a.Get(u"PromptString").ToString(), u"METHOD");
    EXPECT_EQ(a.Get(u"Mode").ToInt(), 16);
    EXPECT_EQ(a.Get(u"Layer").ToString(), u"АТРИБУТЫ");
    EXPECT_EQ(a.Get(u"StyleName").ToString(), u"АТРИБУТЫ");
    EXPECT_EQ(block.Definition().Call(u"Item", 0).Get(u"Layer").ToString(), u"ОСНОВНОЙ");
}

// ---- The record ------------------------------------------------------------------------------

TEST(RoughnessRecord, MarksGiveTheFlagsAndComeBack)
{
    struct Case {
        TRoughnessMarks marks;
        int flags;
    };
    const Case cases[] = {
        {{}, 0},
        {{rmWithoutMachining, false, false, rfNone, rslNone}, 1},
        {{rmMachining, true, false, rfLeader, rslParallel}, 2 | 4 | 0x10},
        {{rmNone, false, true, rfRotate, rslRadial}, 8 | 0x20},
        {{rmWithoutMachining, true, true, rfCorner, rslPoint}, 1 | 4 | 8 | 0x30},
    };
    for (const Case& c : cases) {
        Variant codes, values;
        BuildRoughnessXData(c.marks, codes, values);
        EXPECT_EQ(codes, Variant::Shorts({1001, 1002, 1070, 1070, 1070, 1002}));
        EXPECT_EQ(values, Variant::Variants({Variant(RoughnessKindTag), Variant(u"{"), Variant::I2(1),
                                             Variant::I2(std::int16_t(c.flags)),
                                             Variant::I2(std::int16_t(c.marks.SurfaceLay)), Variant(u"}")}));
    }
    // Every combination reads back as written.
    for (int m = 0; m < 3; ++m)
        for (int bits = 0; bits < 4; ++bits)
            for (int f = 0; f < 4; ++f)
                for (int lay = 0; lay < 8; ++lay) {
                    const TRoughnessMarks marks{TRoughMachining(m), bool(bits & 1), bool(bits & 2), TRoughFeatures(f),
                                                TRoughSurfaceLay(lay)};
                    Variant codes, values;
                    BuildRoughnessXData(marks, codes, values);
                    TRoughnessMarks back;
                    ASSERT_EQ(ReadRoughnessXData(codes, values, back), TRecordRead::Marks);
                    EXPECT_EQ(back, marks);
                }
}

TEST(RoughnessRecord, OnlyAWholeRecordIsTakenOver)
{
    const Variant app(RoughnessKindTag), open(u"{"), close(u"}");
    auto shorts = [](std::size_t n) { return Variant::Shorts(std::vector<std::int16_t>(n, 1070)); };
    struct Case {
        const char* name;
        Variant codes, values;
        TRecordRead read;
        TRoughnessMarks marks;
    };
    const Case cases[] = {
        {"nothing", Variant(), Variant(), TRecordRead::NoRecord, {}},
        {"the application name alone", shorts(1), Variant::Variants({app}), TRecordRead::NoRecord, {}},
        {"two items", shorts(2), Variant::Variants({app, open}), TRecordRead::Damaged, {}},
        {"four items",
         shorts(4),
         Variant::Variants({app, open, Variant::I2(1), Variant::I2(4)}),
         TRecordRead::Damaged,
         {}},
        {"five items",
         shorts(5),
         Variant::Variants({app, open, Variant::I2(1), Variant::I2(4), Variant::I2(3)}),
         TRecordRead::Marks,
         {rmNone, true, false, rfNone, rslCrossAngular}},
        {"flags as a text",
         shorts(6),
         Variant::Variants({app, open, Variant::I2(1), Variant(u"4"), Variant::I2(3), close}),
         TRecordRead::Damaged,
         {}},
        {"the lay as a real",
         shorts(6),
         Variant::Variants({app, open, Variant::I2(1), Variant::I2(4), Variant(3.0), close}),
         TRecordRead::Damaged,
         {}},
        {"lay 8",
         shorts(6),
         Variant::Variants({app, open, Variant::I2(1), Variant::I2(0), Variant::I2(8), close}),
         TRecordRead::Damaged,
         {}},
        {"lay -1",
         shorts(6),
         Variant::Variants({app, open, Variant::I2(1), Variant::I2(0), Variant::I2(-1), close}),
         TRecordRead::Damaged,
         {}},
        {"unknown flag bits are passed over",
         shorts(6),
         Variant::Variants(
             {app, open, Variant::I2(1), Variant::I2(std::int16_t(0xFFC0 | 0x28)), Variant::I2(7), close}),
         TRecordRead::Marks,
         {rmNone, false, true, rfRotate, rslPoint}},
        {"both machining bits: the bar",
         shorts(6),
         Variant::Variants({app, open, Variant::I2(1), Variant::I2(3), Variant::I2(0), close}),
         TRecordRead::Marks,
         {rmMachining, false, false, rfNone, rslNone}},
        {"arrays counted from 1",
         Variant::Shorts({1001, 1002, 1070, 1070, 1070, 1002}, 1),
         Variant::Variants({app, open, Variant::I2(1), Variant::I2(0x31), Variant::I2(5), close}, 1),
         TRecordRead::Marks,
         {rmWithoutMachining, false, false, rfCorner, rslCircular}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRoughnessMarks marks{rmMachining, true, true, rfLeader, rslRadial};
        const TRoughnessMarks before = marks;
        const TRecordRead read = ReadRoughnessXData(c.codes, c.values, marks);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(marks, read == TRecordRead::Marks ? c.marks : before) << "nothing changes unless taken";
    }
}

TEST(RoughnessRecord, TextsAreReadByTagAndTheLayIsPassedOver)
{
    const TRoughnessTexts texts = ReadRoughnessTexts({{QStringLiteral("method"), QStringLiteral("Точить")},
                                                      {QStringLiteral("LAY"), QStringLiteral("=")},
                                                      {QStringLiteral("PARAMDOWN"), QStringLiteral("1.6")},
                                                      {QStringLiteral("RANGE"), QStringLiteral("Ra")},
                                                      {QStringLiteral("OTHER"), QStringLiteral("x")},
                                                      {QStringLiteral("LENGTH"), QStringLiteral("0.8")}});
    EXPECT_EQ(texts, (TRoughnessTexts{QStringLiteral("Точить"), QStringLiteral("Ra"), QString(), QStringLiteral("1.6"),
                                      QString(), QStringLiteral("0.8")}));
}

TEST(RoughnessPickList, EntriesSplitAtCommasNeverAtBlanks)
{
    struct Case {
        QStringList lines;
        QStringList entries;
    };
    const Case cases[] = {
        {{QStringLiteral("Ra"), QStringLiteral("Rz")}, {QStringLiteral("Ra"), QStringLiteral("Rz")}},
        {{QStringLiteral("Ra 6.3"), QStringLiteral("  Полировать тонко ")},
         {QStringLiteral("Ra 6.3"), QStringLiteral("Полировать тонко")}},
        {{QStringLiteral("Rz,Rmax")}, {QStringLiteral("Rz"), QStringLiteral("Rmax")}},
        {{QStringLiteral("\"Ra, max\""), QStringLiteral("\"a \"\"b\"\"\"")},
         {QStringLiteral("Ra, max"), QStringLiteral("a \"b\"")}},
        {{QString(), QStringLiteral(","), QStringLiteral("  "), QStringLiteral("-")}, {QStringLiteral("-")}},
        {{QStringLiteral("\"unclosed, quote")}, {QStringLiteral("unclosed, quote")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitPickList(c.lines), c.entries) << c.lines.join(u'|').toStdString();
}

} // namespace
