#pragma once
// Inside the forms library: what scripted answers share between forms, items and dialogs.

#include "forms/Forms.h"

#include <QStringList>

class QWidget;

namespace forms::detail {

// CONTROL or CONTROL[ITEM].
struct Address {
    QString control;
    QString item;
    bool hasItem = false;
};
Address ParseAddress(const QString& text);

// Puts a value into a control as the user would; false when the control cannot take it.
bool PutValue(QWidget* control, const QString& value);
bool ToBool(const QString& value, bool* ok);
// A colour written #RRGGBB, R,G,B or by name; invalid when it is none of these.
QColor ReadColor(const QString& text);

// A short list of names for an error message.
QString NameList(QStringList names);

} // namespace forms::detail
