/*
 * Tests TulxNumericEdit, a line edit for numbers. It filters typed keys and maps several of them
 * to the process-wide decimal separator, and it parses text into a value, falling back to a blank
 * value. It holds bounds, display formats and rounding. When focus leaves, it checks the range,
 * calls OnRangeError, reformats and then calls OnExit. FormatSettings().DecimalSeparator is shared
 * by the whole process, so the fixture saves it in SetUp and restores it in TearDown, and tests
 * choose the separator before building an edit.
 */
#include "core/FormatSettings.h"
#include "core/ulxEditPopupMenu.h"
#include "core/ulxNumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Each test chooses the decimal separator and gets the process's one back afterwards.
class NumericEditTest : public ::testing::Test {
protected:
    void SetUp() override { saved = FormatSettings().DecimalSeparator; }
    void TearDown() override { FormatSettings().DecimalSeparator = saved; }
    // A single press is sent directly, so the text and key code can disagree, as with Cyrillic
    // letters reported as Key_unknown; no release follows.
    static void Type(QWidget* w, const QString& text, Qt::Key key = Qt::Key_unknown, Qt::KeyboardModifiers mods = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &press);
    }
    QChar saved;
};

TEST_F(NumericEditTest, CreatedWithDefaults)
{
    TulxNumericEdit e;
    // The display format uses "." as a placeholder and shows the current separator, so the text
    // reads "0,0" when the separator is a comma.
    EXPECT_EQ(e.text(), QStringLiteral("0.0").replace(u'.', FormatSettings().DecimalSeparator));
    EXPECT_EQ(e.width(), 65);
    EXPECT_EQ(e.height(), 21);
    EXPECT_TRUE(e.IntegersOnly());
    EXPECT_TRUE(e.BeepOnInvalidKey());
    EXPECT_FALSE(e.CheckRange());
    EXPECT_EQ(e.DisplayFormat(), QStringLiteral("0.0"));
    EXPECT_EQ(e.Min(), 0.0);
    EXPECT_EQ(e.Max(), 0.0);
}

