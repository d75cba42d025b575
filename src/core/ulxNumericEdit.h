#pragma once
// The numeric field of the dialogs: a line edit with a numeric Value, a display format, an optional
// range with a correction event, a value for an empty field, and a key filter that takes only what can
// form a number, mapping every key a Russian or English layout puts on the decimal point to the
// locale's decimal separator. The text is cleaned, range-checked and reformatted when focus leaves.

#include <QLineEdit>

#include <functional>

class TulxNumericEdit;

// Called when a value leaves the range; clearing AutoCorrect keeps the entered value and the focus.
using TulxRangeErrorEvent =
    std::function<void(TulxNumericEdit* Sender, double EnteredValue, double AdjustedValue, bool& AutoCorrect)>;

class TulxNumericEdit : public QLineEdit {
public:
    explicit TulxNumericEdit(QWidget* parent = nullptr);

    // The maximum first: each bound pushes the other along, so equal bounds switch the check off.
    void SetFloatSettings(double AMax, double AMin, double ADef, double AValue);

    // Reading an empty field fills it with the formatted BlankValue; neither way checks the range.
    double Value();
    void SetValue(double AValue);
    // Value to the nearest whole number, halves to even.
    qint64 IntValue();
    void SetIntValue(qint64 Value);

    bool BeepOnInvalidKey() const { return FBeepOnInvalidKey; }
    void SetBeepOnInvalidKey(bool Value) { FBeepOnInvalidKey = Value; }
    double BlankValue() const { return FBlankValue; }
    void SetBlankValue(double Value) { FBlankValue = Value; }
    bool CheckRange() const { return FCheckRange; }
    void SetCheckRange(bool Value) { FCheckRange = Value; }
    bool IntegersOnly() const { return FIntegersOnly; }
    void SetIntegersOnly(bool Value);
    double Min() const { return FMin; }
    void SetMin(double Value);
    double Max() const { return FMax; }
    void SetMax(double Value);
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& Value);
    // The value changed during the last focus period.
    bool Modified() const { return FModified; }

    TulxRangeErrorEvent OnRangeError;
    // Called when the focus has left the control, after the range check and the reformatting; not
    // when a refused value keeps the focus.
    std::function<void(TulxNumericEdit* Sender)> OnExit;

    // Pastes the clipboard's text with the typed keys' separator mapping (unless read-only); Ctrl+V,
    // Shift+Insert and the context menu's paste come here.
    void Paste();
    // After the layout has set the text: parse, keep as the entering value and reformat, quietly.
    void Loaded();

    virtual bool IsValidChar(QChar Key);
    virtual QString FormatValue(double AValue) const;
    virtual double TextToValue() const;
    virtual double CheckValue(double NewValue, bool& Invalid);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    virtual void DoRangeError(double EnteredValue, double AdjustedValue, bool& AutoCorrect);

private:
    bool FBeepOnInvalidKey = true;
    double FBlankValue = 0;
    bool FCheckRange = false;
    bool FIntegersOnly = true;
    double FMin = 0;
    double FMax = 0;
    QString FDisplayFormat = QStringLiteral("0.0");
    double FFieldValue = 0;
    bool FModified = false;
    bool FRefocus = false; // the focus comes back after a refused value: the text stays as typed
};

// The separator mapping of typed keys: the keys that Russian and English layouts put on the decimal
// point become the locale's separator.
QChar MapDecimalKey(QChar Key);
