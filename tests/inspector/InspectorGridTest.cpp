/*
 * Tests a callback-driven property grid. A Server object answers the grid's enumeration, get, set,
 * list, dialog and help callbacks from plain maps, and records every store, dialog and help
 * request for the tests to check. The fixture builds a grid and a Server over a fixed tree of
 * rows. It swaps the tick source for the counter `now` and forces a comma decimal separator,
 * restoring both in TearDown. Each test calls NewObject to enumerate rows, then drives the grid by
 * direct calls, synthetic mouse and key events, or queued dialog answers. It then checks the
 * displayed rows, the selection, the stored values and the hint timing.
 */
#include "Inspector/KroObjectInspectorGrid.h"

#include "core/FormatSettings.h"
#include "core/VeldorOptions.h"
#include "forms/Forms.h"
#include "support/ShownForm.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// A row as the server hands it out.
struct RowSpec {
    // Depth in the tree, where 0 is the top level; the enumeration test expects negative levels
    // and jumps of more than one below the previous row to be dropped.
    int level;
    const char* name;
    TKroObjectInspectorPropertyKind kind = pkText;
    // For the pkBoolean row A2 this is a bit number: with tag 2, toggling stores 1 << 2 = 4.
    int tag = 0;
    // Help number; HelpRequestAt asks for help only on rows where this is nonzero, while F1 asks
    // regardless.
    int help = 0;
    // When false, the row gets an empty TKroObject, and the grid leaves such rows out.
    bool object = true;
};

// A server of rows and values for the grid: texts and integers by row name; it hands out one scratch
// record that it reuses, as servers may.
class Server {
public:
    // Installs every grid callback as a lambda capturing this, so the Server must stay alive and
    // unmoved for as long as the grid can call them.
    explicit Server(TKroObjectInspectorGrid& Grid, TOption* Object = nullptr) : grid(Grid), object(Object)
    {
        // Without a given object, rows point at the server's own TLineOpt, whose class name is
        // what the history tests expect in layouts.
        if (!object)
            object = &line;
        // Answers nullptr for any index outside rows, including negative ones, and counts every
        // call in enumerated.
        Grid.OnEnumProperties = [this](QObject*, int Index, PKroObjectInspectorPropertyInfo& Info) {
            ++enumerated;
            if (Index < 0 || Index >= int(rows.size())) {
                Info = nullptr;
                return;
            }
            const RowSpec& r = rows[std::size_t(Index)];
            // The same scratch record is cleared and refilled on each call, so any pointer the
            // grid kept from an earlier call now shows the latest row.
            scratch = {};
            scratch.Name = QString::fromUtf8(r.name);
            scratch.Caption = u"Строка "_s + scratch.Name;
            scratch.Kind = r.kind;
            scratch.Tag = r.tag;
            scratch.Help = r.help;
            scratch.Level = r.level;
            scratch.TheObject = r.object ? TKroObject(object) : TKroObject();
            Info = &scratch;
        };
        // A name missing from texts reads as an empty string.
        Grid.OnGetStringValue = [this](QObject*, PKroObjectInspectorPropertyInfo Info, QString& Value) {
            ++reads;
            Value = texts.value(Info->Name);
        };
        // Records the value as typed, then keeps the normalised one, so the next read can differ
        // from what was typed (for example "5" is kept as "5,00").
        Grid.OnSetStringValue = [this](QObject*, PKroObjectInspectorPropertyInfo Info, const QString& Value) {
            stores << Info->Name + u'=' + Value;
            texts[Info->Name] = normalise ? normalise(Value) : Value;
            // Calling NewObject from inside the store callback rebuilds the rows while the grid is
            // still handling the edit; HandlerRebuildingTheRowsLeavesNoStaleRow exercises this.
            if (rebuildOnStore)
                grid.NewObject(); // the settings dialog does this when a value changes the rows
        };
        // A name missing from ints reads as 0.
        Grid.OnGetIntegerValue = [this](QObject*, PKroObjectInspectorPropertyInfo Info, int& Value) {
            Value = ints.value(Info->Name);
        };
        Grid.OnSetIntegerValue = [this](QObject*, PKroObjectInspectorPropertyInfo Info, int Value) {
            ints[Info->Name] = Value;
        };
        // Every row gets the same list, whatever its kind.
        Grid.OnFillList = [this](QObject*, PKroObjectInspectorPropertyInfo, TKroStrings& List) {
            for (const QString& s : list)
                List.Add(s);
        };
        Grid.OnShowDialog = [this](QWidget*, PKroObjectInspectorPropertyInfo Info, const QRect&) {
            dialogs << Info->Name;
        };
        Grid.OnHelp = [this](QObject*, PKroObjectInspectorPropertyInfo Info) { helps << Info->Name; };
    }

    TKroObjectInspectorGrid& grid;
    TLineOpt line;
    TOption* object;
    // Rows in enumeration order; the index given to OnEnumProperties indexes this vector directly.
    std::vector<RowSpec> rows;
    QMap<QString, QString> texts;
    QMap<QString, int> ints;
    QStringList list;
    // Logs checked by the tests: stores as "name=value" with the value before normalising, dialogs
    // and helps as row names.
    QStringList stores, dialogs, helps;
    // When set, applied to every stored text before it is kept.
    std::function<QString(const QString&)> normalise;
    bool rebuildOnStore = false;
    int enumerated = 0;
    int reads = 0;
    TKroObjectInspectorPropertyInfo scratch;
};

