#include "settings/ulxAcColorGrid.h"

#include "core/ulxAcadIntf.h"
#include "core/ulxUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

#include <algorithm>

namespace {

QColor ScreenColor(int Aci)
{
    return ColorFromTColor(int(AciToColor(Aci)));
}

} // namespace

// ---- TAcColorGridColors ------------------------------------------------------------------------------

TAcColorGridColors::TAcColorGridColors(TCustomAcColorGrid* AOwner)
    : FBoundaryColor(QApplication::palette().color(QPalette::Button)), FOwner(AOwner)
{
}

void TAcColorGridColors::SetBoundaryColor(const QColor& Value)
{
    if (Value == FBoundaryColor)
        return;
    FBoundaryColor = Value;
    if (FOwner)
        FOwner->update();
}

void TAcColorGridColors::SetSelectedColor(int Value)
{
    FSelectedColor = Value;
    if (!FOwner)
        return;
    FOwner->FSelCell = FOwner->FindColor(Value);
    FOwner->update();
}

void TAcColorGridColors::Assign(const TAcColorGridColors& Source)
{
    if (&Source == this)
        return;
    FBoundaryColor = Source.FBoundaryColor;
    FCurrentColor = Source.FCurrentColor;
    FCurrentTrueColor = Source.FCurrentTrueColor;
    SetSelectedColor(Source.FSelectedColor);
}

// ---- TCustomAcColorGrid ------------------------------------------------------------------------------

TCustomAcColorGrid::TCustomAcColorGrid(int ACols, int ARows, int AWidth, int AHeight, QWidget* AParent)
    : QWidget(AParent), FColCount(ACols), FRowCount(ARows), FCellSize(std::min(AWidth / ACols, AHeight / ARows)),
      FColors(std::make_unique<TAcColorGridColors>(this))
{
    resize(AWidth, AHeight);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TCustomAcColorGrid::ValidCell(QPoint ACell) const
{
    return ACell.x() >= 0 && ACell.x() < FColCount && ACell.y() >= 0 && ACell.y() < FRowCount;
}

QPoint TCustomAcColorGrid::CellAtPoint(int X, int Y) const
{
    // A point outside the control has no cell, whatever one of its coordinates says: a drag held
    // beyond the left or top edge must not reach column or row 0, nor index the table with -1.
    if (X < 0 || Y < 0 || X >= width() || Y >= height())
        return NoCell;
    const int col = X / FCellSize, row = Y / FCellSize;
    if (col >= FColCount || row >= FRowCount)
        return NoCell;
    return {col, row};
}

QRect TCustomAcColorGrid::CellRect(int Col, int Row) const
{
    return {Col * FCellSize, Row * FCellSize, FCellSize, FCellSize};
}

QPoint TCustomAcColorGrid::FindColor(int Value) const
{
    for (int c = 0; c < FColCount; ++c)
        for (int r = 0; r < FRowCount; ++r)
            if (CellColor({c, r}) == Value)
                return {c, r};
    return NoCell;
}

void TCustomAcColorGrid::DrawCell(QPainter& Canvas, int Col, int Row)
{
    if (!ValidCell({Col, Row}))
        return;
    const QRect rect = CellRect(Col, Row);
    Canvas.fillRect(rect.adjusted(0, 0, -1, -1), ScreenColor(CellColor({Col, Row})));
    if (QPoint(Col, Row) == FCell)
        qDrawWinPanel(&Canvas, rect, palette(), false);
    else if (QPoint(Col, Row) == FSelCell)
        qDrawShadeRect(&Canvas, rect, palette(), true, 1);
}

void TCustomAcColorGrid::RepaintCell(QPoint ACell)
{
    if (ValidCell(ACell))
        update(CellRect(ACell.x(), ACell.y()));
}

void TCustomAcColorGrid::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), FColors->BoundaryColor());
    for (int c = 0; c < FColCount; ++c)
        for (int r = 0; r < FRowCount; ++r)
            DrawCell(canvas, c, r);
    if (!hasFocus())
        return;
    // The focus: a black and white frame around the selected cell, or around the whole control.
    const QRect frame =
        ValidCell(FSelCell) ? CellRect(FSelCell.x(), FSelCell.y()).adjusted(0, 0, -1, -1) : rect().adjusted(0, 0, -1, -1);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(Qt::black);
    canvas.drawRect(frame);
    canvas.setPen(Qt::white);
    canvas.drawRect(frame.adjusted(1, 1, -1, -1));
}

