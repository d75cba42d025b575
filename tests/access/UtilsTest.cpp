#include "core/FormatSettings.h"
#include "core/VeldorCommon.h"
#include "core/ulxMath.h"
#include "core/ulxUtils.h"

#include "forms/Forms.h"

#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

// A decimal separator as gtest names it when it lists or reports a test (QChar is a global type).
static void PrintTo(QChar Char, std::ostream* Out)
{
    *Out << '\'' << QString(Char).toStdString() << '\'';
}

namespace {

using namespace Qt::StringLiterals;

TEST(Levenshtein, Distances)
{
    const struct {
        const char16_t *s, *t;
        int distance;
    } cases[] = {
        {u"kitten", u"mitten", 1}, {u"", u"abc", 3},        {u"abc", u"", 3},        {u"", u"", 0},
        {u"Сталь", u"сталь", 1},   {u"kitten", u"sitting", 3}, {u"flaw", u"lawn", 2}, {u"same", u"same", 0},
    };
    for (const auto& c : cases) {
        const QString s = QString::fromUtf16(c.s), t = QString::fromUtf16(c.t);
        EXPECT_EQ(LevenshteinDistance(s, t), c.distance) << s.toStdString() << " / " << t.toStdString();
        // Bounded: the distance below the limit, the limit otherwise.
        for (const int limit : {0, 1, c.distance, c.distance + 1, 50})
            EXPECT_EQ(LevenshteinDistance(s, t, limit), std::min(c.distance, limit))
                << s.toStdString() << " / " << t.toStdString() << " below " << limit;
    }
}

// Sorting by keys folded once gives the order of TextLess, and two texts that compare equal without
// regard to case share their key.
TEST(FoldedSort, OrdersAsTextLess)
{
    QStringList texts;
    for (const char16_t* t :
         {u"txt.shx", u"TXT.shx", u"Txt.SHX", u"arch.shx", u"Архив.shx", u"архив.SHX",   u"ЁЖ.shx",
          u"ёж.shx",  u"_a",      u"[b",      u"a_",       u"Zeta",      u"zeta",        u"ǅ",
          u"ǆ",       u"Ǆ",       u"ΣΑΣ",     u"σας",      u"ςας",       u"\U00010400x", u"\U00010428x",
          u"\xD800",  u"",        u"ß",       u"SS"})
        texts << QString::fromUtf16(t);
    texts << QString::fromUcs4(U"\U00010400y") << QString::fromUcs4(U"\U00010428Y") << QString::fromUtf16(u"\uFF21b");
    QStringList expected = texts, sorted = texts;
    std::sort(expected.begin(), expected.end(), TextLess);
    SortTexts(sorted);
    EXPECT_EQ(sorted, expected);
    const auto sign = [](int c) { return (c > 0) - (c < 0); };
    for (const QString& a : texts)
        for (const QString& b : texts) {
            EXPECT_EQ(FoldedText(a) == FoldedText(b), SameText(a, b)) << a.toStdString() << " / " << b.toStdString();
            // Byte keys, appended after whatever the buffer held, order as the folded texts do.
            std::string ka = "x", kb = "yy";
            AppendFoldedKey(a, ka);
            AppendFoldedKey(b, kb);
            EXPECT_EQ(sign(std::string_view(ka).substr(1).compare(std::string_view(kb).substr(2))),
                      sign(FoldedText(a).compare(FoldedText(b))))
                << a.toStdString() << " / " << b.toStdString();
        }
}

TEST(RemoveChars, TestsOnlyCodesBelow256)
{
    std::bitset<256> set;
    set.set('a');
    set.set(0x10); // the low byte of "А" (U+0410) and "Р" (U+0420) must not count
    set.set(0x20);
    EXPECT_EQ(RemoveChars(QStringLiteral("a bАРa"), set), QStringLiteral("bАР"));
    EXPECT_EQ(RemoveChars(QString(), set), QString());
}

TEST(Bits, SetClearTestAndBinaryText)
{
    std::uint32_t v = 0;
    SetBit(v, 3);
    SetBit(v, 31);
    SetBit(v, 33); // bit 1: the number is taken modulo 32
    EXPECT_EQ(v, 0x8000000Au);
    EXPECT_TRUE(IsBitSet(v, 3));
    EXPECT_TRUE(IsBitSet(v, 35));
    EXPECT_FALSE(IsBitSet(v, 2));
    ClearBit(v, 63);
    EXPECT_EQ(v, 0x0000000Au);
    EXPECT_EQ(ByteToBinStr(5), QStringLiteral("00000101"));
    EXPECT_EQ(ByteToBinStr(0x80), QStringLiteral("10000000"));
    EXPECT_EQ(ByteToBinStr(255), QStringLiteral("11111111"));
}

TEST(CommaText, WritesAndReadsAsThePlatformsLists)
{
    const struct {
        QStringList list;
        const char16_t* text;
    } written[] = {
        {{u"TVeldorOpt"_s, u"0"_s, u"-1"_s}, u"TVeldorOpt,0,-1"},
        {{u"a b"_s, u"c,d"_s, u"e\"f"_s, u""_s}, u"\"a b\",\"c,d\",\"e\"\"f\","},
        {{u""_s}, u"\"\""},
        {{}, u""},
    };
    for (const auto& c : written) {
        EXPECT_EQ(GetCommaText(c.list), QString::fromUtf16(c.text));
        EXPECT_EQ(SetCommaText(QString::fromUtf16(c.text)), c.list) << QString::fromUtf16(c.text).toStdString();
    }
    const struct {
        const char16_t* text;
        QStringList list;
    } read[] = {
        {u"  a b,,c, ", {u"a"_s, u"b"_s, u""_s, u"c"_s}},
        {u"x,", {u"x"_s, u""_s}},
        {u"\"open", {u"open"_s}},
        {u"\"q\"r", {u"q"_s, u"r"_s}},
        {u"\"\"", {u""_s}},
    };
    for (const auto& c : read)
        EXPECT_EQ(SetCommaText(QString::fromUtf16(c.text)), c.list) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(SetCommaText(u"a"_s + QChar(0) + u"b"_s), QStringList{u"a"_s}); // read up to a NUL
}

TEST(HostIcon, TheFormTakesTheApplicationsIcon)
{
    // The library's start gives the forms layer its drawn icon: a sheet with a red centre cross. (Started
    // again here: another test loads and unloads a copy of the library, whose stop takes its icon back.)
    VeldorCommon_Start();
    const QImage drawn = forms::Application::Icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.size(), QSize(16, 16));
    const QColor cross(drawn.pixel(8, 3));
    EXPECT_GT(cross.red(), cross.green() + 40) << "the cross";
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << "transparent outside the sheet";
    QWidget host;
    SetHostIcon(&host);
    EXPECT_FALSE(host.windowIcon().isNull());

    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::green);
    const QIcon saved = forms::Application::Icon();
    forms::Application::SetIcon(QIcon(pixmap));
    QWidget form;
    SetHostIcon(&form);
    EXPECT_EQ(form.windowIcon().pixmap(16, 16).toImage().pixel(8, 8), QColor(Qt::green).rgb());
    SetHostIcon(nullptr);
    forms::Application::SetIcon(saved);
}

