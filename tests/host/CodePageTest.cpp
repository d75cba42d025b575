// Texts of drawings before AutoCAD 2007: read by the code page the file names (or as UTF-8 where the
// file's texts cannot be that page's), written in the page the file names, every byte of a text
// nobody changed written back as read.

#include "HostFixture.h"
#include "host/Document.h"
#include "host/Dxf.h"
#include "host/DxfCodePage.h"
#include "support/Ezdxf.h"
#include "support/FileBytes.h"

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace hosttest {
namespace {

QString TempFile(const QString& name)
{
    static const QTemporaryDir dir;
    return dir.filePath(name);
}

// A drawing of release 2000 whose texts hold the bytes given, in the page named (none: no
// $DWGCODEPAGE at all).
QByteArray Drawing(const char* page, const std::vector<std::string>& texts, const char* version = "AC1015")
{
    std::string d = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n" + std::string(version) + "\n";
    if (page)
        d += "  9\n$DWGCODEPAGE\n  3\n" + std::string(page) + "\n";
    d += "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    int handle = 0x100;
    for (const std::string& t : texts) {
        char h[16];
        std::snprintf(h, sizeof h, "%X", handle++);
        d += "  0\nTEXT\n  5\n" + std::string(h) +
             "\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n2.5\n  1\n" + t +
             "\n100\nAcDbText\n";
    }
    d += "  0\nENDSEC\n  0\nEOF\n";
    return QByteArray(d.data(), qsizetype(d.size()));
}

// The values of the groups 1 of the texts of a file we wrote, in order.
std::vector<std::string> TextsOf(const QByteArray& file)
{
    std::vector<std::string> texts;
    const std::string s = file.toStdString();
    bool text = false;
    for (std::size_t p = 0; p < s.size();) {
        const std::size_t a = s.find('\n', p), b = a == std::string::npos ? a : s.find('\n', a + 1);
        if (b == std::string::npos)
            break;
        const std::string code = s.substr(p, a - p), value = s.substr(a + 1, b - a - 1);
        if (code == "  0")
            text = value == "TEXT";
        else if (code == "  1" && text)
            texts.push_back(value);
        p = b + 1;
    }
    return texts;
}

class CodePageTest : public HostTest {
protected:
    // Opens the bytes as a drawing file and saves it again; the saved file's bytes.
    QByteArray OpenAndSave(const QString& name, const QByteArray& bytes, Variant* opened = nullptr)
    {
        const QString in = TempFile(name + QStringLiteral(".dxf")), out = TempFile(name + QStringLiteral("-saved.dxf"));
        EXPECT_TRUE(testsupport::Write(in, bytes));
        Variant d = app.Get(u"Documents").Call(u"Open", in);
        if (opened)
            *opened = d;
        d.Call(u"SaveAs", out);
        return testsupport::Read(out);
    }
    QString TextOf(const Variant& d, int i) { return d.Get(u"ModelSpace").Call(u"Item", i).Get(u"TextString").ToString(); }
};

const char* const Pages[] = {"ANSI_874",  "ANSI_1250", "ANSI_1251", "ANSI_1252", "ANSI_1253", "ANSI_1254", "ANSI_1255",
                             "ANSI_1256", "ANSI_1257", "ANSI_1258", "ANSI_932",  "ANSI_936",  "ANSI_949",  "ANSI_950"};

TEST_F(CodePageTest, EveryByteSequenceOfEveryPageIsWrittenBackAsRead)
{
    // Every byte alone, and every byte beyond ASCII followed by every byte: what the page defines
    // (a character, a lead and trail byte) and what it leaves undefined.
    std::vector<std::string> texts;
    std::string singles = "|";
    for (int b = 1; b < 0x100; ++b)
        if (b != '\n' && b != '\r')
            singles += {static_cast<char>(b), ' '};
    texts.push_back(singles + "|");
    for (int lead = 0x80; lead < 0x100; ++lead) {
        std::string t = "|";
        for (int trail = 1; trail < 0x100; ++trail)
            if (trail != '\n' && trail != '\r')
                t += {static_cast<char>(lead), static_cast<char>(trail), ' '};
        texts.push_back(t + "|");
    }
    for (const char* page : Pages) {
        const QByteArray saved = OpenAndSave(QString::fromLatin1(page), Drawing(page, texts));
        const std::vector<std::string> back = TextsOf(saved);
        ASSERT_EQ(back.size(), texts.size()) << page;
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(back[i], texts[i]) << page << ", text " << i;
        EXPECT_TRUE(saved.contains(QByteArray("$DWGCODEPAGE\n  3\n") + page + "\n")) << page;
    }
}

struct ReadCase {
    const char* what;
    const char* page;  // null: the file names none
    std::string bytes; // of the text
    const char16_t* text; // as the host reads it
    const char* version = "AC1015";
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class CodePageReadTest : public CodePageTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CodePageReadTest, ReadsTheTextAndWritesItBackAsRead)
{
    const ReadCase& c = GetParam();
    Variant opened;
    const QByteArray saved = OpenAndSave(QStringLiteral("read"), Drawing(c.page, {c.bytes, "plain"}, c.version), &opened);
    EXPECT_EQ(TextOf(opened, 0), QString::fromUtf16(c.text));
    const std::vector<std::string> back = TextsOf(saved);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageReadTest,
    ::testing::Values(
        // Texts of the page that happen to be UTF-8 too stay the page's.
        ReadCase{"ANSI_1252 É…", "ANSI_1252", "CAF\xC9\x85", u"CAFÉ…"},
        ReadCase{"ANSI_1251 ЕЁ", "ANSI_1251", "\xC5\xA8", u"ЕЁ"},
        ReadCase{"ANSI_1251 ВЁ without a page", nullptr, "\xC2\xA8", u"ВЁ"},
        // Bytes the page does not define survive, and the ASCII after them reads as itself.
        ReadCase{"ANSI_932 a lead byte at the end", "ANSI_932", "AB\x82", u"AB\uFFFD"},
        ReadCase{"ANSI_932 a lead byte before a blank", "ANSI_932", "A\x82 B", u"A\uFFFD B"},
        ReadCase{"ANSI_932 bytes it leaves out", "ANSI_932", "\x80\xA0\xFD\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        ReadCase{"ANSI_932 the second spelling of ≒", "ANSI_932", "\x87\x90", u"≒"},
        ReadCase{"ANSI_932 a trail byte that is a backslash", "ANSI_932", "\x95\\U+0041", u"表U+0041"},
        ReadCase{"ANSI_949 a lead byte before a letter", "ANSI_949", "A\xC9" "AB", u"A\uFFFDAB"},
        ReadCase{"ANSI_936 four bytes", "ANSI_936", "\x81\x30\x81\x30", u"\uFFFD0\uFFFD0"},
        ReadCase{"ANSI_1253 a byte it leaves out", "ANSI_1253", "\xD2", u"\uFFFD"},
        ReadCase{"ANSI_1252 an escape of a character it has", "ANSI_1252", "kept \\U+00E9scape", u"kept éscape"},
        ReadCase{"ANSI_1252 an escape in small letters", "ANSI_1252", "\\U+043a", u"к"},
        ReadCase{"ANSI_1252 an escape of a letter", "ANSI_1252", "\\U+0041", u"A"},
        ReadCase{"ANSI_1252 a control character", "ANSI_1252", "A\x01" "B\x1B", u"A\u0001B\u001B"},
        ReadCase{"ANSI_1252 a byte that is no UTF-8", "ANSI_1252", "A\xFF", u"Aÿ"},
        ReadCase{"release 2007 a byte that is no UTF-8", "ANSI_1252", "A\xFF\xC3\xA9", u"A\uFFFDé", "AC1021"},
        ReadCase{"release 2007 an escape", "ANSI_1252", "\\U+00E9", u"é", "AC1021"}));

struct RecodeCase {
    const char* what;
    const char* page;     // as the file names it; null: none
    std::string bytes;    // UTF-8 in a file of that page
    const char16_t* text; // as the host reads it
    std::string written;  // as the host writes it
    const char* writtenPage; // the page the saved file names
};

void PrintTo(const RecodeCase& c, std::ostream* os) { *os << c.what; }

class CodePageRecodeTest : public CodePageTest, public ::testing::WithParamInterface<RecodeCase> {};

TEST_P(CodePageRecodeTest, ReadsUtf8AndWritesThePage)
{
    const RecodeCase& c = GetParam();
    Variant opened;
    const QByteArray saved = OpenAndSave(QStringLiteral("recode"), Drawing(c.page, {c.bytes}, "AC1009"), &opened);
    EXPECT_EQ(TextOf(opened, 0), QString::fromUtf16(c.text));
    const std::vector<std::string> back = TextsOf(saved);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], c.written);
    EXPECT_TRUE(saved.contains(QByteArray("$DWGCODEPAGE\n  3\n") + c.writtenPage + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageRecodeTest,
    ::testing::Values(
        // FreeCAD's older files name ANSI_1252 and hold UTF-8.
        RecodeCase{"ANSI_1252 ⌀6", "ANSI_1252", "\xE2\x8C\x80" "6", u"⌀6", "\\U+23006", "ANSI_1252"},
        // Dia names no page.
        RecodeCase{"no page °C ± Ø ½ €", nullptr, "\xC2\xB0" "C \xC2\xB1 \xC3\x98 \xC2\xBD \xE2\x82\xAC",
                   u"°C ± Ø ½ €", "\xB0" "C \xB1 \\U+00D8 \\U+00BD \x88", "ANSI_1251"},
        // What the page leaves undefined (0xD2 in ANSI_1253) cannot be its text.
        RecodeCase{"ANSI_1253 a two-byte character", "ANSI_1253", "\xD2\x91", u"ґ", "\\U+0491", "ANSI_1253"}));

TEST_F(CodePageTest, AnAddedTextIsWrittenInThePageEscapingOnlyWhatItLacks)
{
    Variant opened;
    OpenAndSave(QStringLiteral("added"), Drawing("ANSI_1252", {"Caf\xE9"}), &opened);
    Variant ms = opened.Get(u"ModelSpace");
    const QString added[] = {QStringLiteral("Сталь 45 ± Ø"), QStringLiteral("ö ß Ø ±"), QStringLiteral("Café")};
    for (const QString& t : added)
        ms.Call(u"AddText", t, Pt(0, 10), 2.5);
    const QString out = TempFile(QStringLiteral("added-out.dxf"));
    opened.Call(u"SaveAs", out);
    const std::vector<std::string> back = TextsOf(testsupport::Read(out));
    EXPECT_EQ(back, (std::vector<std::string>{"Caf\xE9", "\\U+0421\\U+0442\\U+0430\\U+043B\\U+044C 45 \xB1 \xD8",
                                               "\xF6 \xDF \xD8 \xB1", "Caf\xE9"}));
    // ezdxf reads each as it was written.
    const QString read = testsupport::EzdxfScript(R"py(import sys, ezdxf
from ezdxf.lldxf.encoding import decode_dxf_unicode
doc = ezdxf.readfile(sys.argv[1])
print('|'.join(decode_dxf_unicode(e.dxf.text) for e in doc.modelspace().query('TEXT')))
)py",
                                                  {out});
    EXPECT_EQ(read, QStringLiteral("Café|Сталь 45 ± Ø|ö ß Ø ±|Café"));
}

TEST_F(CodePageTest, AChangedTextIsWrittenInThePage)
{
    Variant opened;
    OpenAndSave(QStringLiteral("changed"), Drawing("ANSI_932", {"AB\x82", "\\U+0041"}), &opened);
    Variant ms = opened.Get(u"ModelSpace");
    ms.Call(u"Item", 0).Put(u"TextString", QStringLiteral("寸法 AB"));
    const QString out = TempFile(QStringLiteral("changed-out.dxf"));
    opened.Call(u"SaveAs", out);
    EXPECT_EQ(TextsOf(testsupport::Read(out)), (std::vector<std::string>{"\x90\xA1\x96\x40 AB", "\\U+0041"}));
}

TEST_F(CodePageTest, EscapesAreSpelledAsTheFileSpellsThem)
{
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        std::string added; // as an added "ыЖ" is written
    };
    const Case cases[] = {
        {"small letters (ezdxf)", {"\\U+043a", "\\U+043A", "\\U+0416"}, "\\U+044b\\U+0416"},
        {"capitals (AutoCAD)", {"\\U+0416", "\\U+043A", "\\U+043a"}, "\\U+044B\\U+0416"},
        {"no escape", {"plain"}, "\\U+044B\\U+0416"},
    };
    for (const Case& c : cases) {
        Variant opened;
        OpenAndSave(QStringLiteral("spelled"), Drawing("ANSI_1252", c.texts), &opened);
        opened.Get(u"ModelSpace").Call(u"AddText", QStringLiteral("ыЖ"), Pt(0, 0), 2.5);
        const QString out = TempFile(QStringLiteral("spelled-out.dxf"));
        opened.Call(u"SaveAs", out);
        std::vector<std::string> expected = c.texts;
        expected.push_back(c.added);
        EXPECT_EQ(TextsOf(testsupport::Read(out)), expected) << c.what;
    }
}

TEST_F(CodePageTest, ADrawingGainsAPageOnlyForTextsBeyondAscii)
{
    struct Case {
        const char* what;
        const char* page;
        std::vector<std::string> texts;
        const char16_t* added; // a text added before the save; null: none
        bool named;            // whether the saved file names a page
    };
    const Case cases[] = {
        {"ASCII without a page", nullptr, {"M6x1"}, nullptr, false},
        {"escapes without a page", nullptr, {"\\U+2300" "6"}, nullptr, false},
        {"ASCII with a page", "ANSI_1252", {"M6x1"}, nullptr, true},
        {"Cyrillic without a page", nullptr, {"\xD0\xE5\xE7"}, nullptr, true},
        {"a Cyrillic text added", nullptr, {"M6x1"}, u"Резьба", true},
    };
    for (const Case& c : cases) {
        Variant opened;
        const QByteArray saved = OpenAndSave(QStringLiteral("gain"), Drawing(c.page, c.texts), &opened);
        QByteArray again = saved;
        if (c.added) {
            opened.Get(u"ModelSpace").Call(u"AddText", QString::fromUtf16(c.added), Pt(0, 0), 2.5);
            const QString out = TempFile(QStringLiteral("gain-added.dxf"));
            opened.Call(u"SaveAs", out);
            again = testsupport::Read(out);
        }
        EXPECT_EQ(again.contains("$DWGCODEPAGE"), c.named) << c.what;
    }
}

// A file of several megabytes is saved in pieces; whether it gains a page is known only once a text
// beyond ASCII is written, wherever that text stands, and the file says so all the same.
TEST_F(CodePageTest, ALargeDrawingGainsAPageWhereverItsFirstTextBeyondAsciiStands)
{
    constexpr std::size_t Count = 60000;
    const std::string cyrillic = "\xD0\xE5\xE7"; // bytes beyond ASCII
    const struct {
        const char* what;
        std::size_t at; // the text beyond ASCII; Count: none
    } cases[] = {{"none", Count}, {"first", 0}, {"in the middle", Count / 2}, {"last", Count - 1}};
    for (const auto& c : cases) {
        std::vector<std::string> texts(Count, "M6x1");
        if (c.at < Count)
            texts[c.at] = cyrillic;
        Variant opened;
        const QByteArray saved = OpenAndSave(QStringLiteral("large-gain"), Drawing(nullptr, texts), &opened);
        ASSERT_GT(saved.size(), 4 << 20) << c.what;
        EXPECT_EQ(saved.contains("$DWGCODEPAGE"), c.at < Count) << c.what;
        EXPECT_EQ(saved, QByteArray::fromStdString(host::WriteDxf(*host::HostCast<host::Document>(opened)))) << c.what;
        EXPECT_EQ(TextsOf(saved), texts) << c.what;
    }
}

TEST_F(CodePageTest, APageDecodesInOnePassAndWritesOnlyWhatItLacksEscaped)
{
    // The page alone, without a drawing: what the reader and writer call for each text.
    struct Case {
        const char* page;
        std::string bytes;
        const char16_t* text;
        bool asRead;
    };
    const Case cases[] = {
        {"ANSI_1252", "plain", u"plain", true},
        {"ANSI_1252", "\\U+0416\\U+00E9", u"Жé", false},
        {"ANSI_1252", "\\U+0416\xE9", u"Жé", true},
        {"ANSI_1252", "\\U+041", u"\\U+041", true},
        {"ANSI_1252", "\\U+D83D\\U+DE00", u"\U0001F600", true},
        {"ANSI_1251", "\xC0\\U+00E9", u"Аé", true},
        {"ANSI_950", "\xA4\xA4", u"中", true},
        {"ANSI_949", "\xB0\xA1", u"가", true},
        {"ANSI_936", "\xD6\xD0", u"中", true},
        {"ANSI_1252", "\t", u"\t", false},
    };
    for (const Case& c : cases) {
        const host::DxfCodePage page(c.page, false);
        bool asRead = true;
        const QString text = page.Decode(c.bytes, &asRead);
        EXPECT_EQ(text, QString::fromUtf16(c.text)) << c.page << " " << c.bytes;
        EXPECT_EQ(asRead, c.asRead) << c.page << " " << c.bytes;
        std::string out;
        page.Append(out, text);
        EXPECT_EQ(out == c.bytes, c.asRead) << c.page << " " << c.bytes << " -> " << out;
    }
}

TEST_F(CodePageTest, AnEscapedTextTakesTheRoomOfItsCharactersNotOfItsBytes)
{
    // A drawing of escaped texts would otherwise hold seven bytes' room for each of their characters.
    const host::DxfCodePage page("ANSI_1252", false);
    for (const int letters : {3, 60, 400}) {
        std::string bytes = "N ";
        QString expected = QStringLiteral("N ");
        for (int k = 0; k < letters; ++k) {
            bytes += "\\U+0416";
            expected += QChar(0x0416);
        }
        bool asRead = true;
        const QString text = page.Decode(bytes, &asRead);
        EXPECT_EQ(text, expected) << letters;
        EXPECT_TRUE(asRead) << letters;
        EXPECT_LE(text.capacity(), text.size() + 16) << letters << " letters, room for " << text.capacity();
    }
}

TEST_F(CodePageTest, AnEscapeIsReadOnlyWithFourHexadecimalDigits)
{
    struct Case {
        std::string bytes;
        const char16_t* text;
    };
    const Case cases[] = {
        {"\\U+04g1", u"\\U+04g1"},  {"\\U+04/1", u"\\U+04/1"}, {"\\U+04:1", u"\\U+04:1"},
        {"\\U+04@1", u"\\U+04@1"},  {"\\U+04`1", u"\\U+04`1"}, {"\\u+0416", u"\\u+0416"},
        {"\\U-0416", u"\\U-0416"},  {"\\U+0416", u"Ж"},       {"\\U+04fF", u"\u04FF"},
        {"\\\\U+0416", u"\\Ж"},
    };
    const host::DxfCodePage page("ANSI_1252", false);
    for (const Case& c : cases)
        EXPECT_EQ(page.Decode(c.bytes), QString::fromUtf16(c.text)) << c.bytes;
}

TEST_F(CodePageTest, AnEscapeReadsAsOneCharacterWhereverItStandsInTheValue)
{
    // Values of 512 bytes and fewer are decoded on the stack, longer ones in the text's own room.
    const auto as = [](std::size_t n) { return std::string(n, 'a'); };
    const auto text = [](std::size_t n, const char16_t* tail) { return QString(qsizetype(n), u'a') + QString::fromUtf16(tail); };
    struct Case {
        const char* what;
        std::string bytes;
        QString text;
        bool small;  // the file's escapes spelled in small letters
        bool asRead; // written back as read
    };
    const Case cases[] = {
        {"at the end", "A\\U+0416", text(0, u"AЖ"), false, true},
        {"alone", "\\U+0416", text(0, u"Ж"), false, true},
        {"two in a row at the end", "\\U+0416\\U+0417", text(0, u"ЖЗ"), false, true},
        {"ending the stack's 512 bytes", as(505) + "\\U+0416", text(505, u"Ж"), false, true},
        {"beginning at the stack's last byte", as(511) + "\\U+0416", text(511, u"Ж"), false, true},
        {"across the stack's last byte", as(508) + "\\U+0416", text(508, u"Ж"), false, true},
        {"beyond the stack's bytes", as(512) + "\\U+0416" + as(3), text(512, u"Жaaa"), false, true},
        {"three digits at the end", "A\\U+041", text(0, u"A\\U+041"), false, true},
        {"three digits and a blank", "\\U+041 ", text(0, u"\\U+041 "), false, true},
        {"three digits after the stack's bytes", as(510) + "\\U+041", text(510, u"\\U+041"), false, true},
        {"no digits", "\\U+", text(0, u"\\U+"), false, true},
        {"no plus", "\\U", text(0, u"\\U"), false, true},
        {"a backslash alone", "\\", text(0, u"\\"), false, true},
        {"small letters in a file of small letters", "\\U+043a", text(0, u"к"), true, true},
        {"small letters in a file of capitals", "\\U+043a", text(0, u"к"), false, false},
        {"capitals in a file of small letters", "\\U+043A", text(0, u"к"), true, false},
        {"digits only in a file of small letters", "\\U+0416", text(0, u"Ж"), true, true},
        {"U+0000", "A\\U+0000B", QStringLiteral("A") + QChar(0) + text(0, u"B"), false, false},
        {"a line break", "A\\U+000AB", text(0, u"A\nB"), false, true},
        {"a character the page has", "\\U+00E9", text(0, u"é"), false, false},
        {"the largest", "\\U+FFFF", QString(QChar(0xFFFF)), false, true},
    };
    for (const Case& c : cases) {
        host::DxfCodePage page("ANSI_1252", false);
        page.SpellEscapesSmall(c.small);
        bool asRead = !c.asRead;
        EXPECT_EQ(page.Decode(c.bytes, &asRead), c.text) << c.what;
        EXPECT_EQ(asRead, c.asRead) << c.what;
        std::string out;
        page.Append(out, c.text);
        EXPECT_EQ(out == c.bytes, c.asRead) << c.what << ": " << out;
    }
}

TEST_F(CodePageTest, ADrawingInsertedIntoAnotherIsWrittenInThatOnesPage)
{
    // The bytes a text keeps are its own page's: in a drawing of another page it is written in that page.
    const QString source = TempFile(QStringLiteral("inserted.dxf"));
    ASSERT_TRUE(testsupport::Write(source, Drawing("ANSI_932", {"\x90\xA1\x96\x40", "AB\x82", "\\U+0041"})));
    space.Call(u"InsertBlock", Pt(0, 0), source, 1.0, 1.0, 1.0, 0.0);
    const QString out = TempFile(QStringLiteral("inserted-into.dxf"));
    doc.Call(u"SaveAs", out);
    EXPECT_EQ(TextsOf(testsupport::Read(out)), (std::vector<std::string>{"\\U+5BF8\\U+6CD5", "AB\\U+FFFD", "A"}));
}

} // namespace
} // namespace hosttest
