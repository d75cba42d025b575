// The cut, view and caption designations drawn against the stand-in host: every entity in order with
// its geometry and style, and what each cancel or failure leaves behind.

#include "SectionSession.h"

#include "commands/UfrmSection.h"
#include "core/CommandResult.h"
#include "core/MainImpl.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "host/Host.h"
#include "support/DrawnEntities.h"

#include <cmath>
#include <numbers>

using namespace sectiontest;
using testsupport::Num;

namespace {

using SectionDraw = SectionSession;

const DialogValues Cut = {{"btnSection", "1"}};
const DialogValues View = {{"btnView", "1"}};
const DialogValues Caption = {{"btnMark", "1"}};

QString XY(double x, double y)
{
    return Num(x) + u',' + Num(y);
}

TEST_F(SectionDraw, ACutHasStrokesArrowsAndLettersAtItsEndsAndStrokesAtItsBends)
{
    // Defaults: strokes 8 inside and 2 beyond the end, arrows 12 long, letters 2 from the tail and 4
    // outwards, bend strokes 8 in all.
    struct Case {
        const char* name;
        std::vector<const char*> input; // the points, Enter, the direction
        QStringList drawn;
    };
    const Case cases[] = {
        {"two points, view side left",
         {"point 0,0", "point 100,0", "enter", "point 50,20"},
         {"LINE 8,0 -2,0", "LEADER 0,0 0,12", "TEXT 'А' -4,10", "LINE 92,0 102,0", "LEADER 100,0 100,12",
          "TEXT 'А' 104,10"}},
        {"two points, view side right",
         {"point 0,0", "point 100,0", "enter", "point 50,-20"},
         {"LINE 8,0 -2,0", "LEADER 0,0 0,-12", "TEXT 'А' -4,-10", "LINE 92,0 102,0", "LEADER 100,0 100,-12",
          "TEXT 'А' 104,-10"}},
        // On the chord is not left: the arrows go to the right side.
        {"direction on the chord",
         {"point 0,0", "point 100,0", "enter", "point 250,0"},
         {"LINE 8,0 -2,0", "LEADER 0,0 0,-12", "TEXT 'А' -4,-10", "LINE 92,0 102,0", "LEADER 100,0 100,-12",
          "TEXT 'А' 104,-10"}},
        {"four points stepped",
         {"point 0,0", "point 40,0", "point 40,20", "point 100,20", "enter", "point 50,50"},
         {"LINE 8,0 -2,0", "LEADER 0,0 0,12", "TEXT 'А' -4,10", "LINE 92,20 102,20", "LEADER 100,20 100,32",
          "TEXT 'А' 104,30", "LINE 40,0 36,0", "LINE 40,0 40,4", "LINE 40,20 40,16", "LINE 40,20 44,20"}},
        // The side is decided once, by the chord from the first to the last point: left of (0,0)-(30,40).
        {"end segments pointing different ways",
         {"point 0,0", "point 30,0", "point 30,40", "enter", "point 0,40"},
         {"LINE 8,0 -2,0", "LEADER 0,0 0,12", "TEXT 'А' -4,10", "LINE 30,32 30,42", "LEADER 30,40 18,40",
          "TEXT 'А' 20,44", "LINE 30,0 26,0", "LINE 30,0 30,4"}},
        // A slanting 3-4-5 cut, right side: the arrows across it, the letters beyond its ends.
        {"slanting two points",
         {"point 0,0", "point 30,40", "enter", "point 40,0"},
         {QStringLiteral("LINE %1 %2").arg(XY(4.8, 6.4), XY(-1.2, -1.6)),
          QStringLiteral("LEADER 0,0 %1").arg(XY(9.6, -7.2)),
          QStringLiteral("TEXT 'А' %1").arg(XY(9.6 - 1.6 - 2.4, -7.2 + 1.2 - 3.2)),
          QStringLiteral("LINE %1 %2").arg(XY(25.2, 33.6), XY(31.2, 41.6)),
          QStringLiteral("LEADER 30,40 %1").arg(XY(39.6, 32.8)),
          QStringLiteral("TEXT 'А' %1").arg(XY(39.6 - 1.6 + 2.4, 32.8 + 1.2 + 3.2))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        ASSERT_EQ(Run(Cut, c.input), cr::Done);
        EXPECT_EQ(Drawn(), c.drawn);
        EXPECT_FALSE(host::Transcript().contains(QString::fromUtf8(Done)));
    }
}

TEST_F(SectionDraw, TheCutsPromptsAndItsEntitiesStyles)
{
    Preset([](TSectionsOpt& o) {
        o.Lines.Color = 1;
        o.Lines.Weight = 50;
        o.Leader.Lines.Layer = QStringLiteral("РАЗМЕРЫ");
        o.Leader.Lines.Color = 3;
        o.Leader.ArrowHead = 0;
        o.Text.Height = 7;
        o.Letter = QStringLiteral("Щ");
    });
    ASSERT_EQ(Run({{"btnSection", "1"}, {"cbLetter", "Б"}, {"pcMain", "tshArrow"}, {"edArrowSize", "4"}},
                  {"point 0,0", "point 50,0", "enter", "point 10,10"}),
              cr::Done);
    const std::vector<Variant> e = Entities();
    ASSERT_EQ(e.size(), 6u);
    for (int i : {0, 3})
        EXPECT_EQ(testsupport::Style(e[i]), QStringLiteral("ОСНОВНОЙ 1 ByLayer 1 50"));
    for (int i : {1, 4}) {
        EXPECT_EQ(testsupport::Style(e[i]), QStringLiteral("РАЗМЕРЫ 3 ByLayer 1 -1"));
        EXPECT_EQ(e[i].Get(u"Type").ToInt(), 2) << "straight, with the arrowhead on the cut";
        EXPECT_DOUBLE_EQ(e[i].Get(u"ArrowheadSize").ToDouble(), 4);
    }
    for (int i : {2, 5}) {
        EXPECT_EQ(e[i].Get(u"TextString").ToString(), QStringLiteral("Б"));
        EXPECT_EQ(e[i].Get(u"Layer").ToString(), QStringLiteral("АТРИБУТЫ"));
        EXPECT_EQ(e[i].Get(u"StyleName").ToString(), QStringLiteral("АТРИБУТЫ"));
        EXPECT_EQ(e[i].Get(u"Alignment").ToInt(), 10) << "middle centre";
        EXPECT_DOUBLE_EQ(e[i].Get(u"Height").ToDouble(), 7);
    }
    const QString t = host::Transcript();
    EXPECT_TRUE(t.startsWith(QStringLiteral("\r\nНачальная точка разреза: ")));
    EXPECT_EQ(t.count(QStringLiteral("\rСледующая точка разреза: ")), 2);
    EXPECT_TRUE(t.contains(QStringLiteral("\rНаправление: ")));
}

TEST_F(SectionDraw, AViewArrowRunsFromItsStartPointWithItsLetterAbove)
{
    struct Case {
        bool fixed;
        const char* p1;
        const char* p2;
        QStringList drawn;
    };
    const Case cases[] = {
        {true, "point 10,10", "point 50,10", {"LEADER 10,10 22,10", "TEXT 'А' 20,14"}},
        {true, "point 50,10", "point 10,10", {"LEADER 50,10 38,10", "TEXT 'А' 40,14"}},
        {false, "point 10,10", "point 50,10", {"LEADER 10,10 50,10", "TEXT 'А' 48,14"}},
        {false, "point 50,10", "point 10,10", {"LEADER 50,10 10,10", "TEXT 'А' 12,14"}},
        // Fixed length on a 3-4-5 direction, the picked point far beyond the arrow.
        {true,
         "point 0,0",
         "point 30,40",
         {QStringLiteral("LEADER 0,0 %1").arg(XY(7.2, 9.6)), QStringLiteral("TEXT 'А' %1").arg(XY(2.8, 10.4))}},
        {false,
         "point 30,40",
         "point 0,0",
         {QStringLiteral("LEADER 30,40 0,0"), QStringLiteral("TEXT 'А' %1").arg(XY(1.2 - 3.2, 1.6 + 2.4))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(c.fixed)
                         .arg(QLatin1StringView(c.p1), QLatin1StringView(c.p2))
                         .toStdString());
        NewDrawing();
        DialogValues values = View;
        values.push_back({QStringLiteral("chbFixedLeaderLen"), c.fixed ? QStringLiteral("1") : QStringLiteral("0")});
        ASSERT_EQ(Run(values, {c.p1, c.p2}), cr::Done);
        EXPECT_EQ(Drawn(), c.drawn);
        EXPECT_TRUE(host::Transcript().startsWith(QStringLiteral("\r\nНачальная точка вида: ")));
        EXPECT_TRUE(host::Transcript().contains(c.fixed ? QStringLiteral("\rНаправление: ")
                                                        : QStringLiteral("\rКонечная точка вида: ")));
    }
}

TEST_F(SectionDraw, TheCaptionRowIsCentredOnItsPoint)
{
    // Height 5, width factor 1: 3 a character ("%%d" counts as one); the gap next to a sign 5/3.
    // Sign size 3, its strokes 2 long.
    const double gap = 5.0 / 3, S = 3, R2 = 2;
    const double turned = S * std::cos(15 * std::numbers::pi / 180) + R2 * std::sqrt(0.5) + S;
    const double unfolded = 2 * S + R2;
    auto turnedSign = [&](double x) {
        // x: the sign's left edge; the circle rests on the baseline y = 50.
        const double ox = x + turned - S, oy = 50 + S;
        const double ax = ox - S * std::cos(15 * std::numbers::pi / 180),
                     ay = oy - S * std::sin(15 * std::numbers::pi / 180);
        const double h = R2 * std::sqrt(0.5);
        return QStringList{QStringLiteral("CIRCLE %1 r=3").arg(XY(ox, oy)),
                           QStringLiteral("LINE %1 %2").arg(XY(ax, ay), XY(ax + h, ay + h)),
                           QStringLiteral("LINE %1 %2").arg(XY(ax, ay), XY(ax - h, ay + h))};
    };
    auto unfoldedSign = [&](double x) {
        const double h = R2 * std::sqrt(0.5);
        return QStringList{QStringLiteral("CIRCLE %1 r=3").arg(XY(x + S, 50 + S)),
                           QStringLiteral("LINE %1 %2").arg(XY(x + unfolded, 50), XY(x + S, 50)),
                           QStringLiteral("LINE %1 %2").arg(XY(x + unfolded, 50), XY(x + unfolded - h, 50 + h)),
                           QStringLiteral("LINE %1 %2").arg(XY(x + unfolded, 50), XY(x + unfolded - h, 50 - h))};
    };
    auto text = [](const char* t, double x) {
        return QStringLiteral("TEXT '%1' %2").arg(QString::fromUtf8(t), XY(x, 50));
    };

    struct Case {
        const char* name;
        DialogValues values;
        QStringList drawn;
    };
    const double w1 = 9 * 3 + gap + turned + 3 * 3 + gap; // "А-А (2:1)", sign, "90%%d"
    const double w3 = 3 * 3 + gap + unfolded;             // "Б-Б", sign
    const double w5 = turned + 4 * 3 + gap;               // sign, "180%%d"
    const Case cases[] = {
        {"legend, scale, turned sign and angle",
         {{"cbLegend", "А-А"}, {"cbScale", "2:1"}, {"btnSymbolTurned", "1"}, {"edTurnAngle", "90"}},
         QStringList{text("А-А (2:1)", 100 - w1 / 2)} + turnedSign(100 - w1 / 2 + 27 + gap) +
             QStringList{text("90%%d", 100 + w1 / 2 - 9)}},
        {"only a scale: nothing", {{"cbLegend", ""}, {"cbScale", "1:2"}, {"edTurnAngle", ""}}, {}},
        {"an angle with the unfolded sign is not written",
         {{"cbLegend", "Б-Б"}, {"cbScale", ""}, {"btnSymbolUnfolded", "1"}, {"edTurnAngle", "45"}},
         QStringList{text("Б-Б", 100 - w3 / 2)} + unfoldedSign(100 - w3 / 2 + 9 + gap)},
        {"an angle without a sign is not written",
         {{"cbLegend", "В-В"}, {"cbScale", ""}, {"edTurnAngle", "45"}},
         {text("В-В", 100 - 4.5)}},
        {"no legend: the row starts with the sign",
         {{"cbLegend", ""}, {"cbScale", "2:1"}, {"btnSymbolTurned", "1"}, {"edTurnAngle", "180"}},
         turnedSign(100 - w5 / 2) + QStringList{text("180%%d", 100 + w5 / 2 - 12)}},
        {"everything empty, no sign", {{"cbLegend", ""}, {"cbScale", ""}, {"edTurnAngle", ""}}, {}},
        // Typed texts go in as they are: no pattern, no trimming.
        {"texts verbatim",
         {{"cbLegend", " %s%d "}, {"cbScale", "%%c"}, {"edTurnAngle", ""}},
         {text(" %s%d  (%%c)", 100 - (10 * 3) / 2.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        DialogValues values = Caption;
        values.insert(values.end(), c.values.begin(), c.values.end());
        ASSERT_EQ(Run(values, {"point 100,50"}), cr::Done);
        EXPECT_EQ(Drawn(), c.drawn);
        EXPECT_TRUE(host::Transcript().startsWith(QStringLiteral("\r\nТочка вставки: ")));
    }
}

TEST_F(SectionDraw, CaptionEntitiesTakeTheirStylesFromTheOptions)
{
    Preset([](TSectionsOpt& o) {
        o.Symbol.Lines.Color = 2;
        o.Symbol.Size = 2;
        o.Text.Height = 3;
        o.Text.ScaleFactor = 0.5;
    });
    ASSERT_EQ(
        Run({{"btnMark", "1"}, {"cbLegend", "А-А"}, {"cbScale", ""}, {"btnSymbolTurned", "1"}, {"edTurnAngle", "90"}},
            {"point 0,0"}),
        cr::Done);
    const std::vector<Variant> e = Entities();
    ASSERT_EQ(DrawnKinds(), (QStringList{"TEXT", "CIRCLE", "LINE", "LINE", "TEXT"}));
    for (int i : {1, 2, 3})
        EXPECT_EQ(testsupport::Style(e[i]), QStringLiteral("РАЗМЕРЫ 2 ByLayer 1 -1"));
    for (int i : {0, 4}) {
        EXPECT_EQ(e[i].Get(u"Alignment").ToInt(), 0) << "left";
        EXPECT_EQ(e[i].Get(u"Layer").ToString(), QStringLiteral("АТРИБУТЫ"));
        EXPECT_DOUBLE_EQ(e[i].Get(u"Height").ToDouble(), 3);
        EXPECT_DOUBLE_EQ(e[i].Get(u"ScaleFactor").ToDouble(), 0.5);
    }
    EXPECT_DOUBLE_EQ(e[1].Get(u"Radius").ToDouble(), 2);
}

TEST_F(SectionDraw, EveryWayOfStoppingTheInputEndsWithThreeAndNoTraceLine)
{
    struct Case {
        const char* name;
        DialogValues values;
        std::vector<const char*> input;
    };
    const Case cases[] = {
        {"esc at the first cut point", Cut, {"esc"}},
        {"enter at the first cut point", Cut, {"enter"}},
        {"esc at the second cut point", Cut, {"point 0,0", "esc"}},
        {"enter at the second cut point", Cut, {"point 0,0", "enter"}},
        {"esc at a later cut point", Cut, {"point 0,0", "point 10,0", "point 10,10", "esc"}},
        {"esc at the direction", Cut, {"point 0,0", "point 10,0", "point 10,10", "enter", "esc"}},
        {"enter at the direction", Cut, {"point 0,0", "point 10,0", "enter", "enter"}},
        {"esc at the view's start", View, {"esc"}},
        {"esc at the view's end", View, {"point 0,0", "esc"}},
        {"enter at the view's end", View, {"point 0,0", "enter"}},
        {"esc at the caption's point", Caption, {"esc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        space.Call(u"AddCircle", Pt(5, 5), 1.0);
        EXPECT_EQ(Run(c.values, c.input), cr::Cancelled);
        EXPECT_EQ(Drawn(), QStringList{"CIRCLE 5,5 r=1"}) << "the drawing as it was";
        EXPECT_TRUE(host::Transcript().endsWith(QStringLiteral("Выполнение завершено.\r\n")));
        EXPECT_FALSE(HasLayer(QStringLiteral("ОСНОВНОЙ"))) << "nothing resolved";
    }
}

TEST_F(SectionDraw, FailuresWhileResolvingGiveElevenAndDrawNothing)
{
    struct Case {
        DialogValues values;
        std::vector<const char*> input;
        const char* member;
        int nth;
    };
    const std::vector<const char*> cut = {"point 0,0", "point 10,0", "point 10,10", "enter", "point 0,10"};
    const Case cases[] = {
        {Cut, cut, "Add", 1},
        {Cut, cut, "Add", 3}, // the text style, after two layers
        {View, {"point 0,0", "point 10,0"}, "Add", 2},
        {Caption, {"point 0,0"}, "Add", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QLatin1StringView(c.member)).arg(c.nth).toStdString());
        NewDrawing();
        host::FailCall(QString::fromLatin1(c.member), c.nth, host::ErrInvalidInput);
        EXPECT_EQ(Run(c.values, c.input), cr::PrepareFailed);
        host::ClearFaults();
        EXPECT_TRUE(Entities().empty()) << "no trace line either";
        EXPECT_FALSE(host::Transcript().contains(QString::fromUtf8(Done)));
    }
}

TEST_F(SectionDraw, FailuresWhileDrawingGiveFourAndKeepWhatWasDrawn)
{
    struct Case {
        DialogValues values;
        std::vector<const char*> input;
        const char* member;
        int nth;
        QStringList kept;
    };
    const std::vector<const char*> cut = {"point 0,0", "point 10,0", "point 10,10", "enter", "point 0,10"};
    const Case cases[] = {
        // Two trace lines come first.
        {Cut, cut, "AddLine", 3, {}},
        {Cut, cut, "Delete", 2, {}},
        {Cut, cut, "AddLeader", 2, {"LINE", "LEADER", "TEXT", "LINE"}},
        {Cut, cut, "AddLine", 6, {"LINE", "LEADER", "TEXT", "LINE", "LEADER", "TEXT", "LINE"}},
        {Cut, cut, "Regen", 1, {"LINE", "LEADER", "TEXT", "LINE", "LEADER", "TEXT", "LINE", "LINE"}},
        {View, {"point 0,0", "point 10,0"}, "AddLeader", 1, {}},
        {View, {"point 0,0", "point 10,0"}, "TextAlignmentPoint", 1, {"LEADER", "TEXT"}},
        // Measuring adds and deletes a text of its own: nothing of it stays.
        {{{"btnMark", "1"}, {"btnSymbolTurned", "1"}}, {"point 0,0"}, "GetBoundingBox", 1, {}},
        {{{"btnMark", "1"}, {"btnSymbolTurned", "1"}}, {"point 0,0"}, "AddCircle", 1, {"TEXT"}},
        {{{"btnMark", "1"}, {"btnSymbolTurned", "1"}}, {"point 0,0"}, "AddLine", 2, {"TEXT", "CIRCLE", "LINE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QLatin1StringView(c.member)).arg(c.nth).toStdString());
        NewDrawing();
        host::FailCall(QString::fromLatin1(c.member), c.nth, host::ErrInvalidInput);
        EXPECT_EQ(Run(c.values, c.input), cr::DrawFailed);
        host::ClearFaults();
        EXPECT_EQ(DrawnKinds(), c.kept);
        EXPECT_FALSE(host::Transcript().contains(QString::fromUtf8(Done)));
    }
}

TEST_F(SectionDraw, AFailedPointInputCancelsAndTakesItsTraceLinesAway)
{
    struct Case {
        const char* member;
        int nth;
        std::vector<const char*> input; // up to the failure
    };
    const Case cases[] = {
        {"AddLine", 2, {"point 0,0", "point 10,0", "point 10,10"}}, // the second trace line
        {"TranslateCoordinates", 2, {"point 0,0", "point 10,0"}},   // the base of the third point
        {"ActiveSpace", 1, {"point 0,0"}},                          // where trace lines go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        NewDrawing();
        host::FailCall(QString::fromLatin1(c.member), c.nth, host::ErrInvalidInput);
        EXPECT_EQ(Run(Cut, c.input), cr::Cancelled);
        host::ClearFaults();
        EXPECT_TRUE(Entities().empty());
        EXPECT_TRUE(host::Transcript().endsWith(QStringLiteral("Выполнение завершено.\r\n")));
    }
}

TEST_F(SectionDraw, DegeneratePointsDrawWhatTheFormulasGiveAndLeaveNoTraceLine)
{
    // Between equal points the angle is 0: both end strokes lie along +x from their end point, and the
    // end arrow stands on the other side of that direction, as an end's arrow does.
    struct Case {
        const char* name;
        DialogValues values;
        std::vector<const char*> input;
        QStringList drawn;
    };
    const Case cases[] = {
        {"equal cut points",
         Cut,
         {"point 5,5", "point 5,5", "enter", "point 0,10"},
         {"LINE 13,5 3,5", "LEADER 5,5 5,17", "TEXT 'А' 1,15", "LINE 13,5 3,5", "LEADER 5,5 5,-7", "TEXT 'А' 1,-5"}},
        {"last equal to first",
         Cut,
         {"point 0,0", "point 10,0", "point 0,0", "enter", "point 0,10"},
         {"LINE 8,0 -2,0", "LEADER 0,0 0,12", "TEXT 'А' -4,10", "LINE 8,0 -2,0", "LEADER 0,0 0,-12", "TEXT 'А' -4,-10",
          "LINE 10,0 6,0", "LINE 10,0 6,0"}},
        {"a view of two equal points",
         {{"btnView", "1"}, {"chbFixedLeaderLen", "0"}},
         {"point 3,3", "point 3,3"},
         {"LEADER 3,3 3,3", "TEXT 'А' 1,7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        EXPECT_EQ(Run(c.values, c.input), cr::Done);
        EXPECT_EQ(Drawn(), c.drawn);
    }
}

TEST_F(SectionDraw, BeforeTheHostIsConnectedOkGivesThreeWithoutAMessage)
{
    AcadApp = Variant();
    EXPECT_EQ(Run(Cut, {}), cr::Cancelled);
    EXPECT_TRUE(host::Transcript().isEmpty());
}

TEST_F(SectionDraw, DrawSectionOfTheServerAnswersThroughTheRunner)
{
    forms::QueueDialogAnswer({View, QStringLiteral("btnOk")});
    Answer({"point 0,0", "point 20,0"});
    const Variant main(automation::MakePtr<TMain>());
    EXPECT_EQ(main.Call(u"DrawSection").ToInt(), cr::Done);
    EXPECT_EQ(DrawnKinds(), (QStringList{"LEADER", "TEXT"}));

    host::ClearTranscript();
    forms::QueueDialogAnswer({{}, QStringLiteral("btnCancel")});
    EXPECT_EQ(main.Call(u"DrawSection").ToInt(), cr::DialogCancelled);
    EXPECT_TRUE(host::Transcript().isEmpty());
}

} // namespace
