#include "forms/Controls.h"
#include "forms/Messages.h"

#include "automation/Automation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

namespace forms {

namespace detail {

bool ToBool(const QString& v, bool* ok)
{
    const QString s = v.trimmed().toLower();
    *ok = true;
    if (s == u"1" || s == u"true" || s == u"on" || s == u"yes" || s == u"checked")
        return true;
    if (s == u"0" || s == u"false" || s == u"off" || s == u"no" || s == u"unchecked")
        return false;
    *ok = false;
    return false;
}

} // namespace detail

namespace {

using detail::ToBool;

const char* const ResultProperty = "modalResult";

// The widget whose window is the owner handle, when it lives in this process.
QWidget* OwnerWidget()
{
    const std::intptr_t handle = Application::Handle();
    if (handle == 0)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (static_cast<std::intptr_t>(w->internalWinId()) == handle)
            return w;
    return nullptr;
}

QString Plain(QString caption) // a caption without its hotkey marks
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption;
}

[[noreturn]] void Fail(const QWidget* form, const QString& what)
{
    const QString name = form->objectName().isEmpty() ? QString::fromLatin1(typeid(*form).name()) : form->objectName();
    throw automation::Exception(QStringLiteral("dialog %1: %2").arg(name, what));
}

bool ToDouble(QString v, double* out)
{
    bool ok = false;
    *out = v.trimmed().replace(u',', u'.').toDouble(&ok);
    return ok;
}

// Types into a line edit as the user would: focus in, the text replaced, focus out. False when the edit
// refused the text (key filter, validator, length limit). A plain QLineEdit takes the whole text as one
// key event (its validator and length limit still judge it; a long value would cost a relayout per
// key); an edit class of our own may filter keys, so it gets them one by one.
bool TypeInto(QLineEdit* edit, const QString& value)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &in);
    edit->selectAll();
    edit->insert(QString());
    // What the user has typed so far: the text without an inline completion's selected tail.
    auto typed = [edit] {
        return edit->hasSelectedText() ? edit->text().remove(edit->selectionStart(), edit->selectedText().size())
                                       : edit->text();
    };
    bool taken = true;
    if (typeid(*edit) == typeid(QLineEdit) && !value.isEmpty()) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, value);
        QCoreApplication::sendEvent(edit, &press);
        taken = typed() == value;
    } else {
        for (const char32_t c : value.toUcs4()) {
            const QString before = typed();
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
            QCoreApplication::sendEvent(edit, &press);
            taken = taken && typed() != before;
        }
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    return taken;
}

bool ToInt(const QString& v, int* out)
{
    bool ok = false;
    *out = v.trimmed().toInt(&ok);
    return ok;
}

template <class Text> QStringList Items(int count, Text text)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << text(i);
    return items;
}

// Index of an item by its text, or by its number when no item has that text; -1 when neither.
int ItemIndex(const QStringList& items, const QString& value)
{
    const qsizetype byText = items.indexOf(value);
    if (byText >= 0)
        return static_cast<int>(byText);
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok && n >= 0 && n < items.size() ? n : -1;
}

