#include "sheets/UfrmDocNameParams.h"

#include "core/ulxNumericEdit.h"
#include "core/ulxUtils.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TulxNumericEdit* NumberField(const char* name)
{
    auto* e = new TulxNumericEdit;
    e->setObjectName(QLatin1StringView(name));
    e->SetIntegersOnly(false);
    e->SetCheckRange(true);
    e->SetDisplayFormat(QStringLiteral("0.0###"));
    return e;
}

QLabel* Caption(const char* name, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1StringView(name));
    label->setBuddy(buddy);
    return label;
}

} // namespace

TfrmDocNameParams::TfrmDocNameParams(QWidget* owner) : forms::Form(owner)
{
    setObjectName(QStringLiteral("frmDocNameParams"));
    SetHostIcon(this);
    edHeight = NumberField("edHeight");
    lblHeight = Caption("lblHeight", QStringLiteral("&Высота:"), edHeight);
    edWidth = NumberField("edWidth");
    lblWidth = Caption("lblWidth", QStringLiteral("&Коэффициент сжатия:"), edWidth);
    Bevel1 = new QFrame;
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    btnOk = new QPushButton(QStringLiteral("ОК"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetButtonResult(btnOk, forms::mrOk);
    SetDefaultButton(btnOk);
    SetButtonResult(btnCancel, forms::mrCancel);
    SetCancelButton(btnCancel);

    auto* fields = new QFormLayout;
    fields->addRow(lblHeight, edHeight);
    fields->addRow(lblWidth, edWidth);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool EditDocNameParams(double& Height, double& Width)
{
    TfrmDocNameParams form;
    form.setWindowTitle(QStringLiteral("Параметры наименования"));
    form.edHeight->SetFloatSettings(100, 0.001, 3.0, Height);
    form.edWidth->SetFloatSettings(10, 0.001, 0.8, Width);
    if (form.ShowModal() != forms::mrOk)
        return false;
    Height = form.edHeight->Value();
    Width = form.edWidth->Value();
    return true;
}
