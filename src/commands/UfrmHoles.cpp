/*
 * Runs the hole command: a fixed-size dialog picks the hole type (through or blind, optionally
 * with a chamfer or a step), the view, six sizes and the thread, fill and axis extras, then draws
 * at picked points. OptionsToControls loads VeldorOpt->Holes into the controls, and
 * ControlsToOptions writes them back through each edit's range check. Leaving a diameter or depth
 * edit cross-checks it against its partner, kGap apart. Draw chooses the view, and both views go
 * through RepeatAndDraw, whose middle step PrepareLayers resolves the layers and line types the
 * drawing step then reads from the F members.
 */
#include "commands/UfrmHoles.h"

#include "commands/CenterMarks.h"
#include "commands/FillSectorCombo.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxNumericEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using automation::Variant;

namespace {

constexpr int kHelpContext = 1080;
// The cross-checks keep the two sizes apart by this much.
constexpr double kGap = 0.001;

// A checkable, auto-raised button with its picture above the caption; the picture is rendered at
// 34 by 18, the same as the icon size, so it is shown unscaled.
QToolButton* HoleButton(const char* name, const QString& caption, THolePicture picture)
{
    auto* b = Named(new QToolButton, name);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setMinimumWidth(72);
    b->setFixedHeight(38);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(34, 18));
    b->setIcon(QIcon(HolePicture(picture, 34, 18)));
    b->setText(caption);
    return b;
}

// A size or angle edit: fractional and range checked, showing its property's default until the options
// fill it.
TulxNumericEdit* SizeEdit(const char* name, double min, double max, double def, const char* format)
{
    auto* e = Named(new TulxNumericEdit, name);
    e->SetIntegersOnly(false);
    e->SetDisplayFormat(QString::fromLatin1(format));
    e->SetCheckRange(true);
    e->SetFloatSettings(max, min, def, def);
    return e;
}

// Inclusive at both ends: for an angle edit with range 1 to 179, both 1 and 179 pass and 0 fails.
bool InRange(const TulxNumericEdit* e, double v)
{
    return e->Min() <= v && v <= e->Max();
}

// What an edit shows for a stored value: the value when its range takes it, else the blank value, so
// that no size or angle the edit would refuse (an angle of 0 among them) reaches the drawing.
double Shown(const TulxNumericEdit* e, double stored)
{
    // For example, a stored hole angle of 0 lies outside 1 to 179, so the edit shows its blank
    // value, 120, as set in OptionsToControls.
    return InRange(e, stored) ? stored : e->BlankValue();
}

// The value as leaving the edit would take it: through the range check.
double Checked(TulxNumericEdit* e)
{
    // Only the value CheckValue returns is used; its invalid flag is ignored.
    bool invalid = false;
    return e->CheckValue(e->Value(), invalid);
}

} // namespace

CommandResult RunDrawHoles()
{
    return RunCommandForm<TfrmHoles>();
}

TfrmHoles::TfrmHoles() : TCommandForm(kHelpContext, cr::NoApplication)
{
    // The widgets must exist before FormCreate runs.
    BuildControls();
    FormCreate();
}