TEST_F(NumericEditTest, KeyMapping)
{
    struct Case {
        QChar separator;
        bool integersOnly;
        const char* text;
        int selStart, selLength; // a caret when the length is 0
        const char* key;
        Qt::Key code;
        Qt::KeyboardModifiers mods;
        const char* expected;
    };
    const Qt::KeyboardModifiers none{};
    // Whole-number mode refuses separators and letters. Fractional mode maps the full-stop keys of
    // both layouts, slash, question, less-than and either keypad decimal key to the separator. It
    // allows a second separator only when the selection being replaced holds the first. A sign in
    // whole-number mode goes only at the start and never before an existing sign unless the
    // selection covers it. For example, "-55" with "-5" selected takes "+" and becomes "+5".
    const Case cases[] = {
        {u',', true, "12", 2, 0, ",", Qt::Key_Comma, none, "12"}, // no separator in whole numbers
        {u',', true, "12", 2, 0, ".", Qt::Key_Period, none, "12"},
        {u',', true, "12", 2, 0, "a", Qt::Key_A, none, "12"},
        {u',', false, "2", 1, 0, "ю", Qt::Key_unknown, none, "2,"}, // Russian layout's full stop key
        {u',', false, "2", 1, 0, "Б", Qt::Key_unknown, none, "2,"},
        {u',', false, "2", 1, 0, ".", Qt::Key_Period, none, "2,"},
        {u',', false, "2", 1, 0, "/", Qt::Key_Slash, none, "2,"},
        {u',', false, "2", 1, 0, "?", Qt::Key_Question, none, "2,"},
        {u',', false, "2", 1, 0, "<", Qt::Key_Less, none, "2,"},
        {u',', false, "2", 1, 0, ".", Qt::Key_Period, Qt::KeypadModifier, "2,"},
        {u'.', false, "2", 1, 0, ",", Qt::Key_Comma, Qt::KeypadModifier, "2."},
        {u'.', false, "2", 1, 0, "ю", Qt::Key_unknown, none, "2."},
        {u',', false, "2,5", 3, 0, "ю", Qt::Key_unknown, none, "2,5"}, // a second separator
        {u',', false, "2,5", 1, 1, ".", Qt::Key_Period, none, "2,5"},  // the selection holds the first
        {u',', false, "2,5", 0, 2, ".", Qt::Key_Period, none, ",5"},
        {u',', false, "5", 1, 0, "e", Qt::Key_E, none, "5e"},
        {u',', false, "5", 1, 0, "-", Qt::Key_Minus, none, "5-"}, // anywhere when fractional
        {u',', false, "5", 1, 0, "x", Qt::Key_X, none, "5"},
        {u',', true, "-5", 0, 0, "1", Qt::Key_1, none, "-5"}, // nothing before the sign
        {u',', true, "-5", 2, 0, "1", Qt::Key_1, none, "-51"},
        {u',', true, "5", 0, 0, "-", Qt::Key_Minus, none, "-5"},
        {u',', true, "5", 1, 0, "-", Qt::Key_Minus, none, "5"},
        {u',', true, "-5", 0, 0, "+", Qt::Key_Plus, none, "-5"},
        {u',', true, "-5", 0, 2, "+", Qt::Key_Plus, none, "+"},   // the whole text selected
        {u',', true, "-55", 0, 2, "+", Qt::Key_Plus, none, "+5"}, // selection from the start holds a sign
        {u',', true, "5-5", 1, 2, "+", Qt::Key_Plus, none, "5-5"},
        {u',', true, "(5", 2, 0, ")", Qt::Key_ParenRight, none, "(5)"},
        {u',', true, "5", 1, 0, "\r", Qt::Key_Return, none, "5"}, // Enter is refused
    };
    for (const Case& c : cases) {
        FormatSettings().DecimalSeparator = c.separator;
        TulxNumericEdit e;
        // Refused keys are common in the table, so the beep is turned off.
        e.SetBeepOnInvalidKey(false);
        e.SetIntegersOnly(c.integersOnly);
        e.setText(QString::fromUtf8(c.text));
        if (c.selLength)
            e.setSelection(c.selStart, c.selLength);
        else
            e.setCursorPosition(c.selStart);
        Type(&e, QString::fromUtf8(c.key), c.code, c.mods);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.expected))
            << c.text << " + " << c.key << " (" << c.selStart << "," << c.selLength << ")";
    }
}

TEST_F(NumericEditTest, TextToValue)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Parentheses make a value negative, and surrounding spaces are ignored. Empty text, letters,
    // two separators, a bare exponent and an overflowing 1e999 all read as the blank value 4. A
    // "." or an inner "-" is dropped: "5-3" reads 53.
    const Case cases[] = {
        {"12,5", 12.5}, {"(12,5)", -12.5}, {"-12,5", -12.5}, {"1,5e-3", 0.0015}, {"+7", 7}, {"  3 ", 3},
        {"abc", 4},     {"", 4},           {"1,2,3", 4},     {"12.5", 125}, // "." is not the separator here
        {"1e", 4},      {"5-3", 53},       {"1e999", 4},
    };
    FormatSettings().DecimalSeparator = u',';
    TulxNumericEdit e;
    // 4 appears in no parsable case, so a fallback is recognisable.
    e.SetBlankValue(4);
    for (const Case& c : cases) {
        e.setText(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(e.TextToValue(), c.expected) << c.text;
    }
}

