#include "Inspector/KroObjectInspectorGrid.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "core/ulxUtils.h"
#include "forms/Controls.h"
#include "forms/Messages.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <stdexcept>

namespace {

// The deferred dialog: posted to the grid, delivered after the mouse or key event that asked for it.
const QEvent::Type ShowDialogEvent = QEvent::User;

constexpr int TextCut = 200;

std::function<quint64()>& TickSource()
{
    static std::function<quint64()> source;
    return source;
}

[[noreturn]] void AssertionFailure()
{
    throw std::logic_error("Assertion failure (Inspector\\KroObjectInspectorGrid)");
}

constexpr TKroKindCaps KindCaps[KroPropertyKindCount] = {
    // Editor, Button, ReadOnly, TextValue, List, Dialog, IntegerValue
    {false, false, false, false, false, false, false}, // pkNone
    {true, false, false, true, false, false, false},   // pkText
    {true, true, true, true, true, false, true},       // pkDropDownList
    {true, true, true, false, false, true, false},     // pkDialog
    {false, false, true, false, false, false, false},  // pkFolder
    {false, false, true, false, false, false, false},  // pkReadOnlyText
    {false, false, false, false, false, false, true},  // pkBoolean
    {true, false, false, true, false, false, false},   // pkImmediateText
    {true, true, false, true, true, false, false},     // pkTextList
    {true, false, true, false, false, false, true},    // pkSet
    {true, true, true, true, true, false, true},       // pkColor
    {true, true, false, true, false, true, true},      // pkColorRGB
    {true, false, false, true, false, false, false},   // pkFloat
    {true, true, false, true, false, true, false},     // pkTextDialog
};
constexpr TKroKindCaps NoCaps{false, false, false, false, false, false, false};

// Left, top, right, bottom as the platform's rectangles give them (right and bottom outside).
QRect Ltrb(int Left, int Top, int Right, int Bottom)
{
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

// The platform's float reading under the process's settings: the user's separator only.
bool ReadFloat(const QString& Text, double& Value)
{
    QString t = Text.trimmed();
    const QChar sep = FormatSettings().DecimalSeparator;
    if (sep != u'.') {
        if (t.contains(u'.'))
            return false;
        t.replace(sep, u'.');
    }
    bool ok = false;
    Value = QLocale::c().toDouble(t, &ok);
    return ok;
}

} // namespace

quint64 KroTickCount()
{
    if (TickSource())
        return TickSource()();
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint64(started.elapsed()) + 1;
}

void KroSetTickSource(std::function<quint64()> Source)
{
    TickSource() = std::move(Source);
}

const TKroKindCaps& KroKindCaps(const TKroObjectInspectorPropertyInfo* Info)
{
    if (!Info || Info->Kind < 0 || Info->Kind >= KroPropertyKindCount)
        return NoCaps;
    return KindCaps[Info->Kind];
}

QString KroCutText(const QString& Text)
{
    return Text.size() > TextCut ? Text.left(TextCut) + QStringLiteral("...") : Text;
}

QPixmap KroObjectInspectorGlyphs()
{
    QImage image(44, 11, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const QColor grey(128, 128, 128);
    for (int cell = 0; cell < 2; ++cell) {
        const int x = cell * 11 + 1;
        p.setPen(grey);
        p.drawRect(x, 1, 8, 8); // 9 x 9 frame
        p.setPen(Qt::black);
        p.drawLine(x + 2, 5, x + 6, 5);
        if (cell == 1)
            p.drawLine(x + 4, 3, x + 4, 7);
    }
    for (int cell = 2; cell < 4; ++cell) {
        const int x = cell * 11;
        p.setPen(Qt::black);
        p.drawRect(x, 0, 10, 10);
        if (cell == 3) {
            const QPoint tick[] = {{x + 2, 5}, {x + 4, 7}, {x + 8, 3}};
            p.drawPolyline(tick, 3);
            const QPoint tick2[] = {{x + 2, 6}, {x + 4, 8}, {x + 8, 4}};
            p.drawPolyline(tick2, 3);
        }
    }
    p.end();
    return QPixmap::fromImage(image);
}

// ---- TKroObjectInspectorHistory ----

void TKroObjectInspectorHistory::Clear()
{
    Selected = -1;
    FExpanded.clear();
}

void TKroObjectInspectorHistory::Add(int Index)
{
    if (FExpanded.size() == FExpanded.capacity())
        FExpanded.reserve(FExpanded.size() + 8);
    FExpanded.push_back(Index);
}

bool TKroObjectInspectorHistory::Expanded(int Index) const
{
    // Halving; indices from a bad text may be unordered, which only gives a wrong answer.
    int lo = 0;
    int hi = int(FExpanded.size()) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int v = FExpanded[std::size_t(mid)];
        if (v == Index)
            return true;
        if (v < Index)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

QString TKroObjectInspectorHistory::SetToString(const QString& Name) const
{
    QStringList items{Name, QString::number(TopRow), QString::number(Selected)};
    for (int i : FExpanded)
        items << QString::number(i);
    return GetCommaText(items);
}

QString TKroObjectInspectorHistory::FromString(const QString& Text)
{
    const QStringList items = SetCommaText(Text);
    if (items.size() < 3)
        return {};
    const auto number = [](const QString& s, int Default) {
        bool ok = false;
        const int v = s.toInt(&ok);
        return ok ? v : Default;
    };
    TopRow = number(items[1], 0);
    Selected = number(items[2], -1);
    FExpanded.clear();
    for (qsizetype i = 3; i < items.size(); ++i)
        Add(number(items[i], -1));
    return items[0];
}

// ---- Drop-down placement ----

TKroDropDownPlace KroPlaceDropDown(const QRect& WorkArea, const QPoint& EditorTopLeft, int EditorWidth,
                                   int EditorHeight, int ItemHeight, int ItemCount, int DropDownCount, int WidestItem,
                                   int ScrollBarWidth)
{
    const int waLeft = WorkArea.left();
    const int waTop = WorkArea.top();
    const int waRight = WorkArea.left() + WorkArea.width();
    const int waBottom = WorkArea.top() + WorkArea.height();
    const QPoint p = EditorTopLeft;
    const int ih = std::max(1, ItemHeight);
    int rows = std::min(std::max(DropDownCount, 4), ItemCount);
    int h = ih * rows + 2;
    int y = p.y() + EditorHeight;
    if (y + h > waBottom) {
        y = p.y() - h - 2;
        if (y < waTop) {
            if (p.y() <= (waBottom - waTop) / 2) {
                y = p.y() + EditorHeight;
                rows = (waBottom - y) / ih - 1;
            } else {
                rows = (p.y() - waTop) / ih - 1;
                y = p.y() - (ih * std::max(rows, 1) + 2) - 2;
            }
            rows = std::max(rows, 1); // a cramped work area still shows one row
            h = ih * rows + 2;
        }
    }
    int x = 0;
    int w = 0;
    if (WidestItem <= EditorWidth) {
        x = p.x() - 2;
        w = EditorWidth + 2;
    } else {
        w = WidestItem + 4 + (ItemCount > rows ? ScrollBarWidth : 0);
        x = std::max(p.x() + EditorWidth - w, waLeft);
        if (x + w > waRight - waLeft)
            w = (waRight - waLeft) - x;
    }
    return {QRect(x, y, w, h), rows};
}

// ---- TKroObjectInspectorListBox ----

TKroObjectInspectorListBox::TKroObjectInspectorListBox(TKroObjectInspectorInplaceEditor* Editor)
    : QListWidget(Editor), FEditor(Editor)
{
    // Floats above everything at screen coordinates and never takes the focus from the editor.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setFrameStyle(QFrame::Box | QFrame::Plain); // one pixel each side: the list's height is rows + 2
    setLineWidth(1);
    hide();
}

int TKroObjectInspectorListBox::TopIndex() const
{
    return verticalScrollBar()->value();
}

void TKroObjectInspectorListBox::SetTopIndex(int Index)
{
    verticalScrollBar()->setValue(Index);
}

void TKroObjectInspectorListBox::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    QListWidget::mousePressEvent(Event);
}

void TKroObjectInspectorListBox::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // The viewport's events arrive here in its own coordinates.
    const bool inside = viewport()->rect().contains(Event->position().toPoint());
    FEditor->CloseUp(inside);
}

// ---- TKroObjectInspectorInplaceEditor ----

TKroObjectInspectorInplaceEditor::TKroObjectInspectorInplaceEditor(TKroCustomObjectInspectorGrid* Inspector)
    : QLineEdit(Inspector), FInspector(Inspector)
{
    setObjectName(QStringLiteral("InplaceEditor"));
    setFrame(false);
    setMaxLength(Inspector->MaxTextLength());
    setMouseTracking(true);
    FButtonWidth = std::max(14, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    FListBox = std::make_unique<TKroObjectInspectorListBox>(this);
    connect(this, &QLineEdit::textChanged, this, [this] { TextEdited(); });
    hide();
}

PKroObjectInspectorPropertyInfo TKroObjectInspectorInplaceEditor::PropertyInfo() const
{
    if (FPropertyInfo && FRowsVersion == FInspector->RowsVersion())
        return FPropertyInfo;
    // The rows were rebuilt since: the row the grid has selected now.
    return FPropertyInfo ? FInspector->SelectedInfo() : nullptr;
}

const TKroKindCaps& TKroObjectInspectorInplaceEditor::Caps() const
{
    return KroKindCaps(PropertyInfo());
}

bool TKroObjectInspectorInplaceEditor::ListOpen() const
{
    return FListBox && !FListBox->isHidden();
}

QRect TKroObjectInspectorInplaceEditor::ButtonRect() const
{
    return Caps().Button ? QRect(width() - FButtonWidth, 0, FButtonWidth, height()) : QRect();
}

void TKroObjectInspectorInplaceEditor::Store(const QString& Text)
{
    PKroObjectInspectorPropertyInfo row = PropertyInfo();
    if (!row)
        return;
    // Cleared first: a handler that rebuilds the rows hides the editor, which must not store again.
    setModified(false);
    try {
        FInspector->StoreText(row, Text);
    } catch (...) {
        setModified(true); // a refused value: the typed text stays, still to be stored
        throw;
    }
}

void TKroObjectInspectorInplaceEditor::ShowAt(int Left, int Top, int Right, int Bottom,
                                              PKroObjectInspectorPropertyInfo Info, const QString& Value)
{
    if (!Info)
        AssertionFailure();
    if (isModified() && FPropertyInfo && FRowsVersion == FInspector->RowsVersion()) {
        const quint64 version = FInspector->RowsVersion();
        Store(text());
        if (version != FInspector->RowsVersion()) {
            // The handler rebuilt the rows: Info points into the old list. Show on the grid's selection.
            FInspector->ShowEditor();
            return;
        }
    }
    FLockModify = true;
    if (inputMask() != Info->EditMask)
        setInputMask(Info->EditMask);
    FLockModify = false;
    FPropertyInfo = Info;
    FRowsVersion = FInspector->RowsVersion();
    SetTextQuietly(Value);
    setGeometry(Ltrb(Left, Top + 2, Right, Bottom - 1));
    const TKroKindCaps& caps = KroKindCaps(Info);
    setTextMargins(1, 0, caps.Button ? FButtonWidth : 0, 0);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, caps.ReadOnly ? FInspector->palette().color(QPalette::Button)
                                               : FInspector->palette().color(QPalette::Base));
    setPalette(pal);
    setReadOnly(caps.ReadOnly);
    if (!caps.ReadOnly && FInspector->AutoSelect())
        selectAll();
    else
        setCursorPosition(0);
    // Shown also while the grid is hidden (a scripted dialog), so that its row's dialog can open.
    show();
    if (FInspector->isVisible()) {
        if (isEnabled() && !hasFocus() && FInspector->hasFocus())
            setFocus();
        update();
    }
}

void TKroObjectInspectorInplaceEditor::HideEditorWindow()
{
    if (hasFocus() && FInspector->isVisible() && FInspector->isEnabled())
        FInspector->setFocus();
    hide();
}

void TKroObjectInspectorInplaceEditor::SetTextQuietly(const QString& Value)
{
    if (text() != Value) {
        FLockModify = true;
        setText(Value);
        FLockModify = false;
    }
    setModified(false);
}

void TKroObjectInspectorInplaceEditor::TextEdited()
{
    if (!FLockModify && PropertyInfo() && PropertyInfo()->Kind == pkImmediateText)
        Store(text());
    CheckLongEditHint();
}

void TKroObjectInspectorInplaceEditor::DropDown()
{
    if (ListOpen())
        return;
    PKroObjectInspectorPropertyInfo row = PropertyInfo();
    TKroObjectInspectorListBox* list = FListBox.get();
    list->clear();
    TKroStrings items;
    FInspector->DoFillList(row, &items);
    if (items.Count() == 0)
        return;
    const int ih = FInspector->FontHeight();
    const QFontMetrics fm(FInspector->font());
    int widest = 0;
    for (const QString& s : items.Strings) {
        auto* item = new QListWidgetItem(s, list);
        item->setSizeHint(QSize(0, ih));
        widest = std::max(widest, fm.horizontalAdvance(s));
    }
    list->setCurrentRow(int(items.Strings.indexOf(text())));
    const QPoint p = mapToGlobal(QPoint(0, 0));
    const QScreen* screen = FInspector->screen() ? FInspector->screen() : QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const TKroDropDownPlace place =
        KroPlaceDropDown(workArea, p, width(), height(), ih, items.Count(), FInspector->DropDownCount(), widest,
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    FDropDownCount = place.Rows;
    list->setFont(FInspector->font());
    list->setVerticalScrollBarPolicy(items.Count() > place.Rows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    list->setGeometry(place.Bounds);
    list->show();
    qApp->installEventFilter(this);
    if (FInspector->isVisible())
        setFocus();
}

void TKroObjectInspectorInplaceEditor::CloseUp(bool Accept)
{
    if (!FListBox)
        AssertionFailure();
    if (!ListOpen())
        return;
    // The list goes first: the handler of the stored value may rebuild the rows and move the focus.
    QListWidgetItem* chosen = Accept ? FListBox->currentItem() : nullptr;
    const QString chosenText = chosen ? chosen->text() : QString();
    qApp->removeEventFilter(this);
    FListBox->hide();
    FListBox->clear();
    if (chosen)
        Store(chosenText);
    SetTextQuietly(FInspector->DoGetStringValue(PropertyInfo()));
    FInspector->HideLongHint(true);
}

void TKroObjectInspectorInplaceEditor::SelectListItem(int Index)
{
    if (!FListBox)
        AssertionFailure();
    const int n = FListBox->count();
    if (n == 0)
        return;
    Index = std::clamp(Index, 0, n - 1);
    const int top = FListBox->TopIndex();
    const int rows = std::max(1, FDropDownCount);
    if (Index > top) {
        if (Index >= top + rows)
            FListBox->SetTopIndex(Index - rows + 1);
    } else if (Index < top) {
        FListBox->SetTopIndex(Index);
    }
    FListBox->setCurrentRow(Index);
    TakeListItem();
}

void TKroObjectInspectorInplaceEditor::TakeListItem()
{
    if (!FListBox)
        AssertionFailure();
    if (QListWidgetItem* item = FListBox->currentItem())
        setText(item->text()); // as if typed
}

void TKroObjectInspectorInplaceEditor::OpenDialog()
{
    if (ListOpen())
        return;
    if (isModified() && PropertyInfo()) {
        Store(text());
        SetTextQuietly(FInspector->DoGetStringValue(PropertyInfo()));
    }
    FInspector->DoShowDialog();
}

void TKroObjectInspectorInplaceEditor::CheckLongEditHint()
{
    const TKroKindCaps& caps = Caps();
    if (caps.ReadOnly) {
        FInspector->HideLongHint(false);
        return;
    }
    const QString t = KroCutText(text());
    const int w = QFontMetrics(FInspector->font()).horizontalAdvance(t);
    const int room = width() - 1 - (caps.Button ? FButtonWidth : 0);
    if (w > room)
        FInspector->ShowLongHint(Ltrb(x() - 1, y() - FInspector->RowHeight() - 2, x() + w + 4, y() - 2), t, true);
    else
        FInspector->HideLongHint(false);
}

void TKroObjectInspectorInplaceEditor::CheckLongTextHint()
{
    const TKroKindCaps& caps = Caps();
    const QString t = KroCutText(text());
    const int w = QFontMetrics(FInspector->font()).horizontalAdvance(t);
    const int room = width() - 2 - (caps.Button ? FButtonWidth : 0);
    if (w > room) {
        QRect r = Ltrb(x() - 1, y() - 2, x() + w + 4, y() - 2 + FInspector->RowHeight());
        if (caps.Button)
            r.translate(-(w + 5 + FButtonWidth - width() - 1), 0);
        FInspector->ShowLongHint(r, t, false);
    } else {
        FInspector->HideLongHint(false);
    }
}

void TKroObjectInspectorInplaceEditor::ValidateText()
{
    if (!inputMask().isEmpty() && !hasAcceptableInput())
        throw EConvertError(QStringLiteral("Invalid input value"));
}

void TKroObjectInspectorInplaceEditor::paintEvent(QPaintEvent* Event)
{
    QLineEdit::paintEvent(Event);
    const QRect b = ButtonRect();
    if (b.isEmpty())
        return;
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(b, pal.color(QPalette::Button));
    // A push button frame: raised, or flat and sunken while pressed.
    p.setPen(FPressed ? pal.color(QPalette::Dark) : pal.color(QPalette::Light));
    p.drawLine(b.left(), b.top(), b.right(), b.top());
    p.drawLine(b.left(), b.top(), b.left(), b.bottom());
    p.setPen(FPressed ? pal.color(QPalette::Dark) : pal.color(QPalette::Shadow));
    p.drawLine(b.left(), b.bottom(), b.right(), b.bottom());
    p.drawLine(b.right(), b.top(), b.right(), b.bottom());
    const int shift = FPressed ? 1 : 0;
    if (Caps().Dialog) {
        const int y0 = height() / 2 - 1 + shift;
        const int x0 = b.left() + FButtonWidth / 2 - 1 - 4 + shift;
        for (int i = 0; i < 3; ++i)
            p.fillRect(x0 + 4 * i, y0, 2, 2, Qt::black);
    } else {
        p.setPen(Qt::black);
        const int x0 = b.left() + (FButtonWidth - 7) / 2 + shift;
        const int y0 = (height() - 3) / 2 + shift;
        for (int i = 0; i < 4; ++i)
            p.drawLine(x0 + i, y0 + i, x0 + i + 6 - 2 * i, y0 + i);
    }
}

void TKroObjectInspectorInplaceEditor::keyPressEvent(QKeyEvent* Event)
{
    const int key = Event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    PKroObjectInspectorPropertyInfo row = PropertyInfo();
    if (ListOpen()) {
        const int sel = FListBox->currentRow();
        switch (key) {
        case Qt::Key_Home:
            SelectListItem(0);
            break;
        case Qt::Key_End:
            SelectListItem(FListBox->count() - 1);
            break;
        case Qt::Key_Up:
            SelectListItem(sel - 1);
            break;
        case Qt::Key_Down:
            SelectListItem(sel + 1);
            break;
        case Qt::Key_PageUp:
            SelectListItem(sel - FDropDownCount + 1);
            break;
        case Qt::Key_PageDown:
            SelectListItem(sel + FDropDownCount - 1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            CloseUp(true);
            break;
        case Qt::Key_Escape:
            CloseUp(false);
            break;
        default:
            break;
        }
        Event->accept();
        FInspector->HideLongHint(true);
        return;
    }
    bool swallowed = false;
    const bool ctrl = Event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_Down && (Event->modifiers() & Qt::AltModifier)) {
        swallowed = true;
        if (Caps().Dialog)
            OpenDialog();
        else
            DropDown();
    } else if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
               ((key == Qt::Key_Home || key == Qt::Key_End) && ctrl)) {
        swallowed = true;
        FInspector->NavigateKey(key);
    } else if (key == Qt::Key_F2 && Caps().Button) {
        // A picker opens on a key of its own; moving onto its row only makes the row current.
        swallowed = true;
        if (Caps().Dialog)
            OpenDialog();
        else
            DropDown();
    } else if (enter) {
        swallowed = true;
        if (row && row->Kind == pkSet) {
            FInspector->ChangeExpansion(true, 1);
        } else if (row && row->Kind == pkDialog) {
            OpenDialog();
        } else if (Caps().List && Caps().ReadOnly && !isModified()) {
            DropDown(); // a row that only takes what its list offers: nothing typed to store
        } else if (Caps().TextValue) {
            Store(text());
            SetTextQuietly(FInspector->DoGetStringValue(PropertyInfo())); // as the server normalised it
        }
    } else if (key == Qt::Key_Escape) {
        swallowed = true; // the typed text stays
    } else if (row && row->Kind == pkSet) {
        if (key == Qt::Key_Right || key == Qt::Key_Plus) {
            swallowed = true;
            FInspector->ChangeExpansion(true, 3);
        } else if (key == Qt::Key_Left || key == Qt::Key_Minus) {
            swallowed = true;
            FInspector->ChangeExpansion(true, 2);
        } else if (key == Qt::Key_Space) {
            swallowed = true;
            FInspector->ChangeExpansion(true, 1);
        }
    }
    if (swallowed) {
        Event->accept();
        FInspector->HideLongHint(true);
        return;
    }
    QLineEdit::keyPressEvent(Event);
    CheckLongEditHint();
}

void TKroObjectInspectorInplaceEditor::keyReleaseEvent(QKeyEvent* Event)
{
    if (!ListOpen() && Event->key() == Qt::Key_F1)
        FInspector->DoHelp();
    Event->accept();
}

void TKroObjectInspectorInplaceEditor::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        QLineEdit::mousePressEvent(Event);
        return;
    }
    const bool onButton = ButtonRect().contains(Event->position().toPoint());
    if (onButton) {
        FPressed = FWasPressed = true;
        update();
    } else {
        QLineEdit::mousePressEvent(Event);
    }
    if (ListOpen())
        CloseUp(false);
    else if (onButton && Caps().List)
        DropDown();
}

