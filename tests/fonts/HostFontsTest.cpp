// The SHX fonts the stand-in host ships in its support folder: read by the library's own reader, listed
// by the connection, offered by the font picker and shown by the character map, every Cyrillic letter
// drawn inside the font's cell.
#include "DrawnShape.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxShxFont.h"
#include "dimtext/SignFonts.h"
#include "dimtext/UfrmAcCharMap.h"
#include "settings/UfrmSelectFont.h"
#include "support/HostProcess.h"
#include "support/HostSession.h"
#include "support/ShownForm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using automation::Variant;

const char* const HostFonts[] = {"romans.shx", "simplex.shx", "txt.shx"};

// А to я, then Ё and ё.
std::vector<std::uint16_t> CyrillicLetters()
{
    std::vector<std::uint16_t> out;
    for (std::uint16_t c = 0x410; c <= 0x44F; ++c)
        out.push_back(c);
    out.push_back(0x401);
    out.push_back(0x451);
    return out;
}

// Where each printable ASCII sign stands in the Hershey grid (capital height 21, descenders 7): from its
// lowest to its highest point above the baseline, as the glyph that draws the character stands. A glyph
// of another character on a sign's place is found by where it stands: an arrow on the place of '^'
// reaches the baseline, a caret does not.
struct AsciiSign {
    char Sign;
    int Bottom, Top;
};
constexpr AsciiSign AsciiSigns[] = {
    {'!', 0, 21}, {'"', 14, 21}, {'#', -7, 25}, {'$', -4, 25}, {'%', 0, 21}, {'&', 0, 21}, {'\'', 15, 21},
    {'(', -7, 25}, {')', -7, 25}, {'*', 9, 21}, {'+', 0, 18}, {',', -4, 2}, {'-', 9, 9}, {'.', 0, 2},
    {'/', -7, 25}, {'0', 0, 21}, {'1', 0, 21}, {'2', 0, 21}, {'3', 0, 21}, {'4', 0, 21}, {'5', 0, 21},
    {'6', 0, 21}, {'7', 0, 21}, {'8', 0, 21}, {'9', 0, 21}, {':', 0, 14}, {';', -4, 14}, {'<', 0, 18},
    {'=', 6, 12}, {'>', 0, 18}, {'?', 0, 21}, {'@', 0, 21}, {'A', 0, 21}, {'B', 0, 21}, {'C', 0, 21},
    {'D', 0, 21}, {'E', 0, 21}, {'F', 0, 21}, {'G', 0, 21}, {'H', 0, 21}, {'I', 0, 21}, {'J', 0, 21},
    {'K', 0, 21}, {'L', 0, 21}, {'M', 0, 21}, {'N', 0, 21}, {'O', 0, 21}, {'P', 0, 21}, {'Q', -2, 21},
    {'R', 0, 21}, {'S', 0, 21}, {'T', 0, 21}, {'U', 0, 21}, {'V', 0, 21}, {'W', 0, 21}, {'X', 0, 21},
    {'Y', 0, 21}, {'Z', 0, 21}, {'[', -7, 25}, {'\\', -3, 21}, {']', -7, 25}, {'^', 9, 23}, {'_', -2, -2},
    {'`', 15, 21}, {'a', 0, 14}, {'b', 0, 21}, {'c', 0, 14}, {'d', 0, 21}, {'e', 0, 14}, {'f', 0, 21},
    {'g', -7, 14}, {'h', 0, 21}, {'i', 0, 22}, {'j', -7, 22}, {'k', 0, 21}, {'l', 0, 21}, {'m', 0, 14},
    {'n', 0, 14}, {'o', 0, 14}, {'p', -7, 14}, {'q', -7, 14}, {'r', 0, 14}, {'s', 0, 14}, {'t', 0, 21},
    {'u', 0, 14}, {'v', 0, 14}, {'w', 0, 14}, {'x', 0, 14}, {'y', -7, 14}, {'z', 0, 14}, {'{', -7, 25},
    {'|', -7, 25}, {'}', -7, 25}, {'~', 6, 12},
};
// The plainer fonts' asterisk stands on the middle of the small letters, their underscore lower.
constexpr AsciiSign PlainerSigns[] = {{'*', 3, 15}, {'_', -7, -7}};