TEST_F(NumericEditTest, SettingsValuesAndFormats)
{
    FormatSettings().DecimalSeparator = u'.';
    TulxNumericEdit e;
    e.SetIntegersOnly(false);
    // Arguments run maximum, minimum, blank value, value, as the checks below show.
    e.SetFloatSettings(10, 0.5, 5, 3);
    EXPECT_EQ(e.Min(), 0.5);
    EXPECT_EQ(e.Max(), 10);
    EXPECT_EQ(e.BlankValue(), 5);
    EXPECT_EQ(e.text(), QStringLiteral("3.0"));
    e.SetFloatSettings(0.01, 100, 3, 3); // minimum first: both bounds become 100
    // A minimum above the maximum raises the maximum to it rather than being refused.
    EXPECT_EQ(e.Min(), 100);
    EXPECT_EQ(e.Max(), 100);

    // "0.0##" keeps up to three decimals, so 0.1234 shows as 0.123; changing the format redraws
    // the current value at once.
    e.SetDisplayFormat(QStringLiteral("0.0##"));
    e.SetValue(0.1234);
    EXPECT_EQ(e.text(), QStringLiteral("0.123"));
    e.SetDisplayFormat(QStringLiteral("0.00#"));
    EXPECT_EQ(e.text(), QStringLiteral("0.123"));
    e.SetValue(1);
    EXPECT_EQ(e.text(), QStringLiteral("1.00"));

    // The blank value here is 3, set by the second SetFloatSettings call.
    e.setText(QString()); // an empty field reads as the blank value and shows it
    EXPECT_EQ(e.Value(), 3);
    EXPECT_EQ(e.text(), QStringLiteral("3.00"));

    struct Round {
        double value;
        qint64 expected;
    };
    // IntValue rounds halves to even (2.5 to 2, 3.5 to 4, -2.5 to -2) and clamps 1e300 to
    // INT64_MAX.
    for (const Round r :
         {Round{2.5, 2}, Round{3.5, 4}, Round{-2.5, -2}, Round{2.4, 2}, Round{-2.6, -3}, Round{1e300, INT64_MAX}}) {
        e.SetDisplayFormat(QStringLiteral("0.0"));
        e.SetValue(r.value);
        EXPECT_EQ(e.IntValue(), r.expected) << r.value;
    }
    e.SetIntValue(7);
    EXPECT_EQ(e.text(), QStringLiteral("7.0"));
    e.SetValue(2.5);
    // Switching to whole numbers rounds the held 2.5 half to even and still shows one decimal.
    e.SetIntegersOnly(true); // to the nearest whole number
    EXPECT_EQ(e.text(), QStringLiteral("2.0"));
}

// A window with the edit and a neighbour to move the focus to.
class FocusTest : public NumericEditTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the saved separator is the process's own, not the comma set
        // next.
        NumericEditTest::SetUp();
        FormatSettings().DecimalSeparator = u',';
        // The layout and both edits are children of window and are deleted with it.
        auto* layout = new QVBoxLayout(&window);
        edit = new TulxNumericEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->SetIntegersOnly(false);
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus tests mean nothing unless the window is active, so ASSERT ends the test early.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Enter() { edit->setFocus(Qt::TabFocusReason); }
    void Leave()
    {
        other->setFocus(Qt::TabFocusReason);
        // Processing events lets the focus-out handling finish before the test reads the text or
        // focus.
        QApplication::processEvents();
    }
    QWidget window;
    TulxNumericEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(FocusTest, RangeCheckAndReformatOnLeaving)
{
    struct Case {
        double max, min;
        bool check;
        const char* typed;
        const char* shown;
    };
    // With the "0.0" format, 5,25 shows as 5,3. "(3,5)" is -3.5, so a checked range lifts it to
    // the minimum 0,5. "abc" reads as the blank value 5.
    const Case cases[] = {
        {10, 0.5, true, "20", "10,0"},   {10, 0.5, true, "0,1", "0,5"},     {10, 0.5, true, "5,25", "5,3"},
        {10, 0.5, false, "20", "20,0"},  {0, 0, true, "20", "20,0"}, // equal bounds: no check
        {10, 0.5, true, "", "5,0"},                                  // an emptied field shows the blank value
        {10, 0.5, true, "(3,5)", "0,5"}, {10, 0.5, false, "(3,5)", "-3,5"}, {10, 0.5, true, "abc", "5,0"},
    };
    for (const Case& c : cases) {
        edit->SetMax(c.max);
        edit->SetMin(c.min);
        edit->SetBlankValue(5);
        edit->SetCheckRange(c.check);
        // Resetting the value keeps the previous case's text from carrying over.
        edit->SetValue(1);
        Enter();
        edit->setText(QString::fromUtf8(c.typed));
        Leave();
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown)) << c.typed;
        // With no OnRangeError handler, an out-of-range value is corrected and the focus always
        // moves on.
        EXPECT_TRUE(other->hasFocus());
    }
}

