// The break-line example end to end: its script run by veldor-host headless on the plate drawing, the
// DXF it leaves audited by ezdxf and the SVG read back.

#include "support/Ezdxf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A folder named by the environment, else the given one.
QString Folder(const char* name, const QString& otherwise)
{
    const QString value = qEnvironmentVariable(name);
    return QDir(value.isEmpty() ? otherwise : value).absolutePath();
}

TEST(BreakLineScript, TheExampleTrimsThePlateAndEzdxfAuditsItClean)
{
    const QString source = Folder("VELDOR_SOURCE", QStringLiteral(QT_TESTCASE_SOURCEDIR "/.."));
    const QString bin = Folder("VELDOR_BIN", QCoreApplication::applicationDirPath());

    // The host and the library in a folder of their own, so the options file beside the library is
    // the test's; the script opens its drawing from examples/ under the working folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString hostBin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(hostBin);
    QDir().mkpath(dir.filePath(QStringLiteral("examples")));
    for (const char* file : {"veldor-host", "Veldor.so"})
        ASSERT_TRUE(QFile::copy(bin + u'/' + QLatin1StringView(file), hostBin + u'/' + QLatin1StringView(file)));
    ASSERT_TRUE(QFile::copy(source + QStringLiteral("/examples/plate.dxf"),
                            dir.filePath(QStringLiteral("examples/plate.dxf"))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("VELDOR_REGISTRY_DIR"), dir.filePath(QStringLiteral("registry")));

    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(hostBin + QStringLiteral("/veldor-host"), {source + QStringLiteral("/examples/breakline.vsc")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAll());
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("DrawBreakLine -> 0")), 3) << out.toStdString();

    const QString dxfFile = dir.filePath(QStringLiteral("out/breakline.dxf"));
    ASSERT_TRUE(QFile::exists(dxfFile)) << out.toStdString();
    const auto report = testsupport::EzdxfAudit(dxfFile);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    // The plate's right and left edges, circles and notch; four break lines; the top and bottom edges
    // each cut in two by the double break.
    EXPECT_EQ(report.types.join(u' '),
              QStringLiteral("LINE LINE CIRCLE CIRCLE ARC SPLINE SPLINE SPLINE SPLINE LINE LINE LINE LINE"));

    QSvgRenderer picture(dir.filePath(QStringLiteral("out/breakline.svg")));
    EXPECT_TRUE(picture.isValid());
    EXPECT_FALSE(picture.viewBoxF().isEmpty());
}

} // namespace
