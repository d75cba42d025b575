#include "core/IniFile.h"
#include "automation/SafeFile.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("Veldor.ini")) const { return dir.filePath(name); }

    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("Veldor.ini")) const
    {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
};

TEST_F(IniFileTest, FindsSectionsAndKeysWithoutRegardToCase)
{
    TIniFile ini(Write("[Слои]\r\nИмя=ОСИ\r\n[TVeldorOpt]\r\nPrecision = 3 \r\n"));
    EXPECT_EQ(ini.ReadString(u"слои", u"имЯ", {}), QStringLiteral("ОСИ"));
    EXPECT_EQ(ini.ReadString(u"СЛОИ", u"ИМЯ", {}), QStringLiteral("ОСИ"));
    EXPECT_EQ(ini.ReadInteger(u"tveldoropt", u"PRECISION", 0), 3);
    EXPECT_TRUE(ini.SectionExists(u"слои"));
    EXPECT_FALSE(ini.SectionExists(u"Слой"));
    EXPECT_TRUE(ini.ValueExists(u"Слои", u"имя"));
    EXPECT_EQ(ini.ReadString(u"Слои", u"Цвет", QStringLiteral("7")), QStringLiteral("7"));

    ini.WriteString(u"слои", u"ИМЯ", QStringLiteral("РАЗМЕРЫ"));
    EXPECT_EQ(ini.ReadSection(u"Слои"), QStringList{QStringLiteral("Имя")}); // the stored spelling stays
    EXPECT_EQ(ini.ReadString(u"Слои", u"Имя", {}), QStringLiteral("РАЗМЕРЫ"));
}

TEST_F(IniFileTest, KeepsOrderAndAppendsNewKeysAndSections)
{
    const QString path = Write("; options\n[A]\nk1=1\n\n[B]\nk2=2\n");
    TIniFile ini(path);
    ini.WriteString(u"a", u"k3", QStringLiteral("3"));
    ini.WriteString(u"C", u"k4", QStringLiteral("4"));
    ini.WriteString(u"B", u"k2", QStringLiteral("two"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(testsupport::Read(path),
              QByteArray("; options\r\n[A]\r\nk1=1\r\nk3=3\r\n\r\n[B]\r\nk2=two\r\n[C]\r\nk4=4\r\n"));
}

TEST_F(IniFileTest, SectionValuesKeepEveryLineInOrder)
{
    TIniFile ini(Write("[Kinds]\nТаблица соединений=ТЭ\n;note\nИнструкция...=И1\n Таблица соединений = ТБ\nbare\n"));
    EXPECT_EQ(ini.ReadSectionValues(u"kinds"),
              (QStringList{QStringLiteral("Таблица соединений=ТЭ"), QStringLiteral("Инструкция...=И1"),
                           QStringLiteral("Таблица соединений = ТБ"), QStringLiteral("bare")}));
    EXPECT_TRUE(ini.ReadSectionValues(u"none").isEmpty());
}

TEST_F(IniFileTest, RawSectionMovesToTheEndWithItsLinesExactly)
{
    const QString path = Write("[Raw]\nold=1\n[A]\nk=1\n");
    TIniFile ini(path);
    const QStringList lines{QStringLiteral("x=1"), QStringLiteral("x=2"), QStringLiteral("Инструкция...=И1")};
    ini.WriteSectionValues(u"RAW", lines);
    ini.WriteString(u"B", u"k", QStringLiteral("2")); // written after the raw section, so it follows it
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(testsupport::Read(path),
              QStringLiteral("[A]\r\nk=1\r\n[RAW]\r\nx=1\r\nx=2\r\nИнструкция...=И1\r\n[B]\r\nk=2\r\n").toUtf8());
    EXPECT_EQ(TIniFile(path).ReadSectionValues(u"raw"), lines);
}

TEST_F(IniFileTest, ReplacedSectionKeepsItsPlaceAndOnlyAChangeCounts)
{
    const QString path = Write("[Raw]\r\nold=1\r\n[A]\r\nk=1\r\n[raw]\r\ntwice=2\r\n");
    TIniFile ini(path);
    ini.ReplaceSectionValues(u"RAW", QStringList{QStringLiteral("x=1"), QStringLiteral("x=2\n")});
    ini.ReplaceSectionValues(u"New", QStringList{QStringLiteral("n=1")}); // not there yet: at the end
    EXPECT_TRUE(ini.Modified());
    ASSERT_TRUE(ini.UpdateFile());
    const QByteArray written("[Raw]\r\nx=1\r\nx=2 \r\n[A]\r\nk=1\r\n[New]\r\nn=1\r\n");
    EXPECT_EQ(testsupport::Read(path), written) << "the later section of that name is gone";

    TIniFile again(path);
    again.ReplaceSectionValues(u"raw", QStringList{QStringLiteral("x=1"), QStringLiteral("x=2 ")});
    EXPECT_FALSE(again.Modified());
    again.ReplaceSectionValues(u"A", QStringList{QStringLiteral("k=2")});
    ASSERT_TRUE(again.UpdateFile());
    EXPECT_EQ(testsupport::Read(path), QByteArray("[Raw]\r\nx=1\r\nx=2 \r\n[A]\r\nk=2\r\n[New]\r\nn=1\r\n"));
}

TEST_F(IniFileTest, LineBreaksInValuesCannotAddKeysOrSections)
{
    const QString path = Path();
    TIniFile ini(path);
    ini.WriteString(u"A", u"k", QStringLiteral("one\r\n[B]\nx=1"));
    ini.WriteSectionValues(u"Raw", QStringList{QStringLiteral("a=1\n[C]")});
    ASSERT_TRUE(ini.UpdateFile());
    const TIniFile back(path);
    EXPECT_EQ(back.ReadSections(), (QStringList{QStringLiteral("A"), QStringLiteral("Raw")}));
    EXPECT_EQ(back.ReadString(u"A", u"k", {}), QStringLiteral("one  [B] x=1"));
    EXPECT_EQ(back.ReadSectionValues(u"Raw"), QStringList{QStringLiteral("a=1 [C]")});
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    TIniFile ini(Write("[A]\nk=1\nj=2\n[B]\nk=1\n[a]\nk=3\n"));
    ini.DeleteKey(u"B", u"K");
    EXPECT_FALSE(ini.SectionExists(u"B"));
    EXPECT_EQ(ini.ReadSections().size(), 3);
    ini.EraseSection(u"a"); // every section of that name
    EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("B")});
    EXPECT_EQ(ini.ReadString(u"A", u"k", QStringLiteral("none")), QStringLiteral("none"));
}

