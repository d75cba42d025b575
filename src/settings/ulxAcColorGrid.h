#pragma once
// The two palette controls of the colour picker: the 24 x 10 palette of the colour indexes 10..249 and
// the row of the fifteen main colours. Each paints its cells itself, keeps a hot cell (under the mouse)
// and a selected cell, and reports the mouse to its form. The arrows move the selected cell of the
// control that has the focus. Scripts reach a cell by its colour number.

#include "forms/Forms.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TCustomAcColorGrid;

// The colour state of one palette control.
class TAcColorGridColors {
public:
    explicit TAcColorGridColors(TCustomAcColorGrid* AOwner);
    virtual ~TAcColorGridColors() = default;

    QColor BoundaryColor() const { return FBoundaryColor; }
    virtual void SetBoundaryColor(const QColor& Value);
    int SelectedColor() const { return FSelectedColor; }
    // Always places the selected cell anew: the cell holding Value, none when no cell holds it
    // (ByBlock 0, ByLayer 256 and anything outside the palette).
    virtual void SetSelectedColor(int Value);
    int CurrentColor() const { return FCurrentColor; }
    std::uint32_t CurrentTrueColor() const { return FCurrentTrueColor; }

    void Assign(const TAcColorGridColors& Source);

private:
    friend class TCustomAcColorGrid;
    QColor FBoundaryColor;
    int FSelectedColor = 10;
    int FCurrentColor = 0;
    std::uint32_t FCurrentTrueColor = 0;
    TCustomAcColorGrid* FOwner;
};

class TCustomAcColorGrid : public QWidget, public forms::ItemControl {
public:
    static constexpr QPoint NoCell{-1, -1};

    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    int CellSize() const { return FCellSize; }
    QPoint Cell() const { return FCell; }
    QPoint SelCell() const { return FSelCell; }
    TAcColorGridColors* Colors() const { return FColors.get(); }
    void SetColors(const TAcColorGridColors& Value) { FColors->Assign(Value); }

    // The colour number of a cell; -1 outside the table.
    virtual int CellColor(QPoint ACell) const = 0;
    // The cell containing a client point; (-1, -1) for a point outside the control or its cells.
    virtual QPoint CellAtPoint(int X, int Y) const;
    // The cell's square; its last pixel column and row are left to the boundary colour when painted.
    virtual QRect CellRect(int Col, int Row) const;
    virtual void DrawCell(QPainter& Canvas, int Col, int Row);
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();

    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    // An arrow key moved the selected cell (its colour is also the current one).
    std::function<void()> OnKeySelect;

    // Items: the colour numbers of the cells; pressing one does what a click on its cell does.
    QStringList ItemNames() const override;
    forms::ItemResult PressItem(const QString& item) override;

protected:
    TCustomAcColorGrid(int ACols, int ARows, int AWidth, int AHeight, QWidget* AParent);
    // Finds Value in the table; called by the colours when the selected colour is set.
    virtual QPoint FindColor(int Value) const;
    // The cell becomes the selected one and its number the selected colour, as a press does.
    void SelectCell(QPoint ACell);

    void paintEvent(QPaintEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    friend class TAcColorGridColors;
    bool ValidCell(QPoint ACell) const;
    void RepaintCell(QPoint ACell);

    int FColCount;
    int FRowCount;
    int FCellSize;
    QPoint FCell = NoCell;
    QPoint FSelCell = NoCell;
    std::unique_ptr<TAcColorGridColors> FColors;
};

// Cell (c, r) of the palette at index c * 10 + r.
using TAcColorsArray = std::array<int, 240>;

// The palette: 24 columns of ten levels of one hue, the even indexes upwards from the middle, the odd
// ones downwards, so that the full colours 10c + 10 and 10c + 11 meet in the middle rows.
class TAcColorGrid : public TCustomAcColorGrid {
public:
    explicit TAcColorGrid(QWidget* AParent = nullptr);
    int CellColor(QPoint ACell) const override;
    static const TAcColorsArray& ColorsArray();
};

// The fifteen main colours in one row.
class TAcColorLine : public TCustomAcColorGrid {
public:
    explicit TAcColorLine(QWidget* AParent = nullptr);
    int CellColor(QPoint ACell) const override;
};
