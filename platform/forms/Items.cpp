// Items inside controls: the addresses and the one adapter for Qt's item views.

#include "forms/Controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

namespace forms {

namespace detail {

Address ParseAddress(const QString& text)
{
    const qsizetype open = text.indexOf(u'[');
    if (open <= 0 || !text.endsWith(u']'))
        return {text.trimmed(), {}, false};
    return {text.left(open).trimmed(), text.mid(open + 1, text.size() - open - 2), true};
}

QString NameList(QStringList names)
{
    names.removeAll(QString());
    constexpr qsizetype shown = 40;
    const qsizetype more = names.size() - shown;
    if (more > 0)
        names.resize(shown);
    QString text = names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
    if (more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}

} // namespace detail

ItemResult ItemControl::SetItemValue(const QString&, const QString&)
{
    return ItemResult::Refused;
}

ItemResult ItemControl::ClickItem(const QString& item, bool)
{
    return PressItem(item);
}

namespace {

QString Caption(const QModelIndex& index)
{
    return index.data(Qt::DisplayRole).toString();
}

// Index of a row under a parent by its caption, or by its number when no row has that caption.
int RowOf(const QAbstractItemModel* model, const QModelIndex& parent, int column, const QString& key)
{
    const int rows = model->rowCount(parent);
    for (int r = 0; r < rows; ++r)
        if (Caption(model->index(r, column, parent)) == key)
            return r;
    bool ok = false;
    const int n = key.trimmed().toInt(&ok);
    return ok && n >= 0 && n < rows ? n : -1;
}

// One adapter for every QAbstractItemView: a list by row, a table by cell, a tree by path.
class ItemViewItems : public QObject, public ItemControl {
public:
    explicit ItemViewItems(QAbstractItemView* view) : QObject(view), view_(view)
    {
        setObjectName(QStringLiteral("forms_items"));
    }

    QStringList ItemNames() const override
    {
        QStringList names;
        const QAbstractItemModel* model = view_->model();
        if (!model)
            return names;
        const QModelIndex root = view_->rootIndex();
        if (qobject_cast<QTreeView*>(view_)) {
            std::function<void(const QModelIndex&, const QString&)> walk = [&](const QModelIndex& parent,
                                                                               const QString& path) {
                for (int r = 0; r < model->rowCount(parent) && names.size() < 1000; ++r) {
                    const QModelIndex i = model->index(r, 0, parent);
                    const QString p = path.isEmpty() ? Caption(i) : path + u'/' + Caption(i);
                    names << p;
                    walk(i, p);
                }
            };
            walk(root, QString());
        } else if (qobject_cast<QTableView*>(view_)) {
            for (int r = 0; r < model->rowCount(root) && names.size() < 1000; ++r)
                for (int c = 0; c < model->columnCount(root); ++c)
                    names << QStringLiteral("%1,%2").arg(r).arg(c);
        } else {
            for (int r = 0; r < model->rowCount(root) && names.size() < 1000; ++r)
                names << Caption(model->index(r, Column(), root));
        }
        return names;
    }

    ItemResult SetItemValue(const QString& item, const QString& value) override
    {
        const QModelIndex index = Find(item);
        if (const ItemResult r = Usable(index); r != ItemResult::Done)
            return r;
        const Qt::ItemFlags flags = index.flags();
        if (flags & Qt::ItemIsEditable)
            return Edit(index, value);
        if (flags & Qt::ItemIsUserCheckable) {
            bool ok = false;
            const bool on = detail::ToBool(value, &ok);
            return ok && view_->model()->setData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole)
                       ? ItemResult::Done
                       : ItemResult::Refused;
        }
        return ItemResult::Refused;
    }

    ItemResult PressItem(const QString& item) override
    {
        const QModelIndex index = Find(item);
        if (const ItemResult r = Usable(index); r != ItemResult::Done)
            return r;
        MakeCurrent(index);
        Q_EMIT view_->activated(index);
        return ItemResult::Done;
    }