// Puts a value into a control; false when the control cannot take it.
bool Put(QWidget* w, const QString& value)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return !edit->isReadOnly() && TypeInto(edit, value);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const QStringList items = Items(combo->count(), [combo](int i) { return combo->itemText(i); });
        const int index = ItemIndex(items, value);
        if (index < 0 && !combo->isEditable())
            return false;
        if (index >= 0 && (!combo->isEditable() || items[index] == value)) {
            combo->setCurrentIndex(index);
            Q_EMIT combo->activated(index);
            Q_EMIT combo->textActivated(combo->itemText(index));
            return true;
        }
        return TypeInto(combo->lineEdit(), value);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        bool ok = false;
        const bool on = ToBool(value, &ok);
        if (!ok || !button->isCheckable())
            return false;
        if (button->isChecked() != on)
            button->click();
        if (button->isChecked() != on)
            button->setChecked(on);
        return button->isChecked() == on;
    }
    int n = 0;
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return ToInt(value, &n) && (spin->setValue(n), true);
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
        double d = 0;
        if (!ToDouble(value, &d))
            return false;
        spin->setValue(d);
        return true;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        int index = ItemIndex(Items(tabs->count(), [tabs](int i) { return Plain(tabs->tabText(i)); }), Plain(value));
        for (int i = 0; index < 0 && i < tabs->count(); ++i)
            if (tabs->widget(i)->objectName() == value)
                index = i;
        if (index >= 0)
            tabs->setCurrentIndex(index);
        return index >= 0;
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(w))
        return ToInt(value, &n) && (slider->setValue(n), true);
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        const int index = ItemIndex(Items(list->count(), [list](int i) { return list->item(i)->text(); }), value);
        if (index >= 0)
            list->setCurrentRow(index);
        return index >= 0;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        if (!text->isReadOnly())
            text->setPlainText(value);
        return !text->isReadOnly();
    }
    if (auto* text = qobject_cast<QTextEdit*>(w)) {
        if (!text->isReadOnly())
            text->setPlainText(value);
        return !text->isReadOnly();
    }
    if (auto* picker = qobject_cast<QColorDialog*>(w)) {
        const QColor color = detail::ReadColor(value);
        if (color.isValid())
            picker->setCurrentColor(color);
        return color.isValid();
    }
    const QMetaProperty user = w->metaObject()->userProperty();
    return user.isValid() && user.isWritable() && user.write(w, value);
}

// A control, button or action of one window, not of the forms it owns.
template <class T> T* InWindow(QWidget* window, const QString& name)
{
    for (T* c : window->findChildren<T*>(name))
        if constexpr (std::is_base_of_v<QWidget, T>) {
            if (c->window() == window)
                return c;
        } else {
            return c;
        }
    return nullptr;
}

QAbstractButton* FindButton(QWidget* window, const QString& name)
{
    if (auto* b = InWindow<QAbstractButton>(window, name))
        return b;
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && !b->text().isEmpty() && Plain(b->text()) == Plain(name))
            return b;
    return nullptr;
}

// An action of a menu (its submenus included) or of a window, by object name, else by caption.
QAction* FindAction(const QList<QAction*>& actions, const QString& name)
{
    for (QAction* a : actions)
        if (a->objectName() == name)
            return a;
    for (QAction* a : actions)
        if (!a->isSeparator() && !a->text().isEmpty() && Plain(a->text()) == Plain(name))
            return a;
    return nullptr;
}

QList<QAction*> MenuActions(QMenu* menu)
{
    QList<QAction*> all;
    for (QAction* a : menu->actions()) {
        all << a;
        if (a->menu() && a->menu() != menu)
            all << MenuActions(a->menu());
    }
    return all;
}

QStringList ActionNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* a : actions)
        if (!a->isSeparator())
            names << (a->objectName().isEmpty() ? Plain(a->text()) : a->objectName());
    return names;
}

// Hands the windows' stored label texts to Qt as plain text instead of letting it guess rich text, and
// lets Tab leave its multi-line texts as it leaves every other control (a keyboard user would be kept
// in a memo).
void PrepareControls(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
    for (QPlainTextEdit* text : window->findChildren<QPlainTextEdit*>())
        text->setTabChangesFocus(true);
    for (QTextEdit* text : window->findChildren<QTextEdit*>())
        text->setTabChangesFocus(true);
}

// The list, table, tree or grid a widget is, or the one whose cell editor it is; null for any other
// widget. A grid that paints its own cells is known by its items (ItemControl).
QWidget* ItemsControlOf(QWidget* w)
{
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p) || dynamic_cast<ItemControl*>(p))
            return p;
    return nullptr;
}

// The control that Tab (next) or Shift+Tab reaches from a control, passing over the control's own
// parts; null when the window has no other.
QWidget* StopBeside(QWidget* control, bool next)
{
    QWidget* window = control->window();
    const auto step = [next](QWidget* w) { return next ? w->nextInFocusChain() : w->previousInFocusChain(); };
    for (QWidget* w = step(control); w && w != control; w = step(w))
        if (!control->isAncestorOf(w) && w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            w->isEnabled() && w->isVisibleTo(window))
            return w;
    return nullptr;
}

