// scripts/run as a new user runs it: every run starts from the default options, so an example draws the
// README's picture whatever ran before it; a build that fails shows why and ends with its exit code; a
// long build says how far it has got.
// These run the tree's own scripts on its own build (build/), so only a test program of that build runs
// them; the sanitizer and fuzz builds skip them.

#include "support/FileBytes.h"
#include "support/HostProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::BinDir;
using testsupport::SourceDir;

struct Ran {
    int code = -1;
    QString out; // standard output and error
};

Ran Start(const QString& dir, const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JOBS"), QStringLiteral("2")); // beside the tests that run meanwhile
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Ran ran;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    ran.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    ran.out = QString::fromUtf8(p.readAll());
    return ran;
}

using testsupport::Read;

bool OwnBuild()
{
    return QFileInfo(BinDir()).canonicalFilePath() ==
           QFileInfo(SourceDir() + QStringLiteral("/build/bin")).canonicalFilePath();
}

TEST(ScriptsRun, EachExampleDrawsItsOwnPictureWhateverRanBefore)
{
    if (!OwnBuild())
        GTEST_SKIP() << "not the tree's own build";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The examples as they are, saving into the test's folder instead of out/.
    auto example = [&](const char* name) {
        const QString script = QString::fromUtf8(Read(SourceDir() + QStringLiteral("/examples/%1.vsc").arg(name)));
        const QString copy = dir.filePath(QStringLiteral("%1.vsc").arg(name));
        QFile f(copy);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString(script)
                    .replace(QStringLiteral("\nsave out/"), QStringLiteral("\nsave %1/").arg(dir.path()))
                    .toUtf8());
        return copy;
    };
    const QString leader = example("leader"), settings = example("settings");
    auto run = [&](const QString& script) {
        const Ran ran = Start(SourceDir(), SourceDir() + QStringLiteral("/scripts/run"), {script});
        EXPECT_EQ(ran.code, 0) << ran.out.toStdString();
        const QString picture = script.chopped(4) + QStringLiteral(".svg");
        const QByteArray svg = Read(picture);
        EXPECT_FALSE(svg.isEmpty()) << ran.out.toStdString();
        QFile::remove(picture);
        return svg;
    };
    // The leader alone, after the settings example changed its text height and colour, and again.
    const QByteArray first = run(leader);
    const QByteArray changed = run(settings);
    EXPECT_EQ(run(leader), first) << "the settings example's options are gone";
    EXPECT_EQ(run(settings), changed);
    EXPECT_NE(first, changed);
    // The README's pictures are these.
    EXPECT_EQ(first, Read(SourceDir() + QStringLiteral("/examples/leader.svg")));
    EXPECT_EQ(changed, Read(SourceDir() + QStringLiteral("/examples/settings.svg")));
    EXPECT_TRUE(QDir(SourceDir() + QStringLiteral("/build")).entryList({QStringLiteral("run.*")}, QDir::Dirs).isEmpty())
        << "each run's folder goes with it";
}

TEST(ScriptsRun, AFailedBuildShowsTheCompilerErrorAndItsExitCode)
{
    if (!OwnBuild())
        GTEST_SKIP() << "not the tree's own build";
    // A copy of the tree as it stands, with a compile error in the first library the build makes.
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    const Ran files = Start(SourceDir(), QStringLiteral("git"),
                            {QStringLiteral("ls-files"), QStringLiteral("--cached"), QStringLiteral("--others"),
                             QStringLiteral("--exclude-standard")});
    ASSERT_EQ(files.code, 0) << files.out.toStdString();
    for (const QString& file : files.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QString from = SourceDir() + u'/' + file, to = copy.filePath(file);
        if (!QFileInfo(from).isFile())
            continue; // deleted in the working tree
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QFile::copy(from, to)) << file.toStdString();
    }
    {
        QFile variant(copy.filePath(QStringLiteral("platform/automation/Variant.cpp")));
        ASSERT_TRUE(variant.open(QIODevice::Append));
        variant.write("\nint injected_compile_error = ;\n");
    }
    const Ran ran =
        Start(copy.path(), copy.filePath(QStringLiteral("scripts/run")), {QStringLiteral("examples/leader.vsc")});
    EXPECT_EQ(ran.code, 1) << ran.out.toStdString(); // the build tool's
    EXPECT_TRUE(ran.out.contains(QStringLiteral("Variant.cpp"))) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains(QStringLiteral("injected_compile_error"))) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains(QStringLiteral("scripts/run: this step failed with exit code 1: cmake --build")))
        << ran.out.toStdString();
    EXPECT_FALSE(QFile::exists(copy.filePath(QStringLiteral("out/leader.svg"))));
}

