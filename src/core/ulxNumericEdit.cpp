#include "core/ulxNumericEdit.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "core/ulxEditPopupMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

QChar Separator()
{
    return FormatSettings().DecimalSeparator;
}

// Focus that moves inside the window counts; a popup or another application taking it does not.
bool LeavesControl(const QFocusEvent* event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

bool HasDefaultButton(const QWidget* w)
{
    for (const QPushButton* b : w->window()->findChildren<QPushButton*>())
        if (b->isDefault())
            return true;
    return false;
}

} // namespace

QChar MapDecimalKey(QChar Key)
{
    static const QString keys = QStringLiteral("/?<бБюЮ,.");
    return keys.contains(Key) ? Separator() : Key;
}

TulxNumericEdit::TulxNumericEdit(QWidget* parent) : QLineEdit(parent)
{
    resize(65, 21);
    setAcceptDrops(false); // text comes in by keys and paste only, both mapped
    SetValue(0);
    setText(FormatValue(0));
}

void TulxNumericEdit::SetFloatSettings(double AMax, double AMin, double ADef, double AValue)
{
    SetMax(AMax);
    SetMin(AMin);
    SetBlankValue(ADef);
    SetValue(AValue);
}

double TulxNumericEdit::Value()
{
    if (text().isEmpty())
        setText(FormatValue(FBlankValue));
    return TextToValue();
}

void TulxNumericEdit::SetValue(double AValue)
{
    if (AValue != TextToValue())
        setText(FormatValue(AValue));
}

qint64 TulxNumericEdit::IntValue()
{
    const double v = std::nearbyint(Value()); // the default rounding mode: halves to even
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(v);
}

void TulxNumericEdit::SetIntValue(qint64 Value)
{
    SetValue(static_cast<double>(Value));
}

void TulxNumericEdit::SetIntegersOnly(bool Value)
{
    if (Value == FIntegersOnly)
        return;
    FIntegersOnly = Value;
    if (Value)
        SetValue(std::nearbyint(this->Value()));
}

void TulxNumericEdit::SetMin(double Value)
{
    if (Value == FMin)
        return;
    FMin = Value;
    if (FMin > FMax)
        FMax = FMin;
    update();
}

void TulxNumericEdit::SetMax(double Value)
{
    if (Value == FMax)
        return;
    FMax = Value;
    if (FMin > FMax)
        FMin = FMax;
    update();
}

void TulxNumericEdit::SetDisplayFormat(const QString& Value)
{
    if (Value == FDisplayFormat)
        return;
    FDisplayFormat = Value;
    const double v = this->Value();
    SetValue(v);
    setText(FormatValue(v));
}

QString TulxNumericEdit::FormatValue(double AValue) const
{
    return FormatFloat(FDisplayFormat, AValue);
}

double TulxNumericEdit::TextToValue() const
{
    const QString s = text().trimmed();
    if (s.isEmpty())
        return FBlankValue;
    const bool negative = s.startsWith(u'-') || (s.startsWith(u'(') && s.endsWith(u')'));
    const QChar separator = Separator();
    std::string clean;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isDigit() && c.unicode() < 128)
            clean += static_cast<char>(c.unicode());
        else if (c == u'E' || c == u'e')
            clean += 'e';
        else if (c == separator)
            clean += '.';
        else if (c == u'-' && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e'))
            clean += '-';
    }
    if (clean.empty())
        return FBlankValue;
    if (negative && clean.front() != '-')
        clean.insert(clean.begin(), '-');
    double value = 0;
    const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    return ec == std::errc() && end == clean.data() + clean.size() ? value : FBlankValue;
}

bool TulxNumericEdit::IsValidChar(QChar Key)
{
    const QChar separator = Separator();
    const bool inSet = QStringLiteral("()+-0123456789").contains(Key) ||
                       (!FIntegersOnly && (Key == u'E' || Key == u'e' || Key == separator));
    if (!inSet && !(Key.unicode() < 32 && Key != u'\r'))
        return false;
    if (Key == separator && text().contains(separator) && !selectedText().contains(separator))
        return false;
    if (!FIntegersOnly)
        return true;
    const qsizetype selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const bool signed_ = text().startsWith(u'+') || text().startsWith(u'-');
    if (Key != u'+' && Key != u'-')
        return !(selStart == 0 && !hasSelectedText() && signed_);
    if (selStart == 0 && !text().contains(u'+') && !text().contains(u'-'))
        return true;
    if (hasSelectedText() && selectedText().size() == text().size())
        return true;
    const QString sel = selectedText();
    return selStart == 0 && !sel.isEmpty() && (sel.contains(u'+') || sel.contains(u'-'));
}