    ItemResult ClickItem(const QString& item, bool twice) override
    {
        const QModelIndex index = Find(item);
        if (const ItemResult r = Usable(index); r != ItemResult::Done)
            return r;
        const bool singleActivates =
            view_->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view_);
        MakeCurrent(index);
        Q_EMIT view_->pressed(index);
        Q_EMIT view_->clicked(index);
        if (twice)
            Q_EMIT view_->doubleClicked(index);
        if (twice != singleActivates)
            Q_EMIT view_->activated(index);
        return ItemResult::Done;
    }

private:
    int Column() const
    {
        if (auto* list = qobject_cast<QListView*>(view_))
            return list->modelColumn();
        return 0;
    }

    QModelIndex Find(const QString& item) const
    {
        const QAbstractItemModel* model = view_->model();
        if (!model)
            return {};
        const QModelIndex root = view_->rootIndex();
        if (qobject_cast<QTreeView*>(view_)) {
            QModelIndex node = root;
            for (const QString& caption : item.split(u'/')) {
                const int r = RowOf(model, node, 0, caption);
                if (r < 0)
                    return {};
                node = model->index(r, 0, node);
            }
            return node;
        }
        if (qobject_cast<QTableView*>(view_)) {
            const QStringList cell = item.split(u',');
            bool okRow = false, okColumn = cell.size() == 2;
            const int row = cell[0].trimmed().toInt(&okRow);
            const int column = cell.size() == 2 ? cell[1].trimmed().toInt(&okColumn) : 0;
            if (okRow && okColumn && cell.size() <= 2)
                return model->index(row, column, root); // invalid when out of range
            for (int r = 0; r < model->rowCount(root); ++r)
                for (int c = 0; c < model->columnCount(root); ++c)
                    if (Caption(model->index(r, c, root)) == item)
                        return model->index(r, c, root);
            return {};
        }
        const int r = RowOf(model, root, Column(), item);
        return r < 0 ? QModelIndex() : model->index(r, Column(), root);
    }

    static ItemResult Usable(const QModelIndex& index)
    {
        if (!index.isValid())
            return ItemResult::NoItem;
        return index.flags() & Qt::ItemIsEnabled ? ItemResult::Done : ItemResult::Disabled;
    }

    void MakeCurrent(const QModelIndex& index)
    {
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            if (auto* tree = qobject_cast<QTreeView*>(view_))
                tree->expand(p);
        view_->setCurrentIndex(index);
        view_->scrollTo(index);
    }

    // Edits the item through its delegate's editor, as a user would; the model directly when the
    // view opens none.
    ItemResult Edit(const QModelIndex& index, const QString& value)
    {
        MakeCurrent(index);
        const QObjectList before = view_->viewport()->children();
        view_->edit(index);
        QWidget* editor = nullptr;
        for (QObject* o : view_->viewport()->children())
            if (o->isWidgetType() && !before.contains(o))
                editor = static_cast<QWidget*>(o);
        if (!editor)
            return view_->model()->setData(index, value, Qt::EditRole) ? ItemResult::Done : ItemResult::Refused;
        QAbstractItemDelegate* delegate = view_->itemDelegateForIndex(index);
        const bool taken = detail::PutValue(editor, value);
        // Leaving the editor has committed and closed it already with most delegates.
        if (!editor->isHidden()) {
            if (taken)
                Q_EMIT delegate->commitData(editor);
            Q_EMIT delegate->closeEditor(editor, taken ? QAbstractItemDelegate::NoHint
                                                       : QAbstractItemDelegate::RevertModelCache);
        }
        return taken ? ItemResult::Done : ItemResult::Refused;
    }

    QAbstractItemView* view_;
};

} // namespace

ItemControl* ItemsOf(QWidget* control)
{
    if (!control)
        return nullptr;
    if (auto* own = dynamic_cast<ItemControl*>(control))
        return own;
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view)
        return nullptr;
    for (QObject* child : view->children())
        if (auto* adapter = dynamic_cast<ItemViewItems*>(child))
            return adapter;
    return new ItemViewItems(view);
}

} // namespace forms
