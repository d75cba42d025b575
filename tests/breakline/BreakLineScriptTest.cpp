// The break-line example end to end: its script run by veldor-host headless on the plate drawing, each
// kind ending with 0, and the drawing it writes holding what the trims leave.

#include "support/Ezdxf.h"
#include "support/HostProcess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(BreakLineScript, TheExampleTrimsThePlateAndEzdxfAuditsItClean)
{
    const testsupport::HostProcess host;
    // The script names its drawing from the source tree's top.
    ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString out = host.Run({QStringLiteral("examples/breakline.vsc")});
    EXPECT_EQ(out.count(QStringLiteral("DrawBreakLine -> 0")), 3) << out.toStdString();

    const auto report = testsupport::EzdxfAudit(host.dir.filePath(QStringLiteral("out/breakline.dxf")));
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    // The plate's right and left edges, circles and notch; four break lines; the top and bottom edges
    // each cut in two by the double break.
    EXPECT_EQ(report.types.join(u' '),
              QStringLiteral("LINE LINE CIRCLE CIRCLE ARC SPLINE SPLINE SPLINE SPLINE LINE LINE LINE LINE"));
}

} // namespace
