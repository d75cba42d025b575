#include "support/Faults.h"

#include <QCoreApplication>
#include <QDir>

namespace testsupport {

QString Faults()
{
    return qEnvironmentVariable("VELDOR_FAULTS");
}

QProcessEnvironment FaultyEnvironment(const QString& Faults, const QString& KillAt)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"),
               QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libveldor_faults.so")));
    env.insert(QStringLiteral("VELDOR_FAULTS"), Faults);
    env.remove(QStringLiteral("VELDOR_KILL_AT"));
    if (!KillAt.isEmpty())
        env.insert(QStringLiteral("VELDOR_KILL_AT"), KillAt);
    // A sanitized program wants its runtime first; the shim comes before it.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    return env;
}

::testing::AssertionResult PassesUnderFaults(const QString& Faults)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(FaultyEnvironment(Faults));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QLatin1StringView(test->test_suite_name()), QLatin1StringView(test->name()))});
    if (!child.waitForFinished(300000)) {
        child.kill();
        child.waitForFinished();
        return ::testing::AssertionFailure() << "under " << Faults.toStdString() << ": no end";
    }
    const QByteArray said = child.readAll();
    // A test the child skips (it may not mount, say) passes there.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
        !(said.contains("[  PASSED  ] 1 test") || said.contains("[  SKIPPED ] 1 test")))
        return ::testing::AssertionFailure() << "under " << Faults.toStdString() << ":\n" << said.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
