// The dimension and text commands without a dialog: the sum of dimensions, copying and colouring
// dimension texts, and combining, rotating and scaling single-line texts, on stand-in drawings.

#include "core/CommandResult.h"
#include "core/FormatSettings.h"
#include "core/VeldorCommon.h"
#include "core/ulxAcadIntf.h"
#include "dimtext/DimAssistant.h"
#include "dimtext/DimSum.h"
#include "dimtext/DimTxtCommands.h"
#include "dimtext/TextTools.h"
#include "forms/Forms.h"
#include "support/DrawnEntities.h"
#include "support/HostSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using automation::Variant;

namespace {

class DimTools : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = u'.';
        DimText = TDimTextRec();
        forms::ClearDialogAnswers();
        doc.Call(u"SetVariable", QStringLiteral("LUPREC"), 2);
    }
    void TearDown() override
    {
        forms::ClearDialogAnswers();
        DimText = TDimTextRec();
        FormatSettings() = saved;
        HostSession::TearDown();
    }
    // A rotated dimension of Length along x at height Y, its text at (Length / 2, Y).
    Variant Linear(double Length, double Y) const
    {
        return space.Call(u"AddDimRotated", Pt(0, Y - 10), Pt(Length, Y - 10), Pt(Length / 2, Y), 0.0);
    }
    // The program's record on a dimension, with a value and a prefix.
    static void Edit(const Variant& Dim, const QString& Value, const QString& Prefix = QString())
    {
        DimText = TDimTextRec();
        DimText.CurDim = Dim;
        ReadDimXData();
        LoadDimensionValue();
        DimText.Value = Value;
        DimText.Prefix = Prefix;
        DimText.BracketKind = bkRound;
        Dim.Put(u"TextOverride", BuildDimText());
        WriteDimXData(Dim);
    }
    static std::vector<Variant> Record(const Variant& Dim) { return testsupport::DimRecord(Dim); }
    std::vector<Variant> Texts() const
    {
        std::vector<Variant> out;
        for (const Variant& e : Entities())
            if (e.Get(u"EntityType").ToInt() == 32)
                out.push_back(e);
        return out;
    }
    int Sets() const { return doc.Get(u"SelectionSets").Get(u"Count").ToInt(); }
    bool Said(const char16_t* Text) const { return host::Transcript().contains(QString::fromUtf16(Text)); }
    TFormatSettings saved{};
};

// ---- DimSum ------------------------------------------------------------------------------------------------

TEST_F(DimTools, TheSumCountsWhatEachDimensionShows)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        const char16_t* text;
    };
    const Case cases[] = {
        {"10 + 20 + 30",
         [this] {
             Linear(10, 10);
             Linear(20, 30);
             Linear(30, 50);
         },
         u"60.00"},
        {"a scale of 2 counts double",
         [this] {
             Linear(10, 10).Put(u"LinearScaleFactor", 2.0);
             Linear(20, 30);
         },
         u"40.00"},
        {"an angle is not added",
         [this] {
             Linear(10, 10);
             space.Call(u"AddDimAngular", Pt(50, 0), Pt(70, 0), Pt(50, 20), Pt(60, 5));
         },
         u"10.00"},
        {"<> with text counts the measurement", [this] { Linear(10, 10).Put(u"TextOverride", u"%%c<>H7"); }, u"10.00"},
        {"a typed 25", [this] { Linear(10, 10).Put(u"TextOverride", u"25"); }, u"25.00"},
        {"the record's typed value, not the override's text",
         [this] { Edit(Linear(10, 10), QStringLiteral("12,5"), QStringLiteral("3 x")); }, u"12.50"},
        {"a record of the measured value reads the override's number",
         [this] {
             const Variant d = Linear(10, 10);
             Edit(d, QString());
             d.Put(u"TextOverride", u"25");
         },
         u"25.00"},
        {"no number counts 0",
         [this] {
             Linear(10, 10).Put(u"TextOverride", u"abc");
             Linear(20, 30);
         },
         u"20.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        doc.Call(u"SetVariable", QStringLiteral("LUPREC"), 2);
        c.make();
        Answer({"select all", "point 100,100"});
        EXPECT_EQ(RunDimSum(), cr::Done);
        const std::vector<Variant> texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Get(u"TextString").ToString(), QString::fromUtf16(c.text));
        EXPECT_EQ(Sets(), 0);
    }
}

