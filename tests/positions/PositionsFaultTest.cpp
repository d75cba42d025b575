// The item-number command under host faults: every host call of a new callout failed in turn.

#include "core/CommandResult.h"
#include "core/VeldorCommon.h"
#include "forms/Forms.h"
#include "support/FaultSweep.h"
#include "support/HostSession.h"

#include <QFile>

#include <gmock/gmock.h>

namespace {

using PositionsFaults = testsupport::HostSession;

TEST_F(PositionsFaults, EveryFailedHostCallEndsInACodeAndLeavesTheDrawingClean)
{
    ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
    testsupport::Sweep sweep;
    sweep.method = QStringLiteral("DrawPositions");
    sweep.setup = [&] {
        QFile::remove(iniFile);
        NewDrawing();
        forms::QueueDialogAnswer({{{QStringLiteral("memContent"), QStringLiteral("1\n\n3")}}, QStringLiteral("btnOk")});
    };
    sweep.input = {QStringLiteral("point 40,0"), QStringLiteral("point 0,10")};
    sweep.codes = {cr::Done, cr::Cancelled, cr::DrawFailed, cr::PrepareFailed, cr::Unexpected};
    const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
    EXPECT_EQ(result.cleanCode, cr::Done);
    EXPECT_GT(result.calls.size(), 20);
    EXPECT_THAT(result.findings, testing::IsEmpty());
    forms::ClearDialogAnswers();
}

} // namespace
