// The break-line command drawn against the stand-in host: the curve of each kind, the trims with their
// case tables, and what each cancel or failure leaves behind.

#include "BreakLineSession.h"

#include "commands/UfrmBreakLine.h"
#include "core/CommandResult.h"
#include "core/MainImpl.h"
#include "forms/Forms.h"
#include "host/Host.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace breaklinetest;

namespace {

using BreakLineDraw = BreakLineSession;

const char* const Done = "Выполнение завершено.";

double Degrees(const std::vector<double>& v)
{
    return std::atan2(v.at(1), v.at(0)) * 180 / std::numbers::pi;
}

// The crossings of the spline with a line from (x1, y1) to (x2, y2), found on a line of its own that
// is deleted again; extend as IntersectWith takes it.
std::vector<double> Crossings(const Variant& Space, const Variant& Spline, double x1, double y1, double x2, double y2,
                              int extend = 0)
{
    const Variant probe = Space.Call(u"AddLine", Variant::Doubles({x1, y1, 0}), Variant::Doubles({x2, y2, 0}));
    const std::vector<double> x = Spline.Call(u"IntersectWith", probe, extend).ToDoubles();
    probe.Call(u"Delete");
    return x;
}

QString Line(double x1, double y1, double x2, double y2)
{
    return QStringLiteral("LINE %1,%2 %3,%4").arg(Num(x1), Num(y1), Num(x2), Num(y2));
}

Variant Last(const std::vector<Variant>& Entities, const char16_t* Kind)
{
    for (auto it = Entities.rbegin(); it != Entities.rend(); ++it)
        if (it->Get(u"ObjectName").ToString() == QStringView(Kind))
            return *it;
    return {};
}

TEST_F(BreakLineDraw, TheBreakLineIsOneWaveBentByTheBending)
{
    struct Case {
        double z;
        QString fit;
    };
    // From (0, 0) to (100, 0) with a bending of 5 degrees: out at 5 degrees, back across the chord.
    for (double z : {0.0, 5.0}) {
        SCOPED_TRACE(z);
        NewDrawing();
        Preset([](TBreakLineOpt& o) { o.Bending = 5; });
        const QByteArray p1 = QStringLiteral("point 0,0,%1").arg(z).toUtf8();
        const QByteArray p2 = QStringLiteral("point 100,0,%1").arg(z).toUtf8();
        ASSERT_EQ(Run(Kind("btnSingle", false), {p1.constData(), p2.constData()}), cr::Done);
        EXPECT_EQ(Drawn(), QStringList{"SPLINE 0,0 24.905,2.179 74.715,-6.537 100,0"});
        const Variant S = Entities().at(0);
        const std::vector<double> fit = S.Get(u"FitPoints").ToDoubles();
        ASSERT_EQ(fit.size(), 12u);
        for (std::size_t i = 2; i < 12; i += 3)
            EXPECT_DOUBLE_EQ(fit[i], z) << "the curve stays in the plane of its points";
        const std::vector<double> t1 = S.Get(u"StartTangent").ToDoubles();
        const std::vector<double> t2 = S.Get(u"EndTangent").ToDoubles();
        EXPECT_NEAR(Degrees(t1), 5, 1e-9);
        EXPECT_NEAR(Degrees(t2), 14.495, 1e-3);
        EXPECT_DOUBLE_EQ(t1.at(2), 0) << "a tangent is a direction";
        EXPECT_DOUBLE_EQ(t2.at(2), 0);
        EXPECT_NEAR(std::hypot(t1[0], t1[1]), 1, 1e-12);
        EXPECT_EQ(S.Get(u"Layer").ToString(), QStringLiteral("0")) << "styled from the options";
    }
}

TEST_F(BreakLineDraw, TheSingleTrimCutsTheLinesOnThePickedSide)
{
    enum Moved { None, Start, End };
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        const char* side;
        Moved moved;
    };
    // The break line from (20, -10) up to (20, 10); its wave bends left at the bottom, right at the top.
    const Case cases[] = {
        {"right side: the end on it moves", 0, 0, 50, 0, "point 40,0", End},
        {"left side: the start moves", 0, 0, 50, 0, "point 0,0", Start},
        {"the same line reversed", 50, 0, 0, 0, "point 40,0", Start},
        {"touching the break line at its start", 0, -10, 50, -10, "point 40,0", None},
        {"touching the break line at its end", 0, 10, 50, 10, "point 0,0", None},
        {"both ends on the picked side: the start moves", 20.2, 5, 25, 5, "point 40,0", Start},
        {"not crossed", 30, -5, 50, -5, "point 40,0", None},
        {"zero length, away from the curve", 30, 0, 30, 0, "point 40,0", None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDrawing();
        AddLine(c.x1, c.y1, c.x2, c.y2);
        AddCircle(25, 0, 3);
        ASSERT_EQ(Run(Kind("btnSingle", true), {"point 20,-10", "point 20,10", c.side}), cr::Done);
        const std::vector<Variant> e = Entities();
        ASSERT_EQ(e.size(), 3u);
        const std::vector<double> X = Crossings(space, e[2], c.x1, c.y1, c.x2, c.y2);
        QString expected = Line(c.x1, c.y1, c.x2, c.y2);
        if (c.moved == Start)
            expected = Line(X.at(0), X.at(1), c.x2, c.y2);
        if (c.moved == End)
            expected = Line(c.x1, c.y1, X.at(0), X.at(1));
        EXPECT_EQ(Geometry(e[0]), expected);
        EXPECT_EQ(Geometry(e[1]), QStringLiteral("CIRCLE 25,0 r=3")) << "other kinds are not changed";
        EXPECT_EQ(Geometry(e[2]).section(u' ', 0, 1), QStringLiteral("SPLINE 20,-10"));
    }
}

TEST_F(BreakLineDraw, LinesInsideBlocksAreNotTrimmed)
{
    const Variant block = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"ДЕТАЛЬ");
    block.Call(u"AddLine", Pt(0, 0), Pt(50, 0));
    space.Call(u"InsertBlock", Pt(0, 0), u"ДЕТАЛЬ", 1.0, 1.0, 1.0, 0.0);
    ASSERT_EQ(Run(Kind("btnSingle", true), {"point 20,-10", "point 20,10", "point 40,0"}), cr::Done);
    EXPECT_EQ(Geometry(block.Call(u"Item", 0)), QStringLiteral("LINE 0,0 50,0"));
}

