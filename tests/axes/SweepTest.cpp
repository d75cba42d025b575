// The host fault sweep over the axes and holes commands: each host call of a run failed in turn gives
// one of the command's codes and leaves no provisional entity, no selection set and every system
// variable as it was.

#include "AxesSession.h"

#include "core/CommandResult.h"
#include "forms/Forms.h"
#include "support/FaultSweep.h"

#include <QFile>

#include <gmock/gmock.h>

using namespace axestest;

namespace {

using AxesSweep = AxesSession;

TEST_F(AxesSweep, EveryHostCallFailedInTurnGivesACodeAndLeavesNothingHalfMade)
{
    struct Case {
        const char* name;
        const char* method;
        DialogValues values;
        QStringList input;
        std::set<int> codes;
        bool repeats;
    };
    const Case cases[] = {
        {"circles",
         "DrawAxes",
         {{"btnCircles", "1"}, {"chbThread", "1"}, {"chbFill", "1"}, {"cbFillSector", "9"}},
         {"select all"},
         {cr::Done, cr::DrawFailed, cr::SelectFailed, cr::PrepareFailed},
         false},
        {"whole circle",
         "DrawAxes",
         {{"btnCircles", "1"}, {"chbFill", "1"}, {"cbFillSector", "0"}},
         {"select all"},
         {cr::Done, cr::DrawFailed, cr::SelectFailed, cr::PrepareFailed},
         false},
        {"two points",
         "DrawAxes",
         {{"btnLines", "1"}},
         {"point 0,0", "point 10,5", "esc"},
         {cr::Cancelled, cr::DrawFailed, cr::PrepareFailed},
         true},
        {"top view",
         "DrawHoles",
         {{"btnTopView", "1"},
          {"btnChamferHole", "1"},
          {"pctrlMain", "tsAddParams"},
          {"chbThread", "1"},
          {"chbFill", "1"},
          {"cbFillSector", "10"},
          {"chbAxes", "1"}},
         {"point 0,0", "esc"},
         {cr::Cancelled, cr::DrawFailed, cr::PrepareFailed},
         true},
        {"side view",
         "DrawHoles",
         {{"btnSideView", "1"},
          {"btnClosedHole", "1"},
          {"btnSteppedHole", "1"},
          {"pctrlMain", "tsAddParams"},
          {"chbThread", "1"},
          {"chbAxes", "1"}},
         {"point 0,0", "point 10,5", "esc"},
         {cr::Cancelled, cr::DrawFailed, cr::PrepareFailed},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Sweep sweep;
        sweep.method = QString::fromLatin1(c.method);
        sweep.setup = [&] {
            NewDrawing();
            QFile::remove(iniFile);
            space.Call(u"AddCircle", Pt(0, 0), 5.0);
            space.Call(u"AddArc", Pt(20, 0), 4.0, 0.0, 2.0);
            forms::QueueDialogAnswer({c.values, QStringLiteral("btnOk")});
        };
        sweep.input = c.input;
        sweep.codes = c.codes;
        sweep.repeats = c.repeats;
        const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
        EXPECT_EQ(result.cleanCode, c.repeats ? cr::Cancelled : cr::Done);
        EXPECT_FALSE(result.calls.isEmpty());
        EXPECT_THAT(result.findings, testing::IsEmpty());
    }
}

} // namespace