// What every form's controls do differently from Qt's defaults:
//  - hints are stored text too: shown as plain text;
//  - a list, table or tree that gets the focus with no current item keeps it so: Qt would make its
//    first item current, and the form would take that item for the user's choice;
//  - Tab and Shift+Tab leave a list, table, tree or grid (an open cell editor keeps its text) for the
//    next control, so that a keyboard user reaches the form's buttons; Ctrl+Tab and Ctrl+Shift+Tab move
//    between its cells, as the arrows do.
class FormControls : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::ToolTip && type != QEvent::FocusIn && type != QEvent::KeyPress) ||
            !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!dynamic_cast<Form*>(w->window()))
            return false;
        if (type == QEvent::FocusIn) {
            auto* view = qobject_cast<QAbstractItemView*>(w);
            if (view && view->selectionModel() && !view->currentIndex().isValid() &&
                !view->selectionModel()->hasSelection())
                view->setCurrentIndex(QModelIndex()); // none, as set by the form: focus leaves it none
            return false;
        }
        if (type == QEvent::KeyPress)
            return TabKey(w, static_cast<QKeyEvent*>(event));
        if (!Qt::mightBeRichText(w->toolTip()))
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Qt::convertFromPlainText(w->toolTip()), w);
        return true;
    }

private:
    // The key sent again to the view with its Tab navigation as the key asks for.
    bool TabKey(QWidget* w, QKeyEvent* key)
    {
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || (key->modifiers() & Qt::AltModifier) ||
            resending_)
            return false;
        QWidget* control = ItemsControlOf(w);
        if (!control)
            return false;
        const bool cells = key->modifiers() & Qt::ControlModifier;
        auto* view = qobject_cast<QAbstractItemView*>(control);
        if (!view) {
            // A grid that paints its own cells moves between them itself; its parts (an in-place editor)
            // lead back into it, so the focus goes straight to the control beside it.
            if (cells || w == control)
                return false;
            const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            QWidget* to = StopBeside(control, next);
            (to ? to : control)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        const bool navigation = view->tabKeyNavigation();
        if (w == view && navigation == cells)
            return false; // the view does it itself
        if (w != view) {
            if (cells)
                return false; // the editor's own
            view->setFocus(Qt::TabFocusReason); // the editor hands its text on as it loses the focus
        }
        view->setTabKeyNavigation(cells);
        QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        static_cast<ushort>(key->count()));
        resending_ = true;
        QCoreApplication::sendEvent(view, &again);
        resending_ = false;
        view->setTabKeyNavigation(navigation);
        return true;
    }
    bool resending_ = false;
};

void SendClick(QWidget* w, QPoint at, bool twice)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        w = area->viewport();
    const QPointF local(at), global(w->mapToGlobal(at));
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

int& ScriptedDepth()
{
    static int depth = 0;
    return depth;
}

struct Dispatching {
    int depth = 0;
    std::exception_ptr failure; // the first failure of the innermost dispatch
};
Dispatching& Dispatches()
{
    static Dispatching state;
    return state;
}

} // namespace

namespace detail {

bool PutValue(QWidget* control, const QString& value)
{
    return Put(control, value);
}

void Dispatch(const std::function<void()>& run)
{
    Dispatching& d = Dispatches();
    const std::exception_ptr outer = std::exchange(d.failure, nullptr);
    ++d.depth;
    std::exception_ptr failure;
    try {
        run();
    } catch (...) {
        failure = std::current_exception();
    }
    --d.depth;
    // The kept failure came first: what the answer raised after it is a consequence.
    if (d.failure)
        failure = d.failure;
    d.failure = outer;
    if (failure)
        std::rethrow_exception(failure);
}

void Settle(QWidget* window)
{
    if (Application::CanShowWindows())
        window->raise();
    window->activateWindow();
    // The window system answers the show and the activation through events; a window that is not
    // activated in time is used as it is.
    QDeadlineTimer deadline(5000);
    const auto settled = [window] {
        return window->isActiveWindow() && window->windowHandle() && window->windowHandle()->isExposed();
    };
    while (window->isVisible() && !settled() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
}

bool RunContained(const std::function<void()>& run)
{
    Dispatching& d = Dispatches();
    if (d.depth == 0) {
        run();
        return true;
    }
    if (d.failure)
        return false;
    try {
        run();
        return true;
    } catch (...) {
        d.failure = std::current_exception();
        return false;
    }
}

} // namespace detail

bool InScriptedRun()
{
    return ScriptedDepth() > 0;
}

// A scripted run of a form, and the answer's verbs (a friend of Form).
struct Scripted {
    explicit Scripted(Form* form) : form_(form)
    {
        form_->scripted_ = true;
        ++ScriptedDepth();
    }
    ~Scripted()
    {
        form_->scripted_ = false;
        --ScriptedDepth();
    }
    Scripted(const Scripted&) = delete;
    Scripted& operator=(const Scripted&) = delete;

