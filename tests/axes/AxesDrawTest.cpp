// The axes command drawn against the stand-in host: centre lines of selected circles and arcs with
// their thread arcs and sector fills, axis lines through picked points, and the codes of every way out.

#include "AxesSession.h"

#include "commands/CenterMarks.h"
#include "commands/UfrmAxes.h"
#include "core/CommandResult.h"
#include "core/MainImpl.h"
#include "core/VeldorCommon.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Host.h"

#include <QFile>

using namespace axestest;

namespace {

using AxesDraw = AxesSession;

const DialogValues Circles = {{"btnCircles", "1"}};
const DialogValues CirclesFull = {{"btnCircles", "1"}, {"chbThread", "1"}, {"chbFill", "1"}};

QString Box(const Variant& Entity)
{
    Variant lo, hi;
    Entity.Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
    const auto a = lo.ToDoubles(), b = hi.ToDoubles();
    return QStringLiteral("%1,%2..%3,%4").arg(Num(a[0]), Num(a[1]), Num(b[0]), Num(b[1]));
}

TEST_F(AxesDraw, CirclesAndArcsGetTheirAxesAndOnlyCirclesTheThreadAndFill)
{
    Preset([](TVeldorOpt& o) {
        TCenterLinesOpt& c = o.CenterLines;
        c.Axes.Extension = 2.0;
        c.Axes.Lines.LType = QStringLiteral("CENTER");
        c.Axes.Lines.Scale = 0.5;
        c.Thread.Step = 1.0;
        c.Thread.StartAngle = 4;
        c.Thread.EndAngle = 23;
        c.Thread.Lines.Layer = QStringLiteral("ОСНОВНОЙ");
        c.Thread.Lines.Color = 1;
        c.Fill.Lines.Layer = QStringLiteral("РАЗМЕРЫ");
        c.Fill.Lines.Weight = 35;
        c.Fill.Sector = 9;
    });
    Arc(30, 0, 5, 0, 90);
    Arc(0, 30, 4, 180, 270);
    Circle(0, 0, 10);
    space.Call(u"AddLine", Pt(50, 50), Pt(60, 60)); // not selected by the filter
    ASSERT_EQ(Axes(CirclesFull, {"select all"}), cr::Done);
    const QStringList drawn = Drawn().mid(4);
    EXPECT_EQ(drawn, (QStringList{
                         "LINE 30,-7 30,7",
                         "LINE 23,0 37,0",
                         "LINE 0,24 0,36",
                         "LINE -6,30 6,30",
                         "LINE 0,-12 0,12",
                         "LINE -12,0 12,0",
                         "ARC 0,0 r=11 60..345",
                         "HATCH SOLID loops=1 area=78.53981634",
                         "HATCH SOLID loops=1 area=78.53981634 assoc",
                     }));
    const QStringList styles = Styles().mid(4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(styles[i], QStringLiteral("ОСИ 256 CENTER 0.5 -1")) << i;
    EXPECT_EQ(styles[6], QStringLiteral("ОСНОВНОЙ 1 ByLayer 1 -1"));
    EXPECT_EQ(styles[7], QStringLiteral("РАЗМЕРЫ 256 ByLayer 1 35"));
    EXPECT_EQ(styles[8], styles[7]);
    // Upper right and lower left quadrants.
    const std::vector<Variant> e = Entities();
    EXPECT_EQ(Box(e[11]), QStringLiteral("0,0..10,10"));
    EXPECT_EQ(Box(e[12]), QStringLiteral("-10,-10..0,0"));
    EXPECT_EQ(space.Get(u"Count").ToInt(), 13) << "no boundary helper left";
}

TEST_F(AxesDraw, EachSectorFillsItsPartOfTheCircle)
{
    struct Case {
        int sector;
        QStringList hatches; // geometry and box
    };
    const QString quarter = QStringLiteral("HATCH SOLID loops=1 area=78.53981634");
    const QString half = QStringLiteral("HATCH SOLID loops=1 area=157.079632679");
    const Case cases[] = {
        {0, {"HATCH SOLID loops=1 area=314.159265359 -5,-5..15,15"}},
        {1, {quarter + " 5,5..15,15"}},
        {2, {quarter + " 5,-5..15,5"}},
        {3, {quarter + " -5,-5..5,5"}},
        {4, {quarter + " -5,5..5,15"}},
        {5, {half + " 5,-5..15,15"}},
        {6, {half + " -5,-5..15,5"}},
        {7, {half + " -5,-5..5,15"}},
        {8, {half + " -5,5..15,15"}},
        {9, {quarter + " 5,5..15,15", quarter + " assoc -5,-5..5,5"}},
        {10, {quarter + " 5,-5..15,5", quarter + " assoc -5,5..5,15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        NewDrawing();
        Circle(5, 5, 10);
        ASSERT_EQ(
            Axes({{"btnCircles", "1"}, {"chbFill", "1"}, {"cbFillSector", QString::number(c.sector)}}, {"select 15,5"}),
            cr::Done);
        QStringList hatches;
        for (const Variant& e : Entities())
            if (Geometry(e).startsWith(u"HATCH"))
                hatches << Geometry(e) + u' ' + Box(e);
        EXPECT_EQ(hatches, c.hatches);
        EXPECT_EQ(DrawnKinds(), (QStringList{"CIRCLE", "LINE", "LINE"} + QStringList(c.hatches.size(), "HATCH")));
        EXPECT_EQ(Saved()->CenterLines.Fill.Sector, c.sector);
    }
}

TEST_F(AxesDraw, ACircleAtAnElevationKeepsItsZ)
{
    Circle(0, 0, 10, 7.5);
    ASSERT_EQ(Axes(CirclesFull, {"select 10,0"}), cr::Done);
    EXPECT_EQ(Drawn(true).mid(1, 3),
              (QStringList{"LINE 0,-12,7.5 0,12,7.5", "LINE -12,0,7.5 12,0,7.5", "ARC 0,0,7.5 r=11 60..345"}));
    // The fill lies in the circle's plane too.
    Variant lo, hi;
    Entities().back().Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
    EXPECT_EQ(lo.ToDoubles().at(2), 7.5);
    EXPECT_EQ(hi.ToDoubles().at(2), 7.5);
}

TEST_F(AxesDraw, SectorFillOutsideItsTypeOrRefusedLeavesNoHatch)
{
    const Variant circle = Circle(0, 0, 10);
    int styled = 0;
    auto style = [&](const Variant&) { ++styled; };
    for (int sector : {11, -1, 255}) {
        AddSectorFill(space, circle, sector, 10, Pt(0, 0), false, style);
        EXPECT_EQ(DrawnKinds(), QStringList{"CIRCLE"}) << sector;
    }
    // The host refuses the boundary: the hatch goes again, with its helpers, and the error passes on.
    struct Case {
        int sector;
        const char* member;
        int nth;
        QStringList kept;
    };
    const Case cases[] = {
        {0, "Evaluate", 1, {"CIRCLE"}}, {0, "AppendOuterLoop", 1, {"CIRCLE"}},   {3, "Evaluate", 1, {"CIRCLE"}},
        {5, "AddArc", 1, {"CIRCLE"}},   {9, "Evaluate", 2, {"CIRCLE", "HATCH"}}, // the first quadrant was filled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        host::FailCall(QString::fromLatin1(c.member), c.nth, host::ErrInvalidInput);
        EXPECT_THROW(AddSectorFill(space, circle, c.sector, 10, Pt(0, 0), false, style), automation::Exception);
        host::ClearFaults();
        EXPECT_EQ(DrawnKinds(), c.kept);
        const std::vector<Variant> all = Entities();
        for (std::size_t i = 1; i < all.size(); ++i)
            all[i].Call(u"Delete");
    }
    EXPECT_EQ(styled, 1) << "only the hatch that got its boundary";
}

TEST_F(AxesDraw, TwoPointModeRepeatsUntilEscAndExtendsEachLine)
{
    Preset([](TVeldorOpt& o) { o.CenterLines.Axes.Extension = 2.0; });
    doc.Call(u"SetVariable", u"ORTHOMODE", 1);
    EXPECT_EQ(Axes({{"btnLines", "1"}},
                   {"point 0,0", "point 10,0", "point 5,5", "point 5,-15", "point 3,3", "point 3,3", "esc"}),
              cr::Cancelled);
    // Straight down the y axis, and a pair of equal points extends along the x axis.
    EXPECT_EQ(Drawn(), (QStringList{"LINE -2,0 12,0", "LINE 5,7 5,-17", "LINE 1,3 5,3"}));
    EXPECT_EQ(Styles(), QStringList(3, QStringLiteral("ОСИ 256 ByLayer 1 -1")));
    const QString t = host::Transcript();
    EXPECT_TRUE(t.startsWith(QStringLiteral("\r\nТочка начала выноски: ")));
    EXPECT_EQ(t.count(QStringLiteral("\rТочка конца выноски: ")), 3);
    EXPECT_TRUE(t.endsWith(QStringLiteral("Выполнение завершено.\r\n")));
    EXPECT_EQ(doc.Call(u"GetVariable", u"ORTHOMODE").ToInt(), 1) << "the user's orthogonal mode applies";
}

TEST_F(AxesDraw, EscOrEnterAtEachPromptEndsWithThree)
{
    struct Case {
        DialogValues values;
        std::vector<const char*> input;
        int code;
        bool message;
        QStringList drawn;
    };
    const Case cases[] = {
        {{{"btnLines", "1"}}, {"esc"}, cr::Cancelled, true, {}},
        {{{"btnLines", "1"}}, {"point 0,0", "esc"}, cr::Cancelled, true, {}},
        {{{"btnLines", "1"}}, {"point 0,0", "point 10,0", "point 0,5", "esc"}, cr::Cancelled, true, {"LINE"}},
        {{{"btnLines", "1"}}, {"enter"}, cr::Cancelled, true, {}},
        // Nothing selected: 3 with the message; Esc at the selection is a failed selection, 9.
        {Circles, {"enter"}, cr::Cancelled, true, {}},
        {Circles, {"select 50,50"}, cr::Cancelled, true, {}},
        {Circles, {"esc"}, cr::SelectFailed, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.front());
        NewDrawing();
        forms::QueueDialogAnswer({c.values, QStringLiteral("btnOk")});
        for (const char* line : c.input)
            Answer({line});
        EXPECT_EQ(RunDrawAxes(), c.code);
        EXPECT_EQ(DrawnKinds(), c.drawn);
        EXPECT_EQ(host::Transcript().endsWith(QStringLiteral("Выполнение завершено.\r\n")), c.message);
        EXPECT_EQ(HasLayer(QStringLiteral("ОСИ")), !c.drawn.isEmpty()) << "layers only for a first item";
        EXPECT_FALSE(HasTempSelectionSet());
    }
}

TEST_F(AxesDraw, ALeftoverSelectionSetIsReplacedAndNoneRemains)
{
    Circle(0, 0, 5);
    Circle(20, 0, 5);
    const Variant leftover = doc.Get(u"SelectionSets").Call(u"Add", QString::fromUtf16(TempSelSetName));
    Answer({"select all"});
    leftover.Call(u"SelectOnScreen");
    ASSERT_EQ(Axes(Circles, {"select 5,0"}), cr::Done);
    EXPECT_EQ(DrawnKinds(), (QStringList{"CIRCLE", "CIRCLE", "LINE", "LINE"})) << "only the new selection";
}

TEST_F(AxesDraw, FailuresGiveTheirCodesAndKeepWhatWasDrawn)
{
    struct Case {
        const char* name;
        DialogValues values;
        std::vector<const char*> input;
        const char* member;
        int nth;
        int code;
        QStringList kept; // after the two circles
        bool layerMade;
    };
    // Layers are added through the document's Layers.Add; the selection set through SelectionSets.Add.
    const Case cases[] = {
        {"set refused", Circles, {"select all"}, "Add", 1, cr::SelectFailed, {}, false},
        {"selection refused", Circles, {"select all"}, "SelectOnScreen", 1, cr::SelectFailed, {}, false},
        {"count refused", Circles, {"select all"}, "Count", 1, cr::SelectFailed, {}, false},
        {"layer refused", Circles, {"select all"}, "Add", 2, cr::PrepareFailed, {}, false},
        {"lines: layer refused",
         {{"btnLines", "1"}},
         {"point 0,0", "point 1,1"},
         "Add",
         1,
         cr::PrepareFailed,
         {},
         false},
        {"second circle's axis", Circles, {"select all"}, "AddLine", 3, cr::DrawFailed, {"LINE", "LINE"}, true},
        {"thread arc", CirclesFull, {"select all"}, "AddArc", 1, cr::DrawFailed, {"LINE", "LINE"}, true},
        // The fill's boundary is refused: its hatch goes, the axes and thread arc stay.
        {"fill", CirclesFull, {"select all"}, "Evaluate", 1, cr::DrawFailed, {"LINE", "LINE", "ARC"}, true},
        {"fill styled",
         CirclesFull,
         {"select all"},
         "Lineweight",
         5,
         cr::DrawFailed,
         {"LINE", "LINE", "ARC", "HATCH"},
         true},
        {"second line",
         {{"btnLines", "1"}},
         {"point 0,0", "point 1,1", "point 2,2", "point 3,3"},
         "AddLine",
         2,
         cr::DrawFailed,
         {"LINE"},
         true},
        {"second line's point",
         {{"btnLines", "1"}},
         {"point 0,0", "point 1,1", "point 2,2", "point 3,3"},
         "PolarPoint",
         3,
         cr::DrawFailed,
         {"LINE"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        Circle(0, 0, 5);
        Circle(20, 0, 5);
        host::FailCall(QString::fromLatin1(c.member), c.nth, host::ErrInvalidInput);
        forms::QueueDialogAnswer({c.values, QStringLiteral("btnOk")});
        for (const char* line : c.input)
            Answer({line});
        EXPECT_EQ(RunDrawAxes(), c.code);
        host::ClearFaults();
        host::ClearAnswers();
        EXPECT_EQ(DrawnKinds().mid(2), c.kept);
        EXPECT_EQ(HasLayer(QStringLiteral("ОСИ")), c.layerMade);
        EXPECT_FALSE(HasTempSelectionSet());
        EXPECT_FALSE(host::Transcript().contains(QString::fromUtf8(Done)));
    }
}

// A drawing whose handles are all given: the host refuses the layer or the first line, the command ends
// with that step's code, and the drawing saved holds nothing without a handle of its own.
TEST_F(AxesDraw, ADrawingWithNoHandleLeftEndsWithTheCodeOfTheRefusedStep)
{
    const struct {
        const char* name;
        bool layerThere;
        int code;
    } cases[] = {{"the layer to make", false, cr::PrepareFailed}, {"the layer there", true, cr::DrawFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        Circle(0, 0, 5);
        if (c.layerThere)
            doc.Get(u"Layers").Call(u"Add", u"ОСИ");
        auto& drawing = *host::HostCast<host::Document>(doc);
        drawing.SetHandleSeed(host::Document::NoHandleLeft);
        forms::QueueDialogAnswer({Circles, QStringLiteral("btnOk")});
        Answer({"select all"});
        EXPECT_EQ(RunDrawAxes(), c.code);
        host::ClearAnswers();
        EXPECT_EQ(DrawnKinds(), QStringList{"CIRCLE"});
        EXPECT_FALSE(HasTempSelectionSet());
        const auto again = automation::MakePtr<host::Document>(nullptr, QStringLiteral("again.dxf"));
        host::ReadDxf(*again, QByteArray::fromStdString(host::WriteDxf(drawing)));
        EXPECT_EQ(again->ModelSpace().Entities().size(), 1u);
    }
}

TEST_F(AxesDraw, CodesOfTheDialogAndTheServer)
{
    const Variant main(automation::MakePtr<TMain>());
    Circle(0, 0, 5);
    forms::QueueDialogAnswer({Circles, QStringLiteral("btnOk")});
    Answer({"select all"});
    EXPECT_EQ(main.Call(u"DrawAxes").ToInt(), cr::Done);
    EXPECT_EQ(DrawnKinds(), (QStringList{"CIRCLE", "LINE", "LINE"}));

    // Cancel: 14, nothing asked, the options saved all the same.
    QFile::remove(iniFile);
    host::ClearTranscript();
    forms::QueueDialogAnswer({Circles, QStringLiteral("btnCancel")});
    EXPECT_EQ(main.Call(u"DrawAxes").ToInt(), cr::DialogCancelled);
    EXPECT_TRUE(host::Transcript().isEmpty());
    EXPECT_TRUE(QFile::exists(iniFile));
    EXPECT_FALSE(Saved()->CenterLines.Circles) << "the controls are not stored on Cancel";

    // Before SetOwner: 1, nothing asked.
    AcadApp = Variant();
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    EXPECT_EQ(main.Call(u"DrawAxes").ToInt(), cr::NoApplication);
    EXPECT_TRUE(host::Transcript().isEmpty());
}

} // namespace
