#include "commands/UfrmAxes.h"

#include "commands/CenterMarks.h"
#include "commands/FillSectorCombo.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxNumericEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <numbers>

using automation::Variant;

namespace {

constexpr int kHelpContext = 1070;
// The host's entity type of a circle; arcs get their axes only.
constexpr int acCircle = 8;

QToolButton* ModeButton(const char* name, bool circles, const QString& hint)
{
    auto* b = Named(new QToolButton, name);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFixedSize(38, 38);
    b->setIconSize(QSize(30, 30));
    b->setIcon(QIcon(AxesModePicture(circles, 30)));
    b->setToolTip(hint);
    return b;
}

} // namespace

CommandResult RunDrawAxes()
{
    return RunCommandForm<TfrmAxes>();
}

TfrmAxes::TfrmAxes() : TCommandForm(kHelpContext, cr::NoApplication)
{
    BuildControls();
    FormCreate();
}

void TfrmAxes::BuildControls()
{
    setObjectName(QStringLiteral("frmAxes"));
    setWindowTitle(QStringLiteral("Осевые линии"));
    setFont(QFont(QStringLiteral("Tahoma")));

    btnCircles = ModeButton("btnCircles", true, QStringLiteral("Построение осей окружностей и дуг"));
    btnLines = ModeButton("btnLines", false, QStringLiteral("Построение осей по 2-м точкам"));
    auto* modes = new QButtonGroup(this);
    modes->addButton(btnCircles);
    modes->addButton(btnLines);
    btnLines->setChecked(true);
    connect(btnCircles, &QToolButton::clicked, this, [this] { SetCirclesMode(true); });
    connect(btnLines, &QToolButton::clicked, this, [this] { SetCirclesMode(false); });
    gbCirclesLines = Named(new QGroupBox(QStringLiteral(" Тип осей ")), "gbCirclesLines");
    auto* modeRow = new QHBoxLayout(gbCirclesLines);
    modeRow->setContentsMargins(4, 2, 4, 4);
    modeRow->setSpacing(4);
    modeRow->addWidget(btnCircles);
    modeRow->addWidget(btnLines);

    chbThread = Named(new QCheckBox(QStringLiteral("Рез&ьба")), "chbThread");
    edThreadStep = NewThreadStepEdit();
    lblThreadStep = Caption("lblThreadStep", QStringLiteral("Ша&г:"), edThreadStep);
    chbFill = Named(new QCheckBox(QStringLiteral("Зали&вка")), "chbFill");
    imlFillSector = NewFillSectorImages(this);
    cbFillSector = new TFillSectorCombo(imlFillSector);
    lblFillSector = Caption("lblFillSector", QStringLiteral("Се&ктор:"), cbFillSector);
    gbParams = Named(new QGroupBox(QStringLiteral(" Дополнительные построения ")), "gbParams");
    auto* params = new QGridLayout(gbParams);
    params->setContentsMargins(4, 2, 4, 4);
    params->setHorizontalSpacing(4);
    params->setVerticalSpacing(4);
    params->addWidget(chbThread, 0, 0);
    params->addWidget(lblThreadStep, 0, 1, Qt::AlignRight);
    params->addWidget(edThreadStep, 0, 2);
    params->addWidget(chbFill, 1, 0);
    params->addWidget(lblFillSector, 1, 1, Qt::AlignRight);
    params->addWidget(cbFillSector, 1, 2);

    auto* groups = new QHBoxLayout;
    groups->setSpacing(4);
    groups->addWidget(gbCirclesLines);
    groups->addWidget(gbParams, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 7);
    layout->setSpacing(6);
    layout->addLayout(groups);
    layout->addLayout(MakeCommandButtons(btnOk, btnCancel, btnSettings, btnHelp));
    btnSettings->setToolTip(QStringLiteral("Настройки команды"));
    setFixedSize(QSize(338, 122).expandedTo(layout->minimumSize()));
}

void TfrmAxes::SetCirclesMode(bool Value)
{
    if (!Value) {
        chbThread->setChecked(false);
        chbFill->setChecked(false);
    }
    chbThread->setEnabled(Value);
    chbFill->setEnabled(Value);
}

void TfrmAxes::OptionsToControls()
{
    const TCenterLinesOpt& O = VeldorOpt->CenterLines;
    btnCircles->setChecked(O.Circles);
    btnLines->setChecked(!btnCircles->isChecked());
    chbThread->setChecked(O.UseThread);
    chbFill->setChecked(O.UseFill);
    SetThreadStep(edThreadStep, O.Thread.Step);
    cbFillSector->Fill(O.Fill.Sector);
}

