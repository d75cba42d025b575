// veldor-host without a script: lines piped into it run as a script does (a call's answers are the
// lines after it, a stop ends the run and nothing is saved after it), and at a terminal an answer typed
// with no prompt waiting is refused with a word of why.

#include "support/HostProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

namespace {

using testsupport::HostProcess;

struct Ran {
    int code = -1;
    QString out;
};

// veldor-host in the host's folder with Args; its standard input is Input, or the terminal Tty names.
Ran RunHost(const HostProcess& Host, const QStringList& Args, const QByteArray& Input, const QString& Tty = {})
{
    QProcess p;
    p.setWorkingDirectory(Host.dir.path());
    p.setProcessEnvironment(Host.env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!Tty.isEmpty())
        p.setStandardInputFile(Tty);
    p.start(Host.hostBin + QStringLiteral("/veldor-host"), Args);
    if (Tty.isEmpty()) {
        p.write(Input);
        p.closeWriteChannel();
    }
    Ran ran;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "veldor-host did not finish";
    }
    ran.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    ran.out = QString::fromUtf8(p.readAll());
    return ran;
}

const char* const Leader = "call DrawLeader\n"
                           "dialog cbItem1=п.3\n"
                           "dialog press btnOk\n"
                           "point 20,10\n";

TEST(Terminal, LinesPipedInRunAsAScript)
{
    struct Case {
        const char* name;
        QByteArray input;
        int code;
        const char* shown;  // in the output
        const char* absent; // not in the output
        bool saved;         // --out's drawing written
    };
    const QByteArray leader(Leader);
    const Case cases[] = {
        {"the dialog takes the line after the call, the prompts the lines after that", leader + "point 60,40\n", 0,
         "DrawLeader -> 0", "no display and no scripted answer", true},
        {"quit ends the input, as at a terminal", leader + "point 60,40\nquit\nbogus line\n", 0, "DrawLeader -> 0",
         "bogus", true},
        {"a prompt left unanswered stops the run: nothing is saved", leader, 1,
         "no answer for the prompt", "saved ", false},
        {"a line that is no step: refused before anything runs", "bogus line\n" + leader, 2,
         "script: line 1: ", "SetOwner", false},
        {"an answer with no call before it: refused before anything runs", "point 1,2\nsave x\n", 2,
         "script: line 1: no command takes this answer", "SetOwner", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostProcess host;
        const QString base = host.dir.filePath(QStringLiteral("out/drawing"));
        const Ran ran = RunHost(host, {QStringLiteral("--out"), base}, c.input);
        EXPECT_EQ(ran.code, c.code) << ran.out.toStdString();
        EXPECT_TRUE(ran.out.contains(QString::fromUtf8(c.shown))) << ran.out.toStdString();
        EXPECT_FALSE(ran.out.contains(QString::fromUtf8(c.absent))) << ran.out.toStdString();
        EXPECT_EQ(QFile::exists(base + QStringLiteral(".dxf")), c.saved);
        EXPECT_EQ(QFile::exists(base + QStringLiteral(".svg")), c.saved);
        EXPECT_FALSE(ran.out.contains(QStringLiteral("veldor> "))) << "no prompt for lines piped in";
    }
}

TEST(Terminal, AnAnswerTypedWithNoPromptWaitingIsRefusedAndTheUserTold)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // The terminal's lines, typed ahead: the line discipline hands them over one at a time.
    const QByteArray typed = "point 20,10\n"
                             "dialog press btnOk\n"
                             "call DrawLeader\n"
                             "20,10\n"
                             "60,40\n"
                             "quit\n";
    ASSERT_EQ(write(master, typed.constData(), std::size_t(typed.size())), typed.size());
    const HostProcess host;
    const QString base = host.dir.filePath(QStringLiteral("out/drawing"));
    const Ran ran = RunHost(host, {QStringLiteral("--out"), base}, {}, QString::fromLocal8Bit(name));
    close(slave);
    close(master);
    // The refused answer is the session's one failure; a terminal's session still writes its drawing.
    EXPECT_EQ(ran.code, 1) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains(QStringLiteral("veldor> script: no prompt is waiting, this answer is not taken: point "
                                                "20,10 (type it when a command's prompt asks for it)\n")))
        << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains(QStringLiteral("script: kept for the next call's dialog: dialog press btnOk\n")))
        << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains(QStringLiteral("DrawLeader -> 0"))) << ran.out.toStdString();
    EXPECT_FALSE(ran.out.contains(QStringLiteral("no prompt took this answer"))) << ran.out.toStdString();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".dxf")));
}

} // namespace
