/*
 * Tests font helpers: GetTtfFontName against font files that TtfBuilder writes byte by byte, and
 * the TTtfRanges mapping between character codes and cell numbers. It also covers the fonts-folder
 * and special-folder lookups, the TrueType entries of FontList, and how DrawTtfChar paints and
 * sizes its font. TtfBuilder lays out a big-endian offset table, a two-record table directory and
 * a name table, so a case can cut or alter exactly one structure. The FontsFolder and FontList
 * tests save and restore the environment variable and SupportPaths they change, since both are
 * process-wide.
 */
#include "core/ulxAcadIntf.h"
#include "core/ulxTtfUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A font file with an offset table, a table directory and a name table, written field by field.
class TtfBuilder {
public:
    // One name record; Build writes its encoding and language ids as 0.
    struct Name {
        std::uint16_t platform, nameId;
        QByteArray text; // already in the record's encoding
    };
    // Big-endian UTF-16, one pair of bytes per QChar, as name records of platforms 0 and 3 hold
    // their text.
    static QByteArray Utf16Be(const QString& s)
    {
        QByteArray b;
        for (QChar c : s)
            U16(b, c.unicode());
        return b;
    }
    static QByteArray Build(const std::vector<Name>& names, std::uint32_t version = 0x00010000, bool withName = true)
    {
        // Two tables, "head" (empty) and "name"; the name table follows the directory.
        QByteArray file;
        // 0x00010000 is the TrueType version; tests pass other values to check that they are
        // refused.
        U32(file, version);
        U16(file, 2);
        // searchRange, entrySelector and rangeShift for two tables: 2^1 * 16 = 32, 1, and 2 * 16 -
        // 32 = 0.
        U16(file, 32), U16(file, 1), U16(file, 0);
        // 12-byte offset table plus two 16-byte directory records, so the name table starts at 44.
        const std::uint32_t nameOffset = 12 + 2 * 16;
        // Both records give length 0 and the good cases still read, so the reader goes by offsets
        // alone.
        Record(file, "head", 0, 0);
        // With withName false the second tag is "post", leaving the file without a name table.
        Record(file, withName ? "name" : "post", nameOffset, 0);
        QByteArray storage, records;
        for (const Name& n : names) {
            // Each 12-byte record: platform, encoding, language, name id, then length and offset
            // into storage.
            U16(records, n.platform), U16(records, 0), U16(records, 0), U16(records, n.nameId);
            U16(records, std::uint16_t(n.text.size())), U16(records, std::uint16_t(storage.size()));
            storage += n.text;
        }
        // Name table header: format 0, record count, and the storage offset from the table start,
        // 6 header bytes plus 12 per record.
        U16(file, 0);
        U16(file, std::uint16_t(names.size()));
        U16(file, std::uint16_t(6 + records.size()));
        return file + records + storage;
    }

private:
    // Most significant byte first, as the font format stores integers.
    static void U16(QByteArray& b, std::uint16_t v) { b.append(char(v >> 8)).append(char(v & 0xFF)); }
    static void U32(QByteArray& b, std::uint32_t v) { U16(b, v >> 16), U16(b, v & 0xFFFF); }
    static void Record(QByteArray& b, const char* tag, std::uint32_t offset, std::uint32_t length)
    {
        b.append(tag, 4);
        U32(b, 0), U32(b, offset), U32(b, length);
    }
};

