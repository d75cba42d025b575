// The section command under host faults: every host call of a stepped cut, a view arrow and a full
// caption failed in turn.

#include "SectionSession.h"

#include "core/CommandResult.h"
#include "forms/Forms.h"
#include "support/FaultSweep.h"

#include <QFile>

#include <gmock/gmock.h>

using namespace sectiontest;

namespace {

using SectionFaults = SectionSession;

TEST_F(SectionFaults, EveryFailedHostCallEndsInACodeAndLeavesTheDrawingClean)
{
    struct Case {
        const char* name;
        DialogValues values;
        QStringList input;
    };
    const Case cases[] = {
        // Trace lines come and go before anything is drawn: none may stay on any path.
        {"stepped cut",
         {{"btnSection", "1"}},
         {"point 0,0", "point 40,0", "point 40,20", "point 100,20", "enter", "point 50,50"}},
        {"view arrow", {{"btnView", "1"}, {"chbFixedLeaderLen", "1"}}, {"point 10,10", "point 50,10"}},
        {"caption with every part",
         {{"btnMark", "1"}, {"cbLegend", "А-А"}, {"cbScale", "2:1"}, {"btnSymbolTurned", "1"}, {"edTurnAngle", "90"}},
         {"point 100,50"}},
        {"caption with the unfolded sign", {{"btnMark", "1"}, {"btnSymbolUnfolded", "1"}}, {"point 100,50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Sweep sweep;
        sweep.method = QStringLiteral("DrawSection");
        sweep.setup = [&] {
            QFile::remove(iniFile);
            NewDrawing();
            forms::QueueDialogAnswer({c.values, QStringLiteral("btnOk")});
        };
        sweep.input = c.input;
        sweep.codes = {cr::Done, cr::Cancelled, cr::DrawFailed, cr::PrepareFailed};
        const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
        EXPECT_EQ(result.cleanCode, cr::Done);
        EXPECT_GT(result.calls.size(), 20);
        EXPECT_THAT(result.findings, testing::IsEmpty());
    }
}

} // namespace
