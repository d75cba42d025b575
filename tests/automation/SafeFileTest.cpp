// Files made anew that never take an existing name, under names made safe.

#include "automation/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Read(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SafeFile, ANewFileNeverTakesAnExistingName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.dwg"));
    EXPECT_EQ(safefile::CreateNew(path, "drawing"), QString());
    EXPECT_EQ(Read(path), "drawing");
    EXPECT_FALSE(safefile::CreateNew(path, "other").isEmpty());
    EXPECT_EQ(Read(path), "drawing");
    const QString kept = dir.filePath(QStringLiteral("kept"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QString link = dir.filePath(QStringLiteral("link.dwg"));
    ASSERT_TRUE(QFile::link(kept, link));
    EXPECT_FALSE(safefile::CreateNew(link, "other").isEmpty());
    EXPECT_EQ(Read(kept), "kept");
    const QString dangling = dir.filePath(QStringLiteral("dangling.dwg"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing")), dangling));
    EXPECT_FALSE(safefile::CreateNew(dangling, "other").isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nothing"))));
}

TEST(SafeFileName, KeepsWhatIsHarmlessAndCutsLongNamesOnCharacters)
{
    EXPECT_EQ(safefile::SafeFileName(QStringLiteral("A3 лист"), QStringLiteral(".dwg")), QStringLiteral("A3 лист.dwg"));
    EXPECT_EQ(safefile::SafeFileName(QStringLiteral("nul"), QStringLiteral(".dwg")), QStringLiteral("_nul.dwg"));
    EXPECT_EQ(safefile::SafeFileName(QStringLiteral("LPT1"), QStringLiteral(".txt")), QStringLiteral("_LPT1.txt"));
    EXPECT_EQ(safefile::SafeFileName(QStringLiteral("LPT10"), QStringLiteral(".txt")), QStringLiteral("LPT10.txt"));
    EXPECT_EQ(safefile::SafeFileName(QString(QStringLiteral("A") + QChar(0xd800) + QStringLiteral("B")),
                                     QStringLiteral(".dwg")),
              QStringLiteral("AB.dwg"));
    // Four-byte characters are kept or cut whole.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    QString many;
    for (int i = 0; i < 100; ++i)
        many += clef;
    const QString cut = safefile::SafeFileName(many, QStringLiteral(".dwg"));
    EXPECT_EQ(cut, QString(many.left(2 * 62) + QStringLiteral(".dwg")));
    EXPECT_LE(QFile::encodeName(cut).size(), 255);
}

} // namespace
