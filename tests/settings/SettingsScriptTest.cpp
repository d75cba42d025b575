// The settings examples end to end: the leader dialog opens the settings, values are changed there or
// in the editors its rows open, and the leader drawn afterwards carries them.
#include "automation/TextFiles.h"
#include "support/Ezdxf.h"
#include "support/HostProcess.h"

#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

struct DxfRecord {
    QString type;
    QMap<int, QString> groups; // the first value of each group code
};

// The records of a section of a DXF file (entities, table entries) with their group values; the file's
// texts are in the Windows Cyrillic code page.
QList<DxfRecord> Records(const QString& path, const QString& section)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = textfiles::DecodeText(file.readAll()).split(u'\n');
    QList<DxfRecord> out;
    bool inSection = false;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const QString value = lines[i + 1].trimmed();
        if (code == 2 && value == section && i >= 2 && lines[i - 1].trimmed() == u"SECTION")
            inSection = true;
        else if (code == 0 && value == u"ENDSEC")
            inSection = false;
        else if (inSection && code == 0)
            out.append({value, {}});
        else if (inSection && !out.isEmpty() && !out.last().groups.contains(code))
            out.last().groups.insert(code, value);
    }
    return out;
}

// Runs examples/NAME.vsc in a fresh host folder: the leader drawn, the drawing audited clean by ezdxf
// with a leader and its two shelf texts, no message box shown, the picture readable. Gives the DXF file.
QString RunLeaderExample(const testsupport::HostProcess& host, const QString& name)
{
    EXPECT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString out = host.Run({QStringLiteral("examples/%1.vsc").arg(name)});
    EXPECT_TRUE(out.contains(QStringLiteral("DrawLeader -> 0"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("script:"))) << out.toStdString();
    // No message box: a search that found nothing would have said so.
    EXPECT_FALSE(out.contains(QStringLiteral("\nmessage "))) << out.toStdString();
    const QString dxf = host.dir.filePath(QStringLiteral("out/%1.dxf").arg(name));
    EXPECT_TRUE(QFile::exists(dxf)) << out.toStdString();

    const auto report = testsupport::EzdxfAudit(dxf);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    EXPECT_EQ(report.types.join(u' '), QStringLiteral("LEADER TEXT TEXT"));
    QSvgRenderer picture(host.dir.filePath(QStringLiteral("out/%1.svg").arg(name)));
    EXPECT_TRUE(picture.isValid());
    EXPECT_FALSE(picture.viewBoxF().isEmpty());
    return dxf;
}

TEST(SettingsScript, TheLeaderIsDrawnWithTheHeightAndColourSetInTheSettings)
{
    const testsupport::HostProcess host;
    const QString dxf = RunLeaderExample(host, QStringLiteral("settings"));
    // The shelf texts at the height and the leader in the colour the settings dialog gave them.
    QStringList styles;
    for (const DxfRecord& e : Records(dxf, QStringLiteral("ENTITIES")))
        styles << e.type + u' ' + (e.type == u"TEXT" ? e.groups.value(40) : e.groups.value(62));
    EXPECT_EQ(styles,
              QStringList({QStringLiteral("LEADER 1"), QStringLiteral("TEXT 5.0"), QStringLiteral("TEXT 5.0")}));
}

TEST(SettingsScript, ALayerAddedInTheLayerTableCarriesTheLeader)
{
    const testsupport::HostProcess host;
    const QString dxf = RunLeaderExample(host, QStringLiteral("layers"));
    QStringList leaders;
    for (const DxfRecord& e : Records(dxf, QStringLiteral("ENTITIES")))
        if (e.type == u"LEADER")
            leaders << e.groups.value(8);
    EXPECT_EQ(leaders, QStringList{QStringLiteral("ВЫНОСКИ")});
    // Colour, line type and weight as the three pickers gave them.
    QStringList layers;
    for (const DxfRecord& e : Records(dxf, QStringLiteral("TABLES")))
        if (e.type == u"LAYER" && e.groups.value(2) == u"ВЫНОСКИ")
            layers << e.groups.value(62) + u' ' + e.groups.value(6) + u' ' + e.groups.value(370);
    EXPECT_EQ(layers, QStringList{QStringLiteral("5 HIDDEN 35")});
}

TEST(SettingsScript, TheMaterialsLibraryOpensFromTheLeadersSettingsFindsAndClosesUnchanged)
{
    const testsupport::HostProcess host;
    QFile delivered(host.hostBin + QStringLiteral("/Materials.xml"));
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    const QByteArray before = delivered.readAll();
    delivered.close();
    const QString dxf = RunLeaderExample(host, QStringLiteral("materials"));
    QStringList texts;
    for (const DxfRecord& e : Records(dxf, QStringLiteral("ENTITIES")))
        if (e.type == u"TEXT")
            texts << e.groups.value(1);
    EXPECT_EQ(texts, QStringList({QStringLiteral("п.2"), QStringLiteral("Полиамид 610")}));
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    EXPECT_EQ(delivered.readAll(), before) << "the delivered library is never written by the example";
}

} // namespace