void TfrmHoles::BuildControls()
{
    setObjectName(QStringLiteral("frmHoles"));
    setWindowTitle(QStringLiteral("Отверстия"));
    setFont(QFont(QStringLiteral("Tahoma")));

    btnThroughHole = HoleButton("btnThroughHole", QStringLiteral("Сквозное"), THolePicture::Through);
    btnClosedHole = HoleButton("btnClosedHole", QStringLiteral("Глухое"), THolePicture::Closed);
    btnChamferHole = HoleButton("btnChamferHole", QStringLiteral("С фаской"), THolePicture::Chamfer);
    btnSteppedHole = HoleButton("btnSteppedHole", QStringLiteral("Ступенчатое"), THolePicture::Stepped);
    // An exclusive group: exactly one of through and blind is down, and blind is the starting
    // choice.
    auto* depth = new QButtonGroup(this);
    depth->addButton(btnThroughHole);
    depth->addButton(btnClosedHole);
    btnClosedHole->setChecked(true);
    // At most one of chamfer and step is down; both may be up.
    for (auto [button, other] : {std::pair{btnChamferHole, btnSteppedHole}, std::pair{btnSteppedHole, btnChamferHole}})
        connect(button, &QToolButton::toggled, this, [other](bool down) {
            // Only pressing one button releases the other; releasing a button changes nothing, so
            // both may be up, which ControlsToOptions reads as the simple shape.
            if (down)
                other->setChecked(false);
        });
    gbHoleTypes = Named(new QGroupBox(QStringLiteral(" Тип отверстия ")), "gbHoleTypes");
    // Two by two: the depth choice on the top row, chamfer and step below.
    auto* types = new QGridLayout(gbHoleTypes);
    types->setContentsMargins(4, 2, 4, 4);
    types->setSpacing(2);
    types->addWidget(btnThroughHole, 0, 0);
    types->addWidget(btnClosedHole, 0, 1);
    types->addWidget(btnChamferHole, 1, 0);
    types->addWidget(btnSteppedHole, 1, 1);

    btnTopView = HoleButton("btnTopView", QStringLiteral("Сверху"), THolePicture::TopView);
    btnSideView = HoleButton("btnSideView", QStringLiteral("Сбоку"), THolePicture::SideView);
    // Exclusive like the depth group; side view starts checked, and a click on either button
    // re-runs ViewClick.
    auto* views = new QButtonGroup(this);
    views->addButton(btnTopView);
    views->addButton(btnSideView);
    btnSideView->setChecked(true);
    connect(btnTopView, &QToolButton::clicked, this, &TfrmHoles::ViewClick);
    connect(btnSideView, &QToolButton::clicked, this, &TfrmHoles::ViewClick);
    gbView = Named(new QGroupBox(QStringLiteral(" Вид ")), "gbView");
    auto* viewBox = new QVBoxLayout(gbView);
    viewBox->setContentsMargins(4, 2, 4, 4);
    viewBox->setSpacing(2);
    viewBox->addWidget(btnTopView);
    viewBox->addWidget(btnSideView);

    // The first page: the hole and its chamfer or step.
    edHoleDia = SizeEdit("edHoleDia", 0.001, 1000, 5.0, "0.0##");
    edHoleDep = SizeEdit("edHoleDep", 0.001, 1000, 10.0, "0.0##");
    // Angles are limited to 1 to 179 degrees and get no exit handler, so only diameters and depths
    // are cross-checked.
    edHoleAng = SizeEdit("edHoleAng", 1, 179, 120.0, "0.0");
    edGrooveDia = SizeEdit("edGrooveDia", 0.001, 1000, 10.0, "0.0##");
    edGrooveDep = SizeEdit("edGrooveDep", 0.001, 1000, 5.0, "0.0##");
    edGrooveAng = SizeEdit("edGrooveAng", 1, 179, 90.0, "0.0");
    // Each exit handler compares the edit with its partner of the same kind, hole against groove,
    // and moves the partner when they meet.
    edHoleDia->OnExit = [this](TulxNumericEdit*) { edHoleDiaExit(); };
    edGrooveDia->OnExit = [this](TulxNumericEdit*) { edGrooveDiaExit(); };
    edHoleDep->OnExit = [this](TulxNumericEdit*) { edHoleDepExit(); };
    edGrooveDep->OnExit = [this](TulxNumericEdit*) { edGrooveDepExit(); };
    lblHoleDia = Caption("lblHoleDia", QStringLiteral("&Диаметр:"), edHoleDia);
    lblHoleDep = Caption("lblHoleDep", QStringLiteral("&Глубина:"), edHoleDep);
    lblHoleAng = Caption("lblHoleAng", QStringLiteral("&Угол:"), edHoleAng);
    lblGrooveDia = Caption("lblGrooveDia", QStringLiteral("Диа&метр:"), edGrooveDia);
    lblGrooveDep = Caption("lblGrooveDep", QStringLiteral("Глу&бина:"), edGrooveDep);
    lblGrooveAng = Caption("lblGrooveAng", QStringLiteral("У&гол:"), edGrooveAng);
    gbHoleParams = Named(new QGroupBox(QStringLiteral(" Отверстие ")), "gbHoleParams");
    auto* hole = new QFormLayout(gbHoleParams);
    hole->setContentsMargins(6, 2, 6, 4);
    hole->setVerticalSpacing(3);
    hole->addRow(lblHoleDia, edHoleDia);
    hole->addRow(lblHoleDep, edHoleDep);
    hole->addRow(lblHoleAng, edHoleAng);
    gbGrooveParams = Named(new QGroupBox(QStringLiteral(" Фаска/Ступенька ")), "gbGrooveParams");
    auto* groove = new QFormLayout(gbGrooveParams);
    groove->setContentsMargins(6, 2, 6, 4);
    groove->setVerticalSpacing(3);
    groove->addRow(lblGrooveDia, edGrooveDia);
    groove->addRow(lblGrooveDep, edGrooveDep);
    groove->addRow(lblGrooveAng, edGrooveAng);
    tsMainParams = Named(new QWidget, "tsMainParams");
    auto* mainPage = new QHBoxLayout(tsMainParams);
    mainPage->setContentsMargins(4, 4, 4, 4);
    mainPage->setSpacing(4);
    mainPage->addWidget(gbHoleParams);
    mainPage->addWidget(gbGrooveParams);

    // The second page: thread, fill and axes.
    chbThread = Named(new QCheckBox(QStringLiteral("Рез&ьба")), "chbThread");
    edThreadStep = NewThreadStepEdit();
    lblThreadStep = Caption("lblThreadStep", QStringLiteral("Ша&г:"), edThreadStep);
    chbFill = Named(new QCheckBox(QStringLiteral("Зали&вка")), "chbFill");
    imlFillSector = NewFillSectorImages(this);
    cbFillSector = new TFillSectorCombo(imlFillSector);
    lblFillSector = Caption("lblFillSector", QStringLiteral("Се&ктор:"), cbFillSector);
    chbAxes = Named(new QCheckBox(QStringLiteral("Осев&ые линии")), "chbAxes");
    tsAddParams = Named(new QWidget, "tsAddParams");
    auto* addPage = new QGridLayout(tsAddParams);
    addPage->addWidget(chbThread, 0, 0);
    addPage->addWidget(lblThreadStep, 0, 1, Qt::AlignRight);
    addPage->addWidget(edThreadStep, 0, 2);
    addPage->addWidget(chbFill, 1, 0);
    addPage->addWidget(lblFillSector, 1, 1, Qt::AlignRight);
    addPage->addWidget(cbFillSector, 1, 2);
    addPage->addWidget(chbAxes, 2, 0);
    addPage->setRowStretch(3, 1);

    pctrlMain = Named(new QTabWidget, "pctrlMain");
    pctrlMain->addTab(tsMainParams, QStringLiteral("&Параметры"));
    pctrlMain->addTab(tsAddParams, QStringLiteral(" Дополнительные построения "));

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(gbHoleTypes);
    top->addWidget(gbView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 7);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(pctrlMain);
    // MakeCommandButtons supplies the four command button members, so btnSettings can be used on
    // the next line.
    layout->addLayout(MakeCommandButtons(btnOk, btnCancel, btnSettings, btnHelp));
    btnSettings->setToolTip(QStringLiteral("Настройки команды"));
    // At least 338 by 313, grown to whatever the layout needs, and never resizable.
    setFixedSize(QSize(338, 313).expandedTo(layout->minimumSize()));
    // Setting the side view above emits no clicked signal, so the fill controls get their starting
    // state here: disabled.
    ViewClick();
}