TEST_F(DimTools, TheSumsHeightIsTheStylesOrTheTextSize)
{
    for (const double styleHeight : {5.0, 0.0}) {
        SCOPED_TRACE(styleHeight);
        NewDrawing();
        doc.Get(u"ActiveTextStyle").Put(u"Height", styleHeight);
        doc.Call(u"SetVariable", QStringLiteral("TEXTSIZE"), 3.5);
        Linear(10, 10);
        Answer({"select all", "point 100,100"});
        EXPECT_EQ(RunDimSum(), cr::Done);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_DOUBLE_EQ(Texts()[0].Get(u"Height").ToDouble(), styleHeight > 0 ? styleHeight : 3.5);
    }
}

TEST_F(DimTools, TheSumEndsWithoutATextWhenNothingIsSelectedOrNoPointOrAValueIsNotRead)
{
    space.Call(u"AddLine", Pt(0, 0), Pt(5, 5));
    Answer({"select all", "point 100,100"});
    EXPECT_EQ(RunDimSum(), cr::Cancelled);
    EXPECT_TRUE(Said(u"Выполнение завершено."));
    EXPECT_EQ(host::PendingAnswers(), 1u); // no point was asked
    host::ClearAnswers();

    Linear(10, 10);
    Answer({"select all", "enter", "esc"});
    EXPECT_EQ(RunDimSum(), cr::Cancelled);
    Answer({"esc"});
    EXPECT_EQ(RunDimSum(), cr::SelectFailed);

    // A damaged record.
    const Variant damaged = Linear(20, 30);
    std::vector<std::int16_t> codes(34, 1000);
    std::vector<Variant> values(34, Variant(QString()));
    codes[0] = 1001;
    values[0] = QString::fromUtf16(DimXDataAppName);
    codes[4] = 1070;
    values[4] = Variant::I2(99);
    damaged.Put(u"TextOverride", u"7");
    damaged.Call(u"SetXData", Variant::Shorts(codes), Variant::Variants(values));
    host::ClearTranscript();
    Answer({"select all", "point 100,100"});
    EXPECT_EQ(RunDimSum(), cr::Unexpected);
    EXPECT_TRUE(Said(u"Ошибка подсчета суммы."));
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Sets(), 0);
}

// ---- DimTxtCopy ----------------------------------------------------------------------------------------------

