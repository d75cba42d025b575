#pragma once
// The object inspector grid: a custom-drawn property grid of rows (caption left, value right) arranged
// as a tree, that pulls every row and value through its events; its in-place editor with a list or
// dialog button, the editor's drop-down list and the hint window for texts cut by their column. Scripts
// and tests reach a row by its property path (forms::ItemControl).

#include "Inspector/KroObjectInspectorTypes.h"
#include "forms/Forms.h"

#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QScrollBar;

// Tick counts in milliseconds: the system's counter, or the source a test sets (empty: the system's).
quint64 KroTickCount();
void KroSetTickSource(std::function<quint64()> Source);

class TKroCustomObjectInspectorGrid;
class TKroObjectInspectorInplaceEditor;
class TKroObjectInspectorHintWindow;

using TKroObjectInspectorEnumPropertiesEvent =
    std::function<void(QObject* Sender, int Index, PKroObjectInspectorPropertyInfo& Info)>;
using TKroObjectInspectorGetStringValueEvent =
    std::function<void(QObject* Sender, PKroObjectInspectorPropertyInfo Info, QString& Value)>;
using TKroObjectInspectorSetStringValueEvent =
    std::function<void(QObject* Sender, PKroObjectInspectorPropertyInfo Info, const QString& Value)>;
using TKroObjectInspectorGetIntegerValueEvent =
    std::function<void(QObject* Sender, PKroObjectInspectorPropertyInfo Info, int& Value)>;
using TKroObjectInspectorSetIntegerValueEvent =
    std::function<void(QObject* Sender, PKroObjectInspectorPropertyInfo Info, int Value)>;
using TKroObjectInspectorFillListEvent =
    std::function<void(QObject* Sender, PKroObjectInspectorPropertyInfo Info, TKroStrings& List)>;
using TKroObjectInspectorShowDialogEvent =
    std::function<void(QWidget* Inspector, PKroObjectInspectorPropertyInfo Info, const QRect& EditRect)>;
using TKroObjectInspectorInfoEvent = std::function<void(QObject* Sender, PKroObjectInspectorPropertyInfo Info)>;
using TKroObjectInspectorGetCaptionEvent =
    std::function<void(QObject* Sender, PKroObjectInspectorPropertyInfo Info, QString& aCaption)>;

// What each row kind does (one row per kind, in the kinds' order).
struct TKroKindCaps {
    bool Editor, Button, ReadOnly, TextValue, List, Dialog, IntegerValue;
};
const TKroKindCaps& KroKindCaps(const TKroObjectInspectorPropertyInfo* Info);

// A text cut to 200 characters and "..." before it is measured or drawn.
QString KroCutText(const QString& Text);

// What the grid remembers of one object class between two enumerations.
class TKroObjectInspectorHistory {
public:
    TKroObjectInspectorHistory() { FExpanded.reserve(8); }
    void Clear();
    void Add(int Index);
    bool Expanded(int Index) const; // by halving: the indices are kept in ascending order
    int Count() const { return int(FExpanded.size()); }
    // Comma text: Name, TopRow, Selected, the expanded indices.
    QString SetToString(const QString& Name) const;
    // Takes a comma text; returns its name (empty, changing nothing, for fewer than 3 items).
    QString FromString(const QString& Text);

    int Selected = -1;
    int TopRow = 0;

private:
    std::vector<int> FExpanded;
};

// Where the drop-down list of an editor goes: the list's rectangle and how many rows it shows.
struct TKroDropDownPlace {
    QRect Bounds;
    int Rows = 0;
};
TKroDropDownPlace KroPlaceDropDown(const QRect& WorkArea, const QPoint& EditorTopLeft, int EditorWidth,
                                   int EditorHeight, int ItemHeight, int ItemCount, int DropDownCount, int WidestItem,
                                   int ScrollBarWidth);

class TKroObjectInspectorListBox : public QListWidget {
public:
    explicit TKroObjectInspectorListBox(TKroObjectInspectorInplaceEditor* Editor);

    int TopIndex() const;
    void SetTopIndex(int Index);

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    TKroObjectInspectorInplaceEditor* FEditor;
};

class TKroObjectInspectorInplaceEditor : public QLineEdit {
public:
    explicit TKroObjectInspectorInplaceEditor(TKroCustomObjectInspectorGrid* Inspector);

    void ShowAt(int Left, int Top, int Right, int Bottom, PKroObjectInspectorPropertyInfo Info, const QString& Value);
    void HideEditorWindow();
    void SetTextQuietly(const QString& Value);
    void DropDown();
    void CloseUp(bool Accept);
    void SelectListItem(int Index);
    void TakeListItem();
    void OpenDialog();
    void CheckLongEditHint();
    void CheckLongTextHint();
    // Raises EConvertError "Invalid input value" for a text that does not fit the edit mask.
    void ValidateText();

