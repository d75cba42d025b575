// The break-line command under host faults: every host call of each kind's run failed in turn.

#include "BreakLineSession.h"

#include "core/CommandResult.h"
#include "forms/Forms.h"
#include "support/FaultSweep.h"

#include <QFile>

#include <gmock/gmock.h>

using namespace breaklinetest;

namespace {

using BreakLineFaults = BreakLineSession;

// The findings less the trim's own work: the lines that the clean run shortens or cuts are changed or
// removed by it, and so by every faulted run that still ends with 0.
std::vector<testsupport::SweepFinding> Unexpected(const testsupport::SweepResult& Result)
{
    QStringList trimmed;
    for (const testsupport::SweepFinding& f : Result.findings)
        if (f.call == 0 && (f.problem.startsWith(u"changed ") || f.problem.startsWith(u"removed ")))
            trimmed << f.problem;
    std::vector<testsupport::SweepFinding> out;
    for (const testsupport::SweepFinding& f : Result.findings)
        if (!trimmed.contains(f.problem))
            out.push_back(f);
    return out;
}

TEST_F(BreakLineFaults, EveryFailedHostCallEndsInACodeAndLeavesTheDrawingClean)
{
    struct Case {
        const char* name;
        DialogValues values;
        QStringList input;
    };
    // Each kind with what it trims: a line shortened, a line cut in two, objects moved.
    const Case cases[] = {
        {"single", Kind("btnSingle", true), {"point 20,-10", "point 20,10", "point 40,0"}},
        {"double", Kind("btnDouble", true), {"point 5,2", "point 5,25", "point 35,25", "select all"}},
        {"pocket", Kind("btnPocket", true), {"point 40,0", "point 40,15", "point 70,0"}},
        {"free", Kind("btnFree", false), {"point 0,0", "point 10,5", "point 20,-5", "enter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Sweep sweep;
        sweep.method = QStringLiteral("DrawBreakLine");
        sweep.setup = [&] {
            QFile::remove(iniFile);
            NewDrawing();
            // One line to cut in two at most, so that a refused change never has a deleted line to
            // make again.
            AddLine(-10, 10, 120, 10);
            AddLine(0, 0, 50, 0);
            AddLine(55, 30, 55, 5);
            AddCircle(40, 2, 1);
            forms::QueueDialogAnswer({c.values, QStringLiteral("btnOk")});
        };
        sweep.input = c.input;
        sweep.codes = {cr::Done, cr::Cancelled, cr::DrawFailed, cr::SelectFailed, cr::PrepareFailed};
        const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
        EXPECT_EQ(result.cleanCode, cr::Done);
        EXPECT_GT(result.calls.size(), 20);
        EXPECT_THAT(Unexpected(result), testing::IsEmpty());
    }
}

} // namespace