class TtfFontName : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes)
    {
        // A new file name per write, so earlier files of a test stay intact.
        const QString path = dir_.filePath(QStringLiteral("f%1.ttf").arg(++n_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir_;
    int n_ = 0;
};

TEST_F(TtfFontName, ReadsTheFirstFullNameRecord)
{
    using N = TtfBuilder::Name;
    const QByteArray windowsName = TtfBuilder::Utf16Be(QStringLiteral("Гост Тип А Курсив"));
    // The first record with name id 4 wins, whatever its platform. A Macintosh record is taken as
    // 8-bit text and platforms 0 and 3 as UTF-16BE; with no such record the result is empty.
    const struct {
        const char* what;
        std::vector<N> names;
        QString expected;
    } cases[] = {
        {"a Windows record", {{3, 1, TtfBuilder::Utf16Be(QStringLiteral("Family"))}, {3, 4, windowsName}},
         QStringLiteral("Гост Тип А Курсив")},
        {"a Macintosh record first, 8-bit", {{1, 4, "Mac Name"}, {3, 4, windowsName}}, QStringLiteral("Mac Name")},
        {"a Unicode-platform record", {{0, 4, TtfBuilder::Utf16Be(QStringLiteral("Uni"))}}, QStringLiteral("Uni")},
        {"no full name", {{3, 1, TtfBuilder::Utf16Be(QStringLiteral("Family"))}}, QString()},
        {"no records", {}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTtfFontName(Write(TtfBuilder::Build(c.names))), c.expected) << c.what;
}

TEST_F(TtfFontName, EmptyForWhatIsNoReadableTrueTypeFile)
{
    const QByteArray good = TtfBuilder::Build({{3, 4, TtfBuilder::Utf16Be(QStringLiteral("Name"))}});
    ASSERT_EQ(GetTtfFontName(Write(good)), QStringLiteral("Name"));
    QByteArray badFormat = good;
    // 12 + 32 is the start of the name table, and +1 the low byte of its format field, which
    // becomes 1.
    badFormat[12 + 32 + 1] = 1; // name table format 1
    // Each cut ends inside one structure: 10 of the 12-byte offset table, 32 of the 44 bytes up to
    // the name table, 48 inside the 6-byte header, 58 inside the first 12-byte record, and one
    // byte short of the string.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"CFF outlines", TtfBuilder::Build({{3, 4, TtfBuilder::Utf16Be(QStringLiteral("N"))}}, 0x4F54544F)},
        {"version 1.1", TtfBuilder::Build({{3, 4, TtfBuilder::Utf16Be(QStringLiteral("N"))}}, 0x00010001)},
        {"no name table", TtfBuilder::Build({{3, 4, TtfBuilder::Utf16Be(QStringLiteral("N"))}}, 0x00010000, false)},
        {"an unknown name table format", badFormat},
        {"cut in the offset table", good.left(10)},
        {"cut in the directory", good.left(12 + 20)},
        {"cut in the name header", good.left(12 + 32 + 4)},
        {"cut in a name record", good.left(12 + 32 + 6 + 8)},
        {"cut in the string", good.left(good.size() - 1)},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTtfFontName(Write(c.bytes)), QString()) << c.what;
    // A missing path and a folder both give an empty name rather than an error.
    EXPECT_EQ(GetTtfFontName(dir_.filePath(QStringLiteral("missing.ttf"))), QString());
    EXPECT_EQ(GetTtfFontName(dir_.path()), QString()) << "a folder";
}

TEST(TtfRanges, CellsAndCodes)
{
    TTtfRanges r;
    // An empty list maps nothing in either direction.
    EXPECT_EQ(r.GetCharIdx(65), -1);
    EXPECT_EQ(r.GetCharNum(0), -1);
    // Each range is {first code, count}, and cells run on across ranges: 32..126 are cells 0..94,
    // and 160..255 are cells 95..190.
    r.Add({32, 95});
    r.Add({160, 96});
    // 128 lies in the gap between the ranges, 31 and 300 outside both; all give -1.
    const std::pair<int, int> idx[] = {{65, 33}, {32, 0}, {126, 94}, {160, 95}, {255, 190}, {128, -1}, {300, -1}, {31, -1}};
    for (auto [code, cell] : idx)
        EXPECT_EQ(r.GetCharIdx(code), cell) << code;
    // 191 is one past the last cell.
    const std::pair<int, int> num[] = {{0, 32}, {94, 126}, {95, 160}, {190, 255}, {191, -1}};
    for (auto [cell, code] : num)
        EXPECT_EQ(r.GetCharNum(cell), code) << cell;
    // A range of 10 codes put in front shifts every later cell by 10, so code 32 moves from cell 0
    // to cell 10.
    r.Insert(0, {0, 10});
    EXPECT_EQ(r.GetCharIdx(32), 10);
    r.Delete(0);
    EXPECT_EQ(r.Count(), 2);
    // Deleting past the end throws std::out_of_range.
    EXPECT_THROW(r.Delete(5), std::out_of_range);
}

TEST(TtfRanges, TheModuleListExists)
{
    // TtfRanges is module-wide; the test deletes what it added, so it ends empty again.
    ASSERT_NE(TtfRanges, nullptr);
    EXPECT_EQ(TtfRanges->Count(), 0) << "created empty at the library's load";
    EXPECT_EQ(TtfRanges->GetCharNum(0), -1);
    // The character map fills and reads the one list.
    TtfRanges->Add({32, 95});
    EXPECT_EQ(TtfRanges->GetCharIdx(65), 33);
    TtfRanges->Delete(0);
    EXPECT_EQ(TtfRanges->Count(), 0);
}

TEST(FontsFolder, TheVariableWinsAndNamesMatchInAnyCase)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("GostA.TTF")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QByteArray saved = qgetenv(FontsFolderVariable);
    qputenv(FontsFolderVariable, QFile::encodeName(dir.path()));
    // The folder comes back with a "/" added to the variable's value.
    EXPECT_EQ(GetFontsFolder(), dir.path() + u'/');
    // Lookup ignores case and returns the file's real spelling: gosta.ttf finds GostA.TTF.
    EXPECT_EQ(FindFontFile(QStringLiteral("gosta.ttf")), dir.path() + QStringLiteral("/GostA.TTF"));
    EXPECT_EQ(FindFontFile(QStringLiteral("other.ttf")), QString());
    EXPECT_EQ(FindFontFile(f.fileName()), f.fileName()) << "a full path is taken as it is";
    qunsetenv(FontsFolderVariable);
    // Without the variable, every folder listed still ends in "/".
    for (const QString& folder : GetFontsFolders())
        EXPECT_TRUE(folder.endsWith(u'/')) << folder.toStdString();
    // isNull tells an unset variable from an empty one, so an unset variable stays unset.
    if (!saved.isNull())
        qputenv(FontsFolderVariable, saved);
}

// Without the variable: the folder that holds the installed TrueType files, not an empty folder
// fontconfig merely knows.
TEST(FontsFolder, HoldsTheInstalledTrueTypeFiles)
{
    const QByteArray saved = qgetenv(FontsFolderVariable);
    qunsetenv(FontsFolderVariable);
    const QString folder = GetFontsFolder();
    ASSERT_TRUE(folder.endsWith(u'/')) << folder.toStdString();
    // Without the variable, the fonts folder is the CSIDL_FONTS special folder plus "/".
    EXPECT_EQ(folder, GetSpecialFolder(CSIDL_FONTS) + u'/');
    EXPECT_FALSE(QDir(folder).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.TTF")}, QDir::Files).isEmpty())
        << folder.toStdString();
    EXPECT_EQ(GetFontsFolders().value(0), folder);
    // Special folders come back without a trailing "/", unlike GetFontsFolder, and an id with no
    // folder gives an empty string.
    const struct {
        int csidl;
        QString path;
    } cases[] = {{CSIDL_PROFILE, QDir::homePath()},
                 {CSIDL_APPDATA, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)},
                 {CSIDL_PERSONAL, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
                 {CSIDL_DESKTOPDIRECTORY, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)},
                 {CSIDL_LOCAL_APPDATA, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)},
                 {36, QString()}, // the Windows folder: none here
                 {-1, QString()}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetSpecialFolder(c.csidl), c.path) << c.csidl;
        EXPECT_FALSE(GetSpecialFolder(c.csidl).endsWith(u'/')) << c.csidl;
    }
    if (!saved.isNull())
        qputenv(FontsFolderVariable, saved);
}