TEST_F(IniFileTest, ReadIntegerAcceptsWholeNumbersOnly)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {{"12", 12},
                          {" -5 ", -5},
                          {"+7", 7},
                          {"$FF", 255},
                          {"0x10", 16},
                          {"$FFFFFFFF", -1},
                          {"abc", 99},
                          {"1,5", 99},
                          {"1.5", 99},
                          {"", 99},
                          {"99999999999", 99},
                          {"--1", 99},
                          {"2147483647", INT_MAX},
                          {"-2147483648", INT_MIN}};
    QByteArray file = "[S]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\n";
    TIniFile ini(Write(file));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInteger(u"S", QString(u'k' + QString::number(i)), 99), cases[i].expected) << cases[i].text;
}

TEST_F(IniFileTest, ReadsCp1251WhenTheFileIsNotUtf8AndWritesUtf8)
{
    // "[ОСИ]" "Слой=основной" in Windows-1251.
    const QString path = Write("[\xCE\xD1\xC8]\r\n\xD1\xEB\xEE\xE9=\xEE\xF1\xED\xEE\xE2\xED\xEE\xE9\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"оси", u"СЛОЙ", {}), QStringLiteral("основной"));
    ini.WriteString(u"ОСИ", u"Цвет", QStringLiteral("2"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(testsupport::Read(path), QStringLiteral("[ОСИ]\r\nСлой=основной\r\nЦвет=2\r\n").toUtf8());

    TIniFile utf8(Write("\xEF\xBB\xBF[Оси]\nk=ё\n", QStringLiteral("utf8.ini")));
    EXPECT_EQ(utf8.ReadString(u"ОСИ", u"k", {}), QStringLiteral("ё"));
}

TEST_F(IniFileTest, MissingFileIsEmptyAndCreatedOnUpdate)
{
    TIniFile ini(Path(QStringLiteral("new.ini")));
    EXPECT_TRUE(ini.ReadError().isEmpty());
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("new.ini"))));
}