class HostFontsTest : public testsupport::HostSession {
protected:
    static QString HostFile(const char* Name)
    {
        return QDir(host::DefaultSupportPath()).filePath(QString::fromLatin1(Name));
    }
};

TEST_F(HostFontsTest, EachIsAUnifontOfLatinAndCyrillicWithTheDatasAcknowledgementsBesideIt)
{
    for (const char* name : HostFonts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(IsShxFontFile(HostFile(name)));
        TShxFont font;
        ASSERT_TRUE(font.LoadFromFile(HostFile(name)));
        EXPECT_EQ(font.FontKind(), fkUniFont);
        EXPECT_TRUE(font.IsFont());
        // The capital height above the baseline, descenders below it.
        EXPECT_EQ(font.Above(), 42);
        EXPECT_EQ(font.Below(), 14);
        for (std::uint16_t code : {u' ', u'0', u'9', u'A', u'Z', u'a', u'z', u'~', u'°', u'\n'})
            EXPECT_GE(font.GetShapeIndex(code), 0) << code;
        EXPECT_EQ(font.GetShapeIndex(0x7F), -1);
    }
    QFile notice(HostFile("hershey-fonts.txt"));
    ASSERT_TRUE(notice.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(notice.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Dr.\n \t\t\tA. V. Hershey"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("James Hurt")));
}

TEST_F(HostFontsTest, EveryCyrillicLetterIsDrawnInsideTheFontsCell)
{
    for (const char* name : HostFonts) {
        SCOPED_TRACE(name);
        TShxFont font;
        ASSERT_TRUE(font.LoadFromFile(HostFile(name)));
        for (std::uint16_t letter : CyrillicLetters()) {
            SCOPED_TRACE(QString(QChar(letter)).toStdString());
            const int index = font.GetShapeIndex(letter);
            ASSERT_GE(index, 0);
            const DrawnShape drawn = Draw(font, letter);
            ASSERT_FALSE(drawn.Lines.empty());
            QRect box;
            for (const QLine& l : drawn.Lines)
                box |= QRect(l.p1(), l.p2()).normalized();
            // The cell: from the start to the advance, from the depth below the baseline up to the marks of
            // Ё and Й, which rise over the capitals by less than the depth.
            EXPECT_GE(box.left(), 0);
            EXPECT_LE(box.right(), drawn.Advance);
            EXPECT_GE(box.top(), -font.Below());
            EXPECT_LE(box.bottom(), font.Above() + font.Below());
            // Capitals stand on the baseline and reach the capital height (the apex of А a unit of the grid
            // short of it); Д, Ц and Щ reach below the baseline.
            if (letter < 0x430) {
                EXPECT_GE(box.bottom(), font.Above() - 2);
                if (letter != 0x414 && letter != 0x426 && letter != 0x429) {
                    EXPECT_EQ(box.top(), 0);
                }
            }
        }
    }
}

TEST_F(HostFontsTest, EveryPrintableAsciiSignIsTheGlyphOfItsCharacter)
{
    ASSERT_EQ(std::size(AsciiSigns), std::size_t(126 - 32));
    for (const char* name : HostFonts) {
        SCOPED_TRACE(name);
        TShxFont font;
        ASSERT_TRUE(font.LoadFromFile(HostFile(name)));
        // The fonts count in half units of the Hershey grid.
        const int unit = font.Above() / 21;
        ASSERT_EQ(unit * 21, font.Above());
        EXPECT_TRUE(Draw(font, u' ').Lines.empty());
        for (AsciiSign sign : AsciiSigns) {
            SCOPED_TRACE(std::string(1, sign.Sign));
            if (std::string_view(name) != "romans.shx")
                for (const AsciiSign& plainer : PlainerSigns)
                    if (plainer.Sign == sign.Sign)
                        sign = plainer;
            const DrawnShape drawn = Draw(font, std::uint16_t(sign.Sign));
            ASSERT_FALSE(drawn.Lines.empty());
            QRect box;
            for (const QLine& l : drawn.Lines)
                box |= QRect(l.p1(), l.p2()).normalized();
            EXPECT_NEAR(box.top(), sign.Bottom * unit, 1);
            EXPECT_NEAR(box.bottom(), sign.Top * unit, 1);
            EXPECT_GE(box.left(), 0);
            EXPECT_LE(box.right(), drawn.Advance);
        }
    }
}

TEST_F(HostFontsTest, TheConnectionListsThemAndTheFontPickerFindsEach)
{
    for (const char* name : HostFonts) {
        SCOPED_TRACE(name);
        const QString font = QString::fromLatin1(name);
        EXPECT_EQ(GetFontPath(font), HostFile(name));
        int row = -1;
        for (int i = 0; i < int(FontList->size()); ++i)
            if ((*FontList)[std::size_t(i)].Name == font)
                row = i;
        ASSERT_GE(row, 0);
        TfrmSelectFont picker;
        picker.Open(QStringLiteral("Выберите шрифт текста:"), font.toUpper());
        EXPECT_EQ(picker.lbFontNames->currentIndex().row(), row);
        EXPECT_EQ(picker.NewFontName(), font);
        EXPECT_EQ(picker.lblOrgFontName->text(), QStringLiteral("Исходный: ") + font.toUpper());
    }
}

TEST_F(HostFontsTest, TheCharacterMapShowsThemAndTakesACyrillicLetter)
{
    const QString romans = GetFontPath(QStringLiteral("romans.shx"));
    ASSERT_FALSE(romans.isEmpty());
    TfrmAcCharMap form;
    form.Open(romans, u'Ж');
    testsupport::ShowForm(form);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf16(u"Таблица символов [") + romans + u']');
    EXPECT_EQ(form.cbFontNames->currentText(), QStringLiteral("romans.shx"));
    EXPECT_EQ(form.dgCharMap->RowCount(), (ShxFont->Count() - 1) / 16 + 1);
    EXPECT_GT(form.dgCharMap->RowCount(), 8);
    EXPECT_EQ(form.CharNum(), u'Ж');
    EXPECT_GT(signfonts::DarkPixels(form.imChar->pixmap().toImage()), 20);

    // Every Cyrillic letter has its cell, and choosing it takes its code.
    for (std::uint16_t letter : CyrillicLetters()) {
        const int position = ShxFont->GetShapeIndex(letter);
        ASSERT_GE(position, 0);
        form.SelectMapCell(position % 16, position / 16);
        EXPECT_EQ(form.CharNum(), letter);
        EXPECT_GT(signfonts::DarkPixels(form.imChar->pixmap().toImage()), 20) << letter;
    }
}

TEST_F(HostFontsTest, TheCharacterMapExampleTakesTheDegreeSignOfRomans)
{
    const testsupport::HostProcess host;
    // The script names its drawing from the source tree's top.
    ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString out = host.Run({QStringLiteral("examples/charmap.vsc")});
    EXPECT_TRUE(out.contains(QStringLiteral("DimEdit -> 0"))) << out.toStdString();
    const Variant drawing =
        app.Get(u"Documents").Call(u"Open", host.dir.filePath(QStringLiteral("out/charmap.dxf")), true, QString());
    const Variant space = drawing.Get(u"ModelSpace");
    QStringList overrides;
    for (int i = 0; i < space.Get(u"Count").ToInt(); ++i) {
        const Variant e = space.Call(u"Item", i);
        if (e.Get(u"ObjectName").ToString().contains(QStringLiteral("Dimension")))
            overrides << e.Get(u"TextOverride").ToString();
    }
    EXPECT_TRUE(overrides.contains(QString::fromUtf16(u"26,5 {\\Fromans.shx;°} ")))
        << overrides.join(u'|').toStdString();
    drawing.Call(u"Close");
}

} // namespace
