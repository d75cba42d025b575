#pragma once
// The grid of the table editors (layers, text styles, name/value lists): a header row of column titles
// over data rows whose cells the form paints and edits. While a cell's editor is open the text typed
// is not handed on; when the editor closes (another cell, Enter, leaving the grid) its final text is
// handed to OnSetEditText once. A cell the form refuses in OnSelectCell opens the form's picker instead
// of becoming current when it is clicked; the keys move onto it, and Enter or F2 (or a double click)
// open its picker there. Rows and columns count from 0 without the header; scripts address a cell as
// "ROW,COL" ("dgLayers[1,0]=Name", "click dgLayers[1,1]").

#include "forms/Forms.h"

#include <QTableView>

#include <functional>

class TDrawGrid : public QTableView, public forms::ItemControl {
public:
    explicit TDrawGrid(QWidget* parent = nullptr);
    ~TDrawGrid() override;

    int RowCount() const;
    // Changes the number of data rows; the current cell stays where it was when it still exists.
    void SetRowCount(int Rows);
    void SetColumns(const QStringList& Titles, const QList<int>& Widths);
    int ColCount() const;
    void SetEditableColumns(const QList<int>& Columns);
    // The current data row; -1 when none (the header, or past the end).
    int Row() const;
    int Col() const;
    // Makes the cell current without asking OnSelectCell; -1 clears the current cell.
    void SetCurrentCell(int ARow, int ACol);
    // The cell that an open editor belongs to; -1 when no editor is open.
    int LastEditRow() const { return FLastEditRow; }
    int LastEditCol() const { return FLastEditCol; }

    // The text a cell shows and its editor starts with.
    std::function<QString(int ARow, int ACol)> OnGetEditText;
    // The finished text of a cell's editor.
    std::function<void(int ARow, int ACol, const QString& Text)> OnSetEditText;
    // Paints a data cell over the grid's own background and selection; unset: the text left-aligned.
    std::function<void(QPainter& Canvas, const QRect& Rect, int ARow, int ACol, bool Selected)> OnDrawCell;
    // Asked before a cell the user clicks becomes current, and for Enter or F2 on the current cell;
    // false refuses it (the form has opened its picker).
    std::function<bool(int ARow, int ACol)> OnSelectCell;

    // Items: "ROW,COL" of every data cell.
    QStringList ItemNames() const override;
    forms::ItemResult SetItemValue(const QString& item, const QString& value) override;
    forms::ItemResult PressItem(const QString& item) override;

    // Repaints every cell (after the form changed what they show).
    void Invalidate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class TModel;
    class TDelegate;
    friend class TModel;
    friend class TDelegate;
    bool Choose(const QModelIndex& Index);
    QModelIndex CellOf(const QString& Item) const;

    TModel* FModel;
    int FLastEditCol = -1;
    int FLastEditRow = -1;
    QPersistentModelIndex FPickedOnPress; // the cell whose picker the last press opened
};