void TKroObjectInspectorInplaceEditor::mouseReleaseEvent(QMouseEvent* Event)
{
    if (FWasPressed && Event->button() == Qt::LeftButton) {
        FPressed = FWasPressed = false;
        update();
        if (Caps().Dialog)
            OpenDialog();
        return;
    }
    QLineEdit::mouseReleaseEvent(Event);
}

void TKroObjectInspectorInplaceEditor::mouseMoveEvent(QMouseEvent* Event)
{
    const bool onButton = ButtonRect().contains(Event->position().toPoint());
    setCursor(onButton ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (FWasPressed) {
        if (FPressed != onButton) {
            FPressed = onButton;
            update();
        }
        return;
    }
    CheckLongTextHint();
    QLineEdit::mouseMoveEvent(Event);
}

void TKroObjectInspectorInplaceEditor::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (ButtonRect().contains(Event->position().toPoint()))
        return;
    const TKroKindCaps& caps = Caps();
    if (!caps.ReadOnly)
        selectAll();
    else if (caps.List)
        DropDown();
    else if (caps.Dialog)
        OpenDialog();
}

void TKroObjectInspectorInplaceEditor::wheelEvent(QWheelEvent* Event)
{
    if (!ListOpen()) {
        FInspector->HideLongHint(true);
        Event->ignore(); // the grid scrolls
        return;
    }
    Event->accept();
    const int d = FInspector->DropDownCount();
    const int count = FListBox->count();
    const int top = FListBox->TopIndex();
    const int sel = FListBox->currentRow();
    if (Event->angleDelta().y() < 0) {
        if (count <= d)
            return;
        int newTop = top + d - 1;
        int item = newTop;
        if (top + d - 1 + d >= count) {
            newTop = count - d + 1;
            item = count - 1;
        }
        FListBox->SetTopIndex(newTop);
        FListBox->setCurrentRow(item);
    } else if (Event->angleDelta().y() > 0) {
        if (top == 0 && sel == 0)
            return;
        int newTop = 0;
        if (top > 0)
            newTop = std::max(0, top - d + 1);
        FListBox->SetTopIndex(newTop);
        FListBox->setCurrentRow(newTop);
    } else {
        return;
    }
    TakeListItem();
}

