// veldor-host reads a script whole before it runs, stops a script at its first failing step with its
// line, takes terminal lines of any length and writes the message boxes a command raises into its
// transcript.

#include "support/FileBytes.h"
#include "support/HostProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using testsupport::HostProcess;

void Write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(HostScript, ScriptWithAnUnknownStepIsRefusedBeforeAnythingRuns)
{
    HostProcess host;
    const QString script = host.dir.filePath(QStringLiteral("typo.vsc"));
    Write(script, "# a typo in the third line\ncall DrawLeader\npont 1,2\ndialog pres btnOk\nsave out/typo\n");
    const QString out = host.Run({script}, QString(), 2);
    EXPECT_TRUE(out.contains(QStringLiteral("script: line 3: unknown step: pont 1,2"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("script: line 4: "))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("SetOwner"))) << "nothing runs";
    EXPECT_FALSE(QFile::exists(host.dir.filePath(QStringLiteral("out/typo.dxf"))));
}

using testsupport::Read;

TEST(HostScript, BrokenScriptsStopAtTheirLineAndTouchNoFile)
{
    // Each script works on plan.dxf (a drawing that opens) or broken.dxf (one that does not) and ends
    // by saving over them.
    struct Case {
        const char* what;
        const char* script;
        int exitCode;
        const char* message; // with its line number
        const char* ran;     // the command that ran, if any
    };
    const Case cases[] = {
        {"a call of a method the library does not have",
         "open plan.dxf\ncall DrawLeadr\ndialog press btnOk\nsave plan.dxf\n", 2,
         "script: line 2: Veldor.Main has no method DrawLeadr", nullptr},
        {"an answer after a step that is no call", "open plan.dxf\npoint 1,1\ncall DrawLeader\nsave plan.dxf\n", 2,
         "script: line 2: no command takes this answer", nullptr},
        {"a quoted caption left open", "call DrawLeader\ndialog press \"Сборочный чертеж\nsave plan.dxf\n", 2,
         "script: line 2: press takes", nullptr},
        {"a quoted item without its value", "call DrawLeader\ndialog lbNames[\"a b\"]\nsave plan.dxf\n", 2,
         "script: line 2: a quoted item is", nullptr},
        {"a dialog line where the command opens no dialog",
         "open plan.dxf\ncall Arc2Circle\nselect all\ndialog press btnOk\nsave plan.dxf\n", 1,
         "script: line 4: no dialog took this answer: dialog press btnOk", "Arc2Circle -> "},
        {"answers left when the command returned",
         "open plan.dxf\ncall DrawLeader\ndialog press btnOk\nesc\npoint 1,1\npoint 2,2\nsave plan.dxf\n", 1,
         "script: line 5: no prompt took this answer: point 1,1 (2 answers left unused)", "DrawLeader -> 3"},
        {"a dialog answer the form cannot take",
         "open plan.dxf\ncall DrawLeader\ndialog press btnNope\nsave plan.dxf\n", 1,
         "script: line 3: call DrawLeader failed at this answer (dialog press btnNope)", "DrawLeader failed: "},
        {"a control the form does not have, among the answer's values",
         "open plan.dxf\ncall DrawLeader\ndialog edItem2=x\ndialog nosuch=1\ndialog press btnOk\npoint 1,1\n"
         "point 2,2\nsave plan.dxf\n",
         1, "script: line 4: call DrawLeader failed at this answer (dialog nosuch=1)", "DrawLeader failed: "},
        {"a prompt after the script's last answer",
         "open plan.dxf\ncall DrawLeader\ndialog press btnOk\npoint 20,10\nsave plan.dxf\n", 1,
         "script: line 4: no answer for the prompt \"Точка конца выноски:\", asked after this line (point 20,10)",
         "DrawLeader -> 3"},
        {"a dialog the script has no answer for", "open plan.dxf\ncall DrawLeader\nsave plan.dxf\n", 1,
         "script: line 2: no answer for the dialog frmLeaders, asked by this call (call DrawLeader)",
         "DrawLeader -> 14"},
        {"dialog values that no verb line confirms", "open plan.dxf\ncall DrawLeader\ndialog edItem2=x\npoint 1,1\n"
         "point 2,2\nsave plan.dxf\n",
         2, "script: line 3: dialog values without a verb line after them", nullptr},
        {"a script that is not UTF-8 (saved in windows-1251)",
         "open plan.dxf\ncall DrawLeader\ndialog edItem2=\xcf\xce\xd1 61\ndialog press btnOk\npoint 1,1\npoint 2,2\n"
         "save plan.dxf\n",
         2, "script: line 3: the line is not UTF-8 text", nullptr},
        {"a drawing that does not open, then saved over",
         "open broken.dxf\ncall DrawLeader\ndialog press btnOk\npoint 20,10\npoint 60,40\nsave broken.dxf\n", 1,
         "script: line 1: the drawing did not open; the script stops here, nothing after it runs", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostProcess host;
        QDir work(host.dir.filePath(QStringLiteral("work")));
        ASSERT_TRUE(work.mkpath(QStringLiteral(".")));
        ASSERT_TRUE(QFile::copy(testsupport::SourceDir() + QStringLiteral("/examples/plate.dxf"),
                                work.filePath(QStringLiteral("plan.dxf"))));
        Write(work.filePath(QStringLiteral("broken.dxf")), "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
        Write(work.filePath(QStringLiteral("run.vsc")), c.script);
        const QByteArray plan = Read(work.filePath(QStringLiteral("plan.dxf")));
        const QByteArray broken = Read(work.filePath(QStringLiteral("broken.dxf")));

        // Also asked to write the drawing at the end: a script that stopped writes nothing.
        const QString out = host.Run({QStringLiteral("--out"), QStringLiteral("out/end"), QStringLiteral("run.vsc")},
                                     work.path(), c.exitCode);
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.message))) << out.toStdString();
        EXPECT_EQ(out.count(QStringLiteral("script: ")), 1) << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("SetOwner")), c.exitCode == 1) << "connected only for a script that runs";
        if (c.ran) {
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.ran))) << out.toStdString();
        }
        EXPECT_EQ(
            out.count(QRegularExpression(QStringLiteral("^(\\w+) (->|failed)"), QRegularExpression::MultilineOption)),
            c.ran ? 2 : (c.exitCode == 1 ? 1 : 0))
            << "SetOwner and no command but the one that stopped the script";
        EXPECT_FALSE(out.contains(QStringLiteral("\nsaved "))) << out.toStdString();
        EXPECT_EQ(Read(work.filePath(QStringLiteral("plan.dxf"))), plan);
        EXPECT_EQ(Read(work.filePath(QStringLiteral("broken.dxf"))), broken);
        EXPECT_EQ(work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' '),
                  QStringLiteral("broken.dxf plan.dxf run.vsc"));
    }
}