// A tree: two folders with children, the second with a grandchild level.
std::vector<RowSpec> Tree()
{
    // Item indices: A 0, A1 1, A2 2, B 3, B1 4, B11 5, B12 6, B2 7, C 8, D 9, E 10, F 11. Tests
    // change rows[5] (B11) and rows[9] (D) by these indices. Collapsed, only the six level-0 rows
    // show; fully expanded, all twelve do.
    return {
        {0, "A", pkFolder},
        {1, "A1"},
        {1, "A2", pkBoolean, 2},
        {0, "B", pkFolder},
        {1, "B1", pkFolder},
        {2, "B11"},
        {2, "B12"},
        {1, "B2"},
        {0, "C", pkDropDownList},
        {0, "D", pkDialog},
        {0, "E", pkReadOnlyText},
        {0, "F", pkImmediateText},
    };
}

// Each test gets a fresh grid and Server over Tree(), a manual clock and a comma decimal
// separator.
class InspectorGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<TKroObjectInspectorGrid>();
        // Room for ten rows at the 18-pixel row height the grid reports by default.
        grid->resize(300, 10 * 18);
        server = std::make_unique<Server>(*grid);
        server->rows = Tree();
        now = 100000;
        // Hint timing reads this source; tests advance now by hand instead of waiting.
        KroSetTickSource([this] { return now; });
        savedSeparator = FormatSettings().DecimalSeparator;
        // The normalising callbacks and expected texts such as "5,00" assume a comma separator.
        FormatSettings().DecimalSeparator = u',';
    }
    void TearDown() override
    {
        // An empty function hands the tick source back.
        KroSetTickSource({});
        FormatSettings().DecimalSeparator = savedSeparator;
        // The grid goes before the Server, so no callback can reach a destroyed Server.
        grid.reset();
        // Answers left queued by a failed script test must not leak into the next test.
        forms::ClearDialogAnswers();
    }
    // Shown and focused, for mouse and key tests.
    void Show()
    {
        grid->show();
        // Mouse and key events need an exposed window; the assertion stops the test if the window
        // never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        grid->activateWindow();
        grid->setFocus();
        QApplication::processEvents();
    }
    QStringList Displayed()
    {
        QStringList names;
        for (int i = 0; i < grid->RowsCount(); ++i)
            names << grid->Row(i)->Name;
        return names;
    }
    QString SelectedName() { return grid->SelectedInfo() ? grid->SelectedInfo()->Name : QString(); }
    // Centre of a displayed row, relative to the top row; for row 3 with top 0 and height 18, y =
    // 3 * 18 + 9 = 63.
    QPoint RowPoint(int Row, int X) { return {X, (Row - grid->TopRow()) * grid->RowHeight() + grid->RowHeight() / 2}; }
    // SetSelected finds the row by name and expands its ancestors on the way.
    void Select(const char* Name) { grid->SetSelected(QString::fromLatin1(Name)); }

    std::unique_ptr<TKroObjectInspectorGrid> grid;
    std::unique_ptr<Server> server;
    quint64 now = 0;
    QChar savedSeparator;
};

// ---- Enumeration ----

TEST_F(InspectorGridTest, EnumerationKeepsOnlyRowsThatFitTheTree)
{
    struct Case {
        std::vector<RowSpec> rows;
        QStringList kept;
        const char* what;
    };
    // In the first case c is at level 3 after b at level 1, so it is dropped, while d at level 2
    // still fits under b.
    const Case cases[] = {
        {{{0, "a"}, {1, "b"}, {3, "c"}, {2, "d"}}, {u"a"_s, u"b"_s, u"d"_s}, "a level jump of two is dropped"},
        {{{0, "a"}, {0, "b", pkText, 0, 0, false}, {0, "c"}}, {u"a"_s, u"c"_s}, "a row without object"},
        {{{0, "a"}, {-1, "b"}, {0, "c"}}, {u"a"_s, u"c"_s}, "a negative level"},
        {{{1, "a"}, {2, "b"}, {0, "c"}}, {u"a"_s, u"b"_s, u"c"_s}, "the first row may start deeper"},
        {{}, {}, "no rows"},
    };
    for (const Case& c : cases) {
        server->rows = c.rows;
        grid->NewObject();
        QStringList kept;
        // Item counts all enumerated rows kept, whether or not they are displayed; Row counts only
        // displayed ones.
        for (int i = 0; i < grid->ItemCount(); ++i)
            kept << grid->Item(i)->Name;
        EXPECT_EQ(kept, c.kept) << c.what;
    }
    // Children mark their parent; the first level-0 rows are what is shown collapsed.
    server->rows = Tree();
    grid->NewObject();
    EXPECT_TRUE(grid->Item(0)->HasChildren);
    EXPECT_FALSE(grid->Item(1)->HasChildren);
    EXPECT_EQ(Displayed(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}));
    EXPECT_EQ(grid->Selected(), 0);
    EXPECT_EQ(grid->TopRow(), 0);
    // Item 5 is B11; its path joins the ancestors' names with dots.
    EXPECT_EQ(grid->RowPath(5), u"B.B1.B11"_s);
}

TEST_F(InspectorGridTest, CollapsedRowHidesDescendantsAndExpandingShowsTheirState)
{
    grid->NewObject();
    Select("B11"); // expands A, B and B1 on the way
    EXPECT_EQ(Displayed(), (QStringList{u"A"_s, u"A1"_s, u"A2"_s, u"B"_s, u"B1"_s, u"B11"_s, u"B12"_s, u"B2"_s, u"C"_s,
                                        u"D"_s, u"E"_s, u"F"_s}));
    Select("B");
    // B is selected and collapses, hiding B1, B11, B12 and B2.
    grid->ChangeExpansion(true, 2);
    EXPECT_EQ(Displayed(), (QStringList{u"A"_s, u"A1"_s, u"A2"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}));
    grid->ChangeExpansion(true, 3);
    // B1's own expansion survived while B was collapsed.
    EXPECT_EQ(Displayed().size(), 12) << "B1 comes back expanded";
    grid->ChangeExpansion(true, 3); // already expanded: nothing
    EXPECT_EQ(Displayed().size(), 12);

    grid->CollapseAll();
    EXPECT_EQ(Displayed().size(), 6);
    // CollapseAll also moves the selection back to the first row.
    EXPECT_EQ(grid->Selected(), 0);
    grid->ExpandAll();
    EXPECT_EQ(Displayed().size(), 12);

    // A name that matches nothing expands everything and selects nothing.
    grid->CollapseAll();
    // A failed lookup still expands every folder while searching, then leaves no row selected.
    Select("nothing");
    EXPECT_EQ(Displayed().size(), 12);
    EXPECT_EQ(grid->Selected(), -1);
    EXPECT_EQ(grid->SelectedInfo(), nullptr);
}