void TfrmHoles::ViewClick()
{
    // The sector belongs to the fill: it is offered only while the fill is.
    const bool top = btnTopView->isChecked();
    // Only the top view draws a fill (DrawTopView uses O.UseFill, DrawSideView does not), so the
    // fill check box is switched along with the sector controls.
    for (QWidget* w : std::initializer_list<QWidget*>{chbFill, lblFillSector, cbFillSector})
        w->setEnabled(top);
}

void TfrmHoles::CrossCheck(TulxNumericEdit* Edit, double Value)
{
    // If the shifted partner value fits its range it is taken as is; for example, a hole diameter
    // of 12 against a groove of 10 sets the groove to 12.001.
    if (InRange(Edit, Value)) {
        Edit->SetValue(Value);
        return;
    }
    const THolesOpt& O = VeldorOpt->Holes;
    // Otherwise both edits of the pair, diameters or depths, go back to the stored options, or to
    // their blank values when those are out of range. For example, a hole diameter of 1000 would
    // need a groove of 1000.001, above the maximum of 1000, so both diameters are reset.
    const bool diameters = Edit == edHoleDia || Edit == edGrooveDia;
    TulxNumericEdit* hole = diameters ? edHoleDia : edHoleDep;
    TulxNumericEdit* groove = diameters ? edGrooveDia : edGrooveDep;
    hole->SetValue(Shown(hole, diameters ? O.HoleDia : O.HoleDep));
    groove->SetValue(Shown(groove, diameters ? O.GrooveDia : O.GrooveDep));
}

