#include "forms/Forms.h"

#include "forms/Controls.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <deque>

namespace forms {

namespace {

struct State {
    std::intptr_t owner = 0;
    QString helpFile;
    QString title = QStringLiteral("Veldor");
    QIcon icon;
    std::vector<HelpRequest> help;
    std::deque<DialogAnswer> answers;
    std::size_t taken = 0;
    std::optional<RefusedAnswer> refused;
    std::function<void(const QString&)> unanswered;
};

// Never destroyed: a library's module stop still sets it at process exit, after the exit handlers
// have run.
State& S()
{
    static State* const state = new State;
    return *state;
}

} // namespace

std::intptr_t Application::Handle()
{
    return S().owner;
}
void Application::SetHandle(std::intptr_t handle)
{
    S().owner = handle;
}
QString Application::HelpFile()
{
    return S().helpFile;
}
void Application::SetHelpFile(const QString& file)
{
    S().helpFile = file;
}
QString Application::Title()
{
    return S().title;
}
void Application::SetTitle(const QString& title)
{
    S().title = title;
}
QIcon Application::Icon()
{
    return S().icon.isNull() ? QApplication::windowIcon() : S().icon;
}
void Application::SetIcon(const QIcon& icon)
{
    S().icon = icon;
}

namespace detail {

void LoadTranslations()
{
    static bool tried = false;
    if (tried || !QCoreApplication::instance())
        return;
    tried = true;
    // Qt's own texts (standard buttons, the file and colour dialogs) in the language of the forms.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         folder)) {
        QCoreApplication::installTranslator(translator);
    } else {
        qWarning().noquote() << QStringLiteral("forms: no Russian translation of Qt (qtbase_ru.qm) in") << folder;
        delete translator;
    }
}

} // namespace detail

bool Application::CanShowWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() != u"offscreen" && QGuiApplication::platformName() != u"minimal";
}

bool Application::HelpContext(int context)
{
    const QString file = HelpFile();
    S().help.push_back({file, context});
    if (file.isEmpty())
        return false;
    // No help viewer here: say where the topic would open.
    const QString text = QStringLiteral("Справка: раздел %1 файла %2").arg(context).arg(file);
    if (CanShowWindows())
        QMessageBox::information(QApplication::activeWindow(), Title(), text);
    else
        qInfo().noquote() << text;
    return true;
}

const std::vector<HelpRequest>& HelpLog()
{
    return S().help;
}
void ClearHelpLog()
{
    S().help.clear();
}

void QueueDialogAnswer(DialogAnswer answer)
{
    S().answers.push_back(std::move(answer));
}
bool HasDialogAnswer()
{
    return !S().answers.empty();
}
const DialogAnswer& NextDialogAnswer()
{
    return S().answers.front();
}
DialogAnswer TakeDialogAnswer()
{
    DialogAnswer a = std::move(S().answers.front());
    S().answers.pop_front();
    ++S().taken;
    return a;
}
void ClearDialogAnswers()
{
    S().answers.clear();
}
std::size_t TakenDialogAnswers()
{
    return S().taken;
}
std::optional<RefusedAnswer> LastRefusedAnswer()
{
    return S().refused;
}
void ClearRefusedAnswer()
{
    S().refused.reset();
}
void SetUnansweredListener(std::function<void(const QString& what)> listener)
{
    S().unanswered = std::move(listener);
}

namespace detail {

bool AnswersEveryRequest()
{
    return static_cast<bool>(S().unanswered);
}

bool ReportUnanswered(const QString& what)
{
    if (!S().unanswered)
        return false;
    S().unanswered(what);
    return true;
}

void RefuseAnswer(RefusedAnswer refused)
{
    if (!S().refused)
        S().refused = refused;
}

} // namespace detail

} // namespace forms