// ---- History ----

TEST_F(InspectorGridTest, HistoryKeepsTheViewPerClass)
{
    grid->NewObject();
    Select("B12");
    grid->SetTopRow(2);
    const int selected = grid->Selected();
    const int top = grid->TopRow();
    ASSERT_EQ(SelectedName(), u"B12"_s);
    // The layout is class name, top row, selected display row, then the expanded item indices 0
    // (A), 3 (B) and 4 (B1). B12 is display row 6, so with the top row at 2 this reads
    // TLineOpt,2,6,0,3,4.
    EXPECT_EQ(grid->Layout(), u"TLineOpt,%1,%2,0,3,4"_s.arg(top).arg(selected));

    grid->NewObject(); // the same class again
    EXPECT_EQ(Displayed().size(), 12);
    EXPECT_EQ(grid->TopRow(), top);
    EXPECT_EQ(SelectedName(), u"B12"_s);

    TTextOpt other;
    server->object = &other;
    // History is kept per object class, so a new class starts collapsed with no saved view.
    grid->NewObject(); // another class: collapsed, first row at the top
    EXPECT_EQ(Displayed().size(), 6);
    EXPECT_EQ(grid->Selected(), 0);
    EXPECT_EQ(grid->TopRow(), 0);

    server->object = &server->line;
    grid->NewObject();
    EXPECT_EQ(SelectedName(), u"B12"_s) << "the first class's view is still remembered";

    // Hiding read-only rows uses a separate history key with the suffix _HRO, so E
    // (pkReadOnlyText) disappears and the view starts collapsed.
    grid->SetHideReadOnly(true); // its own key, starting collapsed; the read-only row is not shown
    EXPECT_EQ(Displayed(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"F"_s}));
    ASSERT_NE(grid->History(u"TLineOpt"_s), nullptr);
    EXPECT_EQ(grid->History(u"TLineOpt_HRO"_s), nullptr);
    grid->Clear();
    // The lookup in lowercase still finds the key, so history keys match without regard to case.
    EXPECT_NE(grid->History(u"tlineopt_hro"_s), nullptr) << "Clear saves the view too";
    EXPECT_EQ(grid->RowsCount(), 0);
    EXPECT_EQ(grid->SelectedInfo(), nullptr);
}

TEST_F(InspectorGridTest, LayoutTextsNeverReachAMissingRow)
{
    grid->NewObject();
    struct Case {
        QString text;
        // Rows displayed after applying text to a collapsed grid; -1 means the text was refused
        // and the six collapsed rows remain.
        int expandedShown; // rows displayed after; -1: the layout is ignored (view unchanged)
    };
    const Case cases[] = {
        {u"TLineOpt,0,1,0"_s, 8},
        {u"tlineopt,0,0,0,3,4"_s, 12},
        {u"TLineOpt,99999,99999,3,0,4"_s, 8}, // huge top and selection, unordered indexes
        {u"TLineOpt,0,2,-5,x,2147483647,99999999999"_s, 6},
        {u"TLineOpt,-1,0,0"_s, -1},
        {u"TLineOpt,0,-1,0"_s, -1},
        {u"TTextOpt,0,0,0"_s, -1},
        {u"TLineOpt,0"_s, -1},
        {u"\"TLineOpt\" 1 x"_s, 6},
        {QString(), -1},
    };
    for (const Case& c : cases) {
        // Starting each case collapsed makes the refused cases comparable against 6.
        grid->CollapseAll();
        grid->SetLayout(c.text);
        // Whatever the text, a row stays selected and the top row stays inside the displayed rows.
        EXPECT_EQ(grid->RowsCount(), c.expandedShown < 0 ? 6 : c.expandedShown) << c.text.toStdString();
        ASSERT_NE(grid->SelectedInfo(), nullptr) << c.text.toStdString();
        EXPECT_GE(grid->TopRow(), 0);
        EXPECT_LT(grid->TopRow(), grid->RowsCount());
        (void)grid->grab(); // paints without reading past the rows
    }

    TKroObjectInspectorHistory h;
    // Two fields are too few: no class name is returned and Selected stays -1.
    EXPECT_EQ(h.FromString(u"a,b"_s), QString());
    EXPECT_EQ(h.Selected, -1);
    // A quoted name may hold a space; the bad numbers x and y fall back to top 0 and selection -1.
    EXPECT_EQ(h.FromString(u"\"a b\",x,y,3,1"_s), u"a b"_s);
    EXPECT_EQ(h.TopRow, 0);
    EXPECT_EQ(h.Selected, -1);
    EXPECT_TRUE(h.Expanded(3)); // unordered: halving may miss, never fails
    // Written back, the name is quoted again and the expanded list keeps its order 3,1.
    EXPECT_EQ(h.SetToString(u"a b"_s), u"\"a b\",0,-1,3,1"_s);
}

// ---- Mouse and keys ----

