// veldor-host: the stand-in host's command line. It creates the host application, connects
// "Veldor.Main" to it and runs a script of command calls and answers (headless), or takes the steps
// and answers from the terminal.
//
//   veldor-host [--out BASE] [--support DIRS] [--open DRAWING] [SCRIPT]
//   veldor-host pack IN.dxf OUT.dwg    (our drawing file, with a preview drawn from the drawing)
//
// Prints the command line and each command's result; with --out writes BASE.dxf and BASE.svg at the end.
// Standard input that is no terminal is a script as a file is: read whole, then run by the same rules.
// Exit code: 0 when every step ran, 1 when a step failed (a script stops there and writes nothing more,
// --out's drawing neither), 2 when the script was refused before anything ran or the library could not
// be connected.

#include "ScriptRunner.h"

#include "host/DrawingFile.h"
#include "host/Host.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Print(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// One whole line of the terminal, however long; nullopt at the end of input.
std::optional<QString> ReadLine()
{
    char* buffer = nullptr;
    std::size_t size = 0;
    const ssize_t n = getline(&buffer, &size, stdin);
    std::optional<QString> line;
    if (n >= 0)
        line = QString::fromUtf8(buffer, static_cast<qsizetype>(n)).trimmed();
    std::free(buffer);
    return line;
}

// An answer typed at the terminal: the script's words, or a bare point, number or Enter.
std::optional<host::Answer> ReadAnswer(const QString&, const QString& wanted)
{
    const std::optional<QString> typed = ReadLine();
    if (!typed)
        return host::Answer{host::Answer::Esc, {}, {}};
    const QString& line = *typed;
    if (line.isEmpty())
        return host::Answer{host::Answer::Enter, {}, {}};
    if (auto a = host::ParseAnswer(line))
        return a;
    const QString verb = wanted == u"point"       ? QStringLiteral("point")
                         : wanted == u"entity"    ? QStringLiteral("pick")
                         : wanted == u"angle"     ? QStringLiteral("angle")
                         : wanted == u"selection" ? QStringLiteral("select")
                         : wanted == u"keyword"   ? QStringLiteral("keyword")
                         : wanted == u"string"    ? QStringLiteral("string")
                                                  : QStringLiteral("real");
    if (auto a = host::ParseAnswer(verb + u' ' + line))
        return a;
    Print(QStringLiteral("(not understood; Esc)\n"));
    return host::Answer{host::Answer::Esc, {}, {}};
}

// The offscreen platform of a headless run has no window system to raise a window, grab the keyboard
// or pass size hints to, and says so ("This plugin does not support raise()") each time a form or menu
// is shown: no news for a script's transcript.
QtMessageHandler platformHandler = nullptr;
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(u"This plugin does not support "))
        return;
    if (platformHandler)
        platformHandler(type, context, text);
}

// veldor-host pack IN OUT: the drawing as our drawing file.
int Pack(const char* in, const char* out)
{
    try {
        host::drawingfile::PackFile(QString::fromLocal8Bit(in), QString::fromLocal8Bit(out));
        return 0;
    } catch (const automation::Exception& e) {
        Print(QStringLiteral("veldor-host: %1\n").arg(e.Message()));
        return 2;
    }
}

// Qt keeps its runtime files in XDG_RUNTIME_DIR and warns on every start without one: a folder of the
// user's own stands in (Qt wants it private).
void EnsureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray dir = QFile::encodeName(QDir::tempPath()) + "/veldor-runtime-" + QByteArray::number(getuid());
    struct stat st {};
    if ((mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) && lstat(dir.constData(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0)
        qputenv("XDG_RUNTIME_DIR", dir);
}

} // namespace