TEST_F(BreakLineDraw, TheDoubleBreakWithoutTrimmingCopiesTheFirstLineToTheCutArea)
{
    ASSERT_EQ(Run(Kind("btnDouble", false), {"point 0,0", "point 0,20", "point 10,20"}), cr::Done);
    const std::vector<Variant> e = Entities();
    ASSERT_EQ(e.size(), 2u);
    const std::vector<double> f1 = e[0].Get(u"FitPoints").ToDoubles(), f2 = e[1].Get(u"FitPoints").ToDoubles();
    ASSERT_EQ(f1.size(), f2.size());
    for (std::size_t i = 0; i < f1.size(); i += 3) {
        EXPECT_NEAR(f2[i], f1[i] + 10, 1e-9);
        EXPECT_NEAR(f2[i + 1], f1[i + 1], 1e-9);
    }
    EXPECT_EQ(Geometry(e[1]).section(u' ', 0, 1), QStringLiteral("SPLINE 10,0"));
    for (const char16_t* tangent : {u"StartTangent", u"EndTangent"})
        EXPECT_NEAR(Degrees(e[1].Get(tangent).ToDoubles()), Degrees(e[0].Get(tangent).ToDoubles()), 1e-9);
}

TEST_F(BreakLineDraw, TheDoubleBreakShortensTheViewBetweenItsLines)
{
    Preset([](TBreakLineOpt& o) { o.TrimGap = 5; });
    AddLine(-10, 10, 50, 10); // crosses both break lines: cut
    AddLine(-10, 15, 20, 15); // crosses the first only: kept
    AddLine(40, 18, 50, 18);  // crosses neither, on the far side: moved
    AddLine(-10, 18, -5, 18); // crosses neither, on the near side: moved too
    AddCircle(40, 5, 2);      // far side: moved
    AddCircle(-5, 5, 2);      // near side: moved
    // "select all" takes the first break line too: it stays where it is.
    ASSERT_EQ(Run(Kind("btnDouble", true), {"point 0,0", "point 0,20", "point 30,20", "select all"}), cr::Done);
    EXPECT_TRUE(host::Transcript().contains(QStringLiteral("\r\nОбъекты подрезки:")));
    EXPECT_TRUE(host::Transcript().contains(QStringLiteral("\r\nОбласть выреза: ")));
    // Moved objects keep their place in the drawing; the cut line gives way to its pieces at the end.
    const QStringList drawn = Drawn();
    ASSERT_EQ(drawn.size(), 9) << drawn.join(u'\n').toStdString();
    EXPECT_EQ(drawn[0], Line(-10, 15, 20, 15));
    EXPECT_EQ(drawn[1], Line(15, 18, 25, 18));
    EXPECT_EQ(drawn[2], Line(-35, 18, -30, 18));
    EXPECT_EQ(drawn[3], QStringLiteral("CIRCLE 15,5 r=2"));
    EXPECT_EQ(drawn[4], QStringLiteral("CIRCLE -30,5 r=2"));
    EXPECT_TRUE(drawn[5].startsWith(u"SPLINE 0,0 ")) << drawn[5].toStdString();
    // The second break line now starts TrimGap from the first.
    EXPECT_TRUE(drawn[6].startsWith(u"SPLINE 5,0 ")) << drawn[6].toStdString();
    const std::vector<Variant> e = Entities();
    const std::vector<double> X1 = Crossings(space, e[5], -10, 10, 50, 10);
    ASSERT_EQ(X1.size(), 3u);
    EXPECT_LT(std::abs(X1[0]), 1.5);
    EXPECT_EQ(drawn[7], Line(-10, 10, X1[0], 10)) << "the near part ends on the first break line";
    EXPECT_EQ(drawn[8], Line(25, 10, X1[0] + 5, 10)) << "the far part, moved back, ends on the second";
    for (int i : {5, 6})
        EXPECT_EQ(e[i].Get(u"Layer").ToString(), QStringLiteral("0"));
    EXPECT_EQ(doc.Get(u"SelectionSets").Get(u"Count").ToInt(), 0) << "the selection set is deleted";
}