TEST_F(InspectorGridTest, ClickRules)
{
    Show();
    grid->NewObject();
    // Divider between caption and value columns; the bit-row clicks are placed relative to it.
    const int d = grid->DividerPosition();
    // A click on the selected row's caption toggles it; on another row it only selects.
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(0, 40));
    EXPECT_EQ(Displayed().size(), 8);
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(3, 40));
    EXPECT_EQ(SelectedName(), u"B"_s);
    EXPECT_EQ(Displayed().size(), 8);
    // A click in the glyph column of a newly selected row toggles it at once.
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(0, 5));
    EXPECT_EQ(SelectedName(), u"A"_s);
    EXPECT_EQ(Displayed().size(), 6);
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(0, 5));
    ASSERT_EQ(Displayed().size(), 8);

    // A bit row: newly selected, only a click within 14 pixels right of the divider toggles.
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(2, d + 40));
    EXPECT_EQ(SelectedName(), u"A2"_s);
    EXPECT_EQ(server->ints.value(u"A2"_s), 0);
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(2, d + 40)); // selected: the value column toggles
    EXPECT_EQ(server->ints.value(u"A2"_s), 4) << "bit 2";
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(1, 40));
    // After selecting A1, a click at d + 8 lands inside the toggle zone of the newly selected A2
    // and clears bit 2 again.
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(2, d + 8));
    EXPECT_EQ(server->ints.value(u"A2"_s), 0);
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(2, 60)); // the caption of a bit row: nothing
    EXPECT_EQ(server->ints.value(u"A2"_s), 0);
}

TEST_F(InspectorGridTest, KeyRules)
{
    Show();
    grid->NewObject();
    // Right expands the selected folder, Minus collapses it and Plus expands it again.
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(Displayed().size(), 8);
    QTest::keyClick(grid.get(), Qt::Key_Minus);
    EXPECT_EQ(Displayed().size(), 6);
    QTest::keyClick(grid.get(), Qt::Key_Plus);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    ASSERT_EQ(SelectedName(), u"A2"_s);
    // Space and Return both toggle the bit of a selected bit row: 0 to 4, then back to 0.
    QTest::keyClick(grid.get(), Qt::Key_Space);
    EXPECT_EQ(server->ints.value(u"A2"_s), 4);
    QTest::keyClick(grid.get(), Qt::Key_Return);
    EXPECT_EQ(server->ints.value(u"A2"_s), 0);
    QTest::keyClick(grid.get(), Qt::Key_End);
    // F is pkImmediateText, so selecting it puts focus in the inplace editor.
    EXPECT_EQ(SelectedName(), u"F"_s);
    // F has an editor: keys now reach the editor, which hands navigation to the grid.
    ASSERT_TRUE(grid->InplaceEditor()->hasFocus());
    // Ctrl+Home sent to the editor is passed to the grid and selects the first row.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(SelectedName(), u"A"_s);
    QTest::keyClick(grid.get(), Qt::Key_PageDown);
    // PageDown moves by a page of rows, capped at the last row; with 8 rows shown and room for 10
    // it lands on row 7.
    EXPECT_EQ(grid->Selected(), std::min(grid->RowsCount() - 1, grid->ClientHeight() / grid->RowHeight()));

    // F1: the selected row's help, whatever its number.
    Select("A1");
    // F1 works from the editor as well as from the grid; both rows have help 0, yet both are
    // asked.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_F1);
    Select("A");
    QTest::keyClick(grid.get(), Qt::Key_F1);
    EXPECT_EQ(server->helps, (QStringList{u"A1"_s, u"A"_s}));
}

TEST_F(InspectorGridTest, HelpRequestAtAPointNeedsAHelpNumber)
{
    // Row a has help number 0 and b has 33; only b should produce a request.
    server->rows = {{0, "a", pkText, 0, 0}, {0, "b", pkText, 0, 33}};
    Show();
    grid->NewObject();
    grid->HelpRequestAt(RowPoint(0, 10));
    grid->HelpRequestAt(RowPoint(1, 10));
    // A point below the last displayed row reaches no row and asks nothing.
    grid->HelpRequestAt(RowPoint(5, 10));
    EXPECT_EQ(server->helps, (QStringList{u"b"_s}));
}

TEST_F(InspectorGridTest, DividerAndRowHeightLimits)
{
    Show();
    grid->NewObject();
    const int cw = grid->ClientWidth();
    // Each refused position leaves the divider at 100; together with 30 being accepted, the
    // allowed range is 30 to cw - 31.
    for (int refused : {29, cw - 30, cw, -5}) {
        grid->SetDividerPosition(100);
        grid->SetDividerPosition(refused);
        EXPECT_EQ(grid->DividerPosition(), 100) << refused;
    }
    grid->SetDividerPosition(30);
    EXPECT_EQ(grid->DividerPosition(), 30);
    // Dragging stops 30 pixels from either edge.
    grid->SetDividerPosition(100);
    // Pressing one pixel right of the divider at 100 starts a drag; later moves outside the
    // allowed range are ignored rather than clamped.
    QTest::mousePress(grid.get(), Qt::LeftButton, {}, QPoint(101, 5));
    QTest::mouseMove(grid.get(), QPoint(10, 5));
    EXPECT_EQ(grid->DividerPosition(), 100);
    QTest::mouseMove(grid.get(), QPoint(30, 5));
    EXPECT_EQ(grid->DividerPosition(), 30);
    QTest::mouseMove(grid.get(), QPoint(cw - 30, 5));
    EXPECT_EQ(grid->DividerPosition(), 30);
    QTest::mouseMove(grid.get(), QPoint(cw - 31, 5));
    EXPECT_EQ(grid->DividerPosition(), cw - 31);
    QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, QPoint(cw - 31, 5));

    // Heights below 12 are refused and the previous 18 stays.
    grid->SetRowHeight(11);
    EXPECT_EQ(grid->RowHeight(), 18);
    grid->SetRowHeight(12);
    EXPECT_EQ(grid->RowHeight(), 12);
}

