// The settings example end to end: the leader dialog opens the settings, the text height and the
// leader's colour are changed there, and the leader drawn afterwards carries them.
#include "support/Ezdxf.h"
#include "support/HostProcess.h"

#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

struct DxfEntity {
    QString type;
    QMap<int, QString> groups; // the first value of each group code
};

// The entities of a DXF file's ENTITIES section with their group values.
QList<DxfEntity> Entities(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QList<DxfEntity> out;
    bool inEntities = false;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const QString value = lines[i + 1].trimmed();
        if (code == 2 && value == u"ENTITIES")
            inEntities = true;
        else if (code == 0 && value == u"ENDSEC")
            inEntities = false;
        else if (inEntities && code == 0)
            out.append({value, {}});
        else if (inEntities && !out.isEmpty() && !out.last().groups.contains(code))
            out.last().groups.insert(code, value);
    }
    return out;
}

TEST(SettingsScript, TheLeaderIsDrawnWithTheHeightAndColourSetInTheSettings)
{
    const testsupport::HostProcess host;
    ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString out = host.Run({QStringLiteral("examples/settings.vsc")});
    EXPECT_TRUE(out.contains(QStringLiteral("DrawLeader -> 0"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("script:"))) << out.toStdString();
    const QString dxf = host.dir.filePath(QStringLiteral("out/settings.dxf"));
    ASSERT_TRUE(QFile::exists(dxf)) << out.toStdString();

    const auto report = testsupport::EzdxfAudit(dxf);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    EXPECT_EQ(report.types.join(u' '), QStringLiteral("LEADER TEXT TEXT"));
    // The shelf texts at the height and the leader in the colour the settings dialog gave them.
    QStringList styles;
    for (const DxfEntity& e : Entities(dxf))
        styles << e.type + u' ' + (e.type == u"TEXT" ? e.groups.value(40) : e.groups.value(62));
    EXPECT_EQ(styles, QStringList({QStringLiteral("LEADER 1"), QStringLiteral("TEXT 5.0"), QStringLiteral("TEXT 5.0")}));

    QSvgRenderer picture(host.dir.filePath(QStringLiteral("out/settings.svg")));
    EXPECT_TRUE(picture.isValid());
    EXPECT_FALSE(picture.viewBoxF().isEmpty());
}

} // namespace