void TKroObjectInspectorInplaceEditor::focusOutEvent(QFocusEvent* Event)
{
    if (ListOpen())
        CloseUp(false);
    FInspector->HideLongHint(false);
    if (isModified())
        forms::Guarded([this] { Store(text()); })();
    QLineEdit::focusOutEvent(Event);
}

bool TKroObjectInspectorInplaceEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    // A press anywhere but in the editor or its list cancels the list, as the platform's cancel mode.
    if (ListOpen() &&
        (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::NonClientAreaMouseButtonPress)) {
        auto* w = qobject_cast<QWidget*>(Watched);
        if (w && w != this && w != FListBox.get() && !FListBox->isAncestorOf(w))
            CloseUp(false);
    }
    return QLineEdit::eventFilter(Watched, Event);
}

// ---- TKroObjectInspectorHintWindow ----

TKroObjectInspectorHintWindow::TKroObjectInspectorHintWindow(TKroCustomObjectInspectorGrid* Inspector)
    : QWidget(Inspector, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), FInspector(Inspector)
{
    setObjectName(QStringLiteral("HintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    FTimer.setInterval(100);
    SetState(0);
    connect(&FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    hide();
}

void TKroObjectInspectorHintWindow::Activate(QRect Rect, const QString& Text, bool IsEdit)
{
    if (FInspector->InplaceEditor() && FInspector->InplaceEditor()->ListOpen())
        return;
    const quint64 now = KroTickCount();
    if (now < FMinShowTime)
        return;
    FMinShowTime = 0;
    if (Rect.isEmpty() || Text.isEmpty()) {
        Deactivate(false);
        return;
    }
    const unsigned time = IsEdit ? FInspector->LongEditHintTime() : FInspector->LongTextHintTime();
    if (time < 300)
        return;
    FTextOffset = IsEdit ? 16 : 0;
    FHideTime = now + time;
    QRect r(FInspector->mapToGlobal(Rect.topLeft()), Rect.size());
    const QScreen* screen = FInspector->screen() ? FInspector->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    if (r.left() + r.width() > screenWidth)
        r.translate(screenWidth - (r.left() + r.width()), 0);
    r.setLeft(std::max(0, r.left() - FTextOffset));
    setGeometry(r);
    FText = Text;
    if (IsEdit) {
        show();
        update();
        QCursor::setPos(mapToGlobal(QPoint(FTextOffset / 2, 6)));
        setCursor(Qt::UpArrowCursor);
    }
    SetState(1);
    FTimer.start();
    FMinHideTime = now + 200;
}

void TKroObjectInspectorHintWindow::Go()
{
    FTimer.stop();
    SetState(0);
    Deactivate(false);
}

void TKroObjectInspectorHintWindow::TimerTick()
{
    const quint64 now = KroTickCount();
    if (geometry().contains(QCursor::pos())) {
        if (State() == 1) {
            show();
            SetState(2);
            update();
        } else if (State() == 2 && now >= FHideTime) {
            FMinShowTime = now + 300;
            Go();
        }
    } else {
        FMinHideTime = now;
        Go();
    }
}

void TKroObjectInspectorHintWindow::Deactivate(bool Force)
{
    const quint64 now = KroTickCount();
    if (!Force && now < FMinHideTime)
        return;
    FTimer.stop();
    SetState(0);
    if (!isHidden())
        hide();
    FText.clear();
    FTextOffset = 0;
    unsetCursor();
    if (Force)
        FMinShowTime = now + 2000;
}

void TKroObjectInspectorHintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(FInspector->font());
    // A thin border round the fill, so that the hint stands apart from the dialog under it.
    p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int top = (height() - FInspector->FontHeight()) / 2;
    p.drawText(QRect(FTextOffset + 1, top, width(), FInspector->FontHeight()), Qt::AlignLeft | Qt::AlignVCenter, FText);
}

void TKroObjectInspectorHintWindow::mouseReleaseEvent(QMouseEvent* Event)
{
    Deactivate(true);
    FInspector->setFocus();
    FInspector->FocusEditor();
    if (Event->button() == Qt::LeftButton) {
        const QPoint at = FInspector->mapFromGlobal(Event->globalPosition().toPoint());
        FInspector->ClickRow(at.x(), at.y());
    }
}

// ---- TKroCustomObjectInspectorGrid ----

TKroCustomObjectInspectorGrid::TKroCustomObjectInspectorGrid(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("ObjectInspector"));
    resize(200, 100);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FFolderFontColor = palette().color(QPalette::ButtonText);
    FGlyphs = KroObjectInspectorGlyphs();
    FItems.reserve(32);
    FRows.reserve(32);
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->hide();
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int Value) {
        if (Value != FTopRow)
            SetTopRow(Value);
    });
}

