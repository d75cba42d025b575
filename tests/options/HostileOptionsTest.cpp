// Options files written by a hostile or unlucky hand: counts far above the items a list or a table
// holds, and far indexes. What is read stays as small as what the file holds.

#include "core/FormatSettings.h"
#include "core/VeldorOptions.h"
#include "forms/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

QStringList Items(int From, int To, const char* Prefix = "Item")
{
    QStringList lines;
    for (int i = From; i < To; ++i)
        lines << QStringLiteral("%1%2=v%2").arg(QLatin1StringView(Prefix)).arg(i);
    return lines;
}

QByteArray Section(const char* Name, const QStringList& Lines)
{
    return QStringLiteral("[%1]\r\n%2\r\n").arg(QLatin1StringView(Name), Lines.join(QStringLiteral("\r\n"))).toUtf8();
}

TEST(HostileOptions, ListsAndTablesHoldNoMoreThanTheFileHolds)
{
    forms::SetMessageResponder([](const forms::MessageRecord&) { return forms::IDOK; });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Veldor.ini"));
    const QStringList values = TVeldorOpt(dir.filePath(QStringLiteral("defaults.ini"))).Roughness.ValuesList;
    struct Case {
        const char* what;
        QByteArray file;
        std::function<void(const TVeldorOpt&)> check;
    };
    const Case cases[] = {
        {"one far item", Section("Roughness.ValuesList", {"Count=100000000", "Item99999999=x"}),
         [&](const TVeldorOpt& o) { EXPECT_EQ(o.Roughness.ValuesList, values); }},
        {"a near item and a far one", Section("Roughness.ValuesList", {"Count=100000000", "Item0=a", "Item99999999=x"}),
         [](const TVeldorOpt& o) { EXPECT_EQ(o.Roughness.ValuesList, QStringList{"a"}); }},
        {"items spread ever further",
         Section("Roughness.ParamsList", Items(0, 10) + QStringList{"Count=2147483647", "Item1000=a", "Item100000=b",
                                                                    "Item10000000=c", "Item2147483646=d"}),
         [](const TVeldorOpt& o) { EXPECT_EQ(o.Roughness.ParamsList.size(), 10); }},
        {"a gap the file may well have", Section("Roughness.MethodsList", {"Count=100", "Item0=a", "Item50=b"}),
         [](const TVeldorOpt& o) {
             ASSERT_EQ(o.Roughness.MethodsList.size(), 51);
             EXPECT_EQ(o.Roughness.MethodsList.back(), QStringLiteral("b"));
             EXPECT_EQ(o.Roughness.MethodsList[1], QString());
         }},
        {"a gap longer than any file has", Section("Roughness.MethodsList", {"Count=100", "Item0=a", "Item66=b"}),
         [](const TVeldorOpt& o) { EXPECT_EQ(o.Roughness.MethodsList, QStringList{"a"}); }},
        {"items named in other spellings: the first key of an item's name in any case gives it",
         Section("Roughness.MethodsList", {"Count=4", "ITEM1=b", "Item0=a", "item0=again", " Item2 = c ", "Item03=z"}),
         [](const TVeldorOpt& o) {
             EXPECT_EQ(o.Roughness.MethodsList, (QStringList{"a", "b", "c", ""}));
         }},
        {"a table with one far entry",
         Section("Layers", {"Count=2147483647"}) + Section("Layers2147483646", {"Name=far"}),
         [](const TVeldorOpt& o) {
             ASSERT_EQ(o.Layers.Count(), 1);
             EXPECT_EQ(o.Layers.GetLayer(0).Name, QStringLiteral("0"));
         }},
        {"a table with near and far entries",
         Section("TextStyles", {"Count=2147483647"}) + Section("TextStyles0", {"Name=A"}) +
             Section("TextStyles1000000", {"Name=far"}) + Section("TextStyles2000000000", {"Name=farther"}),
         [](const TVeldorOpt& o) {
             ASSERT_EQ(o.TextStyles.Count(), 2);
             EXPECT_EQ(o.TextStyles.GetTextStyle(0).Name, QStringLiteral("A"));
         }},
        {"a remembered list beyond its maximum",
         Section("TitleBlock.NamesList", Items(0, 30) + QStringList{"Count=1000000", "Item999999=x"}),
         [](const TVeldorOpt& o) { EXPECT_LE(o.TitleBlock.NamesList.size(), 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        {
            const TVeldorOpt options(path);
            c.check(options);
        }
        // Written back as small as it was read.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_LT(f.size(), 100000);
    }
    forms::SetMessageResponder({});
}

TEST(HostileOptions, ALinkedOptionsFileIsChangedWhereItLiesAndTheLinkStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    const QString target = dir.filePath(QStringLiteral("shared/Veldor.ini"));
    const QString link = dir.filePath(QStringLiteral("Veldor.ini"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[TVeldorOpt]\r\nMaterialsCount=12\r\n");
    }
    ASSERT_TRUE(QFile::link(target, link));
    {
        TVeldorOpt options(link);
        EXPECT_EQ(options.MaterialsCount, 12);
        options.MaterialsCount = 42;
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(TVeldorOpt(target).MaterialsCount, 42);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
