// The marking and stamping command under host faults: every host call failed in turn.

#include "core/CommandResult.h"
#include "core/VeldorCommon.h"
#include "forms/Forms.h"
#include "support/FaultSweep.h"
#include "support/HostSession.h"

#include <QFile>

#include <gmock/gmock.h>

namespace {

using LabelingFaults = testsupport::HostSession;

TEST_F(LabelingFaults, EveryFailedHostCallEndsInACodeAndLeavesTheDrawingClean)
{
    ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
    for (const char* kind : {"btnLabeling", "btnStamping"}) {
        SCOPED_TRACE(kind);
        testsupport::Sweep sweep;
        sweep.method = QStringLiteral("DrawLabeling");
        sweep.setup = [&] {
            QFile::remove(iniFile);
            NewDrawing();
            forms::QueueDialogAnswer({{{QString::fromLatin1(kind), QStringLiteral("1")}}, QStringLiteral("btnOk")});
        };
        sweep.input = {QStringLiteral("point 40,0"), QStringLiteral("point 0,10")};
        sweep.codes = {cr::Done, cr::Cancelled, cr::DrawFailed, cr::PrepareFailed};
        const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
        EXPECT_EQ(result.cleanCode, cr::Done);
        EXPECT_GT(result.calls.size(), 20);
        EXPECT_THAT(result.findings, testing::IsEmpty());
        forms::ClearDialogAnswers();
    }
}

} // namespace
