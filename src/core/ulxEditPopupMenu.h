#pragma once
// The context menu of edit fields and combo boxes: the standard editing commands with the system's
// captions, enabled from the field's state, below the custom items a dialog inserts above them.

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <array>
#include <functional>

// A custom item; ClearCustomItems tells custom items from the standard ones by this class. The caption
// "-" makes it a separator: a plain line, without the dash as text beside it.
class TulxMenuItem : public QAction {
public:
    explicit TulxMenuItem(const QString& caption, QObject* parent = nullptr);
};

class TulxEditPopupMenu : public QMenu {
public:
    // The standard items, always the last eight entries of the menu (with two separators).
    enum TStandardItem { siUndo, siCut, siCopy, siPaste, siDelete, siSelectAll };

    explicit TulxEditPopupMenu(QWidget* parent = nullptr);

    // The control the menu was opened on.
    QWidget* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(QWidget* Component) { FPopupComponent = Component; }
    // The popup component when it is an edit or a combo box, else null.
    QWidget* Edit() const;
    // Makes this menu the control's context menu (for an editable combo box, its edit's too).
    void Attach(QWidget* Control);

    // Updates the standard items from the field, then shows the menu at a screen point.
    void Popup(int X, int Y);
    void UpdateItems();

    QAction* StandardItem(TStandardItem Item) const { return FItems[Item]; }
    // A new custom item, owned by the menu but not inserted: the caller inserts it above the standard
    // items (insertAction(StandardItem(siUndo), item)).
    TulxMenuItem* CreateCustomItem(const QString& ACaption, const QKeySequence& AShortCut, bool AChecked, bool AEnabled,
                                   std::function<void(QAction* Sender)> AOnClick, int hCtx, const QString& AName,
                                   const QString& AHint);
    // Removes and frees every custom item; the standard items stay.
    void ClearCustomItems();

private:
    void CreateStandardItems();
    void LoadSystemCaptions();
    QPointer<QWidget> FPopupComponent;
    std::array<QAction*, 6> FItems{};
};