TEST(DecodeText, Utf8WithOrWithoutMarkElseCp1251)
{
    const QString text = QStringLiteral("*осевая,Осевая ____ № ё");
    EXPECT_EQ(DecodeText(text.toUtf8()), text);
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF" + text.toUtf8()), text);
    // The same text as the original platform writes it.
    const QByteArray cp1251("*\xEE\xF1\xE5\xE2\xE0\xFF,\xCE\xF1\xE5\xE2\xE0\xFF ____ \xB9 \xB8");
    EXPECT_EQ(DecodeText(cp1251), text);
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE*\0a\0", 6)), QStringLiteral("*a"));
    EXPECT_EQ(DecodeText(QByteArray()), QString());
}

// Number parsing under both decimal separators.
class NumberParsing : public ::testing::TestWithParam<QChar> {
protected:
    void SetUp() override
    {
        saved_ = FormatSettings().DecimalSeparator;
        FormatSettings().DecimalSeparator = GetParam();
    }
    void TearDown() override { FormatSettings().DecimalSeparator = saved_; }
    QString Sep(const char16_t* s) const { return QString::fromUtf16(s).replace(QLatin1Char('#'), GetParam()); }

private:
    QChar saved_;
};

TEST_P(NumberParsing, StrToFloatEx)
{
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"12,5", 12.5},  {u"12.5", 12.5},     {u"12/5", 12.5},   {u"12б5", 12.5},   {u"12Б5", 12.5},
        {u"12ю5", 12.5},  {u"12Ю5", 12.5},     {u"12<5", 12.5},   {u"12?5", 12.5},   {u"1,5e-3", 0.0015},
        {u"-7 мм", -7},   {u"+3", 3},          {u"1.2.3", 0},     {u"", 0},          {u"2E", 2},
        {u"E5", 0},       {u"2e3", 2000},      {u"abc", 0},       {u"0,25 ", 0.25},  {u"1e999", 0},
        {u"−5", 5},       {u" -5", 5},         {u"12,5/3", 12.53}, {u"5.", 5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StrToFloatEx(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST_P(NumberParsing, CleaningAndSeparators)
{
    EXPECT_EQ(CleanFloatStr(QStringLiteral("+-12,5")), Sep(u"+12#5")) << "a second sign is dropped";
    EXPECT_EQ(CleanFloatStr(QStringLiteral("12/5")), Sep(u"12#5"));
    EXPECT_EQ(CleanFloatStr(QStringLiteral("1,2/5")), Sep(u"1#25")) << "a substitute after a separator is dropped";
    EXPECT_EQ(CleanFloatStr(QStringLiteral("1.2.3")), Sep(u"1#2#3")) << "every separator is kept";
    EXPECT_EQ(CleanFloatStr(QStringLiteral("1E5x")), QStringLiteral("1E5"));
    EXPECT_EQ(CleanIntStr(QStringLiteral("-0-3")), QStringLiteral("-03"));
    EXPECT_EQ(CleanIntStr(QStringLiteral("x+5")), QStringLiteral("5"));
    EXPECT_EQ(FixDecimalSeparator(QStringLiteral("1.5;2,5")), Sep(u"1#5;2#5"));
}

INSTANTIATE_TEST_SUITE_P(Separators, NumberParsing, ::testing::Values(QChar(u'.'), QChar(u',')),
                         [](const auto& info) { return info.param == u'.' ? "Point" : "Comma"; });

} // namespace
