#pragma once
// Message boxes, as the platform shows them: text, caption, buttons and icon flags, the button pressed
// as result. No widget header here, so model code may report through it. Every box is recorded, and
// a responder (tests, scripts) answers instead of a window.

#include <QString>

#include <exception>
#include <functional>
#include <vector>

namespace forms {

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageRecord {
    QString text;
    QString caption;
    unsigned flags = MB_OK;
    int answer = IDOK;
};

// Shows a box owned by the application's window; the result is the button pressed (IDOK ...).
// Without a responder: a queued scripted answer that presses one of its buttons (Yes, No, OK, Cancel)
// is taken; otherwise during a scripted run or without a display the first button's answer is taken.
// The text is shown as plain text.
int MessageBox(const QString& text, const QString& caption, unsigned flags);
// A box with the application title as caption.
int ShowMessage(const QString& text, unsigned flags = MB_OK);

// The platform's handling of an exception that leaves an event handler: its message, with a full
// stop added after a letter or digit, in an error box with the application title. EAbort is silent.
void ShowException(std::exception_ptr error);
// An event handler whose exceptions are shown by ShowException and go no further (Qt's event loop
// must not be left by an exception): connect(button, &QPushButton::clicked, form, Guarded([&] {...})).
template <class F> auto Guarded(F handler)
{
    return [handler = std::move(handler)]() mutable {
        try {
            handler();
        } catch (...) {
            ShowException(std::current_exception());
        }
    };
}

using MessageResponder = std::function<int(const MessageRecord&)>;
void SetMessageResponder(MessageResponder responder); // empty: show boxes again
const std::vector<MessageRecord>& MessageLog();
// Told of every box after its answer (a script's transcript); empty: nobody.
using MessageListener = std::function<void(const MessageRecord&)>;
void SetMessageListener(MessageListener listener);
// The script name of an answer: "OK", "Cancel", "Yes", "No".
QString MessageButtonName(unsigned flags, int answer);
void ClearMessageLog();

} // namespace forms