TEST_F(BreakLineDraw, WithoutShorteningACutAreaOnTheFirstLinesOwnLineStillGivesTheSecond)
{
    // Nothing is cut, so no side is needed: the second line is the first moved by the vector from its end
    // to the cut-area point, also along its own line or onto itself.
    struct Case {
        const char *p2, *c;
        const char* second; // the start of the second spline
    };
    const Case cases[] = {
        {"point 0,20", "point 0,35", "SPLINE 0,15 "},
        {"point 0,20", "point 0,20", "SPLINE 0,0 "},
        {"point 20,20", "point 30,30", "SPLINE 10,10 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p2 << " " << c.c);
        NewDrawing();
        ASSERT_EQ(Run(Kind("btnDouble", false), {"point 0,0", c.p2, c.c}), cr::Done);
        const QStringList drawn = Drawn();
        ASSERT_EQ(drawn.size(), 2) << drawn.join(u'\n').toStdString();
        EXPECT_TRUE(drawn[0].startsWith(u"SPLINE 0,0 ")) << drawn[0].toStdString();
        EXPECT_TRUE(drawn[1].startsWith(QString::fromLatin1(c.second))) << drawn[1].toStdString();
        EXPECT_FALSE(host::Transcript().contains(QStringLiteral("Выполнение завершено.")));
    }
}

// The far piece of every cut line is moved back by the host's Polar, as the other points are.
TEST_F(BreakLineDraw, EachCutLinesFarPieceIsMovedBackByTheHostsPolarPoint)
{
    for (double y : {4.0, 10.0, 16.0})
        AddLine(-10, y, 50, y);
    host::RecordCalls(true);
    const int result = Run(Kind("btnDouble", true), {"point 0,0", "point 0,20", "point 30,20", "select all"});
    const QStringList calls = host::RecordedCalls();
    host::RecordCalls(false);
    ASSERT_EQ(result, cr::Done);
    const qsizetype trim = calls.indexOf(QStringLiteral("IntersectWith"));
    ASSERT_GE(trim, 0);
    EXPECT_EQ(calls.mid(trim).count(QStringLiteral("PolarPoint")), 3 * 2);
}

TEST_F(BreakLineDraw, TheDoubleBreakGapLargerThanTheCutMovesTheFarPartAway)
{
    Preset([](TBreakLineOpt& o) { o.TrimGap = 10; });
    AddCircle(20, 5, 1);
    ASSERT_EQ(Run(Kind("btnDouble", true), {"point 0,0", "point 0,20", "point 6,20", "select 21,5"}), cr::Done);
    EXPECT_EQ(Drawn().at(0), QStringLiteral("CIRCLE 24,5 r=1"));
    EXPECT_TRUE(Drawn().at(2).startsWith(u"SPLINE 10,0 "));
}

TEST_F(BreakLineDraw, TheDoubleBreakEndsWithoutItsFirstLineWhenNothingIsShortened)
{
    struct Case {
        std::vector<const char*> input;
        const char* fail; // a member failed once, or nullptr
        int code;
        bool trimming = true;
    };
    const Case cases[] = {
        {{"point 0,0", "point 0,20", "esc"}, nullptr, cr::Cancelled},
        {{"point 0,0", "point 0,20", "point 30,20", "select 100,100"}, nullptr, cr::Cancelled},
        {{"point 0,0", "point 0,20", "point 30,20", "enter"}, nullptr, cr::Cancelled},
        {{"point 0,0", "point 0,20", "point 30,20", "select all"}, "SelectOnScreen", cr::SelectFailed},
        // A cut area on the line through the first line's ends lies on neither side of it.
        {{"point 0,0", "point 0,20", "point 0,20"}, nullptr, cr::Cancelled},
        {{"point 0,0", "point 0,20", "point 0,35"}, nullptr, cr::Cancelled},
        {{"point 0,0", "point 0,20", "point 0,-5"}, nullptr, cr::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input[1] << " " << c.input.back() << (c.trimming ? "" : " no trim"));
        NewDrawing();
        AddLine(-10, 10, 50, 10);
        const QStringList before = Snapshot();
        if (c.fail)
            host::FailCall(QString::fromLatin1(c.fail), 1, host::ErrInvalidInput);
        forms::QueueDialogAnswer({Kind("btnDouble", c.trimming), QStringLiteral("btnOk")});
        for (const char* line : c.input)
            Answer({line});
        EXPECT_EQ(RunDrawBreakLine(), c.code);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(host::Transcript().endsWith(QStringLiteral("Выполнение завершено.\r\n")));
        EXPECT_EQ(doc.Get(u"SelectionSets").Get(u"Count").ToInt(), 0);
    }
}

TEST_F(BreakLineDraw, ThePocketCutsTheLinesInsideBackToItsOutline)
{
    enum Outcome { Unchanged, StartToCrossing, EndToCrossing, TwoPieces };
    struct Case {
        const char* what;
        const char *p1, *p2, *w;
        double x1, y1, x2, y2;
        Outcome outcome;
    };
    // Pocket A stands on the bottom edge: from (40, 0) up to (40, 15), across to (70, 15), down to (70, 0).
    // Pocket B lies against a right edge: from (120, 30) left to (105, 30), up to (105, 60), to (120, 60).
    const Case cases[] = {
        {"the contour along the open side", "point 40,0", "point 40,15", "point 70,0", 0, 0, 120, 0, Unchanged},
        {"from outside into the pocket: the inner end", "point 40,0", "point 40,15", "point 70,0", 55, 30, 55, 5,
         EndToCrossing},
        {"the same, reversed", "point 40,0", "point 40,15", "point 70,0", 55, 5, 55, 30, StartToCrossing},
        {"through the pocket and beyond the open side", "point 40,0", "point 40,15", "point 70,0", 55, 30, 55, -10,
         EndToCrossing},
        {"across the outline twice", "point 40,0", "point 40,15", "point 70,0", 0, 10, 120, 10, TwoPieces},
        {"the same, reversed", "point 40,0", "point 40,15", "point 70,0", 120, 10, 0, 10, TwoPieces},
        {"horizontal, from inside out", "point 40,0", "point 40,15", "point 70,0", 50, 10, 100, 10, StartToCrossing},
        {"horizontal, from outside in", "point 40,0", "point 40,15", "point 70,0", 100, 10, 50, 10, EndToCrossing},
        {"wholly inside", "point 40,0", "point 40,15", "point 70,0", 50, 5, 60, 5, Unchanged},
        {"wholly outside", "point 40,0", "point 40,15", "point 70,0", 0, 40, 120, 40, Unchanged},
        {"vertical, from inside out", "point 120,30", "point 105,30", "point 120,60", 110, 40, 110, 100,
         StartToCrossing},
        {"vertical, from outside in", "point 120,30", "point 105,30", "point 120,60", 110, 100, 110, 40, EndToCrossing},
        {"oblique, from inside out", "point 120,30", "point 105,30", "point 120,60", 112, 45, 90, 80, StartToCrossing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2,%3").arg(QLatin1StringView(c.what)).arg(c.x1).arg(c.y1).toStdString());
        NewDrawing();
        const Variant line = AddLine(c.x1, c.y1, c.x2, c.y2);
        line.Put(u"Color", Variant::UI4(3));
        line.Put(u"Thickness", 2.5);
        line.Put(u"LinetypeScale", 4.0);
        line.Put(u"Lineweight", Variant::UI4(35));
        ASSERT_EQ(Run(Kind("btnPocket", true), {c.p1, c.p2, c.w}), cr::Done);
        const Variant S = Last(Entities(), u"AcDbSpline");
        ASSERT_FALSE(S.IsClear());
        const std::vector<double> X = Crossings(space, S, c.x1, c.y1, c.x2, c.y2);
        // A line cut in two gives way to its pieces after the outline.
        QStringList expected;
        if (c.outcome == TwoPieces)
            expected << Geometry(S);
        switch (c.outcome) {
        case Unchanged:
            expected << Line(c.x1, c.y1, c.x2, c.y2);
            break;
        case StartToCrossing:
            ASSERT_EQ(X.size(), 3u);
            expected << Line(X[0], X[1], c.x2, c.y2);
            break;
        case EndToCrossing:
            ASSERT_EQ(X.size(), 3u);
            expected << Line(c.x1, c.y1, X[0], X[1]);
            break;
        case TwoPieces:
            ASSERT_EQ(X.size(), 6u);
            // The crossings come in their order along the outline; each piece runs from an end of the
            // line to the crossing nearer it.
            const bool firstNearStart = std::hypot(X[0] - c.x1, X[1] - c.y1) < std::hypot(X[3] - c.x1, X[4] - c.y1);
            const std::size_t a = firstNearStart ? 0 : 3, b = firstNearStart ? 3 : 0;
            expected << Line(c.x1, c.y1, X[a], X[a + 1]) << Line(X[b], X[b + 1], c.x2, c.y2);
            break;
        }
        if (c.outcome != TwoPieces)
            expected << Geometry(S);
        EXPECT_EQ(Drawn(), expected);
        for (const Variant& e : Entities())
            if (e.Get(u"ObjectName").ToString() == u"AcDbLine") {
                EXPECT_EQ(Described(e).section(u' ', 3), QStringLiteral("0 3 ByLayer 4 35 2.5"))
                    << "a piece keeps the properties of its line";
            }
    }
}

TEST_F(BreakLineDraw, EachCutLinesPiecesTakeThatLinesOwnProperties)
{
    // Lines cut one after another, some alike and some not: each piece has the properties of its own line.
    struct Props {
        const char* layer;
        std::uint32_t color;
        const char* linetype;
        double scale;
        std::uint32_t weight;
        double thickness;
    };
    doc.Get(u"Layers").Call(u"Add", u"ОСЕВЫЕ");
    doc.Get(u"Linetypes").Call(u"Load", u"HIDDEN", u"acadiso.lin");
    const Props props[] = {
        {"0", 256, "ByLayer", 1, std::uint32_t(-1), 0}, {"ОСЕВЫЕ", 1, "HIDDEN", 2, 35, 0},
        {"ОСЕВЫЕ", 1, "HIDDEN", 2, 35, 0},                {"0", 5, "ByLayer", 1, 50, 1.5},
        {"0", 256, "ByLayer", 1, std::uint32_t(-1), 0},
    };
    QStringList expected;
    for (std::size_t i = 0; i < std::size(props); ++i) {
        const Props& p = props[i];
        const double y = 2 + 3.0 * double(i);
        const Variant line = AddLine(-10, y, 50, y);
        line.Put(u"Layer", QString::fromUtf8(p.layer));
        line.Put(u"Color", Variant::UI4(p.color));
        line.Put(u"Linetype", QString::fromLatin1(p.linetype));
        line.Put(u"LinetypeScale", p.scale);
        line.Put(u"Lineweight", Variant::UI4(p.weight));
        line.Put(u"Thickness", p.thickness);
        expected << Described(line).section(u' ', 3);
    }
    ASSERT_EQ(Run(Kind("btnDouble", true), {"point 0,0", "point 0,20", "point 30,20", "select all"}), cr::Done);
    // The lines are taken from the last selected to the first, and each gives way to two pieces.
    QStringList pieces;
    for (const Variant& e : Entities())
        if (e.Get(u"ObjectName").ToString() == u"AcDbLine")
            pieces << Described(e).section(u' ', 3);
    ASSERT_EQ(pieces.size(), 2 * expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString& want = expected[expected.size() - 1 - i];
        EXPECT_EQ(pieces[2 * i], want) << i;
        EXPECT_EQ(pieces[2 * i + 1], want) << i;
    }
}

TEST_F(BreakLineDraw, ThePocketIsStyledBeforeItCutsAndShownAfter)
{
    AddLine(0, 10, 120, 10);
    host::RecordCalls(true);
    ASSERT_EQ(Run(Kind("btnPocket", true), {"point 40,0", "point 40,15", "point 70,0"}), cr::Done);
    const QStringList calls = host::RecordedCalls();
    host::RecordCalls(false);
    // The trim begins with the first crossing and ends with the last piece added or line deleted.
    const qsizetype styled = calls.indexOf(QStringLiteral("Layer")),
                    trim = calls.indexOf(QStringLiteral("IntersectWith")),
                    cut = std::max(calls.lastIndexOf(QStringLiteral("Delete")),
                                   calls.lastIndexOf(QStringLiteral("AddLine"))),
                    shown = calls.indexOf(QStringLiteral("Regen"));
    ASSERT_GE(styled, 0);
    ASSERT_GE(trim, 0);
    ASSERT_GE(cut, 0) << "the line through the pocket gives way to its pieces";
    EXPECT_LT(styled, trim);
    EXPECT_GT(shown, cut);
    EXPECT_EQ(calls.count(QStringLiteral("Regen")), 1);
    EXPECT_EQ(Drawn().size(), 3);

    // A refused regeneration after the cut leaves the finished drawing and its code.
    NewDrawing();
    AddLine(0, 10, 120, 10);
    host::FailCall(QStringLiteral("Regen"), 1, host::ErrInvalidInput);
    ASSERT_EQ(Run(Kind("btnPocket", true), {"point 40,0", "point 40,15", "point 70,0"}), cr::Done);
    EXPECT_EQ(Drawn().size(), 3);
}

TEST_F(BreakLineDraw, APocketWithoutDepthOrWidthDrawsNothing)
{
    for (const auto& input : {std::vector<const char*>{"point 40,0", "point 40,15", "point 40,0"},
                              std::vector<const char*>{"point 40,0", "point 40,0", "point 70,0"}}) {
        NewDrawing();
        AddLine(0, 10, 120, 10);
        const QStringList before = Snapshot();
        forms::QueueDialogAnswer({Kind("btnPocket", true), QStringLiteral("btnOk")});
        for (const char* line : input)
            Answer({line});
        EXPECT_EQ(RunDrawBreakLine(), cr::Done);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(BreakLineDraw, TheFreeBreakRunsThroughThePickedPoints)
{
    ASSERT_EQ(Run({{"btnFree", "1"}}, {"point 0,0", "point 10,5", "point 20,-5", "point 30,0", "enter"}), cr::Done);
    EXPECT_EQ(Drawn(), QStringList{"SPLINE 0,0 10,5 20,-5 30,0"}) << "the temporary lines are gone";
    EXPECT_TRUE(host::Transcript().startsWith(QStringLiteral("\r\nНачальная точка: ")));
    EXPECT_TRUE(host::Transcript().contains(QStringLiteral("\rСледующая точка: ")));
    const Variant S = Entities().at(0);
    EXPECT_NEAR(Degrees(S.Get(u"StartTangent").ToDoubles()), Degrees({10, 5}), 1e-9);
    EXPECT_NEAR(Degrees(S.Get(u"EndTangent").ToDoubles()), Degrees({10, 5}), 1e-9);

    // Two points and Enter are too few: the temporary line goes.
    NewDrawing();
    EXPECT_EQ(Run({{"btnFree", "1"}}, {"point 0,0", "point 10,5", "enter"}), cr::Cancelled);
    EXPECT_TRUE(Entities().empty());
    EXPECT_EQ(host::TranscriptLines().last(), QString::fromUtf8(Done));

    // A point given twice: the host refuses the curve, and nothing is left.
    NewDrawing();
    EXPECT_EQ(Run({{"btnFree", "1"}}, {"point 0,0", "point 10,5", "point 10,5", "point 20,0", "enter"}),
              cr::DrawFailed);
    EXPECT_TRUE(Entities().empty());
}

TEST_F(BreakLineDraw, EscAtEveryPromptLeavesTheDrawingAsItWas)
{
    struct Case {
        const char* button;
        bool trimming;
        std::vector<const char*> input;
    };
    const Case cases[] = {
        {"btnSingle", true, {"esc"}},
        {"btnSingle", true, {"point 20,-10", "esc"}},
        {"btnSingle", true, {"point 20,-10", "point 20,10", "esc"}},
        {"btnDouble", false, {"point 20,-10", "esc"}},
        {"btnDouble", false, {"point 20,-10", "point 20,10", "esc"}},
        {"btnPocket", true, {"esc"}},
        {"btnPocket", true, {"point 20,-10", "esc"}},
        {"btnPocket", true, {"point 20,-10", "point 20,10", "esc"}},
        {"btnFree", false, {"esc"}},
        {"btnFree", false, {"point 0,0", "point 10,5", "point 20,0", "esc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 after %2 answers").arg(QLatin1StringView(c.button)).arg(c.input.size()).toStdString());
        NewDrawing();
        AddLine(0, 0, 50, 0);
        const QStringList before = Snapshot();
        forms::QueueDialogAnswer({Kind(c.button, c.trimming), QStringLiteral("btnOk")});
        for (const char* line : c.input)
            Answer({line});
        EXPECT_EQ(RunDrawBreakLine(), cr::Cancelled);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(host::Transcript().endsWith(QStringLiteral("Выполнение завершено.\r\n")));
    }
}

TEST_F(BreakLineDraw, FailuresWhileResolvingGiveElevenAndLeaveNothing)
{
    for (const char* button : {"btnSingle", "btnDouble", "btnFree"}) {
        SCOPED_TRACE(button);
        NewDrawing();
        Preset([](TBreakLineOpt& o) { o.Lines.Layer = QStringLiteral("ОСНОВНОЙ"); });
        host::FailCall(QStringLiteral("Add"), 1, host::ErrInvalidInput);
        EXPECT_EQ(Run(Kind(button, false), {"point 0,0", "point 10,5", "point 20,0", "enter"}), cr::PrepareFailed);
        EXPECT_TRUE(Entities().empty());
        EXPECT_FALSE(host::Transcript().contains(QString::fromUtf8(Done)));
    }
}

TEST_F(BreakLineDraw, CoincidentPointsAreRefusedByTheHost)
{
    for (const char* button : {"btnSingle", "btnDouble"}) {
        SCOPED_TRACE(button);
        NewDrawing();
        AddLine(0, 0, 50, 0);
        const QStringList before = Snapshot();
        EXPECT_EQ(Run(Kind(button, true), {"point 20,0", "point 20,0"}), cr::DrawFailed);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(BreakLineDraw, DrawBreakLineOfTheServerAnswersThroughTheRunner)
{
    forms::QueueDialogAnswer({Kind("btnSingle", false), QStringLiteral("btnOk")});
    Answer({"point 0,0", "point 0,20"});
    const Variant main(automation::MakePtr<TMain>());
    EXPECT_EQ(main.Call(u"DrawBreakLine").ToInt(), cr::Done);
    EXPECT_EQ(Drawn().size(), 1);

    host::ClearTranscript();
    forms::QueueDialogAnswer({{}, QStringLiteral("btnCancel")});
    EXPECT_EQ(main.Call(u"DrawBreakLine").ToInt(), cr::DialogCancelled);
    EXPECT_TRUE(host::Transcript().isEmpty());
}

} // namespace