void TfrmHoles::edHoleDiaExit()
{
    // The groove diameter must stay above the hole diameter; an equal value counts as a clash.
    if (const double hole = edHoleDia->Value(); hole >= edGrooveDia->Value())
        CrossCheck(edGrooveDia, hole + kGap);
}

void TfrmHoles::edGrooveDiaExit()
{
    // Lowering the groove to 5 while the hole is 5 pulls the hole down to 4.999.
    if (const double groove = edGrooveDia->Value(); edHoleDia->Value() >= groove)
        CrossCheck(edHoleDia, groove - kGap);
}

void TfrmHoles::edHoleDepExit()
{
    // Depths run the other way: the groove depth must stay below the hole depth, so a hole depth
    // of 4 against a groove depth of 5 sets the groove to 3.999.
    if (const double hole = edHoleDep->Value(); edGrooveDep->Value() >= hole)
        CrossCheck(edGrooveDep, hole - kGap);
}

void TfrmHoles::edGrooveDepExit()
{
    // Raising the groove depth to 12 against a hole depth of 10 pushes the hole depth to 12.001.
    if (const double groove = edGrooveDep->Value(); groove >= edHoleDep->Value())
        CrossCheck(edHoleDep, groove + kGap);
}

void TfrmHoles::OptionsToControls()
{
    const THolesOpt& O = VeldorOpt->Holes;
    btnTopView->setChecked(O.TopView);
    // In an exclusive group, unchecking the checked button has no effect, so the partner is
    // checked instead; the same holds for through and blind below.
    btnSideView->setChecked(!btnTopView->isChecked());
    btnThroughHole->setChecked(O.Through);
    btnClosedHole->setChecked(!btnThroughHole->isChecked());
    // A simple shape leaves both buttons up, and a chamfer or a step presses exactly one.
    btnChamferHole->setChecked(O.Shape == hsChamfer);
    btnSteppedHole->setChecked(O.Shape == hsStepped);
    chbAxes->setChecked(O.UseAxes);
    chbThread->setChecked(O.UseThread);
    chbFill->setChecked(O.UseFill);
    // setChecked emits no clicked signal, so the fill controls are updated here to match the view
    // just loaded.
    ViewClick();
    // Each edit is paired with its blank value, the same default as in BuildControls, and its
    // stored value.
    const std::pair<TulxNumericEdit*, std::pair<double, double>> sizes[] = {
        {edHoleDia, {5.0, O.HoleDia}},      {edHoleDep, {10.0, O.HoleDep}},    {edHoleAng, {120.0, O.HoleAng}},
        {edGrooveDia, {10.0, O.GrooveDia}}, {edGrooveDep, {5.0, O.GrooveDep}}, {edGrooveAng, {90.0, O.GrooveAng}},
    };
    for (const auto& [edit, values] : sizes) {
        // The blank value is set first, because Shown falls back to it when the stored value is
        // out of range.
        edit->SetBlankValue(values.first);
        edit->SetValue(Shown(edit, values.second));
    }
    SetThreadStep(edThreadStep, O.Thread.Step);
    cbFillSector->Fill(O.Fill.Sector);
}

