/*
 * Implements the shared frame of command dialogs: the options object's lifetime, the command
 * button row, groups of kind buttons, numbered item lists, arrow controls, the OK path, and point
 * arithmetic through the host's Utility object. A TCommandForm runs FormCreate, where
 * CreateOptions must come before OptionsToControls because the controls read VeldorOpt. After OK,
 * Execute writes the controls back into the options before Draw reads them.
 */
#include "commands/DraftingCommand.h"

#include "core/Veldor.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcArrowheadCombo.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxNumericEdit.h"
#include "core/ulxUtils.h"
#include "forms/Messages.h"
#include "settings/UfrmSettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using automation::Variant;

TOptionsForm::TOptionsForm(int HelpContext)
{
    SetHelpContext(HelpContext);
}

TOptionsForm::~TOptionsForm()
{
    // The global is cleared only while it still points to this form's object. This leaves alone a
    // VeldorOpt that a later CreateOptions has installed. FOptions itself is freed after this
    // body.
    if (VeldorOpt == FOptions.get())
        VeldorOpt = nullptr;
}

void TOptionsForm::CreateOptions()
{
    SetHostIcon(this);
    // The options file is the module's file name with its extension changed to .ini.
    FOptions = std::make_unique<TVeldorOpt>(ChangeFileExt(ModuleFileName, QStringLiteral(".ini")));
    VeldorOpt = FOptions.get();
}

TCommandForm::TCommandForm(int HelpContext, CommandResult EarlyCode) : TOptionsForm(HelpContext), FEarlyCode(EarlyCode)
{
}

void TCommandForm::FormCreate()
{
    CreateOptions();
    if (!AcadApp.IsClear())
        OptionsToControls();
}

void TOptionsForm::SetCommandButtons(QPushButton* Ok, QPushButton* Cancel, QPushButton* Settings, QAbstractButton* Help)
{
    SetButtonResult(Ok, forms::mrOk);
    SetDefaultButton(Ok);
    // The focus can miss here because the buttons are not yet on the form. showEvent sets it
    // again.
    Ok->setFocus();
    SetButtonResult(Cancel, forms::mrCancel);
    SetCancelButton(Cancel);
    // The settings dialog edits VeldorOpt in place; a form showing an edited value refreshes it.
    connect(Settings, &QPushButton::clicked, this, forms::Guarded([this] {
                ShowSettingsDialog();
                // SettingsClosed runs after the dialog returns, so an overriding form can reread
                // the values the dialog changed.
                SettingsClosed();
            }));
    SetHelpButton(Help);
}

QLabel* Caption(const char* Name, const QString& Text, QWidget* Buddy)
{
    auto* label = Named(new QLabel(Text), Name);
    label->setBuddy(Buddy);
    return label;
}

void TOptionsForm::showEvent(QShowEvent* event)
{
    // The buttons are made before they are on the form, so SetCommandButtons' focus did not reach it.
    if (!focusWidget() && DefaultButton())
        DefaultButton()->setFocus();
    forms::Form::showEvent(event);
}

QHBoxLayout* TOptionsForm::MakeCommandButtons(QPushButton*& Ok, QPushButton*& Cancel, QPushButton*& Settings,
                                              QToolButton*& Help)
{
    Ok = new QPushButton(QStringLiteral("OK"));
    Ok->setObjectName(QStringLiteral("btnOk"));
    Cancel = new QPushButton(QStringLiteral("Отмена"));
    Cancel->setObjectName(QStringLiteral("btnCancel"));
    Settings = new QPushButton(QStringLiteral("&Настройки..."));
    Settings->setObjectName(QStringLiteral("btnSettings"));
    Help = new QToolButton;
    Help->setObjectName(QStringLiteral("btnHelp"));
    Help->setText(QStringLiteral("?"));
    Help->setToolTip(QStringLiteral("Справка"));
    Help->setAutoRaise(true);
    SetCommandButtons(Ok, Cancel, Settings, Help);
    auto* row = new QHBoxLayout;
    row->addWidget(Help);
    row->addWidget(Settings);
    row->addStretch();
    row->addWidget(Ok);
    row->addWidget(Cancel);
    return row;
}

