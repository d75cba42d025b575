#pragma once
// The form library stand-in on Qt Widgets: the application object that owns every form (its window is
// the host's main window once connected), help, modal forms, file and colour dialogs, and scripted
// answers for all of them. Message boxes are in Messages.h, which model code may include; this header
// is for forms and their callers.
//
// A form is a Form (a QDialog). Its creator gives its buttons their modal results (SetButtonResult),
// names the default and cancel buttons, and shows it with ShowModal, which returns the modal result:
//  - with a queued DialogAnswer, the form is shown as the user gets it (placed, modal, activated, its
//    first focus set, pending events processed) on whatever platform runs (offscreen too), then the
//    answer's values go into the form's controls, found by object name, as if typed or picked by the
//    user, then the answer's verb runs (a button pressed, the default button when none is named). A
//    verb that leaves the form open takes the next answer for the same form; a form opened meanwhile
//    (from a handler or a queued call, which are delivered between answers) takes the next answers
//    first. A missing control, item, action or button, a disabled one, a value the control cannot
//    take, or running out of answers while the form is open raise automation::Exception, naming what
//    the open form does have.
//  - otherwise, with a display, the form is a normal modal window, placed the same way;
//  - without a display (offscreen tests, headless scripts) it closes at once with mrCancel.
// A form opens centred on the screen, or centred on the form that opened it (SetPlacement).
// Forms show stored text as plain text: labels left to guess (Qt::AutoText) and hints never render markup.
//
// Items inside controls (list rows, table cells, tree nodes, grid rows, palette cells) are addressed
// CONTROL[ITEM] and reached through ItemControl (below).

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QColorDialog;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;