void TfrmHoles::ControlsToOptions()
{
    THolesOpt& O = VeldorOpt->Holes;
    O.Through = btnThroughHole->isChecked();
    O.TopView = btnTopView->isChecked();
    // Simple unless a chamfer or step button is down; the toggle handler keeps at most one of them
    // down, so at most one of the two assignments below applies.
    O.Shape = hsSimple;
    if (btnChamferHole->isChecked())
        O.Shape = hsChamfer;
    if (btnSteppedHole->isChecked())
        O.Shape = hsStepped;
    O.UseAxes = chbAxes->isChecked();
    O.UseThread = chbThread->isChecked();
    O.UseFill = chbFill->isChecked();
    O.Thread.Step = edThreadStep->Value();
    // An index of -1 means no row is selected and the stored sector stays; otherwise the row
    // number is taken as the TFillSector value.
    if (cbFillSector->currentIndex() >= 0)
        O.Fill.Sector = static_cast<TFillSector>(cbFillSector->currentIndex());
    // OK pressed with Enter inside an edit skips the check on leaving it: the values go through it here.
    O.HoleDia = Checked(edHoleDia);
    O.HoleDep = Checked(edHoleDep);
    O.HoleAng = Checked(edHoleAng);
    O.GrooveDia = Checked(edGrooveDia);
    O.GrooveDep = Checked(edGrooveDep);
    O.GrooveAng = Checked(edGrooveAng);
}

void TfrmHoles::PrepareLayers()
{
    const THolesOpt& O = VeldorOpt->Holes;
    // The base layer is always needed; the others are resolved only under the same flags the
    // drawing steps test before reading them.
    ResolveLineOpt(FBaseLayer, O.Lines, FBaseLTName);
    if (O.UseAxes)
        ResolveLineOpt(FAxesLayer, O.Axes.Lines, FAxesLTName);
    if (O.UseThread)
        ResolveLineOpt(FThreadLayer, O.Thread.Lines, FThreadLTName);
    if (O.UseFill)
        ResolveLineOpt(FFillLayer, O.Fill.Lines, FFillLTName);
}

CommandResult TfrmHoles::Draw()
{
    return btnTopView->isChecked() ? DrawTopView() : DrawSideView();
}

