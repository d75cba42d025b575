// veldor-host reads a script whole before it runs, takes terminal lines of any length and writes the
// message boxes a command raises into its transcript.

#include "support/HostProcess.h"

#include <QFile>
#include <QProcess>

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

TEST(HostScript, MessageBoxesGoToTheTranscriptWithTheButtonTaken)
{
    // An options value that cannot be read: the library says so in a box when the command starts.
    HostProcess host;
    const QString script = host.dir.filePath(QStringLiteral("box.vsc"));
    Write(script, "call DrawLeader\ndialog close\n");
    Write(host.hostBin + QStringLiteral("/Veldor.ini"), "[Leaders.Leader]\nArrowSize=abc\n");
    const QString out = host.Run({script});
    EXPECT_TRUE(out.contains(QStringLiteral("message \"Veldor\": В файле настроек"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Leaders.Leader/ArrowSize=abc"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("-> OK\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("DrawLeader -> "))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("unused"))) << out.toStdString();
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
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("script:")), 1) << "the tail of the line is no step of its own";
}

} // namespace