    // The running form, then every modeless form on screen (the find dialog of a modal owner).
    std::vector<QWidget*> Windows() const
    {
        std::vector<QWidget*> windows{form_};
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form_ && w->isVisible() && !w->isModal() && dynamic_cast<Form*>(w))
                windows.push_back(w);
        return windows;
    }

    QStringList ControlNames() const
    {
        QStringList names;
        for (QWidget* window : Windows())
            for (QWidget* w : window->findChildren<QWidget*>())
                if (w->window() == window && !w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"))
                    names << w->objectName();
        return names;
    }

    QList<QAction*> Actions() const
    {
        QList<QAction*> actions;
        for (QWidget* window : Windows())
            actions << window->findChildren<QAction*>();
        return actions;
    }

    // A refusal while an answer is applied names the part of it that was refused.
    [[noreturn]] void Fail(const QString& what) const
    {
        if (applying_)
            detail::RefuseAnswer({answer_, part_});
        forms::Fail(form_, what);
    }

    QWidget* Control(const QString& name) const
    {
        for (QWidget* window : Windows())
            if (QWidget* w = InWindow<QWidget>(window, name)) {
                if (!w->isEnabled())
                    Fail(QStringLiteral("control %1 is disabled").arg(name));
                return w;
            }
        Fail(QStringLiteral("no control %1; the form has: %2").arg(name, detail::NameList(ControlNames())));
    }

    ItemControl* Items(const QString& name) const
    {
        ItemControl* items = ItemsOf(Control(name));
        if (!items)
            Fail(QStringLiteral("control %1 has no items").arg(name));
        return items;
    }

    void Check(ItemResult result, const detail::Address& a, ItemControl* items, const QString& refusal) const
    {
        switch (result) {
        case ItemResult::Done:
            return;
        case ItemResult::NoItem:
            Fail(QStringLiteral("no item %1 in %2; it has: %3")
                     .arg(a.item, a.control, detail::NameList(items->ItemNames())));
        case ItemResult::Disabled:
            Fail(QStringLiteral("item %1 of %2 is disabled").arg(a.item, a.control));
        case ItemResult::Refused:
            Fail(QStringLiteral("item %1 of %2 %3").arg(a.item, a.control, refusal));
        }
    }

    void Values(const DialogAnswer& answer) const
    {
        for (part_ = 0; part_ < answer.values.size(); ++part_) {
            const auto& [name, value] = answer.values[part_];
            const detail::Address a = detail::ParseAddress(name);
            if (a.hasItem) {
                ItemControl* items = Items(a.control);
                Check(items->SetItemValue(a.item, value), a, items,
                      QStringLiteral("does not take the value \"%1\"").arg(value));
            } else if (!Put(Control(a.control), value)) {
                Fail(QStringLiteral("control %1 does not take the value \"%2\"").arg(a.control, value));
            }
        }
    }

    void CloseMenu() const
    {
        if (QMenu* menu = form_->openMenu_)
            menu->hide();
        form_->openMenu_ = nullptr;
    }

    // Chooses an item of a shown menu as the keyboard would, so that a running exec returns it.
    void Choose(QMenu* menu, QAction* action) const
    {
        if (!action->isEnabled())
            Fail(QStringLiteral("menu item %1 is disabled").arg(action->objectName()));
        if (menu->actions().contains(action)) {
            menu->setActiveAction(action);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
        } else {
            action->trigger(); // in a submenu
        }
        if (menu->isVisible())
            menu->hide();
    }

    void Press(const QString& name) const
    {
        if (name.isEmpty()) {
            QAbstractButton* button = form_->defaultButton_;
            if (!button)
                Fail(QStringLiteral("no default button"));
            Click(button);
            return;
        }
        if (QMenu* menu = form_->openMenu_; menu && menu->isVisible())
            if (QAction* action = FindAction(MenuActions(menu), name)) {
                form_->openMenu_ = nullptr;
                Choose(menu, action);
                return;
            }
        CloseMenu();
        if (const detail::Address a = detail::ParseAddress(name); a.hasItem) {
            ItemControl* items = Items(a.control);
            Check(items->PressItem(a.item), a, items, QStringLiteral("has no button"));
            return;
        }
        for (QWidget* window : Windows())
            if (QAbstractButton* button = FindButton(window, name)) {
                Click(button);
                return;
            }
        if (QAction* action = FindAction(Actions(), name)) {
            if (!action->isEnabled())
                Fail(QStringLiteral("menu item %1 is disabled").arg(name));
            action->trigger();
            return;
        }
        QStringList buttons;
        for (QWidget* window : Windows())
            for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
                if (b->window() == window)
                    buttons << (b->objectName().isEmpty() ? Plain(b->text()) : b->objectName());
        Fail(QStringLiteral("no button %1; the form has buttons: %2; menu items: %3")
                 .arg(name, detail::NameList(buttons), detail::NameList(ActionNames(Actions()))));
    }

    void Click(QAbstractButton* button) const
    {
        if (!button->isEnabled())
            Fail(QStringLiteral("button %1 is disabled").arg(button->objectName()));
        button->click();
    }

    void ClickAt(const DialogAnswer& answer) const
    {
        const bool twice = answer.verb == DialogAnswer::DoubleClick;
        const detail::Address a = detail::ParseAddress(answer.button);
        if (a.hasItem) {
            ItemControl* items = Items(a.control);
            Check(items->ClickItem(a.item, twice), a, items, QStringLiteral("takes no click"));
            return;
        }
        QWidget* w = Control(a.control);
        SendClick(w, answer.at.value_or(w->rect().center()), twice);
    }

    // Opens the control's context menu as the keyboard's menu key would: its about-to-show handlers
    // run. A menu that runs its own loop (exec) takes the next answer when it is one of its items.
    void OpenMenu(const QString& name) const
    {
        QWidget* w = Control(name);
        struct Watch : QObject {
            QPointer<QMenu> menu;
            bool opened = false; // a menu of its own loop is gone when the event returns
            std::shared_ptr<bool> sending = std::make_shared<bool>(true);
            const Scripted* run = nullptr;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                auto* shown = qobject_cast<QMenu*>(watched);
                if (event->type() != QEvent::Show || !shown || opened)
                    return false;
                menu = shown;
                opened = true;
                QTimer::singleShot(0, shown, [shown, sending = sending, run = run] {
                    if (*sending && shown->isVisible() && !detail::RunContained([&] { run->ChooseInLoop(shown); }))
                        shown->hide();
                });
                return false;
            }
        } watch;
        watch.run = this;
        qApp->installEventFilter(&watch);
        const QPoint centre = w->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, w->mapToGlobal(centre));
        QCoreApplication::sendEvent(w, &event);
        *watch.sending = false;
        qApp->removeEventFilter(&watch);
        if (!watch.opened)
            Fail(QStringLiteral("control %1 opened no menu").arg(name));
        if (watch.menu && watch.menu->isVisible())
            form_->openMenu_ = watch.menu;
    }

    void ChooseInLoop(QMenu* menu) const
    {
        if (HasDialogAnswer()) {
            const DialogAnswer& next = NextDialogAnswer();
            if (next.verb == DialogAnswer::Press && next.values.empty())
                if (QAction* action = FindAction(MenuActions(menu), next.button)) {
                    TakeDialogAnswer();
                    Choose(menu, action);
                    return;
                }
        }
        menu->hide();
    }

    void Close(const QString& name) const
    {
        if (name.isEmpty() || name == form_->objectName()) {
            form_->close();
            return;
        }
        QStringList open;
        for (QWidget* window : Windows()) {
            if (window->objectName() == name) {
                window->close();
                return;
            }
            open << window->objectName();
        }
        Fail(QStringLiteral("no form %1 to close; open: %2").arg(name, detail::NameList(open)));
    }

    void Apply(const DialogAnswer& answer) const
    {
        // Taken just before it is applied: its number among the answers taken.
        applying_ = true;
        answer_ = TakenDialogAnswers();
        part_ = answer.values.size();
        if (answer.verb == DialogAnswer::File)
            Fail(QStringLiteral("the next answer is for a file dialog, but this form is open"));
        if (answer.verb != DialogAnswer::Press || !answer.values.empty())
            CloseMenu();
        Values(answer);
        part_ = answer.values.size();
        switch (answer.verb) {
        case DialogAnswer::Press:
            Press(answer.button);
            break;
        case DialogAnswer::Click:
        case DialogAnswer::DoubleClick:
            ClickAt(answer);
            break;
        case DialogAnswer::Menu:
            OpenMenu(answer.button);
            break;
        case DialogAnswer::Close:
            Close(answer.button);
            break;
        case DialogAnswer::File:
            break;
        }
    }

    Form* form_;
    // The answer being applied (its number among those taken) and the part of it reached.
    mutable bool applying_ = false;
    mutable std::size_t answer_ = 0, part_ = 0;
};