TKroCustomObjectInspectorGrid::~TKroCustomObjectInspectorGrid()
{
    // Gone before the grid's own part is: closing the window would move the focus out of the editor,
    // whose handler calls back into the grid.
    delete FEditor;
    FEditor = nullptr;
    delete FHintWindow;
    FHintWindow = nullptr;
}

int TKroCustomObjectInspectorGrid::CaptionsDivider()
{
    // As painted: a caption runs from its level's indent to one pixel before the divider.
    const QFontMetrics fm(font());
    int divider = 0;
    for (int i = 0; i < ItemCount(); ++i)
        if (const PKroObjectInspectorPropertyInfo info = Item(i); info && info->Kind != pkFolder)
            divider =
                std::max(divider, (info->Level + 1) * FLevelIndent + fm.horizontalAdvance(DoGetCaption(info)) + 1);
    return divider;
}

int TKroCustomObjectInspectorGrid::ClientWidth() const
{
    return width() - (FScrollBar->isHidden() ? 0 : FScrollBar->width());
}

void TKroCustomObjectInspectorGrid::SetRowHeight(int Value)
{
    if (Value < 12 || Value == FRowHeight)
        return;
    FRowHeight = Value;
    UpdateScrollBar();
    update();
}

void TKroCustomObjectInspectorGrid::SetDividerPosition(int Value)
{
    if (Value < 30 || Value >= ClientWidth() - 30 || Value == FDividerPosition)
        return;
    FDividerPosition = Value;
    update();
    if (FEditor && !FEditor->isHidden())
        ShowEditor();
}

void TKroCustomObjectInspectorGrid::SetFolderFontColor(const QColor& Value)
{
    FFolderFontColor = Value;
    update();
}

void TKroCustomObjectInspectorGrid::SetFolderFontBold(bool Value)
{
    FFolderFontBold = Value;
    update();
}

void TKroCustomObjectInspectorGrid::SetLongTextHintTime(unsigned Value)
{
    FLongTextHintTime = Value;
    HintTimesChanged();
}

void TKroCustomObjectInspectorGrid::SetLongEditHintTime(unsigned Value)
{
    FLongEditHintTime = Value;
    HintTimesChanged();
}

void TKroCustomObjectInspectorGrid::HintTimesChanged()
{
    HideLongHint(false);
    if (FLongTextHintTime == 0 && FLongEditHintTime == 0) {
        delete FHintWindow;
        FHintWindow = nullptr;
    }
}

void TKroCustomObjectInspectorGrid::SetMaxTextLength(int Value)
{
    FMaxTextLength = Value;
    if (FEditor)
        FEditor->setMaxLength(Value);
}

void TKroCustomObjectInspectorGrid::SetHideReadOnly(bool Value)
{
    if (Value == FHideReadOnly)
        return;
    // The view of the old rows goes under the old key; the new rows start from the new key's view.
    HideLongHint(false);
    HideEditor();
    SaveHistory();
    FItems.clear();
    ++FRowsVersion;
    FHideReadOnly = Value;
    NewObject();
}

PKroObjectInspectorPropertyInfo TKroCustomObjectInspectorGrid::Item(int Index)
{
    if (Index < 0 || Index >= ItemCount())
        return nullptr;
    return &FItems[std::size_t(Index)];
}

PKroObjectInspectorPropertyInfo TKroCustomObjectInspectorGrid::Row(int Index)
{
    if (Index < 0 || Index >= RowsCount())
        return nullptr;
    return &FItems[std::size_t(FRows[std::size_t(Index)])];
}

// ---- Virtual operations ----

QString TKroCustomObjectInspectorGrid::DoGetStringValue(PKroObjectInspectorPropertyInfo Info)
{
    QString result;
    if (OnGetStringValue && Info)
        OnGetStringValue(this, Info, result);
    return result;
}

void TKroCustomObjectInspectorGrid::DoSetStringValue(PKroObjectInspectorPropertyInfo Info, const QString& Value)
{
    if (!Info || !OnSetStringValue)
        return;
    OnSetStringValue(this, Info, Value);
    SmartInvalidate();
}

int TKroCustomObjectInspectorGrid::DoGetIntegerValue(PKroObjectInspectorPropertyInfo Info)
{
    int result = 0;
    if (OnGetIntegerValue && KroKindCaps(Info).IntegerValue)
        OnGetIntegerValue(this, Info, result);
    return result;
}

void TKroCustomObjectInspectorGrid::DoSetIntegerValue(PKroObjectInspectorPropertyInfo Info, int Value)
{
    if (OnSetIntegerValue && KroKindCaps(Info).IntegerValue)
        OnSetIntegerValue(this, Info, Value);
}

void TKroCustomObjectInspectorGrid::DoShowDialog()
{
    QCoreApplication::postEvent(this, new QEvent(ShowDialogEvent));
}