TEST_F(FocusTest, RangeErrorWithoutCorrectionKeepsTheFocus)
{
    edit->SetFloatSettings(10, 0.5, 5, 3);
    edit->SetCheckRange(true);
    double entered = 0, adjusted = 0;
    // The handler receives the typed value and the clamped one; clearing autoCorrect keeps the
    // typed text and holds the focus in the edit.
    edit->OnRangeError = [&](TulxNumericEdit* sender, double e, double a, bool& autoCorrect) {
        EXPECT_EQ(sender, edit);
        entered = e;
        adjusted = a;
        autoCorrect = false;
    };
    Enter();
    EXPECT_EQ(edit->text(), QStringLiteral("3,0"));
    edit->selectAll();
    // keyClicks go through the key filter as real typing does.
    QTest::keyClicks(edit, QStringLiteral("20"));
    Leave();
    EXPECT_EQ(entered, 20);
    EXPECT_EQ(adjusted, 10);
    EXPECT_EQ(edit->text(), QStringLiteral("20"));
    EXPECT_TRUE(edit->hasFocus());

    // Without a handler the next leave corrects to the maximum and marks the edit modified.
    edit->OnRangeError = nullptr;
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("10,0"));
    EXPECT_TRUE(edit->Modified());
}

TEST_F(FocusTest, ExitComesAfterTheRangeCheckAndOnlyWhenTheLeaveCompletes)
{
    edit->SetFloatSettings(10, 0.5, 5, 3);
    edit->SetCheckRange(true);
    QStringList seen; // the text each exit found
    edit->OnExit = [&](TulxNumericEdit* sender) {
        EXPECT_EQ(sender, edit);
        seen << sender->text();
    };
    bool correct = false;
    // The flag decides per leave whether the range error is corrected.
    edit->OnRangeError = [&](TulxNumericEdit*, double, double, bool& autoCorrect) { autoCorrect = correct; };
    Enter();
    edit->setText(QStringLiteral("20"));
    Leave();
    // A refused 20 keeps the focus: no exit until the value is taken.
    EXPECT_EQ(seen, QStringList());
    EXPECT_TRUE(edit->hasFocus());
    correct = true;
    Leave();
    // OnExit sees "10,0", so it runs after the correction, not on the refused "20".
    EXPECT_EQ(seen, QStringList{QStringLiteral("10,0")});
    for (const char* typed : {"", "7,25"}) {
        Enter();
        edit->setText(QString::fromUtf8(typed));
        Leave();
    }
    // The emptied field exits as the blank value 5,0, and 7,25 is reformatted to 7,3 before OnExit
    // reads it.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("10,0"), QStringLiteral("5,0"), QStringLiteral("7,3")}));
    // Focus that goes to a popup does not leave the control.
    Enter();
    // A focus-out whose reason is PopupFocusReason is sent by hand, as when a menu opens over the
    // edit.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &popup);
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(FocusTest, PasteMapsTheSeparatorAsTyping)
{
    edit->SetDisplayFormat(QStringLiteral("0.0##"));
    Enter();
    edit->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("2.5"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // The clipboard's "." becomes the comma separator, as a typed full stop would.
    EXPECT_EQ(edit->text(), QStringLiteral("2,5"));
    Leave();
    EXPECT_EQ(edit->Value(), 2.5);

    // The context menu's paste maps too.
    QApplication::clipboard()->setText(QStringLiteral("0.75"));
    edit->selectAll();
    // The context menu event opens a TulxEditPopupMenu as a child of the edit; the pointer is
    // checked before it is used.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &menuEvent);
    auto* menu = edit->findChild<TulxEditPopupMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->StandardItem(TulxEditPopupMenu::siPaste)->trigger();
    menu->close();
    EXPECT_EQ(edit->text(), QStringLiteral("0,75"));

    edit->setReadOnly(true);
    Enter();
    edit->selectAll();
    // A read-only edit refuses Ctrl+V, so the text keeps its last value.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("0,75"));
}

TEST_F(FocusTest, TypedWithTheKeypadDecimalKey)
{
    Enter();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_2);
    // The keypad decimal key reports Key_Period yet enters the comma separator.
    QTest::keyClick(edit, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_5);
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("2,5"));
    EXPECT_EQ(edit->Value(), 2.5);
}

} // namespace