TEST_F(DimTools, CopyGivesTheSamplesTextAndRecordOrRefusesAPlainTextOverARecord)
{
    struct Case {
        const char* name;
        bool sampleRecord, targetRecord;
        bool refused;
    };
    const Case cases[] = {
        {"record onto a plain target", true, false, false},
        {"record onto a recorded target", true, true, false},
        {"plain onto a plain target", false, false, false},
        {"plain onto a recorded target", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        const Variant sample = Linear(10, 10), target = Linear(20, 30);
        if (c.sampleRecord)
            Edit(sample, QString(), QStringLiteral("3 x"));
        else
            sample.Put(u"TextOverride", u"%%c<>");
        if (c.targetRecord)
            Edit(target, QString());
        const std::vector<Variant> before = Record(target);
        const QString targetText = target.Get(u"TextOverride").ToString();
        const QString sampleText = sample.Get(u"TextOverride").ToString();
        // A line picked at each prompt is passed over.
        space.Call(u"AddLine", Pt(100, 0), Pt(100, 50));
        Answer({"pick 100,25", "pick 5,10", "pick 100,25", "pick 10,30", "esc", "esc"});
        EXPECT_EQ(RunDimTxtCopy(), cr::Cancelled);
        EXPECT_EQ(target.Get(u"TextOverride").ToString(), c.refused ? targetText : sampleText);
        EXPECT_EQ(Said(u"Нельзя скопировать текст."), c.refused);
        if (c.sampleRecord)
            EXPECT_EQ(Record(target), Record(sample));
        else
            EXPECT_EQ(Record(target), before);
        EXPECT_EQ(host::TranscriptLines().filter(QStringLiteral("Выполнение завершено.")).size(), 2);
    }
}

TEST_F(DimTools, ARefusedRecordPutsTheTargetsTextBackAndEndsTheTargets)
{
    const Variant sample = Linear(10, 10), target = Linear(20, 30), other = Linear(30, 50);
    Edit(sample, QString(), QStringLiteral("3 x"));
    target.Put(u"TextOverride", u"%%c<>");
    host::FailCall(QStringLiteral("SetXData"), 1, host::ErrInvalidInput);
    Answer({"pick 5,10", "pick 10,30", "pick 15,50", "esc"});
    EXPECT_EQ(RunDimTxtCopy(), cr::Cancelled);
    EXPECT_EQ(target.Get(u"TextOverride").ToString(), u"%%c<>");
    EXPECT_TRUE(Record(target).empty());
    // The pick after the refusal was the next sample's, not a target's.
    EXPECT_EQ(other.Get(u"TextOverride").ToString(), u"");
}

// ---- DimTxtColor ---------------------------------------------------------------------------------------------

TEST_F(DimTools, ColourGoesToTheDimensionsWhoseTextHidesTheValue)
{
    struct Case {
        const char* name;
        forms::DialogAnswer pick;
        int color;
    };
    const Case cases[] = {
        {"ByLayer", {{}, QStringLiteral("btnByLayer")}, 256},
        {"ByBlock", {{}, QStringLiteral("btnByBlock")}, 0},
        {"an index", {{}, QStringLiteral("AcColorGrid1[44]")}, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        const Variant plain = Linear(10, 10), measured = Linear(20, 30), typed = Linear(30, 50);
        for (const Variant& d : {plain, measured, typed})
            d.Put(u"TextColor", 5);
        measured.Put(u"TextOverride", u"%%c<>");
        typed.Put(u"TextOverride", u"25");
        forms::QueueDialogAnswer(c.pick);
        forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
        Answer({"select all"});
        EXPECT_EQ(RunDimTxtColor(), cr::Done);
        EXPECT_EQ(plain.Get(u"TextColor").ToInt(), 5);
        EXPECT_EQ(measured.Get(u"TextColor").ToInt(), 5);
        EXPECT_EQ(typed.Get(u"TextColor").ToInt(), c.color);
        EXPECT_EQ(Sets(), 0);
    }
}

TEST_F(DimTools, ColourEndsOnCancelAnEmptySelectionAFailedSelectionOrARefusal)
{
    const Variant first = Linear(10, 10), locked = Linear(20, 30);
    first.Put(u"TextOverride", u"25");
    locked.Put(u"TextOverride", u"26");
    forms::QueueDialogAnswer({{}, QStringLiteral("btnCancel")});
    Answer({"select all"});
    EXPECT_EQ(RunDimTxtColor(), cr::Cancelled);
    EXPECT_TRUE(host::Transcript().isEmpty());
    host::ClearAnswers();

    forms::QueueDialogAnswer({{}, QStringLiteral("btnByLayer")});
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    Answer({"esc"});
    EXPECT_EQ(RunDimTxtColor(), cr::SelectFailed);

    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    Answer({"select window 500,500 600,600"});
    EXPECT_EQ(RunDimTxtColor(), cr::Cancelled);
    EXPECT_TRUE(Said(u"Выполнение завершено."));

    const Variant layer = doc.Get(u"Layers").Call(u"Add", QStringLiteral("locked"));
    locked.Put(u"Layer", QStringLiteral("locked"));
    layer.Put(u"Lock", true);
    forms::QueueDialogAnswer({{}, QStringLiteral("AcColorGrid1[44]")});
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    Answer({"select all"});
    EXPECT_EQ(RunDimTxtColor(), cr::DrawFailed);
    EXPECT_EQ(first.Get(u"TextColor").ToInt(), 44);
    EXPECT_EQ(Sets(), 0);
}

// ---- Text tools ----------------------------------------------------------------------------------------------

TEST_F(DimTools, CombineAppendsEachPickedTextAndDeletesIt)
{
    const Variant a = space.Call(u"AddText", u"A", Pt(0, 0), 2.5);
    space.Call(u"AddText", u"B", Pt(0, 10), 2.5);
    space.Call(u"AddText", u"C", Pt(0, 20), 2.5);
    space.Call(u"AddLine", Pt(50, 0), Pt(50, 30));
    // The base picked again and a line are passed over.
    Answer({"pick 1,1", "pick 1,1", "pick 50,15", "pick 1,11", "pick 1,21", "esc"});
    EXPECT_EQ(RunTextCombine(), cr::Cancelled);
    EXPECT_EQ(a.Get(u"TextString").ToString(), u"A B C");
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Said(u"Выполнение завершено."));

    // A first pick that is no text: nothing done, nothing said.
    host::ClearTranscript();
    Answer({"pick 50,15"});
    EXPECT_EQ(RunTextCombine(), cr::Done);
    EXPECT_FALSE(Said(u"Выполнение завершено."));
    Answer({"esc"});
    EXPECT_EQ(RunTextCombine(), cr::Cancelled);
}

TEST_F(DimTools, CombineGivesTheBaseItsTextBackWhenTheAppendedOneCannotGo)
{
    const Variant a = space.Call(u"AddText", u"A", Pt(0, 0), 2.5);
    const Variant b = space.Call(u"AddText", u"B", Pt(0, 10), 2.5);
    doc.Get(u"Layers").Call(u"Add", QStringLiteral("locked"));
    b.Put(u"Layer", QStringLiteral("locked"));
    doc.Get(u"Layers").Call(u"Item", QStringLiteral("locked")).Put(u"Lock", true);
    Answer({"pick 1,1", "pick 1,11", "esc"});
    EXPECT_EQ(RunTextCombine(), cr::Cancelled);
    EXPECT_EQ(a.Get(u"TextString").ToString(), u"A");
    EXPECT_EQ(b.Get(u"TextString").ToString(), u"B");
}

// A text of each alignment at (10, 10) (aligned and fitted to (30, 10)) and its base point.
struct Aligned {
    int alignment;
    double baseX, baseY;
};
constexpr Aligned Alignments[] = {{0, 10, 10}, {1, 10, 10}, {3, 20, 10}, {5, 20, 10}};

TEST_F(DimTools, RotateAndScaleTurnEachTextAboutItsBasePointOrItsCentre)
{
    for (const bool scale : {false, true})
        for (const char* pivot : {"enter", "keyword да", "keyword Нет"}) {
            SCOPED_TRACE(std::string(scale ? "scale " : "rotate ") + pivot);
            NewDrawing();
            std::vector<Variant> texts;
            std::vector<std::vector<double>> fixed; // the pivot of each text, before
            std::vector<double> heights;
            const bool centre = std::string_view(pivot) == "keyword да";
            for (const Aligned& a : Alignments) {
                const Variant t = space.Call(u"AddText", u"Текст", Pt(10, 10), 2.5);
                if (a.alignment != 0) {
                    t.Put(u"Alignment", a.alignment);
                    t.Put(u"TextAlignmentPoint", a.alignment == 1 ? Pt(10, 10) : Pt(30, 10));
                    if (a.alignment != 1)
                        t.Put(u"InsertionPoint", Pt(10, 10));
                }
                texts.push_back(t);
                heights.push_back(t.Get(u"Height").ToDouble());
                fixed.push_back(centre ? EntityCenter(t).ToDoubles() : TextBasePoint(t).ToDoubles());
                EXPECT_NEAR(TextBasePoint(t).ToDoubles()[0], a.baseX, 1e-9);
            }
            Answer({"select all", scale ? "real 2" : "real 90", pivot});
            EXPECT_EQ(scale ? RunTextScale() : RunTextRotate(), cr::Done);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const std::vector<double> after =
                    (centre ? EntityCenter(texts[i]) : TextBasePoint(texts[i])).ToDoubles();
                EXPECT_NEAR(after[0], fixed[i][0], 1e-9) << i;
                EXPECT_NEAR(after[1], fixed[i][1], 1e-9) << i;
                if (scale)
                    EXPECT_NEAR(texts[i].Get(u"Height").ToDouble(), 2 * heights[i], 1e-9) << i;
                else
                    EXPECT_NEAR(texts[i].Get(u"Rotation").ToDouble(), std::numbers::pi / 2, 1e-9) << i;
            }
            EXPECT_EQ(Sets(), 0);
        }
}