int main(int argc, char** argv)
{
    EnsureRuntimeDir();
    if (argc >= 2 && std::string_view(argv[1]) == "pack") {
        if (argc != 4) {
            std::fputs("usage: veldor-host pack IN.dxf OUT.dwg\n", stderr);
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication qapp(argc, argv);
        return Pack(argv[2], argv[3]);
    }
    // A script runs headless; the terminal gets real windows when a display exists.
    bool script = false;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && (i == 1 || argv[i - 1][0] != '-' || std::string_view(argv[i - 1]) == "--"))
            script = true;
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && (script || !display))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veldor-host"));
    if (QGuiApplication::platformName() == u"offscreen")
        platformHandler = qInstallMessageHandler(QuietOffscreen);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The stand-in CAD host's command line for Veldor.Main: runs a script of command calls and "
                       "answers headless, or takes them from the terminal.\n"
                       "  veldor-host pack IN.dxf OUT.dwg   packs a drawing as a drawing file with a preview"));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Write BASE.dxf and BASE.svg at the end."),
                                 QStringLiteral("BASE"));
    const QCommandLineOption support(QStringLiteral("support"),
                                     QStringLiteral("The host's support path (folders separated by ';')."),
                                     QStringLiteral("DIRS"));
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Open a drawing first."),
                                  QStringLiteral("DRAWING"));
    parser.addOptions({out, support, open});
    parser.addPositionalArgument(QStringLiteral("script"),
                                 QStringLiteral("Script file; without it the terminal is asked."));
    parser.process(qapp);

    const QString bin = QCoreApplication::applicationDirPath();
    QString error;
    if (!EnsureRegistered(bin + QStringLiteral("/Veldor.so"), &error)) {
        Print(QStringLiteral("veldor-host: cannot register %1/Veldor.so: %2\n").arg(bin, error));
        return 2;
    }

    // Every way out of the run releases its objects before the library is unloaded below.
    const int code = [&] {
        int failures = 0;
        ScriptRunner runner(Print);
        if (parser.isSet(support))
            runner.Application().Get(u"Preferences").Get(u"Files").Put(u"SupportPath", parser.value(support));
        // The script is read whole and its calls looked up first: a line that is no step, or a call of a
        // method the library does not have, stops it before anything runs.
        // Lines piped in are all there before the first runs, so a call's answers are queued before it
        // runs, as a script's are; only a terminal's lines are taken one at a time.
        const QStringList args = parser.positionalArguments();
        const bool piped = args.isEmpty() && !isatty(fileno(stdin));
        if (!args.isEmpty() || piped) {
            QFile file;
            if (!piped)
                file.setFileName(args.front());
            if (!(piped ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly))) {
                Print(QStringLiteral("veldor-host: cannot read %1\n")
                          .arg(piped ? QStringLiteral("the standard input") : args.front()));
                return 2;
            }
            if (!runner.Check(file.readAll(), piped))
                return 2;
        }
        if (!runner.Create())
            return 2;
        if (parser.isSet(open) && !runner.Step(QStringLiteral("open ") + parser.value(open)))
            return 2;
        if (!runner.Connect())
            return 2;
        if (!args.isEmpty() || piped) {
            // A script that stopped on a failed step writes nothing more.
            if (!runner.Run())
                return 1;
        } else {
            host::SetAnswerSource(ReadAnswer);
            for (;;) {
                Print(QStringLiteral("veldor> "));
                const std::optional<QString> typed = ReadLine();
                if (!typed)
                    break;
                const QString& line = *typed;
                if (line == u"quit" || line == u"exit")
                    break;
                if (!runner.Step(line, true))
                    ++failures;
            }
            host::SetAnswerSource({});
        }
        if (parser.isSet(out)) {
            QDir().mkpath(QFileInfo(parser.value(out)).path());
            if (!runner.Save(parser.value(out) + QStringLiteral(".dxf")))
                ++failures;
        }
        return failures == 0 ? 0 : 1;
    }();
    // Unload the library while Qt still stands: its forms and module state go first.
    automation::FreeUnusedLibraries();
    return code;
}
