// The previews of the sign slots and the sign menu.
#include "core/ulxEditPopupMenu.h"
#include "core/ulxShxUtils.h"
#include "dimtext/DimAssistant.h"
#include "dimtext/SignFonts.h"
#include "support/HostSession.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace automation;

namespace {

// Each test starts with two fonts in the session's support folder: the full signs font, and a copy
// with its last 12 bytes chopped off under another name. DimText is reset in both SetUp and
// TearDown, so the shared record never carries a style font or slots from one test into the next.
class DimGlyph : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        signfonts::Install(supportDir, QStringLiteral("signs.shx"), signfonts::SignsFont());
        QByteArray damaged = signfonts::SignsFont();
        damaged.chop(12);
        signfonts::Install(supportDir, QStringLiteral("damaged.shx"), damaged);
        DimText = TDimTextRec();
        DimText.StyleFont = QStringLiteral("signs.shx");
        // Every one of the four slots goes through ResetSymbol, so tests that set only slot 0 find
        // the other three in the same state each time.
        for (int slot = 0; slot < 4; ++slot)
            ResetSymbol(slot);
    }
    void TearDown() override
    {
        DimText = TDimTextRec();
        HostSession::TearDown();
    }
    // The preview of slot 0 in a white 16-pixel cell.
    static QImage Glyph(int size = 16)
    {
        // The image is prefilled black, so a white pixel at (15,0) can only come from the brush
        // filling the whole rectangle.
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        p.setBrush(Qt::white);
        p.setPen(Qt::black);
        DrawSymbolGlyph(p, QRect(0, 0, size, size), 0);
        return image;
    }
};

// Each case sets the style font and slot 0, then draws. Dark pixels are expected only when a sign
// was found. A lacking shape, a font that is not installed or a damaged file must draw nothing and
// must not throw. The TrueType cases use DejaVu Sans through either the slot font or the style
// font.
TEST_F(DimGlyph, SignsOfShxAndTrueTypeFontsAreDrawn)
{
    struct {
        const char* name;
        TSymbol slot;
        const char* styleFont;
        bool drawn;
    } cases[] = {
        {"no sign", {skNone, "signs.shx", 32}, "signs.shx", false},
        {"diameter shape of the style font", {skDiameter, "signs.shx", 32}, "signs.shx", true},
        {"degree shape", {skDegree, "signs.shx", 32}, "signs.shx", true},
        {"other sign by number", {skOther, "signs.shx", 0x52}, "signs.shx", true},
        {"other sign in its own font", {skOther, "SIGNS.SHX", 0x4D}, "txt.shx", true},
        {"shape the font lacks", {skOther, "signs.shx", 0x1234}, "signs.shx", false},
        {"sign font not on this machine", {skDiameter, "signs.shx", 32}, "missing.shx", false},
        {"damaged sign font", {skOther, "damaged.shx", 0x4D}, "signs.shx", false},
        {"TrueType plus-minus", {skPlusMinus, "DejaVu Sans", 32}, "DejaVu Sans", true},
        {"TrueType other sign", {skOther, "DejaVu Sans", 0x3A9}, "signs.shx", true},
    };
    for (const auto& c : cases) {
        DimText.StyleFont = QString::fromLatin1(c.styleFont);
        DimText.Symbols[0] = c.slot;
        QImage image;
        ASSERT_NO_THROW(image = Glyph()) << c.name;
        EXPECT_EQ(signfonts::DarkPixels(image) > 0, c.drawn) << c.name;
        // The rectangle is filled with the brush whatever is drawn.
        EXPECT_EQ(image.pixel(15, 0), qRgb(255, 255, 255)) << c.name;
    }
}

TEST_F(DimGlyph, ShxFontKeepsItsHeightAndCellOffsets)
{
    // The font is loaded straight from its path. Each pass sets a height of 7.5 and cell offsets 3
    // and 4, draws shape 0xB0 (the DEG square of SignsFont), and expects all three values to be
    // the same afterwards, in both the enlarged and the normal mode.
    ShxFont->LoadFromFile(GetFontPath(QStringLiteral("signs.shx")));
    for (bool enlarged : {true, false}) {
        // These are set again on every pass, so the second pass checks restoration from known
        // values and not from whatever the first pass left.
        ShxFont->SetHeight(7.5);
        ShxCellOffsetX = 3;
        ShxCellOffsetY = 4;
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setBrush(Qt::white);
            p.setPen(Qt::black);
            DrawShxSymbol(p, 0xB0, enlarged);
        }
        EXPECT_GT(signfonts::DarkPixels(image), 0) << enlarged;
        // Nothing outside the 16-pixel cell.
        EXPECT_EQ(signfonts::DarkPixels(image.copy(16, 0, 4, 20)), 0) << enlarged;
        // The canvas is 20x20. Any dark pixel in the last 4 columns or the last 4 rows means the
        // glyph left the 16-pixel cell.
        EXPECT_EQ(signfonts::DarkPixels(image.copy(0, 16, 20, 4)), 0) << enlarged;
        EXPECT_DOUBLE_EQ(ShxFont->Height(), 7.5);
        EXPECT_EQ(ShxCellOffsetX, 3);
        EXPECT_EQ(ShxCellOffsetY, 4);
    }
}

TEST_F(DimGlyph, SymbolTableKinds)
{
    // The diameter kind carries two codes: shape 0x2205 for SHX fonts and character 0xD8 for
    // TrueType fonts.
    EXPECT_EQ(SymbolTable[skDiameter].ShxShape, 0x2205);
    EXPECT_EQ(SymbolTable[skDiameter].TtfChar, 0xD8);
    EXPECT_EQ(QString::fromUtf16(SymbolTable[skOther].Caption), QString::fromUtf16(u"Другой..."));
    EXPECT_EQ(QString::fromLatin1(SymbolTable[skPlusMinus].MTextCode), QStringLiteral("%%p"));
}

TEST_F(DimGlyph, MenuItemsInTableOrderAboveTheStandardOnes)
{
    TulxEditPopupMenu menu;
    // The menu's own items are counted first. The later checks then show that the sign items go in
    // front of them and are not appended.
    const int standard = int(menu.actions().size());
    const TMenuItemRec items[] = {
        {QString::fromUtf16(u"Диаметр"), QStringLiteral("%%c"), 0, 0x2205},
        {QStringLiteral("-"), QString(), -1, 0},
        {QString::fromUtf16(u"Градус"), QStringLiteral("%%d"), 1, 0xB0},
    };
    int clicked = -1;
    // The callback reads the action's data. That data holds the item's index in the array,
    // counting the separator, so the third item reports 2.
    FillSymbolPopupMenu(menu, items, [&](QAction* sender) { clicked = sender->data().toInt(); });
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), standard + 3);
    EXPECT_EQ(actions[0]->text(), items[0].Caption);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), items[2].Caption);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(actions[i]->data().toInt(), i);
    // The standard Undo item follows directly after the three inserted ones.
    EXPECT_EQ(actions[3], menu.StandardItem(TulxEditPopupMenu::siUndo));
    actions[2]->trigger();
    EXPECT_EQ(clicked, 2);

    // Filling again replaces the custom items.
    FillSymbolPopupMenu(menu, std::span(items, 1), [](QAction*) {});
    ASSERT_EQ(menu.actions().size(), standard + 1);
    EXPECT_EQ(menu.actions()[0]->text(), items[0].Caption);
}

} // namespace
