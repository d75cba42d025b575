#include "core/ulxEditPopupMenu.h"

#include "core/ulxNumericEdit.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// The edit commands as the system's edit menu numbers them, with the default captions.
struct StandardCommand {
    int Command;
    const char* Caption;
};
constexpr StandardCommand Commands[] = {
    {0x0304, "&Undo"},  {0x0300, "Cu&t"},    {0x0301, "&Copy"},
    {0x0302, "&Paste"}, {0x0303, "&Delete"}, {0x00B1, "Select &All"},
};

// The system's edit menu: the captions the system itself shows for these commands.
QString SystemEditMenuCaption(int command)
{
    switch (command) {
    case 0x0304:
        return QStringLiteral("&Отменить");
    case 0x0300:
        return QStringLiteral("Вы&резать");
    case 0x0301:
        return QStringLiteral("&Копировать");
    case 0x0302:
        return QStringLiteral("Вст&авить");
    case 0x0303:
        return QStringLiteral("&Удалить");
    case 0x00B1:
        return QStringLiteral("Выделить &все");
    }
    return {};
}

// The field's text part: the edit itself or an editable combo box's edit.
QLineEdit* TextOf(QWidget* edit)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        return line;
    if (auto* combo = qobject_cast<QComboBox*>(edit))
        return combo->lineEdit();
    return nullptr;
}

} // namespace

TulxEditPopupMenu::TulxEditPopupMenu(QWidget* parent) : QMenu(parent)
{
    CreateStandardItems();
}

QWidget* TulxEditPopupMenu::Edit() const
{
    QWidget* c = FPopupComponent;
    return qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ? c : nullptr;
}

void TulxEditPopupMenu::Attach(QWidget* Control)
{
    auto attach = [this, Control](QWidget* w) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, Control, w](const QPoint& at) {
            SetPopupComponent(Control);
            const QPoint global = w->mapToGlobal(at);
            Popup(global.x(), global.y());
        });
    };
    attach(Control);
    if (auto* combo = qobject_cast<QComboBox*>(Control); combo && combo->lineEdit())
        attach(combo->lineEdit());
}

void TulxEditPopupMenu::Popup(int X, int Y)
{
    UpdateItems();
    popup(QPoint(X, Y));
}

void TulxEditPopupMenu::UpdateItems()
{
    QWidget* edit = Edit();
    if (!edit)
        return;
    const QLineEdit* line = TextOf(edit);
    const int selLength = line ? static_cast<int>(line->selectedText().size()) : 0;
    const bool readOnly = line && line->isReadOnly();
    const int textLength =
        static_cast<int>(line ? line->text().size() : qobject_cast<QComboBox*>(edit)->currentText().size());
    FItems[siUndo]->setEnabled(line && line->isUndoAvailable());
    FItems[siCut]->setEnabled(selLength > 0 && !readOnly);
    FItems[siCopy]->setEnabled(selLength > 0);
    FItems[siPaste]->setEnabled(!readOnly);
    FItems[siDelete]->setEnabled(selLength > 0 && !readOnly);
    FItems[siSelectAll]->setEnabled(textLength > 0 && selLength != textLength);
}

void TulxEditPopupMenu::CreateStandardItems()
{
    clear();
    // Each action works on the field the menu is open on at the time of the click.
    auto on = [this](auto&& act) {
        return [this, act] {
            if (QLineEdit* line = TextOf(Edit()))
                act(line);
        };
    };
    const std::function<void()> actions[] = {
        on([](QLineEdit* e) { e->undo(); }),
        on([](QLineEdit* e) {
            if (!e->isReadOnly())
                e->cut();
        }),
        on([](QLineEdit* e) { e->copy(); }),
        on([](QLineEdit* e) {
            if (auto* numeric = dynamic_cast<TulxNumericEdit*>(e))
                numeric->Paste();
            else if (!e->isReadOnly())
                e->paste();
        }),
        on([](QLineEdit* e) {
            if (!e->isReadOnly() && e->hasSelectedText())
                e->del();
        }),
        on([](QLineEdit* e) { e->selectAll(); }),
    };
    for (int i = 0; i < 6; ++i) {
        if (i == siCut || i == siSelectAll)
            addSeparator();
        FItems[i] = addAction(QString::fromLatin1(Commands[i].Caption));
        connect(FItems[i], &QAction::triggered, this, actions[i]);
    }
    LoadSystemCaptions();
}

void TulxEditPopupMenu::LoadSystemCaptions()
{
    for (int i = 0; i < 6; ++i)
        if (const QString caption = SystemEditMenuCaption(Commands[i].Command); !caption.isEmpty())
            FItems[i]->setText(caption);
}

TulxMenuItem::TulxMenuItem(const QString& caption, QObject* parent)
    : QAction(caption == u"-" ? QString() : caption, parent)
{
    setSeparator(caption == u"-");
}

TulxMenuItem* TulxEditPopupMenu::CreateCustomItem(const QString& ACaption, const QKeySequence& AShortCut, bool AChecked,
                                                  bool AEnabled, std::function<void(QAction* Sender)> AOnClick,
                                                  int hCtx, const QString& AName, const QString& AHint)
{
    auto* item = new TulxMenuItem(ACaption, this);
    item->setShortcut(AShortCut);
    if (AChecked) {
        item->setCheckable(true);
        item->setChecked(true);
    }
    item->setEnabled(AEnabled);
    item->setProperty("helpContext", hCtx);
    item->setObjectName(AName);
    item->setStatusTip(AHint);
    item->setToolTip(AHint.isEmpty() ? ACaption : AHint);
    if (AOnClick)
        connect(item, &QAction::triggered, this, [item, AOnClick] { AOnClick(item); });
    return item;
}

void TulxEditPopupMenu::ClearCustomItems()
{
    const QList<QAction*> items = actions();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (auto* custom = dynamic_cast<TulxMenuItem*>(*it)) {
            removeAction(custom);
            custom->deleteLater(); // may be the item whose click runs now
        }
}
