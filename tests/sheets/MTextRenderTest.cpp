// The MText preview renderer: its readers, its stack of saved states and what it draws, measured with
// the font it actually drew with.

#include "core/FormatSettings.h"
#include "sheets/ulxAcMtextRender.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MTextReaders, NumbersCodesAndHexDigits)
{
    struct NumberCase {
        const char* text;
        double value;
        int end;
        bool factor;
    };
    const NumberCase numbers[] = {
        {"H2.5;A", 2.5, 5, false}, {"H2x;A", 2, 4, true}, {"H2xA", 2, 3, true},  {"H1,5;", 1.5, 5, false},
        {"H abc;", 0, 6, false},   {"H7", 7, 2, false},   {"H 3 ;", 3, 5, false}, {"H", 0, 1, false},
    };
    for (QChar separator : {u'.', u','}) {
        FormatSettings().DecimalSeparator = separator;
        for (const NumberCase& c : numbers) {
            SCOPED_TRACE(testing::Message() << c.text << " with " << char(separator.unicode()));
            int end = -1;
            bool factor = !c.factor;
            EXPECT_DOUBLE_EQ(ReadNumber(1, QString::fromUtf8(c.text), end, factor), c.value);
            EXPECT_EQ(end, c.end);
            EXPECT_EQ(factor, c.factor);
        }
        int count = -1;
        EXPECT_DOUBLE_EQ(ReadNumberUntil(1, QStringLiteral("W0,8;x"), u';', count), 0.8);
        EXPECT_EQ(count, 4);
    }
    FormatSettings().DecimalSeparator = u'.';

    struct UntilCase {
        const char* text;
        const char* read;
        int count;
    };
    for (const UntilCase& c : {UntilCase{"W0.8;x", "0.8", 4}, UntilCase{"W12", "1", 2}, UntilCase{"F;", "", 1},
                               UntilCase{"", "", 0}}) {
        int count = -1;
        EXPECT_EQ(ReadUntil(1, QString::fromUtf8(c.text), u';', count), QString::fromUtf8(c.read)) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
    int count = -1;
    EXPECT_EQ(ReadNumberUntil(1, QStringLiteral("Wab;"), u';', count), 0);
    EXPECT_EQ(count, 0) << "no number, nothing consumed";

    struct HexCase {
        const char* text;
        int value, err;
    };
    for (const HexCase& c : {HexCase{"0416", 0x416, 0}, HexCase{"ff", 255, 0}, HexCase{"04G6", 0, 3},
                             HexCase{"", 0, 0}, HexCase{"x1", 0, 1}}) {
        int err = -1;
        EXPECT_EQ(HexToInt(QString::fromUtf8(c.text), err), c.value) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }

    struct StackCase {
        const char* text;
        const char* up;
        const char* down;
        int count;
    };
    for (const StackCase& c : {StackCase{"S2^3;", "2", "3", 4}, StackCase{"S1/22;", "1", "22", 5},
                               StackCase{"Sa#b;", "a", "b", 4}, StackCase{"S12;", "12", "", 3}}) {
        QString up, down;
        EXPECT_EQ(SplitStack(QString::fromUtf8(c.text), up, down), c.count) << c.text;
        EXPECT_EQ(up, QString::fromUtf8(c.up));
        EXPECT_EQ(down, QString::fromUtf8(c.down));
    }
}

int disposed = 0;
void CountDispose(void* AData)
{
    ++disposed;
    delete static_cast<TFormatText*>(AData);
}

TEST(MTextFormatStack, GrowsPopsAndDisposes)
{
    disposed = 0;
    {
        TFormatStack stack(CountDispose, 2);
        EXPECT_EQ(stack.Capacity(), 2);
        for (int i = 0; i < 5; ++i)
            stack.Push(new TFormatText(QStringLiteral("F%1").arg(i), i, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(stack.Count(), 5);
        EXPECT_EQ(stack.Capacity(), 6) << "2, then 3, 4, 6";
        EXPECT_EQ(stack.Examine()->FontName, QStringLiteral("F4"));
        delete stack.Pop();
        EXPECT_EQ(stack.Examine()->FontName, QStringLiteral("F3"));
        stack.Clear();
        EXPECT_EQ(disposed, 4);
        EXPECT_TRUE(stack.IsEmpty());
        for (const char* method : {"Pop", "Examine"}) {
            try {
                if (method[0] == 'P')
                    stack.Pop();
                else
                    stack.Examine();
                ADD_FAILURE() << method << " on an empty stack";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()),
                          QStringLiteral("Error: 0, Unit/Class: ulxAcMtextRender.TFormatStack, Method: %1, Object: "
                                         "TFormatStack)")
                              .arg(QLatin1StringView(method)));
            }
        }
        stack.Push(new TFormatText);
    }
    EXPECT_EQ(disposed, 5) << "the stack frees what is left on it";
    EXPECT_EQ(TFormatStack(nullptr, 1).Capacity(), 16);
    const TFormatText plain;
    EXPECT_EQ(plain.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(plain.Height, 5.0);
}

class MTextRender : public testing::Test {
protected:
    void SetUp() override { PixelsPerInch = 96; }
    QFont Font(int Pixels = 20) const
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(Pixels);
        return f;
    }
    // Renders into a fresh 1000 x 200 image from (0, 0) with the 20-pixel font.
    QPoint Render(const QString& Text, std::vector<std::pair<int, bool>>* Calls = nullptr)
    {
        image = QImage(1000, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        TMTextCanvas canvas(&image);
        canvas.SetFont(Font());
        TMTextCallback callback;
        if (Calls)
            callback = [Calls](int v, bool line) {
                Calls->emplace_back(v, line);
                return false;
            };
        return RenderMText(canvas, Text, callback);
    }
    int Advance(const QString& Text, int Pixels = 20) const
    {
        const QFontMetrics fm(Font(Pixels));
        int sum = 0;
        for (QChar c : Text)
            sum += fm.horizontalAdvance(c);
        return sum;
    }
    int Height(int Pixels = 20) const { return QFontMetrics(Font(Pixels)).height(); }
    bool HasPixel(QRgb Color, QRect Area) const
    {
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right(); ++x)
                if (image.pixel(x, y) == (Color | 0xFF000000))
                    return true;
        return false;
    }
    QImage image;
};

TEST_F(MTextRender, ExtentsFollowTheCodes)
{
    const int mm10 = static_cast<int>(std::lround(10 / 25.4 * 96)); // 38 pixels
    struct Case {
        QString text;
        int x, y;
    };
    const Case cases[] = {
        {QString(), 0, 20},
        {QStringLiteral("AB"), Advance(QStringLiteral("AB")), 20},
        {QStringLiteral("A\\PBC"), std::max(Advance(QStringLiteral("A")), Advance(QStringLiteral("BC"))), 40},
        {QStringLiteral("A\\\\XB"), Advance(QStringLiteral("A")), 40},
        {QStringLiteral("\\H10;A"), Advance(QStringLiteral("A"), mm10), mm10},
        {QStringLiteral("\\H2x;A"), Advance(QStringLiteral("A"), 40), 40},
        {QStringLiteral("{\\H2x;A}B"), Advance(QStringLiteral("A"), 40) + Advance(QStringLiteral("B")), 40},
        {QStringLiteral("\\H-3;\\Hnan;\\H0;A"), Advance(QStringLiteral("A")), 20},
        {QStringLiteral("\\H1e300x;A"), Advance(QStringLiteral("A"), 2000), 2000},
        {QStringLiteral("\\W0.05;\\T5;AB"), Advance(QStringLiteral("AB")), 20},
        {QStringLiteral("\\T2;AB"), 2 * Advance(QStringLiteral("AB")), 20},
        {QStringLiteral("\\U+0416"), Advance(QStringLiteral("Ж")), 20},
        {QStringLiteral("\\U+04G6"), Advance(QStringLiteral("\\U+04G6")), 20},
        {QStringLiteral("%%c"), Advance(QStringLiteral("W")), 20},
        {QStringLiteral("%%C%%p%%D"), 3 * Advance(QStringLiteral("W")), 20},
        {QStringLiteral("%%x"), Advance(QStringLiteral("%%x")), 20},
        {QStringLiteral("\\\\\\{"), Advance(QStringLiteral("\\{")), 20},
        {QStringLiteral("}A"), Advance(QStringLiteral("A")), 20},
        // Unmatched closing braces change nothing: each height lasts to its own group's closing brace.
        {QStringLiteral("}{\\H2x;A}B"), Advance(QStringLiteral("A"), 40) + Advance(QStringLiteral("B")), 40},
        {QStringLiteral("}}{\\H2x;A}}B"), Advance(QStringLiteral("A"), 40) + Advance(QStringLiteral("B")), 40},
        {QStringLiteral("{\\H2x;{A}B}C"), Advance(QStringLiteral("AB"), 40) + Advance(QStringLiteral("C")), 40},
        {QStringLiteral("{A}}{\\H2x;B}C"), Advance(QStringLiteral("AC")) + Advance(QStringLiteral("B"), 40), 40},
        {QStringLiteral("A\\"), Advance(QStringLiteral("A\\")), 20},
        {QStringLiteral("A\\H"), Advance(QStringLiteral("A")), 20},
        {QStringLiteral("\\W1"), Advance(QStringLiteral("1")), 20},
        {QStringLiteral("A\\U+04"), Advance(QStringLiteral("A\\U+04")), 20},
        {QStringLiteral("\\Z"), Advance(QStringLiteral("\\Z")), 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Render(c.text), QPoint(c.x, c.y));
    }
}

TEST_F(MTextRender, StacksTakeTheWholeLine)
{
    const QFontMetrics fm(Font());
    const int line = std::max(20, 2 * Height());
    const int wide = std::max(fm.horizontalAdvance(QStringLiteral("2")), fm.horizontalAdvance(QStringLiteral("35")));
    const int both = fm.horizontalAdvance(QStringLiteral("2")) + fm.horizontalAdvance(QStringLiteral("35"));
    struct Case {
        const char* code;
        int x;
    };
    for (const Case& c : {Case{"\\S2^35;", wide}, Case{"\\S2/35;", wide}, Case{"\\S2#35;", both},
                          Case{"\\S235;", fm.horizontalAdvance(QStringLiteral("235"))}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Render(QString::fromLatin1(c.code)), QPoint(c.x, line));
    }
    // A fraction's bar across the middle of the line.
    Render(QStringLiteral("\\S2/35;"));
    EXPECT_TRUE(HasPixel(0x000000, QRect(0, line / 2, wide, 1)));
}

TEST_F(MTextRender, CallbacksTellLinesAndReach)
{
    std::vector<std::pair<int, bool>> calls;
    Render(QStringLiteral("A\\PB"), &calls);
    const int a = Advance(QStringLiteral("A")), b = Advance(QStringLiteral("B"));
    const std::vector<std::pair<int, bool>> expected = {{20, true}, {a, false}, {40, true}, {std::max(a, b), false}};
    EXPECT_EQ(calls, expected);
}

TEST_F(MTextRender, ColoursAndLinesAreDrawn)
{
    Render(QStringLiteral("\\C1;AAAA"));
    EXPECT_TRUE(HasPixel(0xFF0000, QRect(0, 0, 100, 20))) << "colour 1 is red";
    Render(QStringLiteral("\\LAAAA\\l"));
    EXPECT_TRUE(HasPixel(0x000000, QRect(1, 19, 10, 1))) << "the underline at the line's bottom";
    Render(QStringLiteral("\\OAAAA"));
    EXPECT_TRUE(HasPixel(0x000000, QRect(1, 0, 10, 1))) << "the overline at the line's top";
    Render(QStringLiteral("{\\C3;A}A"));
    const int a = Advance(QStringLiteral("A"));
    EXPECT_FALSE(HasPixel(0x00FF00, QRect(a, 0, a, 20))) << "the colour ends with its group";
}

} // namespace