Form::Form(QWidget* owner) : QDialog(owner ? owner : OwnerWidget())
{
    detail::LoadTranslations();
    setWindowIcon(Application::Icon());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    static const bool controls = [] {
        qApp->installEventFilter(new FormControls(qApp));
        return true;
    }();
    (void)controls;
}

void Form::SetModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone)
        done(result);
}

void Form::SetButtonResult(QAbstractButton* button, int result)
{
    const bool connected = button->property(ResultProperty).isValid();
    button->setProperty(ResultProperty, result);
    if (!connected)
        QObject::connect(button, &QAbstractButton::clicked, this, [this, button] {
            if (const int r = button->property(ResultProperty).toInt())
                SetModalResult(r);
        });
}

void Form::SetDefaultButton(QPushButton* button)
{
    if (defaultButton_)
        defaultButton_->setDefault(false);
    defaultButton_ = button;
    if (button)
        button->setDefault(true);
}

void Form::SetCancelButton(QAbstractButton* button)
{
    cancelButton_ = button;
}

void Form::SetHelpButton(QAbstractButton* button)
{
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { Application::HelpContext(helpContext_); });
}

void Form::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && helpContext_ != 0) {
        Application::HelpContext(helpContext_);
        return;
    }
    // Enter presses the button that has the focus, as on the host's platform, also one that is no
    // default (a form where Enter belongs to an edit turns that off, which would leave Enter dead there).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        if (auto* button = qobject_cast<QPushButton*>(focusWidget());
            button && button->window() == this && button->isEnabled() && button->isVisible()) {
            button->click();
            return;
        }
    QDialog::keyPressEvent(event);
}