namespace forms {

// Modal results, with the platform's numbers.
enum : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrTryAgain = 10,
    mrContinue = 11,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// The library's global application object.
class Application {
public:
    // The owner window of every form: the host's main window handle (a window id here).
    static std::intptr_t Handle();
    static void SetHandle(std::intptr_t handle);
    // The help file that help contexts open.
    static QString HelpFile();
    static void SetHelpFile(const QString& file);
    // The caption of message boxes.
    static QString Title();
    static void SetTitle(const QString& title);
    // The host's icon, set on every form (the application's window icon until one is set).
    static QIcon Icon();
    static void SetIcon(const QIcon& icon);
    // Opens the help file at a topic. Here the request is recorded (HelpLog) and the user is told
    // where the topic would open. False when no help file is set.
    static bool HelpContext(int context);
    // Whether windows can be shown (not on the offscreen or minimal platforms).
    static bool CanShowWindows();
};

struct HelpRequest {
    QString file;
    int context = 0;
};
const std::vector<HelpRequest>& HelpLog();
void ClearHelpLog();

// A scripted answer: values for controls or items, then one verb. In scripts (veldor-host) these are
// "dialog ..." lines; consecutive value lines and the verb line after them make one answer.
//   NAME=VALUE, NAME[ITEM]=VALUE    values (then, without a verb line, the default button)
//   press NAME                       a button (object name or caption), an action or menu item by
//                                    object name, or a message box's Yes|No|OK|Cancel
//   press NAME[ITEM]                 an item's own button, or choosing the item
//   click|dblclick NAME[ITEM]        a click or double click on an item
//   click|dblclick NAME X,Y          ... at a point of the control (custom-painted controls)
//   menu NAME                        opens the control's context menu; the next press chooses from it
//   close [NAME]                     the close box of the form (or of a modeless form by name)
//   file PATH[;PATH...] | file cancel  the next file dialog
struct DialogAnswer {
    enum Verb { Press, Click, DoubleClick, Menu, Close, File };
    std::vector<std::pair<QString, QString>> values;
    QString button; // what the verb acts on: NAME or NAME[ITEM] (for Press: the button)
    Verb verb = Press;
    std::optional<QPoint> at; // Click, DoubleClick: a point of the control
    QStringList files;        // File: the chosen files; none: cancelled
};
// Answers for the next modal forms, message boxes and file dialogs, taken in order; a form that finds
// one is shown as the user gets it and answered instead of the user.
void QueueDialogAnswer(DialogAnswer answer);
bool HasDialogAnswer();
const DialogAnswer& NextDialogAnswer(); // only when HasDialogAnswer()
DialogAnswer TakeDialogAnswer();
void ClearDialogAnswers();
// Whether a scripted answer is being applied (a form runs scripted): boxes and dialogs asked now keep
// their defaults instead of opening a window.
bool InScriptedRun();
// How many answers were taken since the process started (the runner of a script counts its own).
std::size_t TakenDialogAnswers();
// The part of a taken answer that a form refused: which answer (TakenDialogAnswers() just after it was
// taken) and which of its parts (a value by index, or the number of values for its verb). Cleared by
// ClearRefusedAnswer; the first refusal after that is kept.
struct RefusedAnswer {
    std::size_t answer = 0;
    std::size_t part = 0;
};
std::optional<RefusedAnswer> LastRefusedAnswer();
void ClearRefusedAnswer();
// A script that answers every request itself (veldor-host running a script file): a form, message box
// or file dialog that finds no scripted answer tells the listener what it is, and is cancelled (a box
// takes Cancel, else No, else OK) instead of taking its default; an empty listener ends that.
void SetUnansweredListener(std::function<void(const QString& what)> listener);

// Reads one script line's words after "dialog" into the pending answer. True when the line ended the
// answer with its verb (queue it, then start a new one); false with *error set when the line is no
// dialog step. Values decode "\n" as a line break and "\\" as a backslash.
bool ReadDialogLine(const QString& words, DialogAnswer& pending, bool* finished, QString* error);
QString DecodeScriptValue(const QString& text);

// ---- Items inside controls ----
//
// A script or test reaches an item inside a control as CONTROL[ITEM]:
//   lbNames[2]  lbNames[Сталь]        a list row by index (from 0) or by its text
//   sgLayers[2,1]                      a table cell by row and column, from 0 (headers not counted)
//   tvMaterials[Металлы/Сталь 45]      a tree node by the path of its captions (or indexes), '/' between
//   ObjectInspector[Leaders.Text.Height]  a grid row by its property path
//   cgColors[7]                        a palette cell by its colour number
// Every Qt item view (QAbstractItemView: list, table, tree widgets and views) has this through one
// adapter: values go through the view's delegate as the user would edit the cell, checkable items take
// 1/0, press makes the item current and activates it, click/dblclick emit the view's signals.
// A control that paints its own items implements ItemControl beside its widget class:
//
//   class TColorGrid : public QWidget, public forms::ItemControl {
//   public:
//       QStringList ItemNames() const override { return {"1", "2", ..., "255"}; } // colour numbers
//       forms::ItemResult PressItem(const QString& item) override
//       {
//           const int n = item.toInt();
//           if (n < 1 || n > 255) return forms::ItemResult::NoItem;
//           SetColorIndex(n); // what a click on the cell does
//           return forms::ItemResult::Done;
//       }
//       // ClickItem: the default presses the item; SetItemValue: the default refuses (a palette
//       // cell takes no value). A cell that cannot be used now answers ItemResult::Disabled.
//   };
//
// Then "dialog press cgColors[7]", forms::QueueDialogAnswer({.button = "cgColors[7]"}) or
// forms::ItemsOf(grid)->PressItem("7") chooses cell 7, and an unknown cell fails with the names
// ItemNames lists. A grid row's value ("dialog ObjectInspector[Leaders.Text.Height]=3.5") arrives in
// SetItemValue as typed text: the control checks and stores it as its in-place editor would.
enum class ItemResult {
    Done,
    NoItem,   // no such item
    Disabled, // the item is there but cannot be used now
    Refused,  // the item does not take this value (or has no button)
};

class ItemControl {
public:
    virtual ~ItemControl() = default;
    // The addresses of the items, as written between the brackets (error messages list them).
    virtual QStringList ItemNames() const = 0;
    // Puts a value into the item as the user would edit it there.
    virtual ItemResult SetItemValue(const QString& item, const QString& value);
    // Presses the item's own button (a grid row's dialog button) or chooses the item.
    virtual ItemResult PressItem(const QString& item) = 0;
    // A click (twice: a double click) on the item, running what the mouse would (default: PressItem).
    virtual ItemResult ClickItem(const QString& item, bool twice);
};

// The item interface of a control: its own, or the Qt item view adapter (owned by the view); null when
// the control has no items.
ItemControl* ItemsOf(QWidget* control);

// ---- File dialogs ----
//
// With a queued "file" answer no window opens and the answer's files are taken (relative paths against
// the current folder); otherwise, with a display, the platform's dialog; without one, cancelled.
struct FileDialogOptions {
    QString title;
    // Pairs "description|mask[;mask]" joined by '|': "Чертежи (*.dwg)|*.dwg|Все файлы|*.*".
    QString filter;
    int filterIndex = 1; // from 1, as the pairs are counted
    QString defaultExt;  // without the dot: added to a name that has no extension
    QString initialDir;
    QString fileName; // preset name
    bool multiSelect = false;
    bool mustExist = true;       // open: every chosen file must exist
    bool overwritePrompt = true; // save: the display asks before replacing
};
// The chosen files (one unless multiSelect); empty when cancelled.
QStringList OpenFileDialog(const FileDialogOptions& options, QWidget* owner = nullptr);
QString SaveFileDialog(const FileDialogOptions& options, QWidget* owner = nullptr);

// The base of every form: owned by the application's window, with the host's icon.
class Form : public QDialog {
public:
    explicit Form(QWidget* owner = nullptr);