// Every installed TrueType face is listed under its own family name (name 1 of its file), so the
// condensed and light faces are families of their own; each once, none vertical.
TEST(FontList, TrueTypeFamiliesAsThePlatformListsThem)
{
    const QStringList savedPaths = *SupportPaths;
    // Emptied so the listing reads no support folder; it is put back right after.
    SupportPaths->clear();
    EnumFonts([](const QString&) { return false; });
    QStringList families;
    for (const TFontEntry& f : *FontList)
        if (f.Folder < 0)
            families << f.Name;
    *SupportPaths = savedPaths;
    QStringList folded;
    for (const QString& f : families) {
        EXPECT_FALSE(f.startsWith(u'@'));
        // Repeats are caught by case folding, so two families that differ only in case would fail.
        EXPECT_FALSE(folded.contains(f.toCaseFolded())) << "twice: " << f.toStdString();
        folded << f.toCaseFolded();
    }
    int files = 0;
    QDirIterator it(GetFontsFolder(), {QStringLiteral("*.ttf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The family is name id 1 of each file; files without one are not counted.
        const QString family = GetTtfName(file, 1);
        if (family.isEmpty())
            continue;
        ++files;
        EXPECT_TRUE(families.contains(family)) << family.toStdString() << " of " << file.toStdString();
    }
    EXPECT_GT(files, 0) << "the test needs an installed TrueType font";
}

TEST(DrawTtfChar, FillsTheCellAndDrawsTheCharacter)
{
    QImage image(32, 32, QImage::Format_RGB32);
    // Red marks any pixel the call leaves unpainted.
    image.fill(Qt::red);
    {
        QPainter p(&image);
        p.setBrush(Qt::white);
        p.setPen(Qt::black);
        DrawTtfChar(p, QStringLiteral("DejaVu Sans"), U'Ж', 32, 32);
    }
    int dark = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb c = image.pixel(x, y);
            // DrawTtfChar fills the whole 32x32 cell with the painter's white brush before it
            // draws, so no pixel stays red.
            EXPECT_NE(c, QColor(Qt::red).rgb()) << "the whole cell is filled";
            // A pixel with gray below 128 counts as drawn; more than 10 of them means the glyph is
            // there.
            dark += qGray(c) < 128;
        }
    EXPECT_GT(dark, 10) << "the character is drawn";
}

TEST(DrawTtfChar, SetsOnlyTheNameAndTheHeightOfTheFont)
{
    // 0.85 of the smaller side, a half rounded to even.
    const struct {
        int width, height, pixels;
    } cases[] = {{10, 40, 8}, {30, 30, 26}, {50, 60, 42}, {20, 20, 17}, {32, 24, 20}};
    QImage image(64, 64, QImage::Format_RGB32);
    for (const auto& c : cases) {
        // A new painter per case, so each call starts from a bold Sans font.
        QPainter p(&image);
        QFont bold(QStringLiteral("Sans"));
        bold.setBold(true);
        p.setFont(bold);
        DrawTtfChar(p, QStringLiteral("DejaVu Serif"), U'A', c.width, c.height);
        EXPECT_EQ(p.font().pixelSize(), c.pixels) << c.width << "x" << c.height;
        EXPECT_EQ(p.font().family(), QStringLiteral("DejaVu Serif"));
        EXPECT_TRUE(p.font().bold()) << "the canvas font keeps what it had";
    }
}

} // namespace