void TKroCustomObjectInspectorGrid::DoFillList(PKroObjectInspectorPropertyInfo Info, TKroStrings* List)
{
    if (OnFillList && Info && List)
        OnFillList(this, Info, *List);
}

void TKroCustomObjectInspectorGrid::DoHelp()
{
    if (OnHelp)
        if (PKroObjectInspectorPropertyInfo info = SelectedInfo())
            OnHelp(this, info);
}

void TKroCustomObjectInspectorGrid::DoHint(PKroObjectInspectorPropertyInfo Info)
{
    if (OnHint && Info)
        OnHint(this, Info);
}

QString TKroCustomObjectInspectorGrid::DoGetCaption(PKroObjectInspectorPropertyInfo Info)
{
    if (!Info)
        return {};
    QString caption = Info->Caption;
    if (OnGetCaption)
        OnGetCaption(this, Info, caption);
    return caption;
}

// ---- Rows, history ----

QString TKroCustomObjectInspectorGrid::HistoryKey() const
{
    if (FItems.empty())
        return {};
    QString key = FItems.front().TheObject.ClassName();
    if (FHideReadOnly)
        key += QStringLiteral("_HRO");
    return key;
}

const TKroObjectInspectorHistory* TKroCustomObjectInspectorGrid::History(const QString& Key) const
{
    const QString folded = Key.toCaseFolded();
    for (const auto& [k, h] : FHistory)
        if (k == folded)
            return h.get();
    return nullptr;
}

void TKroCustomObjectInspectorGrid::SaveHistory()
{
    const QString key = HistoryKey();
    if (FItems.empty() || key.isEmpty())
        return;
    auto* history = const_cast<TKroObjectInspectorHistory*>(History(key));
    if (!history) {
        const QString folded = key.toCaseFolded();
        auto at = std::lower_bound(FHistory.begin(), FHistory.end(), folded,
                                   [](const auto& Entry, const QString& K) { return Entry.first < K; });
        at = FHistory.insert(at, {folded, std::make_unique<TKroObjectInspectorHistory>()});
        history = at->second.get();
    }
    if (!history)
        AssertionFailure();
    history->Clear();
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].HasChildren && FItems[i].Expanded)
            history->Add(int(i));
    history->TopRow = FTopRow;
    history->Selected = FSelected;
}

void TKroCustomObjectInspectorGrid::AddRow(const TKroObjectInspectorPropertyInfo* Info)
{
    if (!Info || !Info->TheObject || Info->Level < 0)
        return;
    if (!FItems.empty() && Info->Level > FItems.back().Level + 1)
        return;
    if (FItems.empty())
        FCurrentHistory = nullptr;
    if (FItems.size() == FItems.capacity())
        FItems.reserve(FItems.size() + 32);
    FItems.push_back(*Info);
    TKroObjectInspectorPropertyInfo& row = FItems.back();
    row.HasChildren = false;
    row.Expanded = false;
    if (FItems.size() == 1) {
        FCurrentHistory = const_cast<TKroObjectInspectorHistory*>(History(HistoryKey()));
        return;
    }
    TKroObjectInspectorPropertyInfo& prev = FItems[FItems.size() - 2];
    if (row.Level > prev.Level) {
        prev.HasChildren = true;
        if (FCurrentHistory)
            prev.Expanded = FCurrentHistory->Expanded(int(FItems.size()) - 2);
    }
}

void TKroCustomObjectInspectorGrid::NewObject()
{
    HideLongHint(false);
    HideEditor();
    SaveHistory();
    FItems.clear();
    ++FRowsVersion;
    FCurrentHistory = nullptr;
    if (OnEnumProperties)
        for (int i = 0;; ++i) {
            PKroObjectInspectorPropertyInfo info = nullptr;
            OnEnumProperties(this, i, info);
            if (!info)
                break;
            AddRow(info);
        }
    UpdateRows();
    FTopRow = FCurrentHistory ? FCurrentHistory->TopRow : -1;
    FSelected = -1;
    UpdateScrollBar();
    if (FRows.empty())
        update();
    else
        SelectRow(FCurrentHistory ? FCurrentHistory->Selected : 0);
}

void TKroCustomObjectInspectorGrid::Clear()
{
    HideLongHint(false);
    HideEditor();
    SaveHistory();
    FItems.clear();
    ++FRowsVersion;
    FCurrentHistory = nullptr;
    FRows.clear();
    FTopRow = -1;
    FSelected = -1;
    UpdateScrollBar();
    update();
}

void TKroCustomObjectInspectorGrid::UpdateRows()
{
    FRows.clear();
    const int n = ItemCount();
    int i = 0;
    // The level walk, without recursion: a stack of the levels being walked.
    std::vector<int> levels{0};
    while (!levels.empty()) {
        const int level = levels.back();
        if (i >= n || FItems[std::size_t(i)].Level != level) {
            levels.pop_back();
            continue;
        }
        const TKroObjectInspectorPropertyInfo& row = FItems[std::size_t(i)];
        if (!(FHideReadOnly && row.Kind == pkReadOnlyText)) {
            if (FRows.size() == FRows.capacity())
                FRows.reserve(FRows.size() + 32);
            FRows.push_back(i);
        }
        ++i;
        if (row.HasChildren) {
            if (row.Expanded)
                levels.push_back(level + 1);
            else
                while (i < n && FItems[std::size_t(i)].Level >= level + 1)
                    ++i;
        }
    }
}

void TKroCustomObjectInspectorGrid::UpdateScrollBar()
{
    const int page = PageRows();
    const QSignalBlocker block(FScrollBar);
    if (RowsCount() > page) {
        FScrollBar->setRange(0, RowsCount() - page);
        FScrollBar->setPageStep(page + 1);
        FScrollBar->setValue(FTopRow >= 1 ? FTopRow : 0);
        FScrollBar->setGeometry(width() - FScrollBar->sizeHint().width(), 0, FScrollBar->sizeHint().width(), height());
        FScrollBar->show();
    } else {
        FScrollBar->setRange(0, 0);
        FScrollBar->setPageStep(0);
        FScrollBar->setValue(0);
        FScrollBar->hide();
        if (FTopRow != 0)
            FTopRow = 0;
    }
}

int TKroCustomObjectInspectorGrid::LastVisibleRow() const
{
    const int h = ClientHeight();
    int last = FTopRow + h / FRowHeight + (h % FRowHeight ? 1 : 0);
    return std::min(last, RowsCount() - 1);
}

void TKroCustomObjectInspectorGrid::SetTopRow(int Value)
{
    HideLongHint(false);
    if (FRows.empty() || Value < 0)
        return;
    Value = std::max(0, std::min(Value, RowsCount() - PageRows()));
    if (Value != FTopRow) {
        FTopRow = Value;
        HideEditor();
        UpdateScrollBar();
        update();
        ShowEditor();
    } else {
        FocusEditor();
    }
}

void TKroCustomObjectInspectorGrid::SelectRow(int Index)
{
    HideLongHint(false);
    if (FRows.empty())
        return;
    Index = std::clamp(Index, 0, RowsCount() - 1);
    DoHint(Row(Index));
    if (FRows.empty())
        return;
    Index = std::min(Index, RowsCount() - 1);
    // The same row number can hold another row once rows were expanded or rebuilt: only an editor
    // that already sits on this row stays.
    PKroObjectInspectorPropertyInfo info = Row(Index);
    const bool editorOnRow =
        FEditor && !FEditor->isHidden() ? FEditor->PropertyInfo() == info : !KroKindCaps(info).Editor;
    if (Index == FSelected && editorOnRow) {
        FocusEditor();
        return;
    }
    FSelected = Index;
    const int page = PageRows();
    if (FTopRow < 0)
        SetTopRow(FSelected);
    if (FSelected < FTopRow) {
        SetTopRow(FSelected);
        return;
    }
    if (FSelected >= FTopRow + page) {
        const int before = FTopRow;
        SetTopRow(FSelected - page + 1);
        if (FTopRow != before) {
            FocusEditor();
            return;
        }
    }
    HideEditor();
    update();
    ShowEditor();
    FocusEditor();
}

void TKroCustomObjectInspectorGrid::EnsureEditor()
{
    if (!FEditor)
        FEditor = new TKroObjectInspectorInplaceEditor(this);
}

void TKroCustomObjectInspectorGrid::ShowEditor()
{
    PKroObjectInspectorPropertyInfo info = FTopRow >= 0 ? Row(FSelected) : nullptr;
    if (!info) {
        if (FEditor)
            FEditor->HideEditorWindow();
        return;
    }
    EnsureEditor();
    if (!KroKindCaps(info).Editor) {
        FEditor->HideEditorWindow();
        return;
    }
    const int top = (FSelected - FTopRow) * FRowHeight;
    FEditor->ShowAt(FDividerPosition + 2, top, ClientWidth(), top + FRowHeight, info, DoGetStringValue(info));
    FocusEditor();
}