TEST(ScriptsRun, ALongBuildSaysHowFarItHasGotAndAFailedOneShowsItsOutput)
{
    // A stand-in for the build tool: its status lines for steps From..To of Total, then an exit code.
    struct Case {
        const char* name;
        const char* build; // shell lines
        int code;
        QStringList lines; // what the step shows, in order
    };
    QStringList every5;
    for (int part = 1; part <= 20; ++part)
        every5 << QStringLiteral("scripts/test: built %1% (%2 of 100 steps)").arg(part * 5).arg(part * 5);
    const Case cases[] = {
        {"a first build: a line every 5 % of its steps, nothing else",
         "for i in $(seq 1 100); do echo \"[$i/100] Building CXX object $i.o\"; done", 0, every5},
        {"a build with a few steps to do stays quiet", "for i in 1 2 3; do echo \"[$i/3] Linking $i\"; done", 0, {}},
        {"nothing to do", "echo 'ninja: no work to do.'", 0, {}},
        {"a regeneration first: the lines count the build's own steps",
         "echo '[0/2] Re-checking globbed directories...'; echo '[1/2] Re-running CMake...';"
         "for i in $(seq 1 100); do echo \"[$i/100] Building CXX object $i.o\"; done",
         0, every5},
        {"a failed build: how far it got, then its whole output and its exit code",
         "for i in $(seq 1 12); do echo \"[$i/40] Building $i.o\"; done; echo 'x.cpp:1: error: expected'; exit 3", 3,
         QStringList{QStringLiteral("scripts/test: built 5% (2 of 40 steps)"),
                     QStringLiteral("scripts/test: built 10% (4 of 40 steps)"),
                     QStringLiteral("scripts/test: built 15% (6 of 40 steps)"),
                     QStringLiteral("scripts/test: built 20% (8 of 40 steps)"),
                     QStringLiteral("scripts/test: built 25% (10 of 40 steps)"),
                     QStringLiteral("scripts/test: built 30% (12 of 40 steps)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sourced as scripts/test sources it.
        const Ran ran = Start(SourceDir(), QStringLiteral("bash"),
                              {QStringLiteral("-c"),
                               QStringLiteral("set -euo pipefail; . scripts/build-steps.sh; progress_step bash -c \"$1\"; "
                                              "echo built"),
                               QStringLiteral("scripts/test"), QString::fromUtf8(c.build)});
        EXPECT_EQ(ran.code, c.code) << ran.out.toStdString();
        QStringList lines = ran.out.split(u'\n', Qt::SkipEmptyParts);
        if (c.code == 0) {
            EXPECT_EQ(lines.takeLast(), QStringLiteral("built"));
            EXPECT_EQ(lines, c.lines);
        } else {
            EXPECT_EQ(lines.mid(0, c.lines.size()), c.lines);
            const QStringList shown = lines.mid(c.lines.size());
            ASSERT_EQ(shown.size(), 14) << ran.out.toStdString();
            EXPECT_EQ(shown[0], QStringLiteral("[1/40] Building 1.o"));
            EXPECT_EQ(shown[12], QStringLiteral("x.cpp:1: error: expected"));
            EXPECT_TRUE(shown[13].startsWith(QStringLiteral("scripts/test: this step failed with exit code 3: bash -c")))
                << shown[13].toStdString();
        }
    }
}

} // namespace