TEST_F(DimTools, RotateAndScalePlaceEachAlignmentWhereTheTurnTakesIt)
{
    // "Текст" 2.5 high from (10, 10): 7.5 long (0.6 x height a character). Aligned and fitted texts run
    // to (30, 10); an aligned one grows to 20 / 3 high, a fitted one keeps its height. The points after
    // the turn by 90 degrees or the scale by 2, about the base point or the middle of the box.
    struct Case {
        bool scale;
        const char* pivot;
        int alignment;
        double ix, iy; // InsertionPoint
        double ax, ay; // TextAlignmentPoint (not for left-aligned texts)
    };
    const double h = 20.0 / 3; // the aligned text's height
    const Case cases[] = {
        {false, "enter", 0, 10, 10, 0, 0},
        {false, "enter", 1, 10, 6.25, 10, 10},
        {false, "enter", 3, 20, 0, 20, 20},
        {false, "enter", 5, 20, 0, 20, 20},
        {false, "keyword да", 0, 15, 7.5, 0, 0},
        {false, "keyword да", 1, 11.25, 7.5, 11.25, 11.25},
        {false, "keyword да", 3, 20 + h / 2, h / 2, 20 + h / 2, 20 + h / 2},
        {false, "keyword да", 5, 21.25, 1.25, 21.25, 21.25},
        {true, "enter", 0, 10, 10, 0, 0},
        {true, "enter", 1, 2.5, 10, 10, 10},
        {true, "enter", 3, 0, 10, 40, 10},
        {true, "enter", 5, 0, 10, 40, 10},
        {true, "keyword да", 0, 6.25, 8.75, 0, 0},
        {true, "keyword да", 1, 2.5, 8.75, 10, 8.75},
        {true, "keyword да", 3, 0, 10 - h / 2, 40, 10 - h / 2},
        {true, "keyword да", 5, 0, 8.75, 40, 8.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.scale ? "scale " : "rotate ") << c.pivot << ", alignment "
                                        << c.alignment);
        NewDrawing();
        const Variant t = space.Call(u"AddText", u"Текст", Pt(10, 10), 2.5);
        if (c.alignment != 0) {
            t.Put(u"Alignment", c.alignment);
            t.Put(u"TextAlignmentPoint", c.alignment == 1 ? Pt(10, 10) : Pt(30, 10));
            if (c.alignment != 1)
                t.Put(u"InsertionPoint", Pt(10, 10));
        }
        Answer({"select all", c.scale ? "real 2" : "real 90", c.pivot});
        ASSERT_EQ(c.scale ? RunTextScale() : RunTextRotate(), cr::Done);
        const std::vector<double> ins = t.Get(u"InsertionPoint").ToDoubles();
        EXPECT_NEAR(ins[0], c.ix, 1e-9);
        EXPECT_NEAR(ins[1], c.iy, 1e-9);
        if (c.alignment != 0) {
            const std::vector<double> at = t.Get(u"TextAlignmentPoint").ToDoubles();
            EXPECT_NEAR(at[0], c.ax, 1e-9);
            EXPECT_NEAR(at[1], c.ay, 1e-9);
        }
        EXPECT_NEAR(t.Get(u"Rotation").ToDouble(), c.scale ? 0 : std::numbers::pi / 2, 1e-9);
    }
}

