// The section example end to end: its script run by veldor-host headless on the plate drawing, the DXF
// it leaves audited by ezdxf and the SVG read back.

#include "support/Ezdxf.h"
#include "support/HostProcess.h"

#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

TEST(SectionScript, TheExampleDesignatesTheCutViewAndCaptionOnThePlate)
{
    const testsupport::HostProcess host;
    // The script names its files from the source tree's top.
    ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString out = host.Run({QStringLiteral("examples/section.vsc")});
    EXPECT_EQ(out.count(QStringLiteral("DrawSection -> 0")), 3) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("script:"))) << out.toStdString();
    const QString dxf = host.dir.filePath(QStringLiteral("out/section.dxf"));
    ASSERT_TRUE(QFile::exists(dxf)) << out.toStdString();

    const auto report = testsupport::EzdxfAudit(dxf);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    const QString plate = QStringLiteral("LINE LINE LINE LINE CIRCLE CIRCLE ARC");
    // The stepped cut: end strokes with their arrows and letters, then the half strokes of two bends.
    const QString cut = QStringLiteral("LINE LEADER TEXT LINE LEADER TEXT LINE LINE LINE LINE");
    const QString view = QStringLiteral("LEADER TEXT");
    const QString caption = QStringLiteral("TEXT CIRCLE LINE LINE TEXT");
    EXPECT_EQ(report.types.join(u' '), QStringList({plate, cut, view, caption}).join(u' '));

    QSvgRenderer picture(host.dir.filePath(QStringLiteral("out/section.svg")));
    EXPECT_TRUE(picture.isValid());
    EXPECT_FALSE(picture.viewBoxF().isEmpty());
}

} // namespace