void TKroCustomObjectInspectorGrid::HideEditor()
{
    if (!FEditor)
        return;
    if (FEditor->hasFocus() && isVisible() && isEnabled())
        setFocus();
    FEditor->hide();
}

void TKroCustomObjectInspectorGrid::FocusEditor()
{
    if (isVisible() && isEnabled() && hasFocus() && FEditor && FEditor->isVisible() && FEditor->isEnabled() &&
        !FEditor->hasFocus())
        FEditor->setFocus();
}

void TKroCustomObjectInspectorGrid::RefreshEditorText()
{
    if (FEditor && !FEditor->isHidden() && !FEditor->isModified())
        if (PKroObjectInspectorPropertyInfo info = Row(FSelected))
            FEditor->SetTextQuietly(DoGetStringValue(info));
}

void TKroCustomObjectInspectorGrid::StoreText(PKroObjectInspectorPropertyInfo Info, const QString& Text)
{
    if (FRows.empty() || !KroKindCaps(Info).TextValue)
        return;
    if (DoGetStringValue(Info) != Text)
        DoSetStringValue(Info, Text);
}

void TKroCustomObjectInspectorGrid::SmartInvalidate()
{
    if (FInvalidateLock || FRows.empty() || FTopRow < 0)
        return;
    const int last = LastVisibleRow();
    for (int i = FTopRow; i <= last; ++i) {
        PKroObjectInspectorPropertyInfo row = Row(i);
        if (row && DoGetStringValue(row) != row->LastValue) {
            update();
            RefreshEditorText();
            break;
        }
    }
}

void TKroCustomObjectInspectorGrid::AcceptChanges()
{
    if (FEditor && !FEditor->isHidden() && Row(FSelected) && FEditor->isModified())
        FEditor->Store(FEditor->text());
}

void TKroCustomObjectInspectorGrid::ChangeExpansion(bool OnCaption, int Mode)
{
    HideLongHint(false);
    PKroObjectInspectorPropertyInfo info = Row(FSelected);
    if (!info)
        return;
    if (info->HasChildren) {
        const bool state = Mode == 1 ? !info->Expanded : Mode == 3;
        if (state == info->Expanded)
            return;
        info->Expanded = state;
        const int w = ClientWidth();
        UpdateRows();
        UpdateScrollBar();
        HideEditor();
        update();
        ShowEditor();
        if (ClientWidth() > w && FTopRow != 0)
            SetTopRow(0);
        return;
    }
    if (!OnCaption && info->Kind == pkBoolean) {
        ToggleBooleanRow(info);
        update();
    }
    FocusEditor();
}

void TKroCustomObjectInspectorGrid::ToggleBooleanRow(PKroObjectInspectorPropertyInfo Info)
{
    const int value = DoGetIntegerValue(Info);
    DoSetIntegerValue(Info, KroToggleBit(value, Info->Tag));
}

void TKroCustomObjectInspectorGrid::NavigateKey(int Key)
{
    const int page = PageRows();
    switch (Key) {
    case Qt::Key_Up:
        SelectRow(FSelected - 1);
        break;
    case Qt::Key_Down:
        SelectRow(FSelected + 1);
        break;
    case Qt::Key_Home:
        SelectRow(0);
        break;
    case Qt::Key_End:
        SelectRow(RowsCount() - 1);
        break;
    case Qt::Key_PageUp:
        SelectRow(FSelected - page);
        break;
    case Qt::Key_PageDown:
        SelectRow(FSelected + page);
        break;
    default:
        break;
    }
}

void TKroCustomObjectInspectorGrid::ClickRow(int X, int Y)
{
    if (X < 0 || X > ClientWidth() || FRows.empty())
        return;
    const int before = FSelected;
    SelectRow(FTopRow + Y / FRowHeight);
    if (FSelected == before)
        ChangeExpansion(X < FDividerPosition, 1);
}

void TKroCustomObjectInspectorGrid::ExpandAll()
{
    for (TKroObjectInspectorPropertyInfo& row : FItems)
        if (row.HasChildren)
            row.Expanded = true;
    UpdateRows();
    FTopRow = -1;
    FSelected = -1;
    UpdateScrollBar();
    SelectRow(0);
}

void TKroCustomObjectInspectorGrid::CollapseAll()
{
    for (TKroObjectInspectorPropertyInfo& row : FItems)
        if (row.HasChildren)
            row.Expanded = false;
    update();
    UpdateRows();
    FTopRow = -1;
    FSelected = -1;
    UpdateScrollBar();
    SelectRow(0);
}

QPoint TKroCustomObjectInspectorGrid::SelectedLeftBottom() const
{
    if (FSelected < 0)
        return mapToGlobal(QPoint(0, 0));
    return mapToGlobal(QPoint(0, (FSelected - FTopRow + 1) * FRowHeight));
}

QPoint TKroCustomObjectInspectorGrid::SelectedCenter() const
{
    if (FSelected < 0)
        return mapToGlobal(QPoint(0, 0));
    return mapToGlobal(QPoint(ClientWidth() / 2, (FSelected - FTopRow) * FRowHeight + FRowHeight / 2));
}

PKroObjectInspectorPropertyInfo TKroCustomObjectInspectorGrid::SelectedInfo() const
{
    return const_cast<TKroCustomObjectInspectorGrid*>(this)->Row(FSelected);
}

QString TKroCustomObjectInspectorGrid::SelectedText()
{
    PKroObjectInspectorPropertyInfo info = SelectedInfo();
    return info ? DoGetStringValue(info) : QString();
}

void TKroCustomObjectInspectorGrid::SetSelected(const QString& aName)
{
    int found = -1;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].HasChildren)
            FItems[i].Expanded = true;
        if (FItems[i].Name == aName) {
            found = int(i);
            break;
        }
    }
    UpdateRows();
    FTopRow = 0;
    FSelected = -1;
    const auto at = std::find(FRows.begin(), FRows.end(), found);
    const int index = found >= 0 && at != FRows.end() ? int(at - FRows.begin()) : -1;
    if (index >= 0)
        FTopRow = std::max(0, index - PageRows());
    UpdateScrollBar();
    if (index >= 0)
        SelectRow(index);
    else
        update();
}

void TKroCustomObjectInspectorGrid::ValidateStringValue(const QString&)
{
    if (FEditor)
        FEditor->ValidateText();
}

QString TKroCustomObjectInspectorGrid::Layout() const
{
    if (FItems.empty())
        return {};
    TKroObjectInspectorHistory h;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].HasChildren && FItems[i].Expanded)
            h.Add(int(i));
    h.TopRow = FTopRow;
    h.Selected = FSelected;
    return h.SetToString(HistoryKey());
}

void TKroCustomObjectInspectorGrid::SetLayout(const QString& Value)
{
    TKroObjectInspectorHistory h;
    const QString name = h.FromString(Value);
    if (FItems.empty() || name.compare(HistoryKey(), Qt::CaseInsensitive) != 0 || h.TopRow < 0 || h.Selected < 0)
        return;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].HasChildren)
            FItems[i].Expanded = h.Expanded(int(i));
    UpdateRows();
    FTopRow = std::min(h.TopRow, std::max(0, RowsCount() - 1));
    FSelected = -1;
    UpdateScrollBar();
    SelectRow(h.Selected);
}

// ---- Hints ----

void TKroCustomObjectInspectorGrid::ShowLongHint(const QRect& Rect, const QString& Text, bool IsEdit)
{
    if ((IsEdit ? FLongEditHintTime : FLongTextHintTime) == 0)
        return;
    if (!FHintWindow)
        FHintWindow = new TKroObjectInspectorHintWindow(this);
    FHintWindow->Activate(Rect, Text, IsEdit);
}

void TKroCustomObjectInspectorGrid::HideLongHint(bool Force)
{
    if (FHintWindow)
        FHintWindow->Deactivate(Force);
}