    PKroObjectInspectorPropertyInfo PropertyInfo() const;
    TKroObjectInspectorListBox* ListBox() const { return FListBox.get(); }
    bool ListOpen() const;
    int ButtonWidth() const { return FButtonWidth; }
    int DropDownRows() const { return FDropDownCount; }
    // Typed text not stored yet.
    bool Modified() const { return isModified(); }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TKroObjectInspectorListBox;
    friend class TKroCustomObjectInspectorGrid;
    const TKroKindCaps& Caps() const;
    QRect ButtonRect() const;
    void TextEdited();
    // Stores Text for the editor's row; afterwards the editor works on the row the grid has selected
    // (a handler may have rebuilt the rows).
    void Store(const QString& Text);

    TKroCustomObjectInspectorGrid* FInspector;
    PKroObjectInspectorPropertyInfo FPropertyInfo = nullptr;
    quint64 FRowsVersion = 0; // the grid's row list FPropertyInfo points into
    std::unique_ptr<TKroObjectInspectorListBox> FListBox;
    int FButtonWidth = 14;
    bool FPressed = false;
    bool FWasPressed = false;
    bool FLockModify = false;
    int FDropDownCount = 0;
};

class TKroObjectInspectorHintWindow : public QWidget {
public:
    explicit TKroObjectInspectorHintWindow(TKroCustomObjectInspectorGrid* Inspector);

    // Rect in the grid's client coordinates.
    void Activate(QRect Rect, const QString& Text, bool IsEdit);
    void Deactivate(bool Force);
    void TimerTick();

    int State() const { return FTimer.property("state").toInt(); } // 0 idle, 1 waiting, 2 shown
    QString Text() const { return FText; }
    quint64 MinShowTime() const { return FMinShowTime; }
    quint64 HideTime() const { return FHideTime; }
    int TextOffset() const { return FTextOffset; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void SetState(int State) { FTimer.setProperty("state", State); }
    void Go();

    TKroCustomObjectInspectorGrid* FInspector;
    quint64 FMinShowTime = 0;
    quint64 FMinHideTime = 0;
    quint64 FHideTime = 0;
    int FTextOffset = 0;
    QString FText;
    QTimer FTimer;
};

class TKroCustomObjectInspectorGrid : public QWidget, public forms::ItemControl {
public:
    explicit TKroCustomObjectInspectorGrid(QWidget* Parent = nullptr);
    ~TKroCustomObjectInspectorGrid() override;

    // ---- Events ----
    TKroObjectInspectorEnumPropertiesEvent OnEnumProperties;
    TKroObjectInspectorGetStringValueEvent OnGetStringValue;
    TKroObjectInspectorSetStringValueEvent OnSetStringValue;
    TKroObjectInspectorGetIntegerValueEvent OnGetIntegerValue;
    TKroObjectInspectorSetIntegerValueEvent OnSetIntegerValue;
    TKroObjectInspectorFillListEvent OnFillList;
    TKroObjectInspectorShowDialogEvent OnShowDialog;
    TKroObjectInspectorInfoEvent OnHelp;
    TKroObjectInspectorInfoEvent OnHint;
    TKroObjectInspectorGetCaptionEvent OnGetCaption;

    // ---- Properties ----
    int RowHeight() const { return FRowHeight; }
    void SetRowHeight(int Value); // below 12 refused
    int DividerPosition() const { return FDividerPosition; }
    void SetDividerPosition(int Value); // below 30 or from client width - 30 refused
    QColor FolderFontColor() const { return FFolderFontColor; }
    void SetFolderFontColor(const QColor& Value);
    bool FolderFontBold() const { return FFolderFontBold; }
    void SetFolderFontBold(bool Value);
    unsigned LongTextHintTime() const { return FLongTextHintTime; }
    void SetLongTextHintTime(unsigned Value);
    unsigned LongEditHintTime() const { return FLongEditHintTime; }
    void SetLongEditHintTime(unsigned Value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    int MaxTextLength() const { return FMaxTextLength; }
    void SetMaxTextLength(int Value);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value) { FDropDownCount = Value; }
    bool HideReadOnly() const { return FHideReadOnly; }
    void SetHideReadOnly(bool Value);
    QString Layout() const;
    void SetLayout(const QString& Value);

    // ---- Operations ----
    void NewObject();
    void Clear();
    void AcceptChanges();
    void SmartInvalidate();
    void ExpandAll();
    void CollapseAll();
    TKroObjectInspectorInplaceEditor* InplaceEditor() const { return FEditor; }
    TKroObjectInspectorHintWindow* HintWindow() const { return FHintWindow; }
    QPoint SelectedLeftBottom() const;
    QPoint SelectedCenter() const;
    PKroObjectInspectorPropertyInfo SelectedInfo() const;
    QString SelectedText();
    void SetSelected(const QString& aName);
    // Raises EConvertError "Invalid input value" when the editor's text does not fit its mask.
    void ValidateStringValue(const QString& Value);
    // A help request of the system at a point of the grid: the row there, when it has a help number.
    void HelpRequestAt(const QPoint& Pos);