bool Form::event(QEvent* event)
{
    if (event->type() == QEvent::Show)
        PrepareControls(this);
    return QDialog::event(event);
}

void Form::reject()
{
    if (cancelButton_ && cancelButton_->isEnabled())
        cancelButton_->click();
    else if (!cancelButton_)
        SetModalResult(mrCancel);
}

void Form::closeEvent(QCloseEvent* event)
{
    // The close box cancels without pressing the cancel button.
    if ((isVisible() || scripted_) && modalResult_ == mrNone)
        SetModalResult(mrCancel);
    event->accept();
}

int Form::ShowModal()
{
    int result = mrCancel;
    if (!detail::RunContained([&] { result = ShowModalNow(); }))
        modalResult_ = result = mrCancel;
    return result;
}

int Form::ShowModalNow()
{
    modalResult_ = mrNone;
    FormShow();
    if (HasDialogAnswer())
        return RunScripted();
    if (detail::ReportUnanswered(QStringLiteral("the dialog %1").arg(objectName()))) {
        modalResult_ = mrCancel;
        return modalResult_;
    }
    if (InScriptedRun() && !Application::CanShowWindows())
        forms::Fail(this, QStringLiteral("the form opens and no scripted answer is left"));
    if (!Application::CanShowWindows()) {
        qWarning().noquote()
            << QStringLiteral("dialog %1: no display and no scripted answer, cancelled").arg(objectName());
        modalResult_ = mrCancel;
        return modalResult_;
    }
    Place();
    exec();
    if (modalResult_ == mrNone) // hidden without a result
        modalResult_ = mrCancel;
    return modalResult_;
}