TEST_F(DimTools, RotateAndScaleStopAtEachPrompt)
{
    const Variant t = space.Call(u"AddText", u"A", Pt(0, 0), 2.5);
    struct Case {
        const char* name;
        std::vector<const char*> input;
        int code;
    };
    const Case cases[] = {
        {"Esc at the selection", {"esc"}, cr::SelectFailed},
        {"nothing selected", {"select window 500,500 600,600"}, cr::Cancelled},
        {"Esc at the value", {"select all", "enter", "esc"}, cr::Cancelled},
        {"Enter at the value", {"select all", "enter", "enter"}, cr::Cancelled},
        {"Esc at the pivot", {"select all", "real 2", "esc"}, cr::Cancelled},
    };
    for (const bool scale : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(scale ? "scale, " : "rotate, ") + c.name);
            host::ClearAnswers();
            for (const char* line : c.input)
                Answer({line});
            EXPECT_EQ(scale ? RunTextScale() : RunTextRotate(), c.code);
            EXPECT_DOUBLE_EQ(t.Get(u"Height").ToDouble(), 2.5);
            EXPECT_DOUBLE_EQ(t.Get(u"Rotation").ToDouble(), 0);
            EXPECT_EQ(Sets(), 0);
        }
    // A factor of 0 or below is asked again.
    Answer({"select all", "real 0", "real -1", "real 3", "enter"});
    EXPECT_EQ(RunTextScale(), cr::Done);
    EXPECT_DOUBLE_EQ(t.Get(u"Height").ToDouble(), 7.5);
}

TEST_F(DimTools, AFailureAmongTheTextsLeavesTheOnesBeforeChangedAndNoSet)
{
    const Variant a = space.Call(u"AddText", u"A", Pt(0, 0), 2.5);
    const Variant b = space.Call(u"AddText", u"B", Pt(0, 10), 2.5);
    host::FailCall(QStringLiteral("Rotate"), 2, host::ErrInvalidInput);
    Answer({"select all", "real 90", "enter"});
    EXPECT_ANY_THROW(RunTextRotate());
    EXPECT_NEAR(a.Get(u"Rotation").ToDouble(), std::numbers::pi / 2, 1e-9);
    EXPECT_DOUBLE_EQ(b.Get(u"Rotation").ToDouble(), 0);
    EXPECT_EQ(Sets(), 0);
}

} // namespace