TEST_F(InspectorGridTest, LongTextsAreCutAndHinted)
{
    // 250 characters, over the 200 that KroCutText keeps.
    const QString longText(250, u'x');
    server->texts[u"C"_s] = longText;
    Show();
    grid->NewObject();
    (void)grid->grab();
    ASSERT_EQ(grid->Row(2)->Name, u"C"_s);
    // The row keeps the full value as read; only the hint is cut.
    EXPECT_EQ(grid->Row(2)->LastValue, longText) << "the value as read";
    // Texts over 200 characters are cut to 200 and get "..." appended; exactly 200 stay whole.
    EXPECT_EQ(KroCutText(longText), QString(200, u'x') + u"..."_s);
    EXPECT_EQ(KroCutText(QString(200, u'x')), QString(200, u'x'));
    // Over the value of a row without the editor on it, the mouse brings the cut text as a hint.
    QTest::mouseMove(grid.get(), RowPoint(2, grid->DividerPosition() + 20));
    ASSERT_NE(grid->HintWindow(), nullptr);
    EXPECT_EQ(grid->HintWindow()->Text(), KroCutText(longText));
    // State 1 is the hint shown after being asked for.
    EXPECT_EQ(grid->HintWindow()->State(), 1);
    QTest::mouseMove(grid.get(), RowPoint(3, grid->DividerPosition() + 20));
    EXPECT_EQ(grid->HintWindow()->State(), 1) << "an unforced hide waits 200 ms";
    // The hide request is honoured only on a mouse move once 200 ticks have passed on the test
    // clock.
    now += 200;
    QTest::mouseMove(grid.get(), RowPoint(3, grid->DividerPosition() + 21));
    EXPECT_EQ(grid->HintWindow()->State(), 0);
}

// ---- Editor, list, hints ----

TEST_F(InspectorGridTest, DropDownPlacement)
{
    const QRect work(0, 0, 1000, 800);
    struct Case {
        QPoint editor;
        int items, dropDownCount, widest;
        QRect bounds;
        int rows;
        const char* what;
    };
    // Editor 100 x 16, items 13 high, scroll bar 17.
    const Case cases[] = {
        {{300, 100}, 20, 8, 50, {298, 116, 102, 13 * 8 + 2}, 8, "below, DropDownCount rows"},
        {{300, 100}, 3, 8, 50, {298, 116, 102, 13 * 3 + 2}, 3, "fewer items: shorter"},
        {{300, 100}, 20, 2, 50, {298, 116, 102, 13 * 4 + 2}, 4, "DropDownCount below 4 counts as 4"},
        {{300, 700}, 20, 8, 50, {298, 700 - 106 - 2, 102, 106}, 8, "near the bottom: above"},
        {{300, 500}, 80, 70, 50, {298, 500 - 13 * 37 - 2 - 2, 102, 13 * 37 + 2}, 37, "no room: the larger side above"},
        {{300, 200}, 80, 70, 50, {298, 216, 102, 13 * 43 + 2}, 43, "no room: the larger side below"},
        {{300, 100}, 20, 8, 150, {300 + 100 - 171, 116, 171, 106}, 8, "wide items: right-aligned, scroll bar"},
        {{300, 100}, 5, 8, 150, {300 + 100 - 154, 116, 154, 67}, 5, "wide items without scroll bar"},
        {{20, 100}, 20, 8, 400, {0, 116, 421, 106}, 8, "not left of the work area"},
        {{900, 100}, 20, 8, 1200, {0, 116, 1000, 106}, 8, "limited to the work area's width"},
    };
    for (const Case& c : cases) {
        const TKroDropDownPlace place =
            KroPlaceDropDown(work, c.editor, 100, 16, 13, c.items, c.dropDownCount, c.widest, 17);
        EXPECT_EQ(place.Bounds, c.bounds) << c.what;
        EXPECT_EQ(place.Rows, c.rows) << c.what;
    }
}

TEST_F(InspectorGridTest, EnterStoresAndShowsTheStoredValueEscKeepsTheText)
{
    server->texts[u"A1"_s] = u"1,00"_s;
    // Every store keeps value + ",00", so the editor can show that it re-read the stored value.
    server->normalise = [](const QString& v) { return v + u",00"_s; };
    Show();
    grid->NewObject();
    Select("A1");
    TKroObjectInspectorInplaceEditor* editor = grid->InplaceEditor();
    ASSERT_TRUE(editor->isVisible());
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->text(), u"1,00"_s);
    // The editor selects its whole text when it opens, so the typed "5" replaces "1,00".
    EXPECT_EQ(editor->selectedText(), u"1,00"_s) << "AutoSelect";
    QTest::keyClicks(editor, u"5"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(server->stores, QStringList{u"A1=5"_s});
    EXPECT_EQ(editor->text(), u"5,00"_s) << "the value as the server stored it";
    // After Enter the editor shows the server's value and counts as unmodified.
    EXPECT_FALSE(editor->Modified());

    QTest::keyClicks(editor, u"7"_s);
    QTest::keyClick(editor, Qt::Key_Escape);
    // Esc leaves the typed text and stores nothing; the text is still pending.
    EXPECT_EQ(editor->text(), u"5,007"_s) << "Esc does not restore the old text";
    // Another row: the typed text is stored on the way.
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, RowPoint(0, 40));
    // Moving to another row stores the pending text before selecting.
    EXPECT_EQ(server->stores.last(), u"A1=5,007"_s);

    // Immediate text stores every key.
    Select("F");
    server->stores.clear();
    QTest::keyClicks(grid->InplaceEditor(), u"ab"_s);
    // Each key stores at once: "a" is kept as "a,00" and shown, and the next key is added after
    // it.
    EXPECT_EQ(server->stores, (QStringList{u"F=a"_s, u"F=a,00b"_s}));
}