    // The rows enumerated and those displayed.
    int ItemCount() const { return int(FItems.size()); }
    PKroObjectInspectorPropertyInfo Item(int Index);
    int RowsCount() const { return int(FRows.size()); }
    // How far each level of rows stands in from the one above.
    int LevelIndent() const { return FLevelIndent; }
    // The divider position at which the caption of every row with a value shows whole, folded or not.
    int CaptionsDivider();
    PKroObjectInspectorPropertyInfo Row(int Index); // displayed row; null outside
    int TopRow() const { return FTopRow; }
    int Selected() const { return FSelected; }
    int ClientWidth() const;
    int ClientHeight() const { return height(); }
    int FontHeight() const { return FFontHeight; }
    // Bumped whenever the row list is emptied: row pointers of an older version are stale.
    quint64 RowsVersion() const { return FRowsVersion; }
    // The history of a key (class name, "_HRO" when read-only rows are hidden); null when none.
    const TKroObjectInspectorHistory* History(const QString& Key) const;
    // The property path of an enumerated row (names of its ancestors and its own, joined by dots).
    QString RowPath(int ItemIndex) const;

    // Internal operations, public for the editor, the hint window and tests.
    void UpdateRows();
    void UpdateScrollBar();
    void SetTopRow(int Value);
    void SelectRow(int Index);
    void ChangeExpansion(bool OnCaption, int Mode); // 1 toggle, 2 collapse, 3 expand
    void NavigateKey(int Key);
    void ClickRow(int X, int Y);
    void ToggleBooleanRow(PKroObjectInspectorPropertyInfo Info);
    void StoreText(PKroObjectInspectorPropertyInfo Info, const QString& Text);
    void ShowEditor();
    void HideEditor();
    void FocusEditor();
    void RefreshEditorText();
    void ShowLongHint(const QRect& Rect, const QString& Text, bool IsEdit);
    void HideLongHint(bool Force);

    virtual QString DoGetStringValue(PKroObjectInspectorPropertyInfo Info);
    virtual void DoSetStringValue(PKroObjectInspectorPropertyInfo Info, const QString& Value);
    virtual int DoGetIntegerValue(PKroObjectInspectorPropertyInfo Info);
    virtual void DoSetIntegerValue(PKroObjectInspectorPropertyInfo Info, int Value);
    virtual void DoShowDialog();
    virtual void DoFillList(PKroObjectInspectorPropertyInfo Info, TKroStrings* List);
    virtual void DoHelp();
    virtual void DoHint(PKroObjectInspectorPropertyInfo Info);
    virtual QString DoGetCaption(PKroObjectInspectorPropertyInfo Info);

    // ---- forms::ItemControl: rows by their property path ----
    QStringList ItemNames() const override;
    forms::ItemResult SetItemValue(const QString& item, const QString& value) override;
    forms::ItemResult PressItem(const QString& item) override;
    forms::ItemResult ClickItem(const QString& item, bool twice) override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    bool event(QEvent* Event) override;
    bool focusNextPrevChild(bool Next) override;

private:
    friend class TKroObjectInspectorInplaceEditor;
    void SaveHistory();
    void HintTimesChanged(); // a shown hint goes; no hint window while both times are 0
    void AddRow(const TKroObjectInspectorPropertyInfo* Info);
    QString HistoryKey() const;
    int PageRows() const { return ClientHeight() / FRowHeight; }
    int LastVisibleRow() const;
    void UpdateFontHeight();
    void LongTextHintAt(const QPoint& Pos);
    void DeferredDialog();
    int FindItem(const QString& Path) const;
    bool ShowItem(int ItemIndex); // expands its ancestors and selects it
    void EnsureEditor();

    std::vector<TKroObjectInspectorPropertyInfo> FItems;
    std::vector<std::pair<QString, std::unique_ptr<TKroObjectInspectorHistory>>> FHistory; // sorted by folded key
    TKroObjectInspectorHistory* FCurrentHistory = nullptr;
    std::vector<int> FRows; // indices into FItems, in display order
    TKroObjectInspectorInplaceEditor* FEditor = nullptr;
    TKroObjectInspectorHintWindow* FHintWindow = nullptr;
    QScrollBar* FScrollBar = nullptr;
    int FTopRow = -1;
    int FSelected = -1;
    int FMouseDivPos = -1;
    int FFontHeight = 13;
    int FLevelIndent = 11;
    bool FInvalidateLock = false;
    QPixmap FGlyphs;
    quint64 FRowsVersion = 0;

    int FRowHeight = 18;
    int FDividerPosition = 100;
    QColor FFolderFontColor;
    bool FFolderFontBold = true;
    unsigned FLongTextHintTime = 3000;
    unsigned FLongEditHintTime = 3000;
    bool FAutoSelect = true;
    int FMaxTextLength = 256;
    int FDropDownCount = 8;
    bool FHideReadOnly = false;
};

class TKroObjectInspectorGrid : public TKroCustomObjectInspectorGrid {
public:
    using TKroCustomObjectInspectorGrid::TKroCustomObjectInspectorGrid;
};

// The glyph bitmap: minus box, plus box, empty and ticked check box, 11 x 11 each.
QPixmap KroObjectInspectorGlyphs();
