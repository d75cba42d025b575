#include "support/HostProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace testsupport {

QString Folder(const char* Name, const QString& Otherwise)
{
    const QString value = qEnvironmentVariable(Name);
    return QDir(value.isEmpty() ? Otherwise : value).absolutePath();
}

QString SourceDir()
{
    return Folder("VELDOR_SOURCE", QStringLiteral(QT_TESTCASE_SOURCEDIR "/.."));
}

QString BinDir()
{
    return Folder("VELDOR_BIN", QCoreApplication::applicationDirPath());
}

HostProcess::HostProcess() : hostBin(dir.filePath(QStringLiteral("bin"))), env(QProcessEnvironment::systemEnvironment())
{
    QDir().mkpath(hostBin);
    for (const char* file : {"veldor-host", "Veldor.so"})
        EXPECT_TRUE(QFile::copy(BinDir() + u'/' + QLatin1StringView(file), hostBin + u'/' + QLatin1StringView(file)))
            << file;
    // The databases and the materials library the build writes beside the library go with it.
    for (const char* file : {"fits.s3db", "Formats.s3db", "Materials.xml"}) {
        const QString name = u'/' + QLatin1StringView(file);
        if (QFile::exists(BinDir() + name)) {
            EXPECT_TRUE(QFile::copy(BinDir() + name, hostBin + name)) << file;
        }
    }
    // The host's own support folder, with its LIN files, lies beside it.
    if (QDir(BinDir() + QStringLiteral("/support")).exists()) {
        EXPECT_TRUE(QFile::link(BinDir() + QStringLiteral("/support"), hostBin + QStringLiteral("/support")));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("VELDOR_REGISTRY_DIR"), dir.filePath(QStringLiteral("registry")));
}

QString HostProcess::Run(const QStringList& Args, const QString& Dir, int ExitCode) const
{
    QProcess p;
    p.setWorkingDirectory(Dir.isEmpty() ? dir.path() : Dir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = hostBin + QStringLiteral("/veldor-host");
    p.start(program, Args);
    EXPECT_TRUE(p.waitForFinished(120000)) << Args.join(u' ').toStdString();
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), ExitCode) << Args.join(u' ').toStdString() << ":\n" << out.toStdString();
    return out;
}

} // namespace testsupport