QButtonGroup* TOptionsForm::MakeKindButtons(QBoxLayout* Layout, std::initializer_list<TKindButton> Buttons,
                                            bool Captioned)
{
    auto* group = new QButtonGroup(this);
    for (const TKindButton& k : Buttons) {
        // Button is a reference member, so this assignment fills the caller's pointer variable
        // even though k is const.
        k.Button = Named(new QToolButton, k.Name);
        k.Button->setCheckable(true);
        k.Button->setAutoRaise(true);
        k.Button->setIcon(QIcon(k.Picture));
        k.Button->setIconSize(k.Picture.size());
        k.Button->setToolTip(k.Hint);
        if (Captioned) {
            k.Button->setText(k.Hint);
            k.Button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            k.Button->setMinimumWidth(80);
        } else {
            // The picture gets 4 pixels of margin on each side, so a 32×32 picture makes a 40×40
            // button.
            k.Button->setFixedSize(k.Picture.size() + QSize(8, 8));
        }
        // The id is the number of buttons already in the group, which gives ids 0, 1, 2 in list
        // order.
        group->addButton(k.Button, group->buttons().size());
        Layout->addWidget(k.Button);
    }
    // QButtonGroup is exclusive by default, so checking the first button leaves all the others
    // unchecked.
    if (!group->buttons().isEmpty())
        group->buttons().first()->setChecked(true);
    return group;
}

void FillNumberedItems(QComboBox* Combo, const QString& Prefix, const QString& Text)
{
    constexpr int count = 20;
    for (int i = 1; i <= count; ++i)
        Combo->addItem(Prefix + QString::number(i));
    // Set after the entries, since the first entry added to an empty list would replace the text.
    Combo->setCurrentIndex(-1);
    Combo->setEditText(Text);
}

void MakeArrowControls(QWidget* Holder, QLabel*& lblArrowSize, TulxNumericEdit*& edArrowSize, QLabel*& lblArrowhead,
                       TulxAcArrowheadCombo*& cbArrowhead)
{
    edArrowSize = Named(new TulxNumericEdit, "edArrowSize");
    edArrowSize->SetIntegersOnly(false);
    edArrowSize->SetDisplayFormat(QStringLiteral("0.0##"));
    edArrowSize->SetCheckRange(true);
    edArrowSize->SetFloatSettings(10, 0.5, 5, 5);
    lblArrowSize = Caption("lblArrowSize", QStringLiteral("&Размер:"), edArrowSize);
    cbArrowhead = Named(new TulxAcArrowheadCombo, "cbArrowhead");
    lblArrowhead = Caption("lblArrowhead", QStringLiteral("&Вид:"), cbArrowhead);
    auto* arrow = new QFormLayout(Holder);
    arrow->addRow(lblArrowSize, edArrowSize);
    arrow->addRow(lblArrowhead, cbArrowhead);
}

void ArrowToControls(const TLeaderOpt& Leader, TulxNumericEdit* edArrowSize, TulxAcArrowheadCombo* cbArrowhead)
{
    cbArrowhead->SetAcArrowhead(Leader.ArrowHead);
    // The same range settings are reapplied with the leader's size as the value, so loading
    // options never widens the edit's limits.
    edArrowSize->SetFloatSettings(10, 0.5, 5, Leader.ArrowSize);
}

void ControlsToArrow(TLeaderOpt& Leader, TulxNumericEdit* edArrowSize, const TulxAcArrowheadCombo* cbArrowhead)
{
    Leader.ArrowHead = cbArrowhead->AcArrowhead();
    Leader.ArrowSize = edArrowSize->Value();
}

CommandResult TCommandForm::Execute()
{
    // While the host is not connected, nothing is read from the controls and no drawing is
    // attempted.
    if (AcadApp.IsClear())
        return FEarlyCode;
    // This must come before Draw, because the drawing routine reads the options and not the
    // controls.
    ControlsToOptions();
    return Draw();
}

// The Utility object of the document that is active at construction is kept for this plane's whole
// lifetime.
THostPlane::THostPlane() : Utility(AcadApp.Get(u"ActiveDocument").Get(u"Utility")) {}

Variant THostPlane::Polar(const Variant& P, double Angle, double Distance) const
{
    return Utility.Call(u"PolarPoint", P, Angle, Distance);
}

double THostPlane::Angle(const Variant& P, const Variant& Q) const
{
    return Utility.Call(u"AngleFromXAxis", P, Q).ToDouble();
}

double THostPlane::Distance(const Variant& P, const Variant& Q) const
{
    // The distance is computed locally by PointDistance, unlike Polar and Angle, which call the
    // host.
    return PointDistance(P, Q);
}
