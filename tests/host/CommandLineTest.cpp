// veldor-host end to end: a script run headless against the built library.

#include "HostFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace hosttest {
namespace {

QString Tool()
{
    const QString bin = qEnvironmentVariableIsEmpty("VELDOR_BIN") ? QCoreApplication::applicationDirPath()
                                                                   : qEnvironmentVariable("VELDOR_BIN");
    return bin + QStringLiteral("/veldor-host");
}

TEST_F(HostTest, ScriptRunsHeadlessAndSavesTheDrawing)
{
    if (!QFile::exists(Tool()))
        GTEST_SKIP() << "veldor-host is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The drawing the script opens, written by the host itself.
    AddLine(0, 0, 30, 40).Put(u"Color", Variant::UI4(1));
    const QString drawing = dir.filePath(QStringLiteral("in.dxf"));
    QString error;
    ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), drawing, &error));
    QFile script(dir.filePath(QStringLiteral("run.vsc")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("# a comment\nopen %1\nvar orthomode 1\nsave %2\n")
                     .arg(drawing, dir.filePath(QStringLiteral("out/result")))
                     .toUtf8());
    script.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("VELDOR_REGISTRY_DIR"), dir.filePath(QStringLiteral("registry")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(Tool(), {script.fileName()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Broken scripts: ScriptCheckTest.
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("SetOwner -> 0"))) << out.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/result.svg"))));
    // The saved drawing is the opened one with the variable set.
    Variant saved = app.Get(u"Documents").Call(u"Open", dir.filePath(QStringLiteral("out/result.dxf")));
    EXPECT_EQ(saved.Call(u"GetVariable", u"ORTHOMODE").ToInt(), 1);
    ASSERT_EQ(saved.Get(u"ModelSpace").Get(u"Count").ToInt(), 1);
    EXPECT_EQ(saved.Get(u"ModelSpace").Call(u"Item", 0).Get(u"Color").ToInt(), 1);
    // The library registered itself per user, in the test's own registry.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("config/veldor/registry.txt"))));
}

} // namespace
} // namespace hosttest