TEST_F(InspectorGridTest, ListOpensBelowTakesKeysAndStoresTheChoice)
{
    server->list = {u"один"_s, u"два"_s, u"три"_s, u"четыре"_s, u"пять"_s, u"шесть"_s};
    server->texts[u"C"_s] = u"два"_s;
    // Limits the open list to 4 rows, while the list has 6 items.
    grid->SetDropDownCount(4);
    Show();
    grid->NewObject();
    Select("C");
    TKroObjectInspectorInplaceEditor* editor = grid->InplaceEditor();
    // A drop-down list row cannot be typed into; Alt+Down opens its list.
    ASSERT_TRUE(editor->isReadOnly());
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListOpen());
    // The list opens on the current value "два", item 1.
    EXPECT_EQ(editor->ListBox()->currentRow(), 1);
    EXPECT_EQ(editor->DropDownRows(), 4);
    EXPECT_EQ(editor->ListBox()->y(), editor->mapToGlobal(QPoint(0, 0)).y() + editor->height());
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down);
    // Items 1 to 3 still fit in rows 0 to 3, so the list does not scroll; the move to item 4
    // scrolls it by one.
    EXPECT_EQ(editor->ListBox()->TopIndex(), 0) << "still in view: the list keeps its scroll position";
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(editor->ListBox()->TopIndex(), 1);
    // Moving in the list puts the item's text into the editor before anything is stored.
    EXPECT_EQ(editor->text(), u"пять"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->ListOpen());
    EXPECT_EQ(server->stores, QStringList{u"C=пять"_s});
    // Closing the list also empties it.
    EXPECT_EQ(editor->ListBox()->count(), 0) << "emptied when closed";

    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(editor, Qt::Key_Up);
    // Esc closes without storing and puts back the row's value, undoing the Up move.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(server->stores.size(), 1);
    EXPECT_EQ(editor->text(), u"пять"_s) << "back to the row's value";

    // A dialog row opens its dialog after the key has been handled.
    Select("D");
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    // The dialog is posted, so it opens only once the posted events are sent.
    EXPECT_TRUE(server->dialogs.isEmpty());
    QApplication::sendPostedEvents(grid.get());
    EXPECT_EQ(server->dialogs, QStringList{u"D"_s});
}

// A row's list or dialog opens on F2, and on Enter where nothing can be typed; moving onto the row by
// keys only selects it.
TEST_F(InspectorGridTest, F2OrEnterOpensARowsPickerMovingOntoItOpensNothing)
{
    server->list = {u"x"_s, u"y"_s};
    // B11 becomes pkTextDialog: it can be typed into and also has a dialog.
    server->rows[5].kind = pkTextDialog;
    struct Case {
        const char* row;
        Qt::Key key;
        bool list;
        bool dialog;
    };
    const Case cases[] = {
        {"C", Qt::Key_F2, true, false},     {"C", Qt::Key_Return, true, false}, {"D", Qt::Key_F2, false, true},
        {"D", Qt::Key_Return, false, true}, {"B11", Qt::Key_F2, false, true},   {"B11", Qt::Key_Return, false, false},
        {"A1", Qt::Key_F2, false, false},
    };
    Show();
    grid->NewObject();
    grid->ExpandAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.key == Qt::Key_F2 ? " F2" : " Enter"));
        Select("E");
        // Steps up from E by key at most ten times, so the row is reached by keyboard navigation
        // rather than SetSelected.
        for (int i = 0; i < 10 && SelectedName() != QLatin1StringView(c.row); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        ASSERT_EQ(SelectedName(), QLatin1StringView(c.row));
        // Sends any posted dialog request so that the check after it would catch one.
        QApplication::sendPostedEvents(grid.get());
        TKroObjectInspectorInplaceEditor* editor = grid->InplaceEditor();
        EXPECT_FALSE(editor->ListOpen() || !server->dialogs.isEmpty()) << "moving onto it";
        QTest::keyClick(editor, c.key);
        QApplication::sendPostedEvents(grid.get());
        EXPECT_EQ(editor->ListOpen(), c.list);
        EXPECT_EQ(server->dialogs, c.dialog ? QStringList{QString::fromLatin1(c.row)} : QStringList());
        EXPECT_TRUE(server->stores.isEmpty());
        // Closes any open list without storing, so the next case starts clean.
        editor->CloseUp(false);
        server->dialogs.clear();
    }
}