TEST(HostScript, TheTranscriptShowsPromptsAndAnswersWithoutThePlatformsNoise)
{
    // The dimension editor's example: a pick prompt without a closing blank, forms and menus shown
    // offscreen, a text style whose font file is not found.
    HostProcess host;
    ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString out = host.Run({QStringLiteral("examples/dimedit.vsc")});
    const QStringList lines = out.split(u'\n');
    const qsizetype prompt = lines.indexOf(QStringLiteral("Укажите размер"));
    ASSERT_GE(prompt, 0) << out.toStdString();
    ASSERT_LT(prompt + 1, lines.size());
    EXPECT_EQ(lines[prompt + 1], QStringLiteral("55,7")) << "the answer on a line of its own";
    EXPECT_FALSE(out.contains(u'\r')) << "a prompt's carriage return is shown as a terminal shows it";
    for (const QString& line : lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("This plugin does not support"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("QFSFileEngine"))) << line.toStdString();
    }
}

TEST(HostScript, MessageBoxesGoToTheTranscriptWithTheButtonTaken)
{
    // An options value that cannot be read: the library says so in a box when the command starts. The
    // script answers it, or stops there.
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "not answered");
        HostProcess host;
        const QString script = host.dir.filePath(QStringLiteral("box.vsc"));
        Write(script, answered ? "call DrawLeader\ndialog press OK\ndialog close\n" : "call DrawLeader\ndialog close\n");
        Write(host.hostBin + QStringLiteral("/Veldor.ini"), "[Leaders.Leader]\nArrowSize=abc\n");
        const QString out = host.Run({script}, QString(), answered ? 0 : 1);
        EXPECT_TRUE(out.contains(QStringLiteral("message \"Veldor\": В файле настроек"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Leaders.Leader/ArrowSize=abc"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("-> OK\n"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("DrawLeader -> "))) << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("script: line 1: no answer for the message \"В файле настроек")),
                  !answered)
            << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("unused"))) << out.toStdString();
    }
}

TEST(HostScript, TerminalLinesAreReadWholeHoweverLong)
{
    HostProcess host;
    QProcess p;
    p.setProcessEnvironment(host.env);
    p.setWorkingDirectory(host.dir.path());
    p.start(host.hostBin + QStringLiteral("/veldor-host"), QStringList());
    p.write("pont " + QByteArray(6000, 'x') + '\n');
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Lines piped in are a script: the line that is no step refuses it before anything runs.
    EXPECT_EQ(p.exitCode(), 2) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("script:")), 1) << "the tail of the line is no step of its own";
}

} // namespace
