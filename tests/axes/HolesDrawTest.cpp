// The holes command drawn against the stand-in host: holes seen from the top and from the side in
// every shape, their styles, the repeats until the user stops and the codes of every way out.

#include "AxesSession.h"

#include "commands/UfrmHoles.h"
#include "core/CommandResult.h"
#include "core/MainImpl.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "host/Host.h"

#include <QFile>

#include <cmath>
#include <numbers>

using namespace axestest;

namespace {

using HolesDraw = AxesSession;

// The hole's own options are the defaults (diameter 5, depth 10, drill point 120, groove 10 x 5 at
// 90); the axes reach 2 beyond the hole and the thread pitch is 1.
void Standard(TVeldorOpt& o)
{
    o.Holes.Axes.Extension = 2.0;
    o.Holes.Thread.Step = 1.0;
    o.Holes.Thread.StartAngle = 4;
    o.Holes.Thread.EndAngle = 23;
    o.Holes.Thread.Lines.Color = 3;
    o.Holes.Axes.Lines.Color = 2;
}

const QString Outline = QStringLiteral("ОСНОВНОЙ 256 ByLayer 1 -1");
const QString ThreadStyle = QStringLiteral("0 3 ByLayer 1 -1");
const QString AxisStyle = QStringLiteral("ОСИ 2 ByLayer 1 -1");

DialogValues Side(DialogValues more)
{
    DialogValues v = {{"btnSideView", "1"}};
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

TEST_F(HolesDraw, SideViewLinesInEveryShape)
{
    struct Case {
        const char* name;
        DialogValues values;
        const char* p1;
        const char* p2;
        QString drawn;      // entities separated by "|"
        const char* styles; // O outline, T thread, A axis, one letter per entity
    };
    const QString tip = Num(10 + 2.5 / std::tan(std::numbers::pi / 3)); // 11.443375673
    const QString tip5 = Num(10 + 5 / std::tan(std::numbers::pi / 3));  // a hole of diameter 10
    const QString drill = QStringLiteral("LINE 10,2.5 10,-2.5|LINE 10,2.5 %1,0|LINE 10,-2.5 %1,0").arg(tip);
    const Case cases[] = {
        {"blind simple", Side({{"btnClosedHole", "1"}}), "point 0,0", "point 50,0",
         QStringLiteral("LINE 0,2.5 10,2.5|LINE 0,-2.5 10,-2.5|") + drill, "OOOOO"},
        {"blind chamfer", Side({{"btnChamferHole", "1"}}), "point 0,0", "point 50,0",
         QStringLiteral("LINE 2.5,2.5 10,2.5|LINE 2.5,2.5 0,5|LINE 2.5,-2.5 10,-2.5|LINE 2.5,-2.5 0,-5|"
                        "LINE 2.5,2.5 2.5,-2.5|") +
             drill,
         "OOOOOOOO"},
        {"blind stepped", Side({{"btnSteppedHole", "1"}}), "point 0,0", "point 50,0",
         QStringLiteral("LINE 5,2.5 10,2.5|LINE 0,5 5,5|LINE 5,-2.5 10,-2.5|LINE 0,-5 5,-5|LINE 5,5 5,-5|") + drill,
         "OOOOOOOO"},
        {"through simple", Side({{"btnThroughHole", "1"}}), "point 0,0", "point 30,0",
         "LINE 0,2.5 30,2.5|LINE 0,-2.5 30,-2.5", "OO"},
        {"through stepped with axis",
         Side({{"btnThroughHole", "1"}, {"btnSteppedHole", "1"}, {"pctrlMain", "tsAddParams"}, {"chbAxes", "1"}}),
         "point 0,0", "point 30,0",
         "LINE 5,2.5 30,2.5|LINE 0,5 5,5|LINE 5,-2.5 30,-2.5|LINE 0,-5 5,-5|LINE 5,5 5,-5|LINE -2,0 32,0", "OOOOOA"},
        {"blind threaded", Side({{"edHoleDia", "10"}, {"pctrlMain", "tsAddParams"}, {"chbThread", "1"}}), "point 0,0",
         "point 50,0",
         QStringLiteral("LINE 0,5 10,5|LINE 0,-5 10,-5|LINE 10,5 10,-5|LINE 10,5 %1,0|LINE 10,-5 %1,0|"
                        "LINE 0,4 10,4|LINE 0,-4 10,-4")
             .arg(tip5),
         "TTOOOOO"},
        {"chamfered threaded with axis",
         Side({{"btnChamferHole", "1"}, {"pctrlMain", "tsAddParams"}, {"chbThread", "1"}, {"chbAxes", "1"}}),
         "point 0,0", "point 50,0",
         QStringLiteral("LINE 2.5,2.5 10,2.5|LINE 2.5,2.5 0,5|LINE 2.5,-2.5 10,-2.5|LINE 2.5,-2.5 0,-5|"
                        "LINE 2.5,2.5 2.5,-2.5|") +
             drill + QStringLiteral("|LINE 2.5,1.5 10,1.5|LINE 2.5,-1.5 10,-1.5|LINE -2,0 12,0"),
         "TOTOOOOOOOA"},
        // Downwards: the walls lie left and right of the picked direction.
        {"blind downwards", Side({}), "point 0,0", "point 0,-50",
         QStringLiteral("LINE 2.5,0 2.5,-10|LINE -2.5,0 -2.5,-10|LINE 2.5,-10 -2.5,-10|LINE 2.5,-10 0,-%1|"
                        "LINE -2.5,-10 0,-%1")
             .arg(tip),
         "OOOOO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        QFile::remove(iniFile);
        Preset(Standard);
        ASSERT_EQ(Holes(c.values, {c.p1, c.p2, "esc"}), cr::Cancelled);
        EXPECT_EQ(Drawn(), c.drawn.split(u'|'));
        QStringList styles;
        for (const QChar k : QLatin1StringView(c.styles))
            styles << (k == u'O' ? Outline : k == u'T' ? ThreadStyle : AxisStyle);
        EXPECT_EQ(Styles(), styles);
        EXPECT_TRUE(host::Transcript().endsWith(QStringLiteral("Выполнение завершено.\r\n")));
    }
}

TEST_F(HolesDraw, TopViewCirclesAxesThreadAndFill)
{
    struct Case {
        const char* name;
        DialogValues values;
        QStringList drawn;
        QStringList styles;
    };
    const DialogValues top = {{"btnTopView", "1"}, {"pctrlMain", "tsAddParams"}};
    auto with = [&](DialogValues more) {
        DialogValues v = top;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    const Case cases[] = {
        {"simple", with({}), {"CIRCLE 10,20 r=2.5"}, {Outline}},
        // The thread takes a pitch off the hole's circle and draws the arc at the nominal diameter.
        {"threaded with axes",
         with({{"chbThread", "1"}, {"chbAxes", "1"}}),
         {"CIRCLE 10,20 r=2", "LINE 10,16 10,24", "LINE 6,20 14,20", "ARC 10,20 r=2.5 60..345"},
         {Outline, AxisStyle, AxisStyle, ThreadStyle}},
        {"chamfered with axes",
         with({{"btnChamferHole", "1"}, {"chbAxes", "1"}}),
         {"CIRCLE 10,20 r=2.5", "CIRCLE 10,20 r=5", "LINE 10,13 10,27", "LINE 3,20 17,20"},
         {Outline, Outline, AxisStyle, AxisStyle}},
        {"stepped", with({{"btnSteppedHole", "1"}}), {"CIRCLE 10,20 r=2.5", "CIRCLE 10,20 r=5"}, {Outline, Outline}},
        {"filled quadrant",
         with({{"chbFill", "1"}, {"cbFillSector", "1"}}),
         {"CIRCLE 10,20 r=2.5", "HATCH SOLID loops=1 area=" + Num(std::numbers::pi * 6.25 / 4) + " assoc"},
         {Outline, "0 256 ByLayer 1 -1"}},
        {"filled opposite quadrants",
         with({{"chbFill", "1"}, {"cbFillSector", "10"}}),
         {"CIRCLE 10,20 r=2.5", "HATCH SOLID loops=1 area=" + Num(std::numbers::pi * 6.25 / 4) + " assoc",
          "HATCH SOLID loops=1 area=" + Num(std::numbers::pi * 6.25 / 4) + " assoc"},
         {Outline, "0 256 ByLayer 1 -1", "0 256 ByLayer 1 -1"}},
        {"filled whole threaded",
         with({{"chbThread", "1"}, {"chbFill", "1"}, {"cbFillSector", "0"}}),
         {"CIRCLE 10,20 r=2", "ARC 10,20 r=2.5 60..345",
          "HATCH SOLID loops=1 area=" + Num(std::numbers::pi * 4) + " assoc"},
         {Outline, ThreadStyle, "0 256 ByLayer 1 -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        QFile::remove(iniFile);
        Preset(Standard);
        ASSERT_EQ(Holes(c.values, {"point 10,20", "esc"}), cr::Cancelled);
        EXPECT_EQ(Drawn(), c.drawn);
        EXPECT_EQ(Styles(), c.styles);
    }
}

TEST_F(HolesDraw, EachPickGivesAHoleUntilTheUserStops)
{
    Preset(Standard);
    doc.Call(u"SetVariable", u"ORTHOMODE", 1);
    ASSERT_EQ(Holes({{"btnTopView", "1"}}, {"point 0,0", "point 10,0,4", "point 20,0", "enter"}), cr::Cancelled);
    EXPECT_EQ(Drawn(true), (QStringList{"CIRCLE 0,0,0 r=2.5", "CIRCLE 10,0,4 r=2.5", "CIRCLE 20,0,0 r=2.5"}));
    EXPECT_EQ(host::Transcript().count(QStringLiteral("\r\nТочка вставки: ")), 4);
    EXPECT_TRUE(host::Transcript().endsWith(QStringLiteral("Выполнение завершено.\r\n")));

    NewDrawing();
    doc.Call(u"SetVariable", u"ORTHOMODE", 1);
    ASSERT_EQ(Holes({{"btnSideView", "1"}, {"btnThroughHole", "1"}},
                    {"point 0,0", "point 0,20", "point 10,0", "point 10,0", "point 30,0", "esc"}),
              cr::Cancelled);
    // Equal picks give a hole of no length along the x axis.
    EXPECT_EQ(Drawn(),
              (QStringList{"LINE -2.5,0 -2.5,20", "LINE 2.5,0 2.5,20", "LINE 10,2.5 10,2.5", "LINE 10,-2.5 10,-2.5"}))
        << "Esc at the second point of the third pair";
    const QString t = host::Transcript();
    EXPECT_TRUE(t.startsWith(QStringLiteral("\r\nНачальная точка: ")));
    EXPECT_EQ(t.count(QStringLiteral("\rКонечная точка: ")), 3);
    EXPECT_EQ(doc.Call(u"GetVariable", u"ORTHOMODE").ToInt(), 1);
}

TEST_F(HolesDraw, FailuresGiveTheirCodesAndKeepWhatWasDrawn)
{
    struct Case {
        const char* name;
        DialogValues values;
        std::vector<const char*> input;
        const char* member;
        int nth;
        int code;
        QStringList kept;
        bool layerMade;
    };
    const DialogValues top = {{"btnTopView", "1"}, {"pctrlMain", "tsAddParams"}, {"chbAxes", "1"}};
    const Case cases[] = {
        {"layer refused", Side({}), {"point 0,0", "point 10,0"}, "Add", 1, cr::PrepareFailed, {}, false},
        {"top: layer refused", top, {"point 0,0"}, "Add", 1, cr::PrepareFailed, {}, false},
        // The second hole fails at its second wall: the first hole and the first wall stay.
        {"second side hole",
         Side({}),
         {"point 0,0", "point 10,0", "point 0,20", "point 10,20"},
         "AddLine",
         7,
         cr::DrawFailed,
         QStringList(6, QStringLiteral("LINE")),
         true},
        {"second top hole's axis",
         top,
         {"point 0,0", "point 20,0"},
         "AddLine",
         4,
         cr::DrawFailed,
         {"CIRCLE", "LINE", "LINE", "CIRCLE", "LINE"},
         true},
        {"second hole's direction",
         Side({}),
         {"point 0,0", "point 10,0", "point 0,20", "point 10,20"},
         "AngleFromXAxis",
         2,
         cr::DrawFailed,
         QStringList(5, QStringLiteral("LINE")),
         true},
        {"fill refused",
         {{"btnTopView", "1"}, {"pctrlMain", "tsAddParams"}, {"chbFill", "1"}, {"cbFillSector", "5"}},
         {"point 0,0"},
         "Evaluate",
         1,
         cr::DrawFailed,
         {"CIRCLE"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        QFile::remove(iniFile);
        host::FailCall(QString::fromLatin1(c.member), c.nth, host::ErrInvalidInput);
        forms::QueueDialogAnswer({c.values, QStringLiteral("btnOk")});
        for (const char* line : c.input)
            Answer({line});
        EXPECT_EQ(RunDrawHoles(), c.code);
        host::ClearFaults();
        EXPECT_EQ(host::PendingAnswers(), 0u) << "the command stops at the failure";
        host::ClearAnswers();
        EXPECT_EQ(DrawnKinds(), c.kept) << Drawn().join(u'|').toStdString();
        EXPECT_EQ(HasLayer(QStringLiteral("ОСНОВНОЙ")), c.layerMade);
        EXPECT_FALSE(host::Transcript().contains(QString::fromUtf8(Done)));
    }
}

TEST_F(HolesDraw, APitchAsLargeAsTheHoleLeavesNoCircleToDraw)
{
    Preset([](TVeldorOpt& o) { o.Holes.Thread.Step = 5.0; });
    EXPECT_EQ(Holes({{"btnTopView", "1"}, {"pctrlMain", "tsAddParams"}, {"chbThread", "1"}}, {"point 0,0"}),
              cr::DrawFailed);
    EXPECT_TRUE(Entities().empty());
}

TEST_F(HolesDraw, EscAtEachPromptEndsWithThree)
{
    struct Case {
        DialogValues values;
        std::vector<const char*> input;
        const char* prompt;
    };
    const Case cases[] = {
        {{{"btnTopView", "1"}}, {"esc"}, "Точка вставки: "},
        {Side({}), {"esc"}, "Начальная точка: "},
        {Side({}), {"point 0,0", "esc"}, "Конечная точка: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        NewDrawing();
        forms::QueueDialogAnswer({c.values, QStringLiteral("btnOk")});
        for (const char* line : c.input)
            Answer({line});
        EXPECT_EQ(RunDrawHoles(), cr::Cancelled);
        EXPECT_TRUE(Entities().empty());
        EXPECT_FALSE(HasLayer(QStringLiteral("ОСНОВНОЙ"))) << "nothing resolved";
        EXPECT_TRUE(host::Transcript().contains(QString::fromUtf8(c.prompt)));
        EXPECT_EQ(host::TranscriptLines().last(), QString::fromUtf8(Done));
    }
}

TEST_F(HolesDraw, CodesOfTheDialogAndTheServer)
{
    const Variant main(automation::MakePtr<TMain>());
    forms::QueueDialogAnswer({{{"btnTopView", "1"}}, QStringLiteral("btnOk")});
    Answer({"point 0,0", "esc"});
    EXPECT_EQ(main.Call(u"DrawHoles").ToInt(), cr::Cancelled);
    EXPECT_EQ(Drawn(), QStringList{"CIRCLE 0,0 r=2.5"});

    QFile::remove(iniFile);
    host::ClearTranscript();
    forms::QueueDialogAnswer({{{"btnTopView", "1"}}, QStringLiteral("btnCancel")});
    EXPECT_EQ(main.Call(u"DrawHoles").ToInt(), cr::DialogCancelled);
    EXPECT_TRUE(host::Transcript().isEmpty());
    EXPECT_TRUE(QFile::exists(iniFile)) << "the options are saved after Cancel too";
    EXPECT_FALSE(Saved()->Holes.TopView);

    AcadApp = Variant();
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    EXPECT_EQ(main.Call(u"DrawHoles").ToInt(), cr::NoApplication);
    EXPECT_TRUE(host::Transcript().isEmpty());
}

} // namespace
