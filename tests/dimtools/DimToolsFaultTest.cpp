// The dimension and text commands under host faults: every host call of a run failed in turn.

#include "core/CommandResult.h"
#include "core/FormatSettings.h"
#include "dimtext/DimAssistant.h"
#include "forms/Forms.h"
#include "support/FaultSweep.h"
#include "support/HostSession.h"

#include <gmock/gmock.h>

using automation::Variant;

namespace {

// FormatSettings is saved whole in SetUp and restored in TearDown, with '.' as the separator in
// between. DimText is cleared after each test.
class DimToolsFaults : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = u'.';
    }
    void TearDown() override
    {
        DimText = TDimTextRec();
        FormatSettings() = saved;
        HostSession::TearDown();
    }
    // Two dimensions, one of them with the program's record, and two texts.
    void Drawing()
    {
        // Each sweep run starts from a new drawing: a plain rotated dimension, a second one given
        // the prefix "2 x", and two texts A and B. The prefix goes through the read, compose,
        // override and write sequence, so that dimension carries both an override and the record.
        NewDrawing();
        space.Call(u"AddDimRotated", Pt(0, 0), Pt(10, 0), Pt(5, 10), 0.0);
        const Variant edited = space.Call(u"AddDimRotated", Pt(0, 20), Pt(20, 20), Pt(10, 30), 0.0);
        DimText = TDimTextRec();
        DimText.CurDim = edited;
        ReadDimXData();
        LoadDimensionValue();
        DimText.Prefix = QStringLiteral("2 x");
        edited.Put(u"TextOverride", BuildDimText());
        WriteDimXData(edited);
        space.Call(u"AddText", u"A", Pt(50, 0), 2.5);
        space.Call(u"AddText", u"B", Pt(50, 10), 2.5);
    }
    TFormatSettings saved{};
};

// For each command, FaultSweep builds the drawing again and fails each host call in turn. Every
// code must be in the case's set, the run without faults must end in the clean code, more than
// five host calls must be seen, and no findings may be reported.
TEST_F(DimToolsFaults, EveryFailedHostCallEndsInACodeAndLeavesTheDrawingClean)
{
    struct Case {
        const char* method;
        QStringList input;
        std::set<int> codes;
        bool changes; // and repeats: its normal end is also the code of a stop
        int clean;
    };
    // DimTxtCopy and TextCombine are ended by esc, so their run without faults ends in
    // cr::Cancelled. DimSum ends in cr::Done.
    const Case cases[] = {
        {"DimSum",
         {QStringLiteral("select all"), QStringLiteral("point 0,-20")},
         {cr::Done, cr::Cancelled, cr::DrawFailed, cr::SelectFailed, cr::Unexpected},
         false,
         cr::Done},
        {"DimTxtCopy",
         {QStringLiteral("pick 10,30"), QStringLiteral("pick 5,10"), QStringLiteral("esc"), QStringLiteral("esc")},
         {cr::Cancelled},
         true,
         cr::Cancelled},
        {"TextCombine",
         {QStringLiteral("pick 51,1"), QStringLiteral("pick 51,11"), QStringLiteral("esc")},
         {cr::Done, cr::Cancelled},
         true,
         cr::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        testsupport::Sweep sweep;
        sweep.method = QString::fromLatin1(c.method);
        sweep.setup = [&] { Drawing(); };
        sweep.input = c.input;
        sweep.codes = c.codes;
        sweep.changes = c.changes;
        // Here repeats follows changes: every command in this table that changes the drawing also
        // repeats.
        sweep.repeats = c.changes;
        const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
        EXPECT_EQ(result.cleanCode, c.clean);
        EXPECT_GT(result.calls.size(), 5);
        EXPECT_THAT(result.findings, testing::IsEmpty());
    }
}

// Colour, rotate and scale change several items in a loop. Each case's allowance lets a failure
// inside that loop leave the earlier items changed, with the stated code or with the failure
// passed through.
TEST_F(DimToolsFaults, AFailureInsideTheLoopsOfColourRotateAndScaleKeepsTheEarlierChangesAndNoSet)
{
    struct Case {
        const char* method;
        QStringList input;
        std::set<int> codes;
        testsupport::SweepAllowance inLoop; // a failure among the items: the ones before stay changed
    };
    // The loops begin after the last prompt; the colour's ends in 4, rotate's and scale's let the
    // failure through.
    const Case cases[] = {
        {"DimTxtColor",
         {QStringLiteral("select all")},
         {cr::Done, cr::Cancelled, cr::DrawFailed, cr::SelectFailed},
         {.afterLast = QStringLiteral("SelectOnScreen"), .code = cr::DrawFailed, .changes = true}},
        {"TextRotate",
         {QStringLiteral("select all"), QStringLiteral("real 90"), QStringLiteral("enter")},
         {cr::Done, cr::Cancelled, cr::SelectFailed},
         {.afterLast = QStringLiteral("GetKeyword"), .changes = true, .fails = true}},
        {"TextScale",
         {QStringLiteral("select all"), QStringLiteral("real 2"), QStringLiteral("keyword Да")},
         {cr::Done, cr::Cancelled, cr::SelectFailed},
         {.afterLast = QStringLiteral("GetKeyword"), .changes = true, .fails = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        testsupport::Sweep sweep;
        sweep.method = QString::fromLatin1(c.method);
        sweep.setup = [&] {
            Drawing();
            // Both dimensions hide their value, so that the colour goes to two of them.
            for (int i = 0; i < space.Get(u"Count").ToInt(); ++i)
                if (const Variant e = space.Call(u"Item", i); e.Get(u"EntityType").ToInt() != 32)
                    e.Put(u"TextOverride", QStringLiteral("%1").arg(25 + i));
            // The colour dialog's answers are queued for every run: a grid cell, then the OK
            // button. They are cleared first here and again after each case, so leftover answers
            // never reach the next command.
            forms::ClearDialogAnswers();
            forms::QueueDialogAnswer({{}, QStringLiteral("AcColorGrid1[44]")});
            forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
        };
        sweep.input = c.input;
        sweep.codes = c.codes;
        // Edits are on, and the only allowed exception is the case's in-loop allowance.
        sweep.edits = true;
        sweep.allowed = {c.inLoop};
        const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
        EXPECT_EQ(result.cleanCode, cr::Done);
        EXPECT_GT(result.calls.size(), 5);
        EXPECT_THAT(result.findings, testing::IsEmpty());
        forms::ClearDialogAnswers();
    }
}

} // namespace
