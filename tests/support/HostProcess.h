#pragma once
// veldor-host run as a separate process, as a user runs it: the host and the library copied into a
// folder of their own (so the options file beside the library is the test's) with a temporary
// registry and user settings.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A folder named by the environment variable, else the given one.
QString Folder(const char* Name, const QString& Otherwise);
// The source tree and the folder of the built programs.
QString SourceDir();
QString BinDir();

struct HostProcess {
    HostProcess();
    // Runs veldor-host with Args in the folder Dir (default: the process's own folder); its output,
    // with its exit code checked against ExitCode.
    QString Run(const QStringList& Args, const QString& Dir = QString(), int ExitCode = 0) const;

    QTemporaryDir dir;
    QString hostBin; // holds veldor-host, Veldor.so and, after a run, Veldor.ini
    QProcessEnvironment env;
};

} // namespace testsupport
