#include "forms/Messages.h"

#include "forms/Controls.h"

#include "automation/Automation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <optional>

namespace forms {

namespace {

MessageResponder& Responder()
{
    static MessageResponder responder;
    return responder;
}

std::vector<MessageRecord>& Log()
{
    static std::vector<MessageRecord> log;
    return log;
}

MessageListener& Listener()
{
    static MessageListener listener;
    return listener;
}

// The buttons of a box by their script names.
std::vector<std::pair<QString, int>> Buttons(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {{QStringLiteral("OK"), IDOK}, {QStringLiteral("Cancel"), IDCANCEL}};
    case MB_YESNO:
        return {{QStringLiteral("Yes"), IDYES}, {QStringLiteral("No"), IDNO}};
    case MB_YESNOCANCEL:
        return {{QStringLiteral("Yes"), IDYES}, {QStringLiteral("No"), IDNO}, {QStringLiteral("Cancel"), IDCANCEL}};
    default:
        return {{QStringLiteral("OK"), IDOK}};
    }
}

// The box's answer when the next scripted answer presses one of its buttons.
std::optional<int> QueuedAnswer(unsigned flags)
{
    if (!HasDialogAnswer())
        return std::nullopt;
    const DialogAnswer& next = NextDialogAnswer();
    if (next.verb != DialogAnswer::Press || !next.values.empty())
        return std::nullopt;
    for (const auto& [name, id] : Buttons(flags))
        if (next.button.compare(name, Qt::CaseInsensitive) == 0) {
            TakeDialogAnswer();
            return id;
        }
    return std::nullopt;
}

// The button Esc presses: the one that leaves things as they are.
int EscapeButton(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

int FirstButton(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

void ConfigureBox(QMessageBox& box, unsigned flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    }
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
}

int ShowBox(const MessageRecord& m)
{
    switch (CreateMessageBoxWidget(m.text, m.caption, m.flags)->exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

} // namespace

std::unique_ptr<QMessageBox> CreateMessageBoxWidget(const QString& text, const QString& caption, unsigned flags)
{
    detail::LoadTranslations();
    auto box = std::make_unique<QMessageBox>(QApplication::activeWindow());
    box->setWindowTitle(caption);
    box->setTextFormat(Qt::PlainText); // stored text (a format or material name) never renders markup
    box->setText(text);
    ConfigureBox(*box, flags);
    return box;
}

QString MessageButtonName(unsigned flags, int answer)
{
    for (const auto& [name, id] : Buttons(flags))
        if (id == answer)
            return name;
    return answer == IDCANCEL ? QStringLiteral("Cancel") : QString::number(answer);
}

// A box answered instead of the user (a responder, a scripted answer, a scripted run's default) is
// the box the user gets: shown and active before the answer is taken, then its button pressed.
class AnsweredBox {
public:
    explicit AnsweredBox(const MessageRecord& m)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        box_ = CreateMessageBoxWidget(m.text, m.caption, m.flags);
        box_->setAttribute(Qt::WA_ShowModal);
        box_->show();
        detail::Settle(box_.get());
    }
    void Press(int answer)
    {
        if (!box_)
            return;
        const QMessageBox::StandardButton which = answer == IDYES  ? QMessageBox::Yes
                                                  : answer == IDNO ? QMessageBox::No
                                                  : answer == IDOK ? QMessageBox::Ok
                                                                   : QMessageBox::Cancel;
        if (QAbstractButton* button = box_->button(which))
            button->click();
        box_->hide();
    }

private:
    std::unique_ptr<QMessageBox> box_;
};

int MessageBox(const QString& text, const QString& caption, unsigned flags)
{
    MessageRecord m{text, caption, flags, FirstButton(flags)};
    const bool user = !Responder() && Application::CanShowWindows() && !InScriptedRun() && !HasDialogAnswer() &&
                      !detail::AnswersEveryRequest();
    if (user) {
        m.answer = ShowBox(m);
    } else if (Responder() || InScriptedRun() || HasDialogAnswer() || detail::AnswersEveryRequest()) {
        AnsweredBox box(m);
        if (Responder())
            m.answer = Responder()(m);
        else if (const std::optional<int> queued = QueuedAnswer(flags))
            m.answer = *queued;
        else if (detail::ReportUnanswered(QStringLiteral("the message \"%1\"").arg(text.section(u'\n', 0, 0))))
            m.answer = EscapeButton(flags); // a box nobody answered changes nothing
        // else a scripted run keeps the box's default
        box.Press(m.answer);
    }
    Log().push_back(m);
    if (Listener())
        Listener()(m);
    return m.answer;
}

int ShowMessage(const QString& text, unsigned flags)
{
    return MessageBox(text, Application::Title(), flags);
}

void ShowException(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const automation::EAbort&) {
        return;
    } catch (const automation::Exception& e) {
        text = e.Message();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown exception");
    }
    if (!text.isEmpty() && text.back() > u'.')
        text += u'.';
    ShowMessage(text, MB_OK | MB_ICONERROR);
}

void SetMessageListener(MessageListener listener)
{
    Listener() = std::move(listener);
}

void SetMessageResponder(MessageResponder responder)
{
    Responder() = std::move(responder);
}
const std::vector<MessageRecord>& MessageLog()
{
    return Log();
}
void ClearMessageLog()
{
    Log().clear();
}

} // namespace forms