double TulxNumericEdit::CheckValue(double NewValue, bool& Invalid)
{
    double result = NewValue;
    if (FMin != FMax && FCheckRange) {
        bool autoCorrect = true;
        if (NewValue < FMin) {
            DoRangeError(NewValue, FMin, autoCorrect);
            if (autoCorrect)
                result = FMin;
            else
                Invalid = true;
        } else if (NewValue > FMax) {
            DoRangeError(NewValue, FMax, autoCorrect);
            if (autoCorrect)
                result = FMax;
            else
                Invalid = true;
        }
    }
    FModified = result != FFieldValue;
    FFieldValue = result;
    return result;
}

void TulxNumericEdit::DoRangeError(double EnteredValue, double AdjustedValue, bool& AutoCorrect)
{
    if (OnRangeError)
        OnRangeError(this, EnteredValue, AdjustedValue, AutoCorrect);
}

void TulxNumericEdit::Paste()
{
    if (isReadOnly())
        return;
    QString pasted = QApplication::clipboard()->text();
    for (QChar& c : pasted)
        c = MapDecimalKey(c);
    insert(pasted);
}

void TulxNumericEdit::Loaded()
{
    const bool blocked = blockSignals(true);
    FFieldValue = TextToValue();
    setText(FormatValue(FFieldValue));
    blockSignals(blocked);
}

void TulxNumericEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (typed.size() != 1 || event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = typed[0];
    if (key == u'\r' || key == u'\n') {
        // Refused by the filter; a dialog's default button still takes the key.
        if (FBeepOnInvalidKey && !IsValidChar(u'\r') && !HasDefaultButton(this))
            QApplication::beep();
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key.unicode() < 32 || key.unicode() == 127) { // editing keys
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool keypadDecimal =
        (event->modifiers() & Qt::KeypadModifier) && (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma);
    key = keypadDecimal ? Separator() : MapDecimalKey(key);
    if (!IsValidChar(key)) {
        if (FBeepOnInvalidKey)
            QApplication::beep();
        event->accept();
        return;
    }
    QKeyEvent mapped(event->type(), event->key(), event->modifiers(), QString(key), event->isAutoRepeat(),
                     static_cast<ushort>(event->count()));
    QLineEdit::keyPressEvent(&mapped);
    event->setAccepted(mapped.isAccepted());
}

void TulxNumericEdit::focusInEvent(QFocusEvent* event)
{
    if (LeavesControl(event) && !std::exchange(FRefocus, false)) {
        FModified = false;
        FFieldValue = TextToValue();
        setText(FormatValue(FFieldValue));
    }
    QLineEdit::focusInEvent(event);
}

void TulxNumericEdit::focusOutEvent(QFocusEvent* event)
{
    if (!LeavesControl(event)) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    if (text().isEmpty()) {
        setText(FormatValue(FBlankValue));
        QLineEdit::focusOutEvent(event);
        if (OnExit)
            OnExit(this);
        return;
    }
    try {
        bool invalid = false;
        const double v = CheckValue(TextToValue(), invalid);
        if (invalid) {
            // The user has to correct the value: the focus comes back once this change is done.
            FRefocus = true;
            QTimer::singleShot(0, this, [this] {
                setFocus(Qt::OtherFocusReason);
                FRefocus = false;
            });
            return;
        }
        setText(FormatValue(v));
    } catch (...) {
        SetValue(FMin);
        setText(FormatValue(FMin));
    }
    QLineEdit::focusOutEvent(event);
    if (OnExit)
        OnExit(this);
}

void TulxNumericEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The standard edit menu, whose paste goes through Paste.
    auto* menu = new TulxEditPopupMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->SetPopupComponent(this);
    menu->Popup(event->globalPos().x(), event->globalPos().y());
}
