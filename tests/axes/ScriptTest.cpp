// The axes and holes examples end to end: veldor-host runs each script headless, every command ends
// with its expected code and the drawing it writes is audited clean by ezdxf.

#include "support/Ezdxf.h"
#include "support/HostProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(AxesScripts, TheExamplesDrawWhatTheySayAndAuditClean)
{
    struct Case {
        const char* script;
        QStringList codes;
        QString types; // model space after the run
    };
    const Case cases[] = {
        // The plate's outline, circles and arc, then each selected object's axes, each circle's thread
        // arc and two quadrant fills, then two axis lines through picked points.
        {"axes",
         {"DrawAxes -> 0", "DrawAxes -> 3"},
         "LINE LINE LINE LINE CIRCLE CIRCLE ARC LINE LINE ARC HATCH HATCH LINE LINE ARC HATCH HATCH LINE LINE LINE "
         "LINE"},
        // A blind chamfered threaded hole with its axis, a through stepped hole with its axis, two top views.
        {"holes",
         {"DrawHoles -> 3", "DrawHoles -> 3", "DrawHoles -> 3"},
         "LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE CIRCLE LINE LINE ARC "
         "HATCH CIRCLE LINE LINE ARC HATCH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const testsupport::HostProcess host;
        ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                                host.dir.filePath(QStringLiteral("examples"))));
        const QString out = host.Run({QStringLiteral("examples/%1.vsc").arg(QLatin1StringView(c.script))});
        QStringList codes;
        for (const QString& line : out.split(u'\n'))
            if (line.contains(QStringLiteral(" -> ")) && !line.startsWith(QStringLiteral("SetOwner")))
                codes << line.trimmed();
        EXPECT_EQ(codes, c.codes) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("unused"))) << out.toStdString();
        const auto report =
            testsupport::EzdxfAudit(host.dir.filePath(QStringLiteral("out/%1.dxf").arg(QLatin1StringView(c.script))));
        EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
        EXPECT_EQ(report.types.join(u' '), c.types);
    }
}

} // namespace