    // Shows the form modally (or runs a scripted answer) and returns the modal result.
    int ShowModal();
    // Shows the form as ShowModal shows it to the user (its show handler run, placed, modal,
    // activated, its first focus set, pending events processed) and returns at once; the form stays
    // open until it is closed or hidden. Tests look at a form this way.
    void ShowOpen();

    // Where the form opens: centred on the screen, or centred on the form that opened it (its owner,
    // else the modal form open now; the screen when there is none).
    enum class Placement { ScreenCenter, OwnerCenter };
    Placement GetPlacement() const { return placement_; }
    void SetPlacement(Placement placement) { placement_ = placement; }
    int ModalResult() const { return modalResult_; }
    // A result other than mrNone closes a modal form with it.
    void SetModalResult(int result);

    // Clicking the button closes the form with the result (mrNone: the button only runs its handlers).
    void SetButtonResult(QAbstractButton* button, int result);
    // Enter presses the default button; Esc presses the cancel button (without one, Esc cancels).
    void SetDefaultButton(QPushButton* button);
    void SetCancelButton(QAbstractButton* button);
    QPushButton* DefaultButton() const { return defaultButton_; }
    QAbstractButton* CancelButton() const { return cancelButton_; }
    // The form's help topic: F1 and the help button open it in the application's help file.
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int context) { helpContext_ = context; }
    void SetHelpButton(QAbstractButton* button);

    void reject() override;
    void setVisible(bool visible) override;

protected:
    // Runs each time before the form is shown, in a window or scripted.
    virtual void FormShow() {}
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend struct Scripted;
    int ShowModalNow();
    int RunScripted();
    void Apply(const DialogAnswer& answer);
    void Place();
    void Open();
    int modalResult_ = mrNone;
    Placement placement_ = Placement::ScreenCenter;
    bool scripted_ = false;
    QPushButton* defaultButton_ = nullptr;
    QAbstractButton* cancelButton_ = nullptr;
    int helpContext_ = 0;
    QPointer<QMenu> openMenu_; // the context menu a "menu" answer opened
    QPointer<QWidget> returnTo_; // the window that was active when the form was shown
};

// The platform's colour dialog as a form, so that scripts reach it: full open, the sixteen custom
// colours as the platform keeps them ("ColorA=BBGGRR" ... "ColorP=..."). Its controls for scripts:
// "cdColor" takes a colour (#RRGGBB, R,G,B or a colour name) and its items 0..15 (or A..P) are the
// custom colours; OK and Cancel are "btnOk" and "btnCancel".
class ColorDialog : public Form {
public:
    explicit ColorDialog(QWidget* owner = nullptr);
    // Shows the dialog; true on OK.
    bool Execute();
    QColor Color() const { return color_; }
    void SetColor(const QColor& color) { color_ = color; }
    QStringList CustomColors() const;
    void SetCustomColors(const QStringList& lines);

protected:
    void FormShow() override;

private:
    QColorDialog* picker_;
    QColor color_ = Qt::black;
    std::array<QColor, 16> custom_{};
};

// The platform's modeless find dialog: "edFind" with the text, "chbWholeWord", "chbMatchCase",
// "btnFindNext" (runs OnFind) and "btnCancel" (hides it). Scripts reach it while its owner runs modally.
class FindDialog : public Form {
public:
    explicit FindDialog(QWidget* owner = nullptr);
    // Shows the dialog without blocking (again: brings it back with its text).
    void Execute();
    QString FindText() const;
    void SetFindText(const QString& text);
    bool WholeWord() const;
    void SetWholeWord(bool on);
    bool MatchCase() const;
    void SetMatchCase(bool on);
    // Which option boxes are offered.
    void SetOptionsShown(bool wholeWord, bool matchCase);
    std::function<void()> OnFind;

private:
    QLineEdit* edit_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
};

// The message box widget a box shows with a display: stored text as plain text.
std::unique_ptr<QMessageBox> CreateMessageBoxWidget(const QString& text, const QString& caption, unsigned flags);

} // namespace forms
