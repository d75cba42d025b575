#include "settings/UfrmSelectColor.h"

#include "core/ulxAcadIntf.h"
#include "core/ulxUtils.h"
#include "settings/ulxAcColorGrid.h"
#include "settings/ulxDialogButtons.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>

namespace {

QColor FromColorRef(std::uint32_t c) { return ColorFromTColor(int(c)); }

void PaintSquare(QFrame* Square, const QColor& Color)
{
    QPalette p = Square->palette();
    p.setColor(QPalette::Window, Color);
    Square->setPalette(p);
}

// Enter in the colour edit runs its handler and goes no further: it never reaches a button. Leaving the
// edit with a typed text takes it as Enter would, so that Tab and a button keep what was typed.
class TEnterFilter : public QObject {
public:
    TEnterFilter(QLineEdit* edit, std::function<void()> onEnter) : QObject(edit), FOnEnter(std::move(onEnter)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            if (static_cast<QLineEdit*>(watched)->isModified())
                FOnEnter();
            return false;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (event->type() == QEvent::KeyPress)
            FOnEnter();
        event->accept();
        return true;
    }

private:
    std::function<void()> FOnEnter;
};

} // namespace

QColor AciSquareColor(int Aci)
{
    return FromColorRef(AciToColor(Aci == 0 || Aci == 256 ? 7 : Aci));
}

TfrmSelectColor::TfrmSelectColor(QWidget* owner) : forms::Form(owner)
{
    BuildControls();
}

