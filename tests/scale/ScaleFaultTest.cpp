// The scale and arc commands under host faults: every host call failed in turn.

#include "core/CommandResult.h"
#include "forms/Forms.h"
#include "support/FaultSweep.h"
#include "support/HostSession.h"

#include <gmock/gmock.h>

namespace {

using automation::Variant;
using ScaleFaults = testsupport::HostSession;

TEST_F(ScaleFaults, EveryFailedHostCallEndsInACodeAndLeavesTheDrawingClean)
{
    struct Case {
        const char* method;
        const char* button; // the scale dialog's answer after a step; none for Arc2Circle
    };
    for (const Case& c :
         {Case{"LineScale", "btnCancel"}, Case{"HatchScale", "btnCancel"}, Case{"Arc2Circle", nullptr}}) {
        SCOPED_TRACE(c.method);
        testsupport::Sweep sweep;
        sweep.method = QString::fromLatin1(c.method);
        sweep.setup = [&] {
            NewDrawing();
            space.Call(u"AddLine", Pt(0, 0), Pt(10, 0)).Put(u"LinetypeScale", 2.0);
            space.Call(u"AddArc", Pt(20, 0), 3.0, 0.0, 1.5).Put(u"LinetypeScale", 0.5);
            space.Call(u"AddArc", Pt(30, 0), 2.0, 1.0, 3.0).Put(u"Layer", QStringLiteral("0"));
            const Variant hatch = space.Call(u"AddHatch", 1, QStringLiteral("ANSI31"), true);
            const Variant circle = space.Call(u"AddCircle", Pt(40, 0), 2.0);
            hatch.Call(u"AppendOuterLoop", Variant::Objects({circle.ToDispatch()}));
            if (c.button)
                forms::QueueDialogAnswer(
                    {{{QStringLiteral("trbScale"), QStringLiteral("8")}}, QString::fromLatin1(c.button)});
        };
        sweep.input = {QStringLiteral("select all")};
        sweep.codes = {cr::Done, cr::Cancelled, cr::DrawFailed, cr::SelectFailed};
        // Arcs become circles.
        sweep.edits = true;
        // A write refused on the way back stops the restore there: the objects after it keep the step.
        sweep.allowed = {{.afterLast = QStringLiteral("Update"), .code = cr::DrawFailed, .changes = true}};
        // An arc whose circle fails keeps its place; the arcs converted besides it are erased.
        if (!c.button)
            sweep.allowed.push_back({.code = cr::DrawFailed, .removes = true});
        const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
        EXPECT_EQ(result.cleanCode, cr::Done);
        EXPECT_GT(result.calls.size(), 5);
        EXPECT_THAT(result.findings, testing::IsEmpty());
        forms::ClearDialogAnswers();
    }
}

} // namespace
