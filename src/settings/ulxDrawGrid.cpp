#include "settings/ulxDrawGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

class TDrawGrid::TModel : public QAbstractTableModel {
public:
    explicit TModel(TDrawGrid* grid) : QAbstractTableModel(grid), FGrid(grid) {}

    int Rows = 0;
    QStringList Titles;
    QList<int> Editable;

    void Reset(int rows)
    {
        beginResetModel();
        Rows = rows;
        endResetModel();
    }
    void SetTitles(const QStringList& titles)
    {
        beginResetModel();
        Titles = titles;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(Titles.size()); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < Titles.size())
            return Titles[section];
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || !FGrid->OnGetEditText)
            return {};
        return FGrid->OnGetEditText(index.row(), index.column());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && Editable.contains(index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }
    // The editor's final text: handed on once, for the cell whose editor it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.row() != FGrid->FLastEditRow || index.column() != FGrid->FLastEditCol)
            return false;
        FGrid->FLastEditRow = FGrid->FLastEditCol = -1;
        if (FGrid->OnSetEditText)
            FGrid->OnSetEditText(index.row(), index.column(), value.toString());
        FGrid->Invalidate();
        return true;
    }

private:
    TDrawGrid* FGrid;
};

class TDrawGrid::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TDrawGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        FGrid->FLastEditRow = index.row();
        FGrid->FLastEditCol = index.column();
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        FGrid->FLastEditRow = FGrid->FLastEditCol = -1;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        FGrid->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, FGrid);
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        if (FGrid->OnDrawCell)
            FGrid->OnDrawCell(*painter, option.rect, index.row(), index.column(), selected);
        else
            painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              index.data().toString());
        painter->restore();
    }

private:
    TDrawGrid* FGrid;
};

TDrawGrid::TDrawGrid(QWidget* parent) : QTableView(parent), FModel(new TModel(this))
{
    setModel(FModel);
    setItemDelegate(new TDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(false);
}

TDrawGrid::~TDrawGrid() = default;

int TDrawGrid::RowCount() const
{
    return FModel->Rows;
}

int TDrawGrid::ColCount() const
{
    return int(FModel->Titles.size());
}

void TDrawGrid::SetRowCount(int Rows)
{
    const int row = Row(), col = Col();
    // No cell is painted while the rows change.
    setUpdatesEnabled(false);
    FModel->Reset(std::max(Rows, 0));
    if (row >= 0 && row < FModel->Rows)
        SetCurrentCell(row, col);
    setUpdatesEnabled(true);
}

void TDrawGrid::SetColumns(const QStringList& Titles, const QList<int>& Widths)
{
    FModel->SetTitles(Titles);
    // A column narrower than its bold title grows to it; the widest column gives the room, so the
    // table keeps its width.
    QList<int> widths = Widths;
    const auto widest = std::max_element(widths.begin(), widths.end());
    for (int i = 0; i < widths.size(); ++i) {
        const int title = horizontalHeader()->sectionSizeHint(i);
        if (widths[i] < title && widest != widths.end() && widest - widths.begin() != i) {
            *widest -= title - widths[i];
            widths[i] = title;
        }
    }
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths[i]);
}

void TDrawGrid::SetEditableColumns(const QList<int>& Columns)
{
    FModel->Editable = Columns;
}

int TDrawGrid::Row() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int TDrawGrid::Col() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TDrawGrid::SetCurrentCell(int ARow, int ACol)
{
    const QModelIndex index = FModel->index(ARow, std::max(ACol, 0));
    if (!index.isValid()) {
        selectionModel()->clear();
        return;
    }
    setCurrentIndex(index);
}

void TDrawGrid::Invalidate()
{
    viewport()->update();
}

bool TDrawGrid::Choose(const QModelIndex& Index)
{
    if (OnSelectCell && !OnSelectCell(Index.row(), Index.column()))
        return false;
    setCurrentIndex(Index);
    return true;
}

void TDrawGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter on a cell without a picker is the form's (its default button); F2 there edits the cell.
    const int key = event->key();
    const bool opening = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2;
    if (opening && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != EditingState &&
        currentIndex().isValid() && OnSelectCell && !OnSelectCell(Row(), Col())) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDrawGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    FPickedOnPress = QPersistentModelIndex();
    if (index.isValid() && index != currentIndex() && OnSelectCell && !OnSelectCell(index.row(), index.column())) {
        FPickedOnPress = index;
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The current cell, reached by the keys, opens its picker on a double click; another cell's picker
    // was opened by the press before it.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index == FPickedOnPress) {
        event->accept();
        return;
    }
    if (index.isValid() && index == currentIndex() && OnSelectCell && !OnSelectCell(index.row(), index.column())) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

QModelIndex TDrawGrid::CellOf(const QString& Item) const
{
    const QStringList parts = Item.split(u',');
    if (parts.size() != 2)
        return {};
    bool okRow = false, okCol = false;
    const int row = parts[0].trimmed().toInt(&okRow), col = parts[1].trimmed().toInt(&okCol);
    return okRow && okCol ? FModel->index(row, col) : QModelIndex();
}

QStringList TDrawGrid::ItemNames() const
{
    QStringList names;
    for (int r = 0; r < FModel->Rows && names.size() < 1000; ++r)
        for (int c = 0; c < ColCount(); ++c)
            names << QStringLiteral("%1,%2").arg(r).arg(c);
    return names;
}

forms::ItemResult TDrawGrid::SetItemValue(const QString& item, const QString& value)
{
    const QModelIndex index = CellOf(item);
    if (!index.isValid())
        return forms::ItemResult::NoItem;
    if (!(FModel->flags(index) & Qt::ItemIsEditable))
        return forms::ItemResult::Refused;
    if (!Choose(index))
        return forms::ItemResult::Disabled;
    // As the user would: the editor opens on the cell and closes with the typed text.
    FLastEditRow = index.row();
    FLastEditCol = index.column();
    FModel->setData(index, value, Qt::EditRole);
    return forms::ItemResult::Done;
}

forms::ItemResult TDrawGrid::PressItem(const QString& item)
{
    const QModelIndex index = CellOf(item);
    if (!index.isValid())
        return forms::ItemResult::NoItem;
    if (index != currentIndex())
        Choose(index);
    return forms::ItemResult::Done;
}
