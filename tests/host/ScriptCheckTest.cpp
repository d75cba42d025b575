// veldor-host reads a script whole before it runs, takes terminal lines of any length and writes the
// message boxes a command raises into its transcript.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct HostOutput {
    int code = -1;
    QString out;
};

// The host and the library in a folder of their own, so that the options file beside the library is
// the test's.
class HostRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString bin = qEnvironmentVariableIsEmpty("VELDOR_BIN") ? QCoreApplication::applicationDirPath()
                                                                      : qEnvironmentVariable("VELDOR_BIN");
        if (!QFile::exists(bin + QStringLiteral("/veldor-host")) || !QFile::exists(bin + QStringLiteral("/Veldor.so")))
            GTEST_SKIP() << "veldor-host is not built";
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        for (const char* file : {"veldor-host", "Veldor.so"})
            ASSERT_TRUE(QFile::copy(bin + u'/' + QLatin1StringView(file), Bin(QString::fromLatin1(file))));
    }
    QString Bin(const QString& file) const { return dir.filePath(QStringLiteral("bin/") + file); }
    void Write(const QString& path, const QByteArray& text) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    HostOutput Start(const QStringList& args, const QByteArray& input = {}) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("VELDOR_REGISTRY_DIR"), dir.filePath(QStringLiteral("registry")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(Bin(QStringLiteral("veldor-host")), args);
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    }
    QTemporaryDir dir;
};

TEST_F(HostRun, ScriptWithAnUnknownStepIsRefusedBeforeAnythingRuns)
{
    const QString script = dir.filePath(QStringLiteral("typo.vsc"));
    Write(script, "# a typo in the third line\ncall DrawLeader\npont 1,2\ndialog pres btnOk\nsave out/typo\n");
    const HostOutput run = Start({script});
    EXPECT_EQ(run.code, 2) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("script: line 3: unknown step: pont 1,2"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("script: line 4: "))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("SetOwner"))) << "nothing runs";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/typo.dxf"))));
}

TEST_F(HostRun, MessageBoxesGoToTheTranscriptWithTheButtonTaken)
{
    // An options value that cannot be read: the library says so in a box when the command starts.
    const QString script = dir.filePath(QStringLiteral("box.vsc"));
    Write(script, "call DrawLeader\ndialog close\n");
    Write(Bin(QStringLiteral("Veldor.ini")), "[Leaders.Leader]\nArrowSize=abc\n");
    const HostOutput run = Start({script});
    EXPECT_TRUE(run.out.contains(QStringLiteral("message \"Veldor\": В файле настроек"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Leaders.Leader/ArrowSize=abc"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("-> OK\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("DrawLeader -> "))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("unused"))) << run.out.toStdString();
}

TEST_F(HostRun, TerminalLinesAreReadWholeHoweverLong)
{
    const QByteArray line = "pont " + QByteArray(6000, 'x') + '\n';
    const HostOutput run = Start({}, line);
    EXPECT_EQ(run.code, 1) << run.out.toStdString();
    EXPECT_EQ(run.out.count(QStringLiteral("script:")), 1) << "the tail of the line is no step of its own";
}

} // namespace
