// The leader under host faults: every host call of a full leader failed in turn.

#include "LeaderSession.h"

#include "core/CommandResult.h"
#include "forms/Forms.h"
#include "support/FaultSweep.h"

#include <QFile>

#include <gmock/gmock.h>

using namespace leadertest;

namespace {

using LeaderFaults = LeaderSession;

TEST_F(LeaderFaults, EveryFailedHostCallEndsInACodeAndLeavesTheDrawingClean)
{
    struct Case {
        const char* name;
        DialogValues values;
    };
    // Every part of a leader: a joint symbol, the shelf texts measured above and below, the circle.
    const Case cases[] = {
        {"full", {{"btnSolder", "1"}, {"chbLeg", "1"}, {"cbItem1", "п.2"}, {"edItem2", "б"}, {"chbAround", "1"}}},
        {"glue without texts", {{"btnGlue", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Sweep sweep;
        sweep.method = QStringLiteral("DrawLeader");
        sweep.setup = [&] {
            QFile::remove(iniFile);
            NewDrawing();
            doc.Call(u"SetVariable", u"ORTHOMODE", 1);
            forms::QueueDialogAnswer({c.values, QStringLiteral("btnOk")});
        };
        sweep.input = {QStringLiteral("point 0,0"), QStringLiteral("point 10,10")};
        sweep.codes = {cr::Done, cr::Cancelled, cr::DrawFailed, cr::PrepareFailed};
        const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
        EXPECT_EQ(result.cleanCode, cr::Done);
        EXPECT_GT(result.calls.size(), 20);
        EXPECT_THAT(result.findings, testing::IsEmpty());
    }
}

} // namespace