void TfrmSelectColor::BuildControls()
{
    setObjectName(QStringLiteral("frmSelectColor"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(393, 420);

    GroupBox2 = new QGroupBox(QStringLiteral(" Основные цвета: "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 8, 377, 49);
    AcColorLine1 = new TAcColorLine(GroupBox2);
    AcColorLine1->setObjectName(QStringLiteral("AcColorLine1"));
    AcColorLine1->move(8, 16);

    GroupBox1 = new QGroupBox(QStringLiteral(" Палитра: "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 64, 377, 177);
    AcColorGrid1 = new TAcColorGrid(GroupBox1);
    AcColorGrid1->setObjectName(QStringLiteral("AcColorGrid1"));
    AcColorGrid1->move(8, 16);

    sBar = new QStatusBar(this);
    sBar->setObjectName(QStringLiteral("sBar"));
    sBar->setGeometry(8, 246, 377, 21);
    sBar->setSizeGripEnabled(false);
    const int widths[3] = {144, 104, 48};
    for (int i = 0; i < 3; ++i) {
        sBarPanels[i] = new QLabel(sBar);
        sBarPanels[i]->setObjectName(QStringLiteral("sBarPanel%1").arg(i));
        sBarPanels[i]->setMinimumWidth(widths[i]);
        sBarPanels[i]->setTextFormat(Qt::PlainText);
        sBar->addWidget(sBarPanels[i], i == 2 ? 1 : 0);
    }

    gbColor = new QGroupBox(QStringLiteral(" Цвет: "), this);
    gbColor->setObjectName(QStringLiteral("gbColor"));
    gbColor->setGeometry(8, 280, 377, 97);
    edColor = new QLineEdit(gbColor);
    edColor->setObjectName(QStringLiteral("edColor"));
    edColor->setGeometry(16, 28, 161, 22);
    edColor->setFont(QFont(QStringLiteral("Tahoma"), 9));
    edColor->installEventFilter(new TEnterFilter(edColor, [this] { ColorEntered(); }));
    btnByLayer = new QPushButton(QStringLiteral("По слою"), gbColor);
    btnByLayer->setObjectName(QStringLiteral("btnByLayer"));
    btnByLayer->setGeometry(16, 64, 75, 25);
    btnByBlock = new QPushButton(QStringLiteral("По блоку"), gbColor);
    btnByBlock->setObjectName(QStringLiteral("btnByBlock"));
    btnByBlock->setGeometry(104, 64, 75, 25);
    spOrgColor = new QFrame(gbColor);
    spOrgColor->setObjectName(QStringLiteral("spOrgColor"));
    spOrgColor->setGeometry(318, 16, 48, 48);
    spOrgColor->setToolTip(QStringLiteral("Оригинальный цвет"));
    spNewColor = new QFrame(gbColor);
    spNewColor->setObjectName(QStringLiteral("spNewColor"));
    spNewColor->setGeometry(294, 40, 48, 48);
    spNewColor->setToolTip(QStringLiteral("Выбранный цвет"));
    for (QFrame* square : {spOrgColor, spNewColor}) {
        square->setFrameShape(QFrame::Box);
        square->setAutoFillBackground(true);
    }
    spNewColor->raise();

    // No default button: Enter belongs to the edit, to the palettes (OK) and to a focused button.
    const TDialogButtons buttons = MakeDialogButtons(this, std::nullopt, {224, 384}, {312, 384}, false);
    btnOk = buttons.Ok;
    btnCancel = buttons.Cancel;
    for (QPushButton* b : {btnByLayer, btnByBlock})
        b->setAutoDefault(false);
    // The palettes come first in the Tab order, as they stand; the typed number has the first focus.
    edColor->setFocus();

    AcColorGrid1->OnMouseDown = [this](QMouseEvent*) { GridMouseDown(AcColorGrid1, AcColorLine1); };
    AcColorLine1->OnMouseDown = [this](QMouseEvent*) { GridMouseDown(AcColorLine1, AcColorGrid1); };
    AcColorGrid1->OnMouseMove = [this](QMouseEvent*) { GridMouseMove(AcColorGrid1); };
    AcColorLine1->OnMouseMove = [this](QMouseEvent*) { GridMouseMove(AcColorLine1); };
    AcColorGrid1->OnMouseLeave = [this] { GridMouseLeave(); };
    AcColorLine1->OnMouseLeave = [this] { GridMouseLeave(); };
    AcColorGrid1->OnKeySelect = [this] {
        GridMouseDown(AcColorGrid1, AcColorLine1);
        GridMouseMove(AcColorGrid1);
    };
    AcColorLine1->OnKeySelect = [this] {
        GridMouseDown(AcColorLine1, AcColorGrid1);
        GridMouseMove(AcColorLine1);
    };
    connect(btnByLayer, &QPushButton::clicked, this, [this] {
        FSelColor = 256;
        ShowSelColor();
    });
    connect(btnByBlock, &QPushButton::clicked, this, [this] {
        FSelColor = 0;
        ShowSelColor();
    });
}

void TfrmSelectColor::Open(int Color, bool Extended)
{
    FSelColor = FOrgColor = Color;
    FExtended = Extended;
    Prepare();
}

void TfrmSelectColor::Prepare()
{
    btnByLayer->setEnabled(FExtended);
    btnByBlock->setEnabled(FExtended);
    ShowSelColor();
    PaintSquare(spOrgColor, AciSquareColor(FOrgColor));
    sBarPanels[0]->setText(QStringLiteral("Оригинальный: %1").arg(edColor->text()));
}

void TfrmSelectColor::ShowSelColor()
{
    edColor->setText(AciToStr(FSelColor));
    // ByBlock, ByLayer and a colour outside the palettes select no cell.
    AcColorLine1->Colors()->SetSelectedColor(FSelColor);
    AcColorGrid1->Colors()->SetSelectedColor(FSelColor);
    PaintSquare(spNewColor, AciSquareColor(FSelColor));
}

void TfrmSelectColor::ColorEntered()
{
    if (FExtended) {
        // The callers and the host take 0..256 only: any other number keeps the chosen colour.
        const int typed = StrToAci(edColor->text());
        if (typed >= 0 && typed <= 256)
            FSelColor = typed;
    } else {
        // Without ByLayer and ByBlock (the layer table) only a palette number 1..255 is taken.
        bool number = false;
        const int typed = edColor->text().trimmed().toInt(&number);
        if (number && typed >= 1 && typed <= 255)
            FSelColor = typed;
    }
    ShowSelColor();
}

void TfrmSelectColor::keyPressEvent(QKeyEvent* Event)
{
    // Enter on a palette confirms the colour it shows.
    const QWidget* focus = focusWidget();
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) &&
        (focus == AcColorGrid1 || focus == AcColorLine1)) {
        btnOk->click();
        return;
    }
    forms::Form::keyPressEvent(Event);
}

void TfrmSelectColor::GridMouseDown(TCustomAcColorGrid* Grid, TCustomAcColorGrid* Other)
{
    Other->Colors()->SetSelectedColor(0);
    const int color = Grid->Colors()->SelectedColor();
    edColor->setText(QString::number(color));
    PaintSquare(spNewColor, FromColorRef(AciToColor(color)));
    FSelColor = color;
}

void TfrmSelectColor::GridMouseMove(TCustomAcColorGrid* Grid)
{
    const std::uint32_t rgb = Grid->Colors()->CurrentTrueColor();
    sBarPanels[1]->setText(QStringLiteral("Текущий: %1").arg(Grid->Colors()->CurrentColor()));
    sBarPanels[2]->setText(
        QStringLiteral("RGB: %1, %2, %3").arg(rgb & 0xFF).arg((rgb >> 8) & 0xFF).arg((rgb >> 16) & 0xFF));
}

void TfrmSelectColor::GridMouseLeave()
{
    sBarPanels[1]->clear();
    sBarPanels[2]->clear();
}

bool SelectAcColor(const QString& Caption, bool AllowByLayerBlock, int& Color)
{
    TfrmSelectColor form;
    form.setWindowTitle(Caption);
    form.Open(Color, AllowByLayerBlock);
    if (form.ShowModal() != forms::mrOk)
        return false;
    Color = form.SelColor();
    return true;
}