void TCustomAcColorGrid::keyPressEvent(QKeyEvent* Event)
{
    QPoint step;
    switch (Event->key()) {
    case Qt::Key_Left: step = {-1, 0}; break;
    case Qt::Key_Right: step = {1, 0}; break;
    case Qt::Key_Up: step = {0, -1}; break;
    case Qt::Key_Down: step = {0, 1}; break;
    default: QWidget::keyPressEvent(Event); return;
    }
    // From no selected cell the first arrow selects the first cell.
    QPoint cell = ValidCell(FSelCell) ? FSelCell + step : QPoint(0, 0);
    cell.rx() = std::clamp(cell.x(), 0, FColCount - 1);
    cell.ry() = std::clamp(cell.y(), 0, FRowCount - 1);
    if (cell != FSelCell) {
        SelectCell(cell);
        FColors->FCurrentColor = CellColor(cell);
        FColors->FCurrentTrueColor = AciToColor(FColors->FCurrentColor);
        if (OnKeySelect)
            OnKeySelect();
    }
    update();
}

void TCustomAcColorGrid::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    update();
}

void TCustomAcColorGrid::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    update();
}

void TCustomAcColorGrid::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint before = FCell;
    const QPoint pos = Event->position().toPoint();
    FCell = CellAtPoint(pos.x(), pos.y());
    if (ValidCell(FCell)) {
        FColors->FCurrentColor = CellColor(FCell);
        FColors->FCurrentTrueColor = AciToColor(FColors->FCurrentColor);
    }
    if (OnMouseMove)
        OnMouseMove(Event);
    RepaintCell(before);
    RepaintCell(FCell);
}

void TCustomAcColorGrid::SelectCell(QPoint ACell)
{
    const QPoint before = FSelCell;
    FSelCell = ACell;
    FColors->FSelectedColor = CellColor(ACell);
    RepaintCell(before);
    RepaintCell(ACell);
}

void TCustomAcColorGrid::mousePressEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    const QPoint cell = CellAtPoint(pos.x(), pos.y());
    if (ValidCell(cell))
        SelectCell(cell);
    if (OnMouseDown)
        OnMouseDown(Event);
}

void TCustomAcColorGrid::enterEvent(QEnterEvent*)
{
    DoMouseEnter();
}

void TCustomAcColorGrid::leaveEvent(QEvent*)
{
    DoMouseLeave();
}

void TCustomAcColorGrid::DoMouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter();
}

void TCustomAcColorGrid::DoMouseLeave()
{
    const QPoint before = FCell;
    FCell = NoCell;
    RepaintCell(before);
    if (OnMouseLeave)
        OnMouseLeave();
}

QStringList TCustomAcColorGrid::ItemNames() const
{
    QStringList names;
    for (int c = 0; c < FColCount; ++c)
        for (int r = 0; r < FRowCount; ++r)
            names << QString::number(CellColor({c, r}));
    return names;
}

forms::ItemResult TCustomAcColorGrid::PressItem(const QString& item)
{
    bool ok = false;
    const int number = item.trimmed().toInt(&ok);
    const QPoint cell = ok ? FindColor(number) : NoCell;
    if (!ValidCell(cell))
        return forms::ItemResult::NoItem;
    if (!isEnabled())
        return forms::ItemResult::Disabled;
    // What a left click in the middle of the cell does.
    const QPoint at = CellRect(cell.x(), cell.y()).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    mousePressEvent(&press);
    return forms::ItemResult::Done;
}

// ---- TAcColorGrid ------------------------------------------------------------------------------------

const TAcColorsArray& TAcColorGrid::ColorsArray()
{
    static const TAcColorsArray table = [] {
        TAcColorsArray t{};
        for (int c = 0; c < 24; ++c)
            for (int r = 0; r < 10; ++r)
                t[c * 10 + r] = r < 5 ? 10 * c + 18 - 2 * r : 10 * c + 2 * r + 1;
        return t;
    }();
    return table;
}

TAcColorGrid::TAcColorGrid(QWidget* AParent) : TCustomAcColorGrid(24, 10, 360, 150, AParent) {}

int TAcColorGrid::CellColor(QPoint ACell) const
{
    if (ACell.x() < 0 || ACell.x() >= 24 || ACell.y() < 0 || ACell.y() >= 10)
        return -1;
    return ColorsArray()[ACell.x() * 10 + ACell.y()];
}

// ---- TAcColorLine ------------------------------------------------------------------------------------

TAcColorLine::TAcColorLine(QWidget* AParent) : TCustomAcColorGrid(15, 1, 360, 24, AParent) {}

int TAcColorLine::CellColor(QPoint ACell) const
{
    if (ACell.x() < 0 || ACell.x() >= int(TAcMainColors.size()) || ACell.y() != 0)
        return -1;
    return TAcMainColors[ACell.x()];
}