void TKroCustomObjectInspectorGrid::LongTextHintAt(const QPoint& Pos)
{
    PKroObjectInspectorPropertyInfo row = FTopRow >= 0 ? Row(FTopRow + Pos.y() / FRowHeight) : nullptr;
    if (!row) {
        HideLongHint(false);
        return;
    }
    const int index = FTopRow + Pos.y() / FRowHeight;
    const int y0 = (index - FTopRow) * FRowHeight;
    QFont normal = font();
    const QFontMetrics fm(normal);
    QRect r;
    QString text;
    const int level = (row->Level + 1) * FLevelIndent;
    if (row->Kind != pkFolder && Pos.x() >= FDividerPosition) {
        if (!(FEditor && !FEditor->isHidden() && index == FSelected)) {
            text = KroCutText(DoGetStringValue(row));
            const int left = FDividerPosition + 3;
            const int w = fm.horizontalAdvance(text);
            if (w > ClientWidth() - left - 1)
                r = Ltrb(left - 3, y0, left + w + 1, y0 + FRowHeight + 1);
        }
    } else if (row->Kind != pkFolder) {
        text = DoGetCaption(row);
        const int w = fm.horizontalAdvance(text);
        if (w > FDividerPosition - level - 1)
            r = level + 4 >= FDividerPosition ? Ltrb(0, y0, w + 4, y0 + FRowHeight + 1)
                                              : Ltrb(level - 3, y0, level + w + 1, y0 + FRowHeight + 1);
    } else {
        text = DoGetCaption(row);
        QFont folder = normal;
        folder.setBold(FFolderFontBold);
        if (QFontMetrics(folder).horizontalAdvance(text) > ClientWidth() - level - 1) {
            const int w = fm.horizontalAdvance(text);
            r = level + 4 >= ClientWidth() ? Ltrb(0, y0, w + 4, y0 + FRowHeight + 1)
                                           : Ltrb(level - 3, y0, level + w + 1, y0 + FRowHeight + 1);
        }
    }
    if (!r.isEmpty() && !text.isEmpty())
        ShowLongHint(r, text, false);
    else
        HideLongHint(false);
}

// ---- Painting ----

void TKroCustomObjectInspectorGrid::UpdateFontHeight()
{
    FFontHeight = QFontMetrics(font()).height();
}

void TKroCustomObjectInspectorGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const int cw = ClientWidth();
    p.fillRect(QRect(0, 0, cw, height()), pal.color(QPalette::Button));
    if (FRows.empty() || FTopRow < 0)
        return;
    UpdateFontHeight();
    p.setFont(font());
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor highlight = pal.color(QPalette::Light);
    const QColor face = pal.color(QPalette::Button);
    const QColor buttonText = pal.color(QPalette::ButtonText);
    const int textY = std::max(0, (FRowHeight - FFontHeight) / 2 - 1);
    const int glyphY = std::max(0, (FRowHeight - 9) / 2 + 1);
    const int d = FDividerPosition;
    const int last = LastVisibleRow();
    FInvalidateLock = true;
    for (int i = FTopRow; i <= last; ++i) {
        PKroObjectInspectorPropertyInfo row = Row(i);
        if (!row)
            break;
        const int y = (i - FTopRow) * FRowHeight;
        const int yb = y + FRowHeight;
        const int x0 = (row->Level + 1) * FLevelIndent;
        p.setPen(shadow);
        p.drawLine(0, yb, cw, yb);
        if (row->HasChildren)
            p.drawPixmap(x0 - FLevelIndent + 1, y + glyphY, FGlyphs, row->Expanded ? 1 : 12, 1, 9, 9);
        if (row->Kind != pkFolder) {
            p.setPen(buttonText);
            p.setClipRect(Ltrb(x0, y + 2, d - 1, yb - 1));
            p.drawText(QRect(x0, y + 2 + textY, d - 1 - x0, FFontHeight), Qt::AlignLeft | Qt::AlignTop,
                       DoGetCaption(row));
            p.setClipping(false);
            p.setPen(shadow);
            p.drawLine(d, y + 1, d, yb);
            p.setPen(highlight);
            p.drawLine(d + 1, y + 1, d + 1, yb);
        } else {
            QFont folder = font();
            folder.setBold(FFolderFontBold);
            p.setFont(folder);
            p.setPen(FFolderFontColor);
            p.setClipRect(Ltrb(x0, y + 2, cw, yb - 1));
            p.drawText(QRect(x0, y + 2 + textY, cw - x0, FFontHeight), Qt::AlignLeft | Qt::AlignTop, DoGetCaption(row));
            p.setClipping(false);
            p.setFont(font());
        }
        const QRect valueRect = Ltrb(d + 2, y + 2, cw, yb - 1);
        if (i == FSelected) {
            p.setPen(shadow);
            p.drawLine(0, y, cw, y);
            p.setPen(buttonText);
            p.drawLine(0, y + 1, cw, y + 1);
            p.setPen(face);
            p.drawLine(0, yb - 1, cw, yb - 1);
            p.setPen(highlight);
            p.drawLine(0, yb, cw, yb);
            p.setPen(buttonText);
            p.drawLine(0, y + 1, 0, yb - 1);
        }
        const int value = KroKindCaps(row).IntegerValue ? DoGetIntegerValue(row) : 0;
        row->LastValue = DoGetStringValue(row);
        p.setPen(buttonText);
        p.setClipRect(valueRect);
        switch (row->Kind) {
        case pkText:
        case pkDropDownList:
        case pkDialog:
        case pkReadOnlyText:
        case pkImmediateText:
        case pkTextList:
        case pkSet:
        case pkTextDialog:
            p.drawText(QRect(d + 3, y + 2 + textY, std::max(0, cw - d - 3), FFontHeight), Qt::AlignLeft | Qt::AlignTop,
                       KroCutText(row->LastValue));
            break;
        case pkBoolean:
            p.drawPixmap(d + 3, (y + 2) + ((yb - 1) - (y + 2) - 11) / 2, FGlyphs,
                         KroBitIsSet(value, row->Tag) ? 33 : 22, 0, 11, 11);
            break;
        case pkColor:
        case pkColorRGB:
            p.drawText(QRect(d + 26, y + 2 + textY, std::max(0, cw - d - 26), FFontHeight),
                       Qt::AlignLeft | Qt::AlignTop, KroCutText(row->LastValue));
            p.setPen(Qt::black);
            p.setBrush(ColorFromTColor(value));
            p.drawRect(d + 3, y + glyphY, 19, 8);
            p.setBrush(Qt::NoBrush);
            break;
        case pkFloat:
            if (!row->LastValue.isEmpty()) {
                double number = 0;
                // A text that is no number is shown as it stands.
                const QString shown = ReadFloat(row->LastValue, number) ? FormatFloat(row->FloatFormat, number)
                                                                        : KroCutText(row->LastValue);
                p.drawText(QRect(d + 3, y + 2 + textY, std::max(0, cw - d - 3), FFontHeight),
                           Qt::AlignLeft | Qt::AlignTop, shown);
            }
            break;
        default:
            break;
        }
        p.setClipping(false);
    }
    FInvalidateLock = false;
}

void TKroCustomObjectInspectorGrid::resizeEvent(QResizeEvent*)
{
    UpdateScrollBar();
    const int cw = ClientWidth();
    if (cw - 30 >= 30)
        FDividerPosition = std::clamp(FDividerPosition, 30, cw - 30);
    update();
    HideLongHint(false);
    HideEditor();
    ShowEditor();
}

// ---- Mouse and keys ----

void TKroCustomObjectInspectorGrid::mousePressEvent(QMouseEvent* Event)
{
    if (isEnabled() && isVisible() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (Event->button() != Qt::LeftButton || FRows.empty())
        return;
    const QPoint pos = Event->position().toPoint();
    if (pos.x() >= FDividerPosition - 2 && pos.x() <= FDividerPosition + 2) {
        FMouseDivPos = pos.x();
        HideEditor();
        return;
    }
    const int before = FSelected;
    forms::Guarded([&] { ClickRow(pos.x(), pos.y()); })();
    if (FSelected == before)
        return;
    if (PKroObjectInspectorPropertyInfo row = Row(FSelected)) {
        const int glyph = row->Level * FLevelIndent;
        if (pos.x() >= glyph && pos.x() < glyph + FLevelIndent)
            forms::Guarded([&] { ChangeExpansion(true, 1); })();
        else if (pos.x() > FDividerPosition && pos.x() < FDividerPosition + 14)
            forms::Guarded([&] { ChangeExpansion(false, 1); })();
    }
}

void TKroCustomObjectInspectorGrid::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if (FRows.empty()) {
        unsetCursor();
        return;
    }
    if (FMouseDivPos >= 0) {
        if (pos.x() >= 30 && pos.x() <= ClientWidth() - 31 && pos.x() != FDividerPosition) {
            FDividerPosition = pos.x();
            update();
        }
        return;
    }
    const bool onDivider = pos.x() >= FDividerPosition - 2 && pos.x() <= FDividerPosition + 2;
    if (onDivider) {
        setCursor(Qt::SplitHCursor);
    } else {
        unsetCursor();
        LongTextHintAt(pos);
    }
}