TEST_F(IniFileTest, KnowsWhenTheFileChangedUnderIt)
{
    TIniFile ini(Write("[A]\nk=1\n"));
    EXPECT_TRUE(ini.IsCurrent());
    ini.WriteString(u"A", u"k", QStringLiteral("2"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_TRUE(ini.IsCurrent());
    Write("[A]\nk=3\n[B]\n");
    EXPECT_FALSE(ini.IsCurrent());
}

TEST_F(IniFileTest, UnreadableFileReportsAnError)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    TIniFile ini(Path(QStringLiteral("folder.ini")));
    EXPECT_FALSE(ini.ReadError().isEmpty());
}

TEST_F(IniFileTest, FailedUpdateLeavesTheOldFile)
{
    const QByteArray old = "[A]\r\nk=old\r\n";
    const QString path = Write(old);
    TIniFile ini(path);
    ini.WriteString(u"A", u"k", QString(4096, u'x'));

    // The temporary copy cannot grow past the limit, so the write fails half-way.
    QString error;
    bool ok = true;
    {
        testsupport::FileSizeLimit limit(1024);
        ok = ini.UpdateFile(&error);
    }

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::Read(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Veldor.ini")});

    QString missingFolder;
    TIniFile elsewhere(dir.filePath(QStringLiteral("no/such/folder.ini")));
    elsewhere.WriteInteger(u"A", u"k", 1);
    EXPECT_FALSE(elsewhere.UpdateFile(&missingFolder));
    EXPECT_FALSE(missingFolder.isEmpty());
}

} // namespace

namespace {

TEST_F(IniFileTest, HostileFilesKeepTheValuesAsWritten)
{
    const QByteArray cp1251Stray("\xC0"); // "А" in Windows-1251, never valid UTF-8 alone
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* key;
        QString value;
    };
    const Case cases[] = {
        // One stray byte spoils its own line only: the UTF-8 lines stay UTF-8.
        {"stray byte", "[A]\r\nk1=Оси\r\nk2=" + cp1251Stray + "\r\nk3=Размеры\r\n", "k3", QStringLiteral("Размеры")},
        {"stray byte's line", "[A]\r\nk1=Оси\r\nk2=" + cp1251Stray + "\r\n", "k2", QStringLiteral("А")},
        {"CR only", "[A]\rk1=1\rk2=Оси\r", "k2", QStringLiteral("Оси")},
        {"LF only", "[A]\nk1=1\nk2=Оси\n", "k2", QStringLiteral("Оси")},
        {"mixed", "[A]\r\nk1=1\rk2=Оси\n", "k2", QStringLiteral("Оси")},
        {"byte order mark", "\xEF\xBB\xBF[A]\r\nk2=Оси", "k2", QStringLiteral("Оси")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.bytes);
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString(u"A", QString::fromLatin1(c.key), QStringLiteral("default")), c.value);
        // Written back: every value reads as before and nothing is added.
        ini.WriteString(u"A", u"k0", QStringLiteral("0"));
        ASSERT_TRUE(ini.UpdateFile());
        const TIniFile again(path);
        EXPECT_EQ(again.ReadString(u"A", QString::fromLatin1(c.key), {}), c.value);
        EXPECT_EQ(again.ReadSection(u"A").size(), ini.ReadSection(u"A").size());
    }
}

TEST_F(IniFileTest, OnlyARegularFileIsReadOrReplaced)
{
    const QString fifo = Path();
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    TIniFile ini(fifo); // returns at once: a FIFO is never opened
    EXPECT_FALSE(ini.ReadError().isEmpty());
    ini.WriteString(u"A", u"k", QStringLiteral("1"));
    QString error;
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo(fifo).isFile()) << "the FIFO is still there";

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Folder.ini")));
    TIniFile folder(Path(QStringLiteral("Folder.ini")));
    EXPECT_FALSE(folder.ReadError().isEmpty());
    folder.WriteString(u"A", u"k", QStringLiteral("1"));
    EXPECT_FALSE(folder.UpdateFile());
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("Folder.ini"))).isDir());
}

TEST_F(IniFileTest, StaleTemporaryCopiesGoAtTheNextSave)
{
    const QString path = Write("[A]\r\nk=1\r\n");
    const QString stale = Write("half", QFileInfo(safefile::CopyName(path, 0xAB12CD)).fileName());
    const QString fresh = Write("in progress", QFileInfo(safefile::CopyName(path, 0x2299)).fileName());
    const QString users = Write("the user's", QStringLiteral("Veldor.ini.backup"));
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    TIniFile ini(path);
    ini.WriteString(u"A", u"k", QStringLiteral("2"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh)) << "another save may still be writing it";
    EXPECT_TRUE(QFile::exists(users));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

} // namespace
