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

namespace {

// Qt's own texts that its Russian translation lacks (the file dialog's names of file kinds); asked
// after that translation.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        static const std::pair<const char*, const char*> texts[] = {
            {"Folder", "Папка"}, {"File Folder", "Папка с файлами"}, {"Drive", "Диск"},
            {"Shortcut", "Ярлык"}, {"Alias", "Псевдоним"},          {"Unknown", "Неизвестно"}};
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        for (const auto& [source, text] : texts)
            if (qstrcmp(sourceText, source) == 0)
                return QString::fromUtf8(text);
        return {};
    }
};

} // namespace

void LoadTranslations()
{
    static bool tried = false;
    if (tried || !QCoreApplication::instance())
        return;
    tried = true;
    // Qt's own texts (standard buttons, the file and colour dialogs), dates and sizes in the language
    // of the forms, whatever the machine's locale; the forms' numbers keep the user's locale (they
    // are formatted through the system locale, not Qt's default one).
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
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
