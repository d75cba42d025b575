// The commands that change objects already in the drawing: line-type and pattern scales stepped
// through their tables and given back on Cancel, and arcs replaced by circles with their properties.

#include "commands/ArcToCircle.h"
#include "commands/UfrmHatchScale.h"
#include "commands/UfrmLineScale.h"
#include "core/CommandResult.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxNumericEdit.h"
#include "forms/Forms.h"
#include "support/CommandSession.h"

#include <QSlider>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using automation::Variant;

const QString Done = QStringLiteral("Выполнение завершено.");

class ScaleCommands : public testsupport::CommandSession {
protected:
    Variant Line(double y, double scale)
    {
        Variant line = space.Call(u"AddLine", Pt(0, y), Pt(10, y));
        line.Put(u"LinetypeScale", scale);
        return line;
    }
    Variant Hatch(double x, double scale)
    {
        Variant hatch = space.Call(u"AddHatch", 1, QStringLiteral("ANSI31"), true);
        Variant circle = space.Call(u"AddCircle", Pt(x, 0), 2.0);
        hatch.Call(u"AppendOuterLoop", Variant::Objects({circle.ToDispatch()}));
        hatch.Call(u"Evaluate");
        hatch.Put(u"PatternScale", scale);
        return hatch;
    }
    static std::vector<double> Scales(const std::vector<Variant>& objects, const char16_t* property)
    {
        std::vector<double> out;
        for (const Variant& o : objects)
            out.push_back(o.Get(property).ToDouble());
        return out;
    }
    // Moves the thumb through Positions, then presses Button.
    static void Dialog(std::vector<int> Positions, const char* Button)
    {
        forms::DialogAnswer answer;
        for (int p : Positions)
            answer.values.emplace_back(QStringLiteral("trbScale"), QString::number(p));
        answer.button = QString::fromLatin1(Button);
        forms::QueueDialogAnswer(answer);
    }
    bool TempSetLeft() const { return SelectionSetExists(QStringLiteral("ulxSelSet")); }
    QString Said() const { return host::Transcript(); }
};

