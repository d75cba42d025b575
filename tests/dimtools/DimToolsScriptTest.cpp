// The tools' example end to end: examples/dimtools.vsc run by veldor-host headless over the shaft
// drawing; the DXF it leaves is audited by ezdxf and read back for the sum, the copies and the texts.

#include "dimtext/DimAssistant.h"
#include "support/DrawnEntities.h"
#include "support/Ezdxf.h"
#include "support/HostProcess.h"
#include "support/HostSession.h"

#include <QFile>
#include <QSvgRenderer>

#include <numbers>

using automation::Variant;

namespace {

using DimToolsScript = testsupport::HostSession;

TEST_F(DimToolsScript, TheExampleSumsCopiesCombinesTurnsScalesAndColours)
{
    const testsupport::HostProcess host;
    ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString out = host.Run({QStringLiteral("examples/dimtools.vsc")});
    for (const char* line : {"DimSum -> 0", "DimTxtCopy -> 3", "TextCombine -> 3", "TextScale -> 0", "TextRotate -> 0",
                             "DimTxtColor -> 0"})
        EXPECT_TRUE(out.contains(QLatin1StringView(line))) << line << '\n' << out.toStdString();
    const QString dxf = host.dir.filePath(QStringLiteral("out/dimtools.dxf"));
    const auto report = testsupport::EzdxfAudit(dxf);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    EXPECT_TRUE(QSvgRenderer(host.dir.filePath(QStringLiteral("out/dimtools.svg"))).isValid());

    const Variant model = app.Get(u"Documents").Call(u"Open", dxf).Get(u"ModelSpace");
    QStringList texts;
    std::vector<Variant> copied;
    Variant sample, typed, caption, combined;
    for (int i = 0; i < model.Get(u"Count").ToInt(); ++i) {
        const Variant e = model.Call(u"Item", i);
        if (e.Get(u"EntityType").ToInt() == 32) {
            texts << e.Get(u"TextString").ToString();
            if (texts.back().startsWith(u"Вал"))
                combined = e;
            if (texts.back().startsWith(u"А ("))
                caption = e;
            continue;
        }
        if (!e.Get(u"EntityName").ToString().contains(QStringLiteral("Dimension")))
            continue;
        const QString text = e.Get(u"TextOverride").ToString();
        if (text.startsWith(u"110*"))
            typed = e;
        else if (text.startsWith(u"%%c"))
            (sample.IsClear() ? sample : copied.emplace_back()) = e;
    }
    // The chain 30 + 50 + the key slot's 20 at scale 2; the angle is left out.
    EXPECT_TRUE(texts.contains(QStringLiteral("120"))) << texts.join(u'|').toStdString();
    ASSERT_FALSE(combined.IsClear());
    EXPECT_EQ(combined.Get(u"TextString").ToString(), u"Вал Сталь 45 ГОСТ 1050-2013");
    EXPECT_DOUBLE_EQ(combined.Get(u"Height").ToDouble(), 7);
    EXPECT_EQ(texts.filter(QStringLiteral("Сталь")).size(), 1);
    ASSERT_FALSE(caption.IsClear());
    EXPECT_NEAR(caption.Get(u"Rotation").ToDouble(), std::numbers::pi / 2, 1e-9);
    ASSERT_EQ(copied.size(), 2u);
    for (const Variant& d : copied) {
        EXPECT_EQ(d.Get(u"TextOverride").ToString(), sample.Get(u"TextOverride").ToString());
        EXPECT_EQ(testsupport::DimRecord(d), testsupport::DimRecord(sample));
    }
    ASSERT_FALSE(typed.IsClear());
    EXPECT_EQ(typed.Get(u"TextColor").ToInt(), 1);
    EXPECT_EQ(sample.Get(u"TextColor").ToInt(), 0);
}

} // namespace
