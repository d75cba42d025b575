#pragma once
// The frame every drafting command with a dialog shares. Its runner shows the command's form modally
// and, on OK, returns the form's Execute; the form lives inside the runner. The form opens a fresh
// root options object from the options file into VeldorOpt and frees it when it goes, which writes
// every option back, after Cancel too. Execute gives the command's early code while the host is not
// connected, else stores the controls and runs the drawing routine. The routine asks for its input,
// then resolves its layers and styles in one guard (11) and adds its entities in another (4).

#include "automation/Automation.h"
#include "core/CommandResult.h"
#include "core/VeldorCommon.h"
#include "forms/Forms.h"

#include <QPixmap>
#include <QString>

#include <initializer_list>
#include <memory>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
class TLeaderOpt;
class TVeldorOpt;
class TulxAcArrowheadCombo;
class TulxNumericEdit;

// A control under its component name, so that scripts and tests find it.
template <class T> T* Named(T* Control, const char* Name)
{
    Control->setObjectName(QLatin1StringView(Name));
    return Control;
}
// A label whose hotkey moves the focus to its control.
QLabel* Caption(const char* Name, const QString& Text, QWidget* Buddy);

// One button of a dialog's group of kinds: its control, component name, hint and picture.
struct TKindButton {
    QToolButton*& Button;
    const char* Name;
    QString Hint;
    QPixmap Picture;
};

// The life cycle every command dialog with options shares: a fresh root options object from the
// options file beside the library while the form lives (freeing it writes every option back, after
// Cancel too), the host's icon, and the OK, Cancel, settings and help buttons.
class TOptionsForm : public forms::Form {
public:
    // Called after the settings dialog closes, for a form that shows a value the dialog edits.
    virtual void SettingsClosed() {}

protected:
    explicit TOptionsForm(int HelpContext);
    // Frees the options object, which saves it.
    ~TOptionsForm() override;

    // The host's icon on the form and a fresh VeldorOpt from the options file beside the library.
    void CreateOptions();
    // OK (the default button, with the focus), Cancel, the settings and the help button.
    void SetCommandButtons(QPushButton* Ok, QPushButton* Cancel, QPushButton* Settings, QAbstractButton* Help);
    // Makes the four command buttons, named and captioned as every command dialog has them, hands them to
    // SetCommandButtons and returns their row: help and settings left, OK and Cancel right.
    QHBoxLayout* MakeCommandButtons(QPushButton*& Ok, QPushButton*& Cancel, QPushButton*& Settings, QToolButton*& Help);
    // Makes the dialog's kind buttons: checkable picture buttons in one exclusive group, added to Layout
    // in the given order with the first one down, the hint as their tooltip (Captioned: also as their
    // text, under the picture). The group's ids are their places in that order.
    QButtonGroup* MakeKindButtons(QBoxLayout* Layout, std::initializer_list<TKindButton> Buttons,
                                  bool Captioned = false);
    // OK opens with the focus unless the form gave it to another control.
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TVeldorOpt> FOptions;
};

class TCommandForm : public TOptionsForm {
public:
    // After OK: EarlyCode without a message while the host is not connected; otherwise the controls
    // go into the options and the drawing routine's code is returned.
    CommandResult Execute();

protected:
    TCommandForm(int HelpContext, CommandResult EarlyCode);

    // The form's creation, called by the command's constructor once its controls exist: the options
    // created, and the controls filled from them while the host is connected (before, the controls keep
    // the values of the layout).
    void FormCreate();

    virtual void OptionsToControls() = 0;
    virtual void ControlsToOptions() = 0;
    // The drawing routine.
    virtual CommandResult Draw() = 0;

private:
    CommandResult FEarlyCode;
};

// The numbered entries of an item list: the prefix as plain text (never a format pattern) followed by 1
// to 20; the edit text is set to Text afterwards.
void FillNumberedItems(QComboBox* Combo, const QString& Prefix, const QString& Text);

// The arrow controls of a dialog whose command draws leaders, laid out in a form on Holder: the arrowhead
// size (0.5 to 10, blank value 5) and the arrowhead kind.
void MakeArrowControls(QWidget* Holder, QLabel*& lblArrowSize, TulxNumericEdit*& edArrowSize, QLabel*& lblArrowhead,
                       TulxAcArrowheadCombo*& cbArrowhead);
// The arrowhead of the leader options into those controls, and back.
void ArrowToControls(const TLeaderOpt& Leader, TulxNumericEdit* edArrowSize, TulxAcArrowheadCombo* cbArrowhead);
void ControlsToArrow(TLeaderOpt& Leader, TulxNumericEdit* edArrowSize, const TulxAcArrowheadCombo* cbArrowhead);

// The runner: 14 unless the form closes with OK; the form is freed on every path.
template <class TForm> CommandResult RunCommandForm()
{
    CommandResult Result = cr::DialogCancelled;
    TForm Form;
    if (Form.ShowModal() == forms::mrOk)
        Result = Form.Execute();
    return Result;
}

// The runner of a dialog that closes with PickResult to let the user pick in the drawing: Pick runs
// while no dialog is shown, then the dialog shows again. OK gives Execute; anything else 14.
template <class TForm> CommandResult RunCommandFormWithPick(int PickResult, void (TForm::*Pick)())
{
    TForm Form;
    for (;;) {
        const int result = Form.ShowModal();
        if (result == forms::mrOk)
            return Form.Execute();
        if (result != PickResult)
            return cr::DialogCancelled;
        (Form.*Pick)();
    }
}

// The two guards of a drawing routine after its input: Prepare resolves layers, line types and text
// styles (anything raised: 11, nothing drawn), Draw adds and styles the entities (anything raised: 4,
// the entities added before stay in the drawing).
template <class Prepare, class Drawing> CommandResult PrepareAndDraw(Prepare&& PrepareLayers, Drawing&& DrawEntities)
{
    try {
        PrepareLayers();
    } catch (...) {
        return cr::PrepareFailed;
    }
    try {
        DrawEntities();
    } catch (...) {
        return cr::DrawFailed;
    }
    return cr::Done;
}

// A drawing routine that repeats until the user stops. NextInput asks for the next item and gives false
// when the user stops, the normal end: the completion message and 3. Before the first item is drawn,
// Prepare resolves the layers and styles (anything raised: 11, nothing drawn); each item is drawn in a
// guard of its own (anything raised: 4, the items and the part drawn before stay).
template <class Input, class Prepare, class Drawing>
CommandResult RepeatAndDraw(Input&& NextInput, Prepare&& PrepareLayers, Drawing&& DrawItem)
{
    for (bool first = true;; first = false) {
        if (!NextInput())
            return ReportDone(cr::Cancelled);
        try {
            if (first)
                PrepareLayers();
        } catch (...) {
            return cr::PrepareFailed;
        }
        try {
            DrawItem();
        } catch (...) {
            return cr::DrawFailed;
        }
    }
}

// The point arithmetic of the drafting commands, asked from the active document's Utility:
// Polar(P, a, d) is the point at distance d from P in the direction a (radians), Angle(P, Q) the
// direction from P to Q.
struct THostPlane {
    using Point = automation::Variant;

    THostPlane();
    Point Polar(const Point& P, double Angle, double Distance) const;
    double Angle(const Point& P, const Point& Q) const;
    double Distance(const Point& P, const Point& Q) const;

    automation::Variant Utility;
};
