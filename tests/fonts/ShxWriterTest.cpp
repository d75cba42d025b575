// The SHX writer and the Hershey reader behind the host's fonts: what the writer makes is read back by
// the library's own SHX reader and draws the strokes it was given.
#include "ShxWriter.h"
#include "DrawnShape.h"
#include "HersheyFont.h"
#include "core/ulxShxFont.h"
#include "support/ShxFontBuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Strokes = std::vector<std::vector<QPoint>>;

// The lines of the strokes, a repeated point left out.
std::vector<QLine> Lines(const Strokes& S)
{
    std::vector<QLine> out;
    for (const auto& stroke : S)
        for (std::size_t i = 1; i < stroke.size(); ++i)
            if (stroke[i - 1] != stroke[i])
                out.emplace_back(stroke[i - 1], stroke[i]);
    return out;
}

TEST(ShxWriter, AWrittenFontReadsBackThroughTheReaderAndDrawsItsStrokes)
{
    const struct {
        std::uint16_t number;
        Strokes strokes;
        QPoint end;
    } glyphs[] = {
        // Given out of order: the file holds them ascending, as the reader's search needs.
        {0x416, {{{0, 0}, {10, 20}}, {{10, 0}, {0, 20}}, {{5, 0}, {5, 20}}}, {14, 0}},
        {'A', {{{0, 0}, {6, 20}, {12, 0}}, {{3, 8}, {9, 8}}}, {14, 0}},
        // A stroke longer than one offset can move, a repeated point, and a lone point that draws nothing.
        {0x2014, {{{0, 10}, {300, 10}, {300, 10}, {300, -130}}, {{40, 40}}}, {310, 0}},
        // No strokes: a space.
        {' ', {}, {8, 0}},
    };
    std::vector<ShxOutline> outlines;
    for (const auto& g : glyphs)
        outlines.push_back({g.number, g.strokes, g.end});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("made.shx"));
    ASSERT_TRUE(ShxFontBuilder::Write(file, ShxUniFontFile({"MADE", 20, 6}, outlines)));

    ASSERT_TRUE(IsShxFontFile(file));
    TShxFont font;
    ASSERT_TRUE(font.LoadFromFile(file));
    EXPECT_EQ(font.FontKind(), fkUniFont);
    EXPECT_TRUE(font.IsFont());
    EXPECT_EQ(font.FontName(), QStringLiteral("MADE"));
    EXPECT_EQ(font.Above(), 20);
    EXPECT_EQ(font.Below(), 6);
    EXPECT_EQ(font.UniEncoding(), 0);
    ASSERT_EQ(font.Count(), 4);
    const std::uint16_t ascending[] = {' ', 'A', 0x416, 0x2014};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(font.GetShape(i)->Number, ascending[i]);
    for (const auto& g : glyphs) {
        SCOPED_TRACE(g.number);
        const DrawnShape drawn = Draw(font, g.number);
        EXPECT_EQ(drawn.Lines, Lines(g.strokes));
        EXPECT_DOUBLE_EQ(drawn.Advance, g.end.x());
    }
}

TEST(ShxWriter, RefusesWhatTheFormatCannotHold)
{
    EXPECT_THROW(ShxUniFontFile({}, {{'A', {}, {}}, {'A', {}, {}}}), EShxWriteError);
    EXPECT_THROW(ShxUniFontFile({}, {{0, {}, {}}}), EShxWriteError);
    // A definition past 65535 bytes.
    std::vector<QPoint> zigzag;
    for (int i = 0; i < 40000; ++i)
        zigzag.emplace_back(i % 2, i % 3);
    EXPECT_THROW(ShxUniFontFile({}, {{'Z', {zigzag}, {}}}), EShxWriteError);
}

TEST(HersheyReader, ReadsGlyphsWrappedOrNotAndRefusesBrokenRecords)
{
    // Two glyphs: a space, then two strokes wrapped over two lines after a blank line.
    const std::vector<HersheyGlyph> glyphs = ReadJhf("12345  1JZ\n\n  501  6MWRFRT\n RRYSZ\n");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].Left, -8);
    EXPECT_EQ(glyphs[0].Right, 8);
    EXPECT_TRUE(glyphs[0].Strokes.empty());
    EXPECT_EQ(glyphs[1].Left, -5);
    EXPECT_EQ(glyphs[1].Right, 5);
    EXPECT_EQ(glyphs[1].Strokes, (Strokes{{{0, -12}, {0, 2}}, {{0, 7}, {1, 8}}}));

    const struct {
        const char* name;
        QByteArray data;
    } broken[] = {
        {"cut inside the record", "12345  4MWRFRT\n"},
        {"cut inside the count", "12345  "},
        {"a count that is no number", "12345 x4MWRFRT\n"},
        {"no pairs at all", "12345  0\n"},
        {"right of the right bound", "12345  1ZJ\n"},
        {"a control character as a coordinate", QByteArray("12345  2JZ\x01R\n")},
    };
    for (const auto& b : broken)
        EXPECT_THROW(ReadJhf(b.data), EHersheyError) << b.name;
}

} // namespace
