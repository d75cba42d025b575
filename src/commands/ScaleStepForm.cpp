#include "commands/ScaleStepForm.h"

#include "core/VeldorCommon.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxNumericEdit.h"
#include "core/ulxUtils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using automation::Variant;

namespace {

template <class T> T* Named(T* w, const char* name)
{
    w->setObjectName(QLatin1StringView(name));
    return w;
}

QFrame* Bevel(const char* name, QFrame::Shape shape)
{
    auto* f = Named(new QFrame, name);
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

int ScalePosition(std::span<const double> Table, double Value)
{
    const int last = static_cast<int>(Table.size()) - 1;
    if (Value < Table.front())
        return 0;
    if (Value > Table.back())
        return last;
    int best = 0;
    for (int i = 1; i <= last; ++i)
        if (std::abs(Table[i] - Value) < std::abs(Table[best] - Value))
            best = i;
    return best;
}

TScaleStepForm::TScaleStepForm(const TScaleStepKind& Kind) : FKind(Kind)
{
    setObjectName(QLatin1StringView(Kind.FormName));
    setWindowTitle(QString::fromUtf16(Kind.Caption));
    setFont(QFont(QStringLiteral("Tahoma")));
    SetHelpContext(Kind.HelpContext);
    SetHostIcon(this);

    trbScale = Named(new QSlider(Qt::Horizontal), "trbScale");
    trbScale->setTickPosition(QSlider::TicksBothSides);
    trbScale->setRange(0, static_cast<int>(Kind.Table.size()) - 1);
    trbScale->setPageStep(1);
    trbScale->setFixedSize(321, 35);
    edScale = Named(new TulxNumericEdit, "edScale");
    edScale->SetIntegersOnly(false);
    edScale->SetFloatSettings(1000, 0.001, 1, 1);
    edScale->SetDisplayFormat(QStringLiteral("0.00#"));
    edScale->setFixedWidth(64);
    // Shows the scale; the dialog never reads it back.
    edScale->setReadOnly(true);
    btnOk = Named(new QPushButton(QStringLiteral("OK")), "btnOk");
    btnCancel = Named(new QPushButton(QStringLiteral("Отмена")), "btnCancel");
    btnHelp = Named(new QToolButton, "btnHelp");
    btnHelp->setText(QStringLiteral("?"));
    btnHelp->setToolTip(QStringLiteral("Справка"));
    Bevel1 = Bevel("Bevel1", QFrame::HLine);
    Bevel2 = Bevel("Bevel2", QFrame::VLine);
    Bevel3 = Bevel("Bevel3", QFrame::VLine);

    // The trackbar over the whole width; the scale it stands at beside the help button below.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(btnHelp);
    buttons->addWidget(Bevel3);
    buttons->addWidget(edScale);
    buttons->addWidget(Bevel2);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 9, 6);
    layout->setSpacing(2);
    layout->addWidget(trbScale);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);
    setFixedSize(QSize(338, 96).expandedTo(layout->minimumSize()));

    SetButtonResult(btnOk, forms::mrOk);
    SetDefaultButton(btnOk);
    SetButtonResult(btnCancel, forms::mrCancel);
    SetCancelButton(btnCancel);
    SetHelpButton(btnHelp);
    connect(trbScale, &QSlider::valueChanged, this, &TScaleStepForm::trbScaleChange);
}

bool TScaleStepForm::InitScales()
{
    try {
        const int n = FSelSet.Get(u"Count").ToInt();
        if (n <= 0)
            return false;
        SetScale(FSelSet.Call(u"Item", 0).Get(FKind.Property).ToDouble());
        FScales.assign(n, 0.0);
        for (int i = 0; i < n; ++i)
            FScales[i] = FSelSet.Call(u"Item", i).Get(FKind.Property).ToDouble();
        FCurrent = FScales;
        return true;
    } catch (...) {
        return false;
    }
}

void TScaleStepForm::SetScale(double Value)
{
    // Placing the thumb applies nothing.
    const QSignalBlocker quiet(trbScale);
    trbScale->setValue(ScalePosition(FKind.Table, Value));
    edScale->SetValue(Value);
}

bool TScaleStepForm::ApplyScale(double Value)
{
    int n = 0;
    try {
        n = FSelSet.Get(u"Count").ToInt();
    } catch (...) {
        FRefused = true;
        return false;
    }
    bool all = true;
    for (int i = 0; i < n && i < static_cast<int>(FCurrent.size()); ++i) {
        bool written = false;
        try {
            const Variant item = FSelSet.Call(u"Item", i);
            item.Put(FKind.Property, Value);
            written = true;
            item.Call(u"Update");
            FCurrent[i] = Value;
        } catch (...) {
            all = false;
            // Refused: the object keeps the scale it had before this step.
            if (written) {
                try {
                    FSelSet.Call(u"Item", i).Put(FKind.Property, FCurrent[i]);
                } catch (...) {
                    FCurrent[i] = Value;
                }
            }
        }
    }
    FRefused = FRefused || !all;
    edScale->SetValue(Value);
    return all;
}

CommandResult TScaleStepForm::RestoreScales()
{
    int n = 0;
    try {
        n = FSelSet.Get(u"Count").ToInt();
    } catch (...) {
        return cr::DrawFailed;
    }
    if (n <= 0)
        return cr::Done;
    // Every object gets its own scale back, also after one that refuses; one that never left it (it
    // refused every step) is left alone.
    bool all = true;
    for (int i = 0; i < n && i < static_cast<int>(FScales.size()); ++i) {
        if (FCurrent.at(i) == FScales[i])
            continue;
        try {
            FSelSet.Call(u"Item", i).Put(FKind.Property, FScales[i]);
            FCurrent[i] = FScales[i];
        } catch (...) {
            all = false;
        }
    }
    try {
        AcadApp.Get(u"ActiveDocument").Call(u"Regen", 0);
    } catch (...) {
        return cr::DrawFailed;
    }
    return all ? cr::Done : cr::DrawFailed;
}

void TScaleStepForm::trbScaleChange(int Position)
{
    ApplyScale(FKind.Table[Position]);
}

CommandResult RunScaleStep(const TScaleStepKind& Kind, std::unique_ptr<TScaleStepForm> (*MakeForm)())
{
    Variant set;
    int n = 0;
    try {
        set = NewTempSelectionSet();
        SelectOnScreen(set, Kind.EntityType);
        n = set.Get(u"Count").ToInt();
    } catch (...) {
        Discard(set);
        return cr::SelectFailed;
    }
    // The set goes on every path, also after one refused delete.
    struct SetGuard {
        const Variant& set;
        ~SetGuard() { Discard(set); }
    } guard{set};
    if (n == 0)
        return ReportDone(cr::Cancelled);
    const std::unique_ptr<TScaleStepForm> form = MakeForm();
    form->FSelSet = set;
    // Scales the host would not give: no dialog, the drawing as it was, and nothing to report.
    if (!form->InitScales())
        return cr::Done;
    if (form->ShowModal() != forms::mrOk)
        return form->RestoreScales();
    // The objects that refused a step never got the scale shown.
    return form->FRefused ? cr::DrawFailed : cr::Done;
}