void TfrmAxes::ControlsToOptions()
{
    TCenterLinesOpt& O = VeldorOpt->CenterLines;
    O.Circles = btnCircles->isChecked();
    O.UseThread = chbThread->isChecked();
    O.UseFill = chbFill->isChecked();
    O.Thread.Step = edThreadStep->Value();
    if (cbFillSector->currentIndex() >= 0)
        O.Fill.Sector = static_cast<TFillSector>(cbFillSector->currentIndex());
}

void TfrmAxes::PrepareLayers()
{
    const TCenterLinesOpt& O = VeldorOpt->CenterLines;
    ResolveLineOpt(FAxesLayer, O.Axes.Lines, FAxesLTName);
    if (!O.Circles)
        return;
    if (O.UseThread)
        ResolveLineOpt(FThreadLayer, O.Thread.Lines, FThreadLTName);
    if (O.UseFill)
        ResolveLineOpt(FFillLayer, O.Fill.Lines, FFillLTName);
}

CommandResult TfrmAxes::Draw()
{
    return VeldorOpt->CenterLines.Circles ? DrawCircleAxes() : DrawLineAxes();
}

CommandResult TfrmAxes::DrawCircleAxes()
{
    Variant set;
    // The set goes on every path, also after one refused delete.
    int count = 0;
    try {
        set = NewTempSelectionSet();
        // Arcs or circles only.
        const Variant types = Variant::Shorts({-4, 0, 0, -4});
        const Variant data = Variant::Variants({Variant(u"<or"), Variant(u"Arc"), Variant(u"Circle"), Variant(u"or>")});
        set.Call(u"SelectOnScreen", types, data);
        count = set.Get(u"Count").ToInt();
    } catch (...) {
        Discard(set);
        return cr::SelectFailed;
    }
    if (count < 1) {
        Discard(set);
        return ReportDone(cr::Cancelled);
    }
    const CommandResult result = PrepareAndDraw([this] { PrepareLayers(); },
                                                [&] {
                                                    for (int i = 0; i < count; ++i)
                                                        AddCircleAxes(set.Call(u"Item", i));
                                                });
    Discard(set);
    return result;
}

void TfrmAxes::AddCircleAxes(const Variant& E)
{
    const TCenterLinesOpt& O = VeldorOpt->CenterLines;
    const Variant space = GetActiveSpace();
    const double R = E.Get(u"Radius").ToDouble();
    const Variant C = E.Get(u"Center");
    const QString axesLayer = FAxesLayer.Get(u"Name").ToString();
    for (const auto& [from, to] : AxisCross(C, R + O.Axes.Extension))
        ApplyLineOpt(space.Call(u"AddLine", from, to), O.Axes.Lines, axesLayer, FAxesLTName);
    if (E.Get(u"EntityType").ToInt() != acCircle)
        return;
    if (O.UseThread) {
        const Variant arc = space.Call(u"AddArc", C, R + O.Thread.Step, ThreadAngleRad(O.Thread.StartAngle),
                                       ThreadAngleRad(O.Thread.EndAngle));
        ApplyLineOpt(arc, O.Thread.Lines, FThreadLayer.Get(u"Name").ToString(), FThreadLTName);
    }
    if (O.UseFill) {
        const QString fillLayer = FFillLayer.Get(u"Name").ToString();
        AddSectorFill(space, E, O.Fill.Sector, R, C, false,
                      [&](const Variant& H) { ApplyLineOpt(H, O.Fill.Lines, fillLayer, FFillLTName); });
    }
}

CommandResult TfrmAxes::DrawLineAxes()
{
    constexpr double pi = std::numbers::pi;
    const TCenterLinesOpt& O = VeldorOpt->CenterLines;
    Variant P1, P2;
    return RepeatAndDraw(
        [&] {
            return GetTwoPoints(QStringLiteral("\r\nТочка начала выноски: "), QStringLiteral("\rТочка конца выноски: "),
                                2, P1, P2);
        },
        [this] { PrepareLayers(); },
        [&] {
            const THostPlane G;
            const double A = G.Angle(P1, P2);
            const Variant S = G.Polar(P1, A + pi, O.Axes.Extension);
            const Variant F = G.Polar(P2, A, O.Axes.Extension);
            ApplyLineOpt(GetActiveSpace().Call(u"AddLine", S, F), O.Axes.Lines, FAxesLayer.Get(u"Name").ToString(),
                         FAxesLTName);
        });
}