TEST_F(InspectorGridTest, HintTimesOnTheTestClock)
{
    Show();
    grid->NewObject();
    const QRect r(10, 10, 50, 18);
    struct Case {
        unsigned time;
        bool shows;
    };
    // Text hint times below 300 do not show the hint; from 300 up they do. The clock moves 1000
    // ticks between cases so no blocking period carries over.
    for (const Case c : {Case{1, false}, Case{299, false}, Case{300, true}, Case{3000, true}}) {
        grid->SetLongTextHintTime(c.time);
        grid->ShowLongHint(r, u"текст"_s, false);
        ASSERT_NE(grid->HintWindow(), nullptr);
        EXPECT_EQ(grid->HintWindow()->State() == 1, c.shows) << c.time;
        now += 1000;
        grid->HideLongHint(false);
    }
    // After a forced hide nothing shows for 2 seconds.
    grid->HideLongHint(true);
    now += 1999;
    grid->ShowLongHint(r, u"текст"_s, false);
    EXPECT_EQ(grid->HintWindow()->State(), 0);
    now += 1;
    grid->ShowLongHint(r, u"текст"_s, false);
    EXPECT_EQ(grid->HintWindow()->State(), 1);
    // The hint stays for the text hint time set last, 3000 ticks from when it showed.
    EXPECT_EQ(grid->HintWindow()->HideTime(), now + 3000);
    // The timer shows it while the pointer is on it, and takes it away at its time.
    QCursor::setPos(grid->HintWindow()->geometry().center());
    grid->HintWindow()->TimerTick();
    // With the pointer over it, the timer moves the hint into state 2.
    EXPECT_EQ(grid->HintWindow()->State(), 2);
    now += 3000;
    grid->HintWindow()->TimerTick();
    // Once the hide time passes, the timer hides it and blocks a new show for 300 ticks.
    EXPECT_EQ(grid->HintWindow()->State(), 0);
    EXPECT_EQ(grid->HintWindow()->MinShowTime(), now + 300);

    // An edit hint: over the row above, with a margin for the pointer.
    grid->ShowLongHint(r, u"текст"_s, true);
    EXPECT_EQ(grid->HintWindow()->State(), 0) << "blocked for 300 ms after it went";
    now += 300;
    grid->ShowLongHint(r, u"текст"_s, true);
    // An edit hint is placed over the row above, with its text offset by 16 pixels to leave room
    // for the pointer.
    EXPECT_EQ(grid->HintWindow()->TextOffset(), 16);
    EXPECT_TRUE(grid->HintWindow()->isVisible());

    grid->SetLongTextHintTime(0);
    grid->SetLongEditHintTime(0);
    // With both hint times 0 the grid drops its hint window altogether.
    EXPECT_EQ(grid->HintWindow(), nullptr);
}

// ---- A handler that rebuilds the rows ----

TEST_F(InspectorGridTest, HandlerRebuildingTheRowsLeavesNoStaleRow)
{
    // From now on every store rebuilds the rows from inside the store callback.
    server->rebuildOnStore = true;
    server->list = {u"x"_s, u"y"_s, u"z"_s};
    Show();
    grid->NewObject();
    TKroObjectInspectorInplaceEditor* editor = nullptr;

    // Enter.
    Select("A1");
    editor = grid->InplaceEditor();
    QTest::keyClicks(editor, u"1"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // The selection and the editor survive the rebuild made during Enter.
    EXPECT_EQ(SelectedName(), u"A1"_s);
    EXPECT_EQ(editor->text(), u"1"_s);

    // A click in the list.
    Select("C");
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListOpen());
    // Item 2 of the list is "z".
    const QRect item = editor->ListBox()->visualItemRect(editor->ListBox()->item(2));
    QTest::mouseClick(editor->ListBox()->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_FALSE(editor->ListOpen());
    EXPECT_EQ(server->texts.value(u"C"_s), u"z"_s);
    EXPECT_EQ(editor->text(), u"z"_s);

    // The wheel moves the top row, which hides the editor with typed text.
    server->rows.insert(server->rows.end(), 20, RowSpec{0, "G"});
    grid->NewObject();
    Select("A1");
    QTest::keyClicks(editor, u"2"_s); // over the whole selected text
    // A wheel event one notch downward.
    QWheelEvent wheel(QPointF(10, 10), grid->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.get(), &wheel);
    // Scrolling hides the editor, which stores its typed text on the way.
    EXPECT_EQ(server->texts.value(u"A1"_s), u"2"_s);

    // Focus loss.
    Select("A1");
    grid->activateWindow();
    editor->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClicks(editor, u"3"_s);
    // Moving focus to another window takes it from the editor, which stores its text.
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(server->texts.value(u"A1"_s), u"3"_s);
    (void)grid->grab();

    // A dialog row after typing: the dialog gets the row selected after the rebuild.
    server->rows = Tree();
    server->rows[9].kind = pkTextDialog;
    grid->NewObject();
    Select("D");
    grid->activateWindow();
    grid->setFocus();
    QTest::keyClicks(grid->InplaceEditor(), u"4"_s);
    // Opens D's dialog with typed text pending: the text is stored, the rows rebuilt, and the
    // dialog then gets the row selected after the rebuild.
    grid->InplaceEditor()->OpenDialog();
    QApplication::sendPostedEvents(grid.get());
    EXPECT_EQ(server->dialogs, QStringList{u"D"_s});
    EXPECT_EQ(server->texts.value(u"D"_s), u"4"_s);
}

// ---- Scripts ----

class GridForm : public forms::Form {
public:
    // A form holding only the grid and an OK button that closes it with mrOk and is its default
    // button.
    GridForm()
    {
        auto* layout = new QVBoxLayout(this);
        grid = new TKroObjectInspectorGrid(this);
        layout->addWidget(grid);
        auto* ok = new QPushButton(u"OK"_s, this);
        ok->setObjectName(u"btnOk"_s);
        layout->addWidget(ok);
        SetButtonResult(ok, forms::mrOk);
        SetDefaultButton(ok);
    }
    TKroObjectInspectorGrid* grid;
};

// Tab and Shift+Tab leave the grid for the controls beside it, from the grid and from its editor, with
// the row it stands on kept; an editor's typed text is stored once on the way. Ctrl+Tab moves between
// the rows.
TEST(InspectorGridKeys, TabAndShiftTabLeaveTheGridFromItsEditorToo)
{
    GridForm form;
    auto* before = new QPushButton(u"Перед"_s, &form);
    before->setObjectName(u"btnBefore"_s);
    // Puts a button above the grid and before it in the tab order, so Shift+Tab out of the grid
    // has somewhere to go.
    static_cast<QVBoxLayout*>(form.layout())->insertWidget(0, before);
    QWidget::setTabOrder(before, form.grid);
    Server server(*form.grid);
    server.rows = Tree();
    form.grid->NewObject();
    testsupport::ShowForm(form);
    TKroCustomObjectInspectorGrid* grid = form.grid;
    QWidget* ok = form.findChild<QWidget*>(u"btnOk"_s);
    const auto focus = [] { return QApplication::focusWidget(); };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    };
    const auto selected = [grid] { return grid->SelectedInfo() ? grid->SelectedInfo()->Name : QString(); };
    before->setFocus();
    key(Qt::Key_Tab);
    // A folder row has no editor, so Tab lands on the grid itself.
    ASSERT_EQ(focus(), grid) << "the first row is a folder: the grid itself";
    EXPECT_EQ(selected(), u"A"_s);
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), ok);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), grid);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), before);
    key(Qt::Key_Tab);
    // Right expands A and Down selects A1, whose editor takes focus.
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    ASSERT_EQ(selected(), u"A1"_s);
    TKroObjectInspectorInplaceEditor* editor = grid->InplaceEditor();
    ASSERT_EQ(focus(), editor);
    for (const bool next : {true, false}) {
        SCOPED_TRACE(next ? "Tab" : "Shift+Tab");
        key(next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_EQ(focus(), next ? ok : before) << "out of the editor";
        key(next ? Qt::Key_Backtab : Qt::Key_Tab, next ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(focus(), editor) << "back onto the row it stood on";
        EXPECT_EQ(selected(), u"A1"_s);
    }
    EXPECT_TRUE(server.stores.isEmpty());
    // Leaving the editor by Tab must store once even when the store rebuilds the rows.
    server.rebuildOnStore = true; // as the settings dialog does for some rows
    QTest::keyClicks(editor, u"7"_s);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), before);
    EXPECT_EQ(server.stores, QStringList{u"A1=7"_s});
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), editor);
    EXPECT_EQ(selected(), u"A1"_s);
    // Ctrl+Tab and Ctrl+Shift+Tab change rows inside the grid instead of leaving it; nothing
    // further is stored on the way.
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(selected(), u"A2"_s) << "Ctrl+Tab: the next row";
    key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selected(), u"A"_s) << "Ctrl+Shift+Tab: the row before";
    EXPECT_EQ(server.stores, QStringList{u"A1=7"_s});
    // None of these keys pressed the default OK button.
    EXPECT_EQ(form.ModalResult(), forms::mrNone);
}