CommandResult TfrmHoles::DrawTopView()
{
    const THolesOpt& O = VeldorOpt->Holes;
    // With a thread, the drawn bore is smaller by half the thread step: a diameter of 10 with a
    // step of 1.5 gives R = 4.25, while the thread arc keeps the full radius of 5.
    const double R = O.UseThread ? (O.HoleDia - O.Thread.Step) / 2 : O.HoleDia / 2;
    // The axis half-length covers the bore plus the extension; a chamfer or step replaces it with
    // the groove radius plus the extension, so the axes span the larger circle.
    double L = R + O.Axes.Extension;
    Variant P;
    auto AddBaseCircle = [&](const Variant& Space, const Variant& Center, double Radius) {
        const Variant circle = Space.Call(u"AddCircle", Center, Radius);
        ApplyLineOpt(circle, O.Lines, FBaseLayer.Get(u"Name").ToString(), FBaseLTName);
        return circle;
    };
    auto AddAxisLine = [&](const Variant& Space, const Variant& From, const Variant& To) {
        ApplyLineOpt(Space.Call(u"AddLine", From, To), O.Axes.Lines, FAxesLayer.Get(u"Name").ToString(), FAxesLTName);
    };
    // The three steps passed are the point pick, the layer preparation and the drawing.
    return RepeatAndDraw(
        [&] {
            try {
                // No base point is given, so the pick asks only for the insertion point; any
                // exception from it becomes false.
                P = AcadApp.Get(u"ActiveDocument")
                        .Get(u"Utility")
                        .Call(u"GetPoint", Variant::Omitted(), QStringLiteral("\r\nТочка вставки: "));
                return true;
            } catch (...) {
                return false;
            }
        },
        [this] { PrepareLayers(); },
        [&] {
            const Variant space = GetActiveSpace();
            // C1, the bore circle, is kept as the boundary for the sector fill.
            const Variant C1 = AddBaseCircle(space, P, R);
            if (O.Shape != hsSimple) {
                L = O.GrooveDia / 2 + O.Axes.Extension;
                AddBaseCircle(space, P, O.GrooveDia / 2);
            }
            if (O.UseAxes)
                for (const auto& [from, to] : AxisCross(P, L))
                    AddAxisLine(space, from, to);
            if (O.UseThread) {
                // The thread is an arc at the nominal radius, between the start and end angles
                // converted to radians.
                const Variant arc = space.Call(u"AddArc", P, O.HoleDia / 2, ThreadAngleRad(O.Thread.StartAngle),
                                               ThreadAngleRad(O.Thread.EndAngle));
                ApplyLineOpt(arc, O.Thread.Lines, FThreadLayer.Get(u"Name").ToString(), FThreadLTName);
            }
            if (O.UseFill) {
                // The fill layer's name is read once and then reused by the callback for each
                // hatch that AddSectorFill styles.
                const QString fillLayer = FFillLayer.Get(u"Name").ToString();
                AddSectorFill(space, C1, O.Fill.Sector, R, P, true,
                              [&](const Variant& H) { ApplyLineOpt(H, O.Fill.Lines, fillLayer, FFillLTName); });
            }
        });
}

CommandResult TfrmHoles::DrawSideView()
{
    const THolesOpt& O = VeldorOpt->Holes;
    THoleProfile profile;
    // The options are copied into a THoleProfile, and HoleSideView turns it and the two picked
    // points into lines, each tagged with a style.
    profile.Shape = O.Shape;
    profile.Through = O.Through;
    profile.UseThread = O.UseThread;
    profile.UseAxes = O.UseAxes;
    profile.HoleDia = O.HoleDia;
    profile.HoleDep = O.HoleDep;
    profile.HoleAng = O.HoleAng;
    profile.GrooveDia = O.GrooveDia;
    profile.GrooveDep = O.GrooveDep;
    profile.GrooveAng = O.GrooveAng;
    profile.Step = O.Thread.Step;
    profile.Extension = O.Axes.Extension;
    Variant P1, P2;
    return RepeatAndDraw(
        [&] {
            return GetTwoPoints(QStringLiteral("\r\nНачальная точка: "), QStringLiteral("\rКонечная точка: "), 2, P1,
                                P2);
        },
        [this] { PrepareLayers(); },
        [&] {
            const THostPlane G;
            const Variant space = GetActiveSpace();
            auto AddProfileLine = [&](const TProfileLine<Variant>& line) {
                const Variant entity = space.Call(u"AddLine", line.A, line.B);
                // Each line gets the layer and line type of its style: outline to the base layer,
                // thread to the thread layer, axis to the axes layer.
                switch (line.Style) {
                case TProfileStyle::Outline:
                    ApplyLineOpt(entity, O.Lines, FBaseLayer.Get(u"Name").ToString(), FBaseLTName);
                    break;
                case TProfileStyle::Thread:
                    ApplyLineOpt(entity, O.Thread.Lines, FThreadLayer.Get(u"Name").ToString(), FThreadLTName);
                    break;
                case TProfileStyle::Axis:
                    ApplyLineOpt(entity, O.Axes.Lines, FAxesLayer.Get(u"Name").ToString(), FAxesLTName);
                    break;
                }
            };
            for (const auto& line : HoleSideView(G, profile, P1, P2))
                AddProfileLine(line);
        });
}