void Form::ShowOpen()
{
    modalResult_ = mrNone;
    FormShow();
    Open();
}

void Form::hideEvent(QHideEvent* event)
{
    // The window the form was opened over is active again, as a window manager makes it: every
    // platform then answers the next window's activation alike (one that keeps a hidden window as its
    // focus window would not activate the form again when it is shown anew).
    QDialog::hideEvent(event);
    if (QWidget* back = std::exchange(returnTo_, nullptr); back && back->isVisible())
        back->activateWindow();
}

void Form::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // A hidden form gives its window back, so that no platform keeps it as its focus window: shown
    // anew, it is a new window that the platform activates.
    if (!visible && !isVisible() && testAttribute(Qt::WA_WState_Created))
        destroy();
}

void Form::Place()
{
    if (QWidget* active = QApplication::activeWindow(); active != this)
        returnTo_ = active;
    // The size show() would give it, so that its centre is known before it appears.
    ensurePolished();
    if (layout())
        layout()->activate();
    if (!testAttribute(Qt::WA_Resized)) {
        adjustSize();
        setAttribute(Qt::WA_Resized, false);
    }
    if (!testAttribute(Qt::WA_WState_Created))
        create(); // its frame is known once the window is
    QWidget* over = nullptr;
    if (placement_ == Placement::OwnerCenter) {
        over = parentWidget() ? parentWidget()->window() : QApplication::activeModalWidget();
        if (over == this || (over && !over->isVisible()))
            over = nullptr;
    }
    QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(), frameGeometry().size());
    frame.moveCenter(over ? over->frameGeometry().center() : area.center());
    // Kept on the screen: a form wider or higher than the screen keeps its top left corner there.
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    move(frame.topLeft());
    if (!parentWidget() && Application::Handle() != 0 && Application::CanShowWindows() &&
        !windowHandle()->transientParent()) {
        // The host's window as transient parent of the native window (made once: a hidden form's
        // window is made anew when it is shown again).
        auto* owner = findChild<QWindow*>(QStringLiteral("forms_owner"), Qt::FindDirectChildrenOnly);
        if (!owner && (owner = QWindow::fromWinId(static_cast<WId>(Application::Handle())))) {
            owner->setObjectName(QStringLiteral("forms_owner"));
            static_cast<QObject*>(owner)->setParent(this); // the foreign window goes with the form
        }
        if (owner)
            windowHandle()->setTransientParent(owner);
    }
}

void Form::Open()
{
    Place();
    setAttribute(Qt::WA_ShowModal, true);
    show();
    detail::Settle(this);
}

int Form::RunScripted()
{
    const Scripted run(this);
    const bool wasModal = testAttribute(Qt::WA_ShowModal);
    // However the run ends, the form goes away as it does when the user's window closes.
    const auto closing = qScopeGuard([this, wasModal] {
        if (isVisible())
            hide();
        setAttribute(Qt::WA_ShowModal, wasModal);
    });
    Open();
    // Calls the form posted for later (a dialog opened through a queued call) run inside the run.
    const auto pending = [] { QCoreApplication::processEvents(); };
    detail::Dispatch(pending);
    while (modalResult_ == mrNone && isVisible()) {
        if (!HasDialogAnswer()) {
            detail::ReportUnanswered(QStringLiteral("the dialog %1, still open").arg(objectName()));
            forms::Fail(this, QStringLiteral("the form is still open and no scripted answer is left"));
        }
        const DialogAnswer answer = TakeDialogAnswer();
        if (!isActiveWindow()) // back from a form it opened
            detail::Settle(this);
        detail::Dispatch([&] { run.Apply(answer); });
        detail::Dispatch(pending);
    }
    run.CloseMenu();
    if (modalResult_ == mrNone) // hidden without a result
        modalResult_ = mrCancel;
    return modalResult_;
}

void Form::Apply(const DialogAnswer& answer)
{
    Scripted(this).Apply(answer);
}

} // namespace forms