TEST(InspectorGridScript, AScriptSetsRowsAndAnswersTheRowsDialog)
{
    GridForm form;
    Server server(*form.grid);
    server.rows = Tree();
    server.list = {u"x"_s, u"y"_s};
    int dialogValue = 0;
    // Replaces the Server's dialog callback so that the row's dialog is a real form the script can
    // answer.
    form.grid->OnShowDialog = [&](QWidget* Inspector, PKroObjectInspectorPropertyInfo Info, const QRect&) {
        // The row's dialog is a form of its own: it takes the next answer.
        forms::ColorDialog dialog(Inspector);
        if (dialog.Execute())
            dialogValue = dialog.Color().red();
        server.dialogs << Info->Name;
    };
    form.grid->NewObject();
    const QStringList names = form.grid->ItemNames();
    // ItemNames gives every row by its dotted path, collapsed rows included.
    EXPECT_TRUE(names.contains(u"B.B1.B11"_s));

    QString error;
    // Queues answers and runs the form modally; a script error is caught, its message kept in
    // error, and -1 returned.
    const auto run = [&](std::initializer_list<forms::DialogAnswer> answers) {
        forms::ClearDialogAnswers();
        for (const forms::DialogAnswer& a : answers)
            forms::QueueDialogAnswer(a);
        try {
            return form.ShowModal();
        } catch (const automation::Exception& e) {
            error = e.Message();
            return -1;
        }
    };
    // Rows are addressed as ObjectInspector[path]; "1" on the bit row A2 sets bit 2, so 4 is
    // stored.
    EXPECT_EQ(run({{.values = {{u"ObjectInspector[B.B1.B12]"_s, u"5"_s},
                               {u"ObjectInspector[A.A2]"_s, u"1"_s},
                               {u"ObjectInspector[C]"_s, u"y"_s}}}}),
              forms::mrOk);
    EXPECT_EQ(server.texts.value(u"B12"_s), u"5"_s);
    EXPECT_EQ(server.ints.value(u"A2"_s), 4);
    EXPECT_EQ(server.texts.value(u"C"_s), u"y"_s);

    EXPECT_EQ(
        run({{.button = u"ObjectInspector[D]"_s}, {.values = {{u"cdColor"_s, u"#400000"_s}}}, {.button = u"btnOk"_s}}),
        forms::mrOk);
    EXPECT_EQ(server.dialogs, QStringList{u"D"_s});
    EXPECT_EQ(dialogValue, 64);

    // A list row refuses a value not in its list, an unknown row gives an error naming the rows
    // there are, and a text row has no button to press.
    EXPECT_EQ(run({{.values = {{u"ObjectInspector[C]"_s, u"нет такого"_s}}}}), -1);
    EXPECT_TRUE(error.contains(u"does not take"_s)) << error.toStdString();
    EXPECT_EQ(run({{.values = {{u"ObjectInspector[Nope]"_s, u"1"_s}}}}), -1);
    EXPECT_TRUE(error.contains(u"B.B1.B11"_s)) << "lists the rows it has";
    EXPECT_EQ(run({{.button = u"ObjectInspector[A1]"_s}}), -1) << "a text row has no button";
    forms::ClearDialogAnswers();
}

} // namespace
