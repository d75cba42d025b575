// The README's first command end to end: its script run by veldor-host headless, the DXF it leaves
// audited by ezdxf and the SVG read back.

#include "support/Ezdxf.h"
#include "support/HostProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

TEST(LeaderScript, TheReadmeCommandDrawsALeaderThatEzdxfAuditsClean)
{
    const QString source = testsupport::SourceDir();

    // The first command of the README: "scripts/run SCRIPT ... writes FILE.dxf and FILE.svg".
    QFile readme(source + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const auto command =
        QRegularExpression(QStringLiteral("^scripts/run (\\S+)[^\\n]*"), QRegularExpression::MultilineOption)
            .match(text);
    ASSERT_TRUE(command.hasMatch());
    const auto dxf = QRegularExpression(QStringLiteral("(\\S+\\.dxf)")).match(command.captured(0));
    const auto svg = QRegularExpression(QStringLiteral("(\\S+\\.svg)")).match(command.captured(0));
    ASSERT_TRUE(dxf.hasMatch() && svg.hasMatch()) << command.captured(0).toStdString();

    const testsupport::HostProcess host;
    const QString script = source + u'/' + command.captured(1);
    const QString out = host.Run({script});
    EXPECT_TRUE(out.contains(QStringLiteral("DrawLeader -> 0"))) << out.toStdString();
    const QString dxfFile = host.dir.filePath(dxf.captured(1)), svgFile = host.dir.filePath(svg.captured(1));
    ASSERT_TRUE(QFile::exists(dxfFile)) << out.toStdString();
    EXPECT_TRUE(QFile::exists(host.hostBin + QStringLiteral("/Veldor.ini"))) << "the options saved beside the library";

    const auto report = testsupport::EzdxfAudit(dxfFile);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    EXPECT_EQ(report.types.join(u' '), QStringLiteral("ARC LEADER TEXT TEXT"));

    QSvgRenderer picture(svgFile);
    EXPECT_TRUE(picture.isValid());
    EXPECT_FALSE(picture.viewBoxF().isEmpty());
}

} // namespace