TEST_F(ScaleCommands, ThumbStandsOnTheNearestEntryAndTheFieldShowsTheObjectsOwnValue)
{
    struct Case {
        bool hatch;
        double scale;
        int position;
        const char* shown;
    };
    const Case cases[] = {
        {false, 1, 4, "1.00"},     {false, 1.25, 4, "1.25"}, {false, 0.03, 0, "0.03"}, {false, 150, 20, "150.00"},
        {false, 1e-6, 0, "0.00"},  {true, 51, 25, "51.00"},  {true, 1.1, 3, "1.10"},   {true, 0.2, 0, "0.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.hatch ? "hatch " : "line ") << c.scale);
        std::unique_ptr<TScaleStepForm> form;
        if (c.hatch)
            form = std::make_unique<TfrmHatchScale>();
        else
            form = std::make_unique<TfrmLineScale>();
        form->SetScale(c.scale);
        EXPECT_EQ(form->trbScale->value(), c.position);
        EXPECT_EQ(form->edScale->text().replace(u',', u'.'), QLatin1String(c.shown));
    }
}

TEST_F(ScaleCommands, LineScaleStepsEveryObjectAndCancelGivesEachItsOwnScaleBack)
{
    struct Case {
        std::vector<int> positions;
        const char* button;
        std::vector<double> after;
    };
    const Case cases[] = {
        {{8, 11}, "btnOk", {12.5, 12.5, 12.5}},
        {{8, 11}, "btnCancel", {0.5, 2, 7.5}},
        {{}, "btnOk", {0.5, 2, 7.5}},
        {{1}, "btnOk", {0.25, 0.25, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " after " << c.positions.size() << " moves");
        host::ResetSession();
        std::vector<Variant> lines = {Line(0, 0.5), Line(5, 2), Line(10, 7.5)};
        Answer({"select all"});
        Dialog(c.positions, c.button);
        EXPECT_EQ(RunLineScale(), cr::Done);
        EXPECT_EQ(Scales(lines, u"LinetypeScale"), c.after);
        EXPECT_FALSE(forms::HasDialogAnswer());
        EXPECT_FALSE(TempSetLeft());
        for (const Variant& l : lines)
            l.Call(u"Delete");
    }
}

TEST_F(ScaleCommands, ARefusingObjectKeepsItsScaleWhileTheOthersStepAndOkThenEndsWithFour)
{
    struct Case {
        const char* what;
        const char* button;
        const char* failed; // a member whose second call is refused, or nullptr
        std::vector<double> after;
        CommandResult code;
    };
    // The middle line lies on a locked layer, or its update after the write is refused.
    const Case cases[] = {
        {"locked", "btnOk", nullptr, {5, 2, 5}, cr::DrawFailed},
        {"locked", "btnCancel", nullptr, {0.5, 2, 7.5}, cr::Done},
        {"update refused", "btnOk", "Update", {5, 2, 5}, cr::DrawFailed},
        {"update refused", "btnCancel", "Update", {0.5, 2, 7.5}, cr::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.button);
        host::ResetSession();
        std::vector<Variant> lines = {Line(0, 0.5), Line(5, 2), Line(10, 7.5)};
        Variant layer = doc.Get(u"Layers").Call(u"Add", QStringLiteral("LOCKED"));
        lines[1].Put(u"Layer", QStringLiteral("LOCKED"));
        if (!c.failed)
            layer.Put(u"Lock", true);
        Answer({"select all"});
        if (c.failed)
            host::FailCall(QString::fromLatin1(c.failed), 2, host::ErrInvalidInput);
        Dialog({8}, c.button);
        EXPECT_EQ(RunLineScale(), c.code);
        EXPECT_EQ(Scales(lines, u"LinetypeScale"), c.after);
        EXPECT_FALSE(TempSetLeft());
        host::ClearFaults();
        layer.Put(u"Lock", false);
        for (const Variant& l : lines)
            l.Call(u"Delete");
    }
}

TEST_F(ScaleCommands, CodesAndMessagesOfTheSelectionStep)
{
    struct Case {
        const char* name;
        std::function<CommandResult()> run;
        std::function<void()> arrange;
        CommandResult code;
        bool said;
    };
    const Case cases[] = {
        {"line scale, nothing selected", RunLineScale, [this] { Answer({"select 500,500"}); },
         cr::Cancelled, true},
        {"hatch scale over lines only", RunHatchScale,
         [this] {
             Line(0, 1);
             Answer({"select all"});
         },
         cr::Cancelled, true},
        {"arc to circle over lines and circles", RunArc2Circle,
         [this] {
             Line(0, 1);
             space.Call(u"AddCircle", Pt(0, 0), 3.0);
             Answer({"select all"});
         },
         cr::Cancelled, true},
        {"line scale, Esc", RunLineScale, [this] { Answer({"esc"}); }, cr::SelectFailed, false},
        {"hatch scale, Esc", RunHatchScale, [this] { Answer({"esc"}); }, cr::SelectFailed, false},
        {"arc to circle, Esc", RunArc2Circle, [this] { Answer({"esc"}); }, cr::SelectFailed, false},
        {"line scale, not connected", RunLineScale, [] { AcadApp = Variant(); }, cr::SelectFailed,
         false},
        {"arc to circle, not connected", RunArc2Circle, [] { AcadApp = Variant(); },
         cr::SelectFailed, false},
        {"line scale, a scale that cannot be read", RunLineScale,
         [this] {
             Line(0, 1);
             Line(5, 2);
             Answer({"select all"});
             host::FailCall(QStringLiteral("LinetypeScale"), 2, host::ErrInvalidInput);
             Dialog({8}, "btnOk");
         },
         cr::Done, false},
        {"line scale, a restore refused", RunLineScale,
         [this] {
             Line(0, 1);
             Answer({"select all"});
             Dialog({8}, "btnCancel");
             // Two reads, one write of the step, then the restore.
             host::FailCall(QStringLiteral("LinetypeScale"), 4, host::ErrInvalidInput);
         },
         cr::DrawFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant app0 = AcadApp;
        c.arrange();
        const bool connected = !AcadApp.IsClear();
        EXPECT_EQ(c.run(), c.code);
        EXPECT_EQ(Said().contains(Done), c.said) << Said().toStdString();
        AcadApp = app0;
        if (connected) {
            EXPECT_FALSE(TempSetLeft());
        }
        // A dialog queued for a run that must not show one stays unanswered.
        forms::ClearDialogAnswers();
        host::ResetSession();
        for (const Variant& e : Entities())
            e.Call(u"Delete");
    }
}

TEST_F(ScaleCommands, ALeftoverSetIsDeletedSoItsObjectsKeepTheirScale)
{
    const Variant outside = Line(50, 3);
    Variant old = doc.Get(u"SelectionSets").Call(u"Add", QStringLiteral("ulxSelSet"));
    old.Call(u"AddItems", Variant::Objects({outside.ToDispatch()}));
    const Variant inside = Line(0, 1);
    Answer({"select window -1,-1 11,1"});
    Dialog({10}, "btnOk");
    EXPECT_EQ(RunLineScale(), cr::Done);
    EXPECT_EQ(inside.Get(u"LinetypeScale").ToDouble(), 10);
    EXPECT_EQ(outside.Get(u"LinetypeScale").ToDouble(), 3);
    EXPECT_FALSE(TempSetLeft());
}

TEST_F(ScaleCommands, HatchScaleStepsPatternScalesOfHatchesOnly)
{
    std::vector<Variant> hatches = {Hatch(0, 1), Hatch(10, 2.5)};
    const Variant line = Line(20, 1);
    Answer({"select all"});
    Dialog({14}, "btnOk");
    EXPECT_EQ(RunHatchScale(), cr::Done);
    EXPECT_EQ(Scales(hatches, u"PatternScale"), (std::vector<double>{7.5, 7.5}));
    EXPECT_EQ(line.Get(u"LinetypeScale").ToDouble(), 1);
}

struct ArcProps {
    double x, y, r;
    const char* layer;
    std::uint32_t color;
    const char* linetype;
    double scale;
    std::int32_t weight;
};

class ArcToCircleTest : public ScaleCommands {
protected:
    Variant Arc(const ArcProps& p)
    {
        if (FindLayer(QString::fromLatin1(p.layer)).IsClear())
            doc.Get(u"Layers").Call(u"Add", QString::fromLatin1(p.layer));
        Variant arc = space.Call(u"AddArc", Pt(p.x, p.y), p.r, 0.0, 1.5);
        arc.Put(u"Layer", QString::fromLatin1(p.layer));
        arc.Put(u"Color", Variant::UI4(p.color));
        arc.Put(u"Linetype", QString::fromLatin1(p.linetype));
        arc.Put(u"LinetypeScale", p.scale);
        arc.Put(u"Lineweight", Variant::UI4(static_cast<std::uint32_t>(p.weight)));
        return arc;
    }
    void LoadLinetypes()
    {
        for (const char* name : {"CENTER", "HIDDEN"})
            doc.Get(u"Linetypes").Call(u"Load", QString::fromLatin1(name), QStringLiteral("acadiso.lin"));
    }
    std::vector<Variant> Circles() const
    {
        std::vector<Variant> out;
        for (const Variant& e : Entities())
            if (e.Get(u"ObjectName").ToString() == u"AcDbCircle")
                out.push_back(e);
        return out;
    }
};

const ArcProps ThreeArcs[] = {
    {0, 0, 5, "A", 1, "CENTER", 2, 50},
    {20, 0, 3, "B", 5, "HIDDEN", 0.5, 35},
    {40, 10, 1.5, "0", 256, "ByLayer", 1, -1},
};

TEST_F(ArcToCircleTest, EachArcGivesWayToACircleWithItsCentreRadiusAndProperties)
{
    LoadLinetypes();
    for (const ArcProps& p : ThreeArcs)
        Arc(p);
    Answer({"select all"});
    EXPECT_EQ(RunArc2Circle(), cr::Done);
    const std::vector<Variant> circles = Circles();
    ASSERT_EQ(circles.size(), 3u);
    EXPECT_EQ(Entities().size(), 3u) << "the arcs are erased";
    for (std::size_t i = 0; i < 3; ++i) {
        const ArcProps& p = ThreeArcs[i];
        const Variant& c = circles[i];
        const Variant centre = c.Get(u"Center");
        EXPECT_EQ(centre.Element(0).ToDouble(), p.x);
        EXPECT_EQ(centre.Element(1).ToDouble(), p.y);
        EXPECT_EQ(c.Get(u"Radius").ToDouble(), p.r);
        EXPECT_EQ(c.Get(u"Layer").ToString(), QString::fromLatin1(p.layer));
        EXPECT_EQ(c.Get(u"Color").ToInt(), static_cast<int>(p.color));
        EXPECT_EQ(c.Get(u"Linetype").ToString().toUpper(), QString::fromLatin1(p.linetype).toUpper());
        EXPECT_EQ(c.Get(u"LinetypeScale").ToDouble(), p.scale);
        EXPECT_EQ(c.Get(u"Lineweight").ToInt(), p.weight);
    }
    EXPECT_FALSE(TempSetLeft());
}

TEST_F(ArcToCircleTest, ALeftoverSetIsDeletedFirstAndCirclesGoToTheActiveSpace)
{
    doc.Get(u"SelectionSets").Call(u"Add", QStringLiteral("ulxSelSet"));
    doc.Put(u"ActiveSpace", 0); // paper space
    const Variant paper = doc.Get(u"PaperSpace");
    paper.Call(u"AddArc", Pt(0, 0), 4.0, 0.0, 2.0);
    Answer({"select all"});
    EXPECT_EQ(RunArc2Circle(), cr::Done);
    ASSERT_EQ(paper.Get(u"Count").ToInt(), 1);
    EXPECT_EQ(paper.Call(u"Item", 0).Get(u"ObjectName").ToString(), u"AcDbCircle");
    EXPECT_EQ(space.Get(u"Count").ToInt(), 0);
    EXPECT_FALSE(TempSetLeft());
}

TEST_F(ArcToCircleTest, ARefusedArcKeepsItsPlaceWithoutACircleAndTheOthersAreConverted)
{
    struct Case {
        const char* what;
        std::function<void()> arrange; // the second arc refused
    };
    const Case cases[] = {
        {"on a locked layer", [this] { doc.Get(u"Layers").Call(u"Item", QStringLiteral("B")).Put(u"Lock", true); }},
        {"its circle not added", [] { host::FailCall(QStringLiteral("AddCircle"), 2, host::ErrInvalidInput); }},
        {"its circle not styled whole",
         // Each arc's weight is read, then written to its circle: the second circle's write.
         [] { host::FailCall(QStringLiteral("Lineweight"), 2 * 2, host::ErrInvalidInput); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDrawing();
        LoadLinetypes();
        for (const ArcProps& p : ThreeArcs)
            Arc(p);
        Answer({"select all"});
        c.arrange();
        EXPECT_EQ(RunArc2Circle(), cr::DrawFailed);
        host::ClearFaults();
        const std::vector<Variant> circles = Circles();
        ASSERT_EQ(circles.size(), 2u);
        EXPECT_EQ(circles[0].Get(u"Layer").ToString(), QStringLiteral("A"));
        EXPECT_EQ(circles[1].Get(u"Layer").ToString(), QStringLiteral("0"));
        const std::vector<Variant> all = Entities();
        ASSERT_EQ(all.size(), 3u) << "the converted arcs are erased";
        const auto arc = std::find_if(all.begin(), all.end(),
                                      [](const Variant& e) { return e.Get(u"ObjectName").ToString() == u"AcDbArc"; });
        ASSERT_NE(arc, all.end());
        EXPECT_EQ(arc->Get(u"Layer").ToString(), QStringLiteral("B"));
        EXPECT_EQ(arc->Get(u"Radius").ToDouble(), 3);
        EXPECT_FALSE(TempSetLeft());
    }
}

} // namespace
