#pragma once
// Inside the forms library: what scripted answers share between forms, items and dialogs.

#include "forms/Forms.h"

#include <QStringList>

#include <functional>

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

// Installs Qt's Russian translations once the application object stands (first form, box or file
// dialog), so that Qt's own texts in them are Russian.
void LoadTranslations();

// After a window is shown: brings it up and waits until it is active and on the screen (a bounded
// wait: a window the platform does not activate is used as it is), then processes pending events.
void Settle(QWidget* window);

// Whether a script answers every request (an unanswered listener is set).
bool AnswersEveryRequest();
// A request that no scripted answer is left for: true when a script's listener was told (the caller
// then cancels it), false when there is no such listener.
bool ReportUnanswered(const QString& what);
// Keeps the first refused part of a taken answer (see LastRefusedAnswer).
void RefuseAnswer(RefusedAnswer refused);

// A short list of names for an error message.
QString NameList(QStringList names);

// A scripted answer reaches the forms' handlers through Qt's own frames (a click, a menu, a queued
// call), and Qt is built without exception support: an exception unwinding through it skips Qt's
// clean-up (its guards leak, its state stays half changed). So a dialog that a handler opens during a
// dispatch keeps its failure instead of raising it, and the dispatch raises it once Qt has returned.
// Runs one dispatch; raises the first failure kept during it.
void Dispatch(const std::function<void()>& run);
// Runs a dialog; during a dispatch a failure is kept and false returned (the dialog counts as
// cancelled), and once one is kept every later dialog of the dispatch is cancelled without running.
bool RunContained(const std::function<void()>& run);

} // namespace forms::detail