void TKroCustomObjectInspectorGrid::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton && FMouseDivPos >= 0) {
        FMouseDivPos = -1;
        update();
        ShowEditor();
    }
}

void TKroCustomObjectInspectorGrid::wheelEvent(QWheelEvent* Event)
{
    Event->accept();
    if (FRows.empty() || FTopRow < 0)
        return;
    const int dy = Event->angleDelta().y();
    if (dy != 0)
        forms::Guarded([&] { SetTopRow(FTopRow + (dy < 0 ? 1 : -1)); })();
}

void TKroCustomObjectInspectorGrid::leaveEvent(QEvent*)
{
    HideLongHint(false);
}

void TKroCustomObjectInspectorGrid::keyPressEvent(QKeyEvent* Event)
{
    int key = Event->key();
    const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    if (tab && (Event->modifiers() & Qt::ControlModifier))
        // Ctrl+Tab moves between the rows as the arrows do; Tab itself leaves the grid.
        key = key == Qt::Key_Tab && !(Event->modifiers() & Qt::ShiftModifier) ? Qt::Key_Down : Qt::Key_Up;
    else if (tab || key == Qt::Key_Escape) {
        Event->ignore(); // for the dialog
        return;
    }
    Event->accept();
    forms::Guarded([&] {
        PKroObjectInspectorPropertyInfo row = SelectedInfo();
        int mode = 0;
        if (key == Qt::Key_Right || key == Qt::Key_Plus)
            mode = 3;
        else if (key == Qt::Key_Left || key == Qt::Key_Minus)
            mode = 2;
        if (mode && row && row->HasChildren) {
            ChangeExpansion(true, mode);
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            if (row && row->HasChildren)
                ChangeExpansion(true, 1);
            else if (row && row->Kind == pkBoolean)
                ChangeExpansion(false, 1);
        } else {
            NavigateKey(key);
        }
        HideLongHint(true);
    })();
}

void TKroCustomObjectInspectorGrid::keyReleaseEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1)
        DoHelp();
    Event->accept();
}

void TKroCustomObjectInspectorGrid::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    FocusEditor();
}

void TKroCustomObjectInspectorGrid::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    HideLongHint(false);
}

bool TKroCustomObjectInspectorGrid::focusNextPrevChild(bool Next)
{
    return QWidget::focusNextPrevChild(Next);
}

void TKroCustomObjectInspectorGrid::DeferredDialog()
{
    if (!FEditor || FEditor->isHidden() || !OnShowDialog)
        return;
    PKroObjectInspectorPropertyInfo info = FEditor->PropertyInfo();
    if (!info)
        return;
    const QRect rect(FEditor->mapToGlobal(QPoint(0, 0)), FEditor->size());
    OnShowDialog(this, info, rect);
    update();
    ShowEditor();
}

void TKroCustomObjectInspectorGrid::HelpRequestAt(const QPoint& Pos)
{
    if (!OnHelp || FTopRow < 0 || Pos.y() < 0)
        return;
    if (PKroObjectInspectorPropertyInfo row = Row(FTopRow + Pos.y() / FRowHeight); row && row->Help != 0)
        OnHelp(this, row);
}

bool TKroCustomObjectInspectorGrid::event(QEvent* Event)
{
    if (Event->type() == ShowDialogEvent) {
        forms::Guarded([this] { DeferredDialog(); })();
        return true;
    }
    if (Event->type() == QEvent::WhatsThis) { // the system's help request at the pointer
        HelpRequestAt(static_cast<QHelpEvent*>(Event)->pos());
        return true;
    }
    return QWidget::event(Event);
}

// ---- Rows for scripts ----

QString TKroCustomObjectInspectorGrid::RowPath(int ItemIndex) const
{
    if (ItemIndex < 0 || ItemIndex >= ItemCount())
        return {};
    const auto part = [](const TKroObjectInspectorPropertyInfo& Row) {
        return Row.Name.isEmpty() ? Row.Caption : Row.Name;
    };
    QStringList path{part(FItems[std::size_t(ItemIndex)])};
    int level = FItems[std::size_t(ItemIndex)].Level;
    for (int j = ItemIndex - 1; j >= 0 && level > 0; --j)
        if (FItems[std::size_t(j)].Level < level) {
            path.prepend(part(FItems[std::size_t(j)]));
            level = FItems[std::size_t(j)].Level;
        }
    return path.join(u'.');
}

QStringList TKroCustomObjectInspectorGrid::ItemNames() const
{
    QStringList names;
    for (int i = 0; i < ItemCount(); ++i)
        names << RowPath(i);
    return names;
}

int TKroCustomObjectInspectorGrid::FindItem(const QString& Path) const
{
    for (int i = 0; i < ItemCount(); ++i)
        if (SameText(RowPath(i), Path.trimmed()))
            return i;
    return -1;
}

bool TKroCustomObjectInspectorGrid::ShowItem(int ItemIndex)
{
    // Every ancestor expanded, then the row selected as a click would.
    int level = FItems[std::size_t(ItemIndex)].Level;
    for (int j = ItemIndex - 1; j >= 0 && level > 0; --j)
        if (FItems[std::size_t(j)].Level < level) {
            FItems[std::size_t(j)].Expanded = true;
            level = FItems[std::size_t(j)].Level;
        }
    UpdateRows();
    UpdateScrollBar();
    const auto at = std::find(FRows.begin(), FRows.end(), ItemIndex);
    if (at == FRows.end())
        return false;
    update();
    SelectRow(int(at - FRows.begin()));
    return FSelected == int(at - FRows.begin());
}

forms::ItemResult TKroCustomObjectInspectorGrid::SetItemValue(const QString& item, const QString& value)
{
    const int index = FindItem(item);
    if (index < 0)
        return forms::ItemResult::NoItem;
    if (!isEnabled() || !ShowItem(index))
        return forms::ItemResult::Disabled;
    PKroObjectInspectorPropertyInfo row = SelectedInfo();
    const TKroKindCaps& caps = KroKindCaps(row);
    if (row->Kind == pkBoolean) {
        bool ok = false;
        const bool on = forms::detail::ToBool(value, &ok);
        if (!ok)
            return forms::ItemResult::Refused;
        if (KroBitIsSet(DoGetIntegerValue(row), row->Tag) != on)
            ToggleBooleanRow(row);
        update();
        return forms::ItemResult::Done;
    }
    if (!caps.Editor || !caps.TextValue || !FEditor || FEditor->isHidden())
        return forms::ItemResult::Refused;
    if (caps.ReadOnly) {
        // Only what the row's list offers.
        TKroStrings items;
        DoFillList(row, &items);
        if (!items.Strings.contains(value))
            return forms::ItemResult::Refused;
    }
    // Typed into the editor and confirmed with Enter.
    FEditor->setText(value);
    FEditor->setModified(true);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(FEditor, &enter);
    return forms::ItemResult::Done;
}

forms::ItemResult TKroCustomObjectInspectorGrid::PressItem(const QString& item)
{
    const int index = FindItem(item);
    if (index < 0)
        return forms::ItemResult::NoItem;
    if (!isEnabled() || !ShowItem(index))
        return forms::ItemResult::Disabled;
    PKroObjectInspectorPropertyInfo row = SelectedInfo();
    if (KroKindCaps(row).Dialog && FEditor && !FEditor->isHidden()) {
        FEditor->OpenDialog(); // opens once the press has returned, as the button's would
        return forms::ItemResult::Done;
    }
    if (row->HasChildren) {
        ChangeExpansion(true, 1);
        return forms::ItemResult::Done;
    }
    if (row->Kind == pkBoolean) {
        ChangeExpansion(false, 1);
        return forms::ItemResult::Done;
    }
    return forms::ItemResult::Refused;
}

forms::ItemResult TKroCustomObjectInspectorGrid::ClickItem(const QString& item, bool twice)
{
    const int index = FindItem(item);
    if (index < 0)
        return forms::ItemResult::NoItem;
    const int before = FSelected;
    const auto at = std::find(FRows.begin(), FRows.end(), index);
    const bool wasSelected = at != FRows.end() && int(at - FRows.begin()) == before;
    if (!isEnabled() || !ShowItem(index))
        return forms::ItemResult::Disabled;
    // A click on the caption of the selected row toggles its expansion; a double click is two clicks.
    if (wasSelected || twice)
        ChangeExpansion(true, 1);
    return forms::ItemResult::Done;
}
