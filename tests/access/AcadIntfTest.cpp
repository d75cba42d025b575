#include "core/ulxAcadIntf.h"
#include "core/ulxShxFont.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "support/ShxFontBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace automation;

namespace {

QString S(const char16_t* s) { return QString::fromUtf16(s); }

TEST(AciPalette, ColoursByTheRule)
{
    const struct {
        int aci;
        std::uint8_t r, g, b;
    } cases[] = {
        {1, 255, 0, 0},    {2, 255, 255, 0},  {5, 0, 0, 255},     {7, 255, 255, 255}, {8, 128, 128, 128},
        {9, 192, 192, 192}, {10, 255, 0, 0},  {11, 255, 127, 127}, {13, 204, 102, 102}, {17, 127, 63, 63},
        {19, 76, 38, 38},  {20, 255, 63, 0},  {21, 255, 159, 127}, {27, 127, 79, 63}, {29, 76, 47, 38},
        {50, 255, 255, 0}, {90, 0, 255, 0},   {130, 0, 255, 255},  {170, 0, 0, 255},  {210, 255, 0, 255},
        {60, 191, 255, 0}, {250, 51, 51, 51}, {255, 255, 255, 255}, {0, 255, 0, 0},
    };
    for (const auto& c : cases) {
        const TAciColor& p = AciPalette[c.aci];
        EXPECT_EQ(p.Index, c.aci);
        EXPECT_EQ((std::array{p.R, p.G, p.B}), (std::array{c.r, c.g, c.b})) << c.aci;
    }
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(AciIndex(std::uint8_t(i)), i);
}

TEST(AciPalette, ColourValuesAndTexts)
{
    const std::pair<int, std::uint32_t> colours[] = {
        {0, 0xFFFFFF}, {256, 0xFFFFFF}, {7, 0xFFFFFF}, {-1, 0xFFFFFF}, {300, 0xFFFFFF}, {250, 0x333333},
        {1, 0x0000FF}, {5, 0xFF0000},   {20, 0x003FFF},
    };
    for (auto [aci, colour] : colours)
        EXPECT_EQ(AciToColor(aci), colour) << aci;

    const std::pair<const char16_t*, int> fromText[] = {
        {u"ByLayer", 256}, {u"bylayer", 256}, {u"ПоСлою", 256}, {u"послою", 256}, {u"ByBlock", 0},
        {u"ПОБЛОКУ", 0},   {u"12", 12},       {u"abc", 7},      {u"", 7},         {u"300", 300},
    };
    for (auto [text, aci] : fromText)
        EXPECT_EQ(StrToAci(S(text)), aci) << S(text).toStdString();
    EXPECT_EQ(AciToStr(256), S(u"ПоСлою"));
    EXPECT_EQ(AciToStr(0), S(u"ПоБлоку"));
    EXPECT_EQ(AciToStr(12), S(u"12"));
    EXPECT_EQ(TAcMainColors.front(), 1);
    EXPECT_EQ(TAcMainColors.back(), 255);
}

TEST(LineWeights, Texts)
{
    const std::pair<int, const char*> cases[] = {
        {-3, "Default"}, {-2, "ByBlock"}, {-1, "ByLayer"}, {0, "0.00 mm"}, {53, "0.53 mm"},
        {211, "2.11 mm"}, {7, ""},        {-4, ""},        {212, ""},
    };
    for (auto [weight, text] : cases)
        EXPECT_EQ(LineWeightToStr(weight), QString::fromLatin1(text)) << weight;
    EXPECT_EQ(LineWeights.size(), 27u);
}

class NameValidation : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::ClearMessageLog();
        forms::SetMessageResponder([](const forms::MessageRecord&) { return forms::IDOK; });
    }
    void TearDown() override
    {
        forms::SetMessageResponder({});
        forms::ClearMessageLog();
    }
};

TEST_F(NameValidation, LayerNames)
{
    const struct {
        QString name;
        bool valid;
        QString message;
    } cases[] = {
        {S(u"Осевые"), true, {}},
        {QString(255, u'я'), true, {}},
        {QString(), false, S(u"Имя слоя должно содержать хотя бы один символ!")},
        {S(u"a|b"), false,
         S(u"Имя слоя содержит недопустимые символы!\r\nЗаданное имя слоя: a|b\r\nДопустимое имя слоя: ab")},
        {S(u"*?<>"), false, S(u"Имя слоя содержит недопустимые символы:\r\n\" * , / : ; < = > ? \\ ` |")},
        {QString(256, u'я'), false, S(u"Имя слоя может содержать не более 255 символов!")},
        {S(u"%s%d"), true, {}},
    };
    for (const auto& c : cases) {
        forms::ClearMessageLog();
        EXPECT_EQ(ValidateLayerName(c.name), c.valid) << c.name.left(20).toStdString();
        if (c.valid) {
            EXPECT_TRUE(forms::MessageLog().empty());
            continue;
        }
        ASSERT_EQ(forms::MessageLog().size(), 1u);
        const forms::MessageRecord& m = forms::MessageLog().front();
        EXPECT_EQ(m.text, c.message);
        EXPECT_EQ(m.caption, forms::Application::Title());
        EXPECT_EQ(m.flags, forms::MB_OK | forms::MB_ICONEXCLAMATION);
    }
}

TEST_F(NameValidation, AnInvalidNameWithPlaceholdersIsShownAsTyped)
{
    EXPECT_FALSE(ValidateLayerName(S(u"%s|%s")));
    ASSERT_EQ(forms::MessageLog().size(), 1u);
    EXPECT_TRUE(forms::MessageLog().front().text.endsWith(S(u"Заданное имя слоя: %s|%s\r\nДопустимое имя слоя: %s%s")));
}

TEST(SpecialLineTypes, Normalised)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"continuous", u"CONTINUOUS"}, {u"Непрерывная", u"CONTINUOUS"}, {u"BYLAYER", u"ByLayer"},
        {u"послою", u"ByLayer"},        {u"byblock", u"ByBlock"},       {u"ПоБлоку", u"ByBlock"},
    };
    for (auto [name, normal] : cases) {
        QString n = S(name);
        EXPECT_TRUE(NormalizeSpecialLineType(n));
        EXPECT_EQ(n, S(normal));
    }
    QString other = S(u"center");
    EXPECT_FALSE(NormalizeSpecialLineType(other));
    EXPECT_EQ(other, S(u"center"));
}

TEST(Points, GeometryOfArrays)
{
    const Variant a = MakePoint(1, 2, 3), b = MakePoint(4, 6, 3);
    EXPECT_EQ(a.LowBound(), 0);
    EXPECT_EQ(a.HighBound(), 2);
    EXPECT_DOUBLE_EQ(PointDistance(a, b), 5);
    EXPECT_DOUBLE_EQ(PointDistance(MakePoint(0, 0, 0), MakePoint(0, 0, 7)), 7);
    const Variant flat = Variant::Doubles({4, 6});
    EXPECT_DOUBLE_EQ(PointDistance(MakePoint(1, 2, 100), flat), 5) << "x and y only";
    EXPECT_DOUBLE_EQ(PointDistance(flat, Variant::Doubles({1, 2})), 5);
    EXPECT_THROW(PointDistance(a, Variant::Doubles({1})), EOleSysError);
    EXPECT_THROW(PointDistance(a, Variant::Doubles({1, 2}, 1)), EVariantBadIndexError) << "bounds 1..2: no index 0";
    EXPECT_TRUE(MidPoint(a, b) == MakePoint(2.5, 4, 3));
    EXPECT_TRUE(PointsEqual(a, MakePoint(1, 2, 3 + 5e-10)));
    EXPECT_FALSE(PointsEqual(MakePoint(0, 0, 0), MakePoint(0, 0, 1e-9)));
    EXPECT_FALSE(PointsEqual(a, MakePoint(1, 2.5, 3)));
}

// Points given as arrays of variants, of shorts, or from index 1 are read as arrays of doubles are; an
// element that is no number, or what is no array, raises.
TEST(Points, OtherArraysAndRefusals)
{
    const Variant a = MakePoint(1, 2, 3);
    const Variant variants = Variant::Variants({Variant(4.0), Variant(6), Variant(3.0)});
    const Variant shorts = Variant::Shorts({4, 6, 3});
    EXPECT_DOUBLE_EQ(PointDistance(a, variants), 5);
    EXPECT_DOUBLE_EQ(PointDistance(shorts, a), 5);
    EXPECT_TRUE(MidPoint(a, variants) == MakePoint(2.5, 4, 3));
    EXPECT_TRUE(MidPoint(shorts, Variant::Doubles({0, 0})) == MakePoint(2, 3, 1.5)) << "a missing z is 0";
    EXPECT_TRUE(PointsEqual(variants, shorts));
    EXPECT_TRUE(PointsEqual(Variant::Doubles({4, 6, 3}, 1), shorts)) << "read in order, whatever the bounds";
    EXPECT_TRUE(PointsEqual(Variant::Doubles({1, 2}), MakePoint(1, 2, 0)));
    EXPECT_FALSE(PointsEqual(Variant::Doubles({1, 2}), MakePoint(1, 2, 1)));
    Variant byRef = a;
    EXPECT_DOUBLE_EQ(PointDistance(Variant::ByRef(&byRef), shorts), 5);
    EXPECT_TRUE(PointsEqual(Variant::ByRef(&byRef), a));

    const Variant word = Variant::Variants({Variant(1.0), Variant(u"x"), Variant(3.0)});
    EXPECT_THROW(PointDistance(a, word), EVariantTypeCastError);
    EXPECT_THROW(PointsEqual(a, word), EVariantTypeCastError);
    EXPECT_THROW(MidPoint(word, a), EVariantTypeCastError);
    EXPECT_THROW(PointsEqual(a, Variant::Variants({Variant(1.0), Variant(2.0), Variant(3.0), Variant(u"x")})),
                 EVariantTypeCastError)
        << "every element is read";
    EXPECT_THROW(PointDistance(a, Variant::Variants({Variant(1.0), Variant(2.0)}, 1)), EVariantBadIndexError);
    for (const Variant& none : {Variant(), Variant(1.0)}) {
        EXPECT_THROW(PointDistance(a, none), EVariantInvalidOpError);
        EXPECT_THROW(PointsEqual(none, a), EVariantInvalidOpError);
        EXPECT_THROW(MidPoint(a, none), EVariantInvalidOpError);
    }
}

TEST(FontFiles, TrueTypeUnlessShx)
{
    const std::pair<const char16_t*, bool> cases[] = {
        {u"arial.ttf", true}, {u"gost", true},       {u"GOST.SHX", false}, {u"txt.shx", false},
        {u"a.shx.ttf", true}, {u"dir.shx/font", true}, {u"C:\\Fonts\\romans.Shx", false},
    };
    for (auto [name, trueType] : cases)
        EXPECT_EQ(IsTrueTypeFontFile(S(name)), trueType) << S(name).toStdString();
}

TEST(FontFiles, NamesAndPathsFromTheFontList)
{
    const QStringList savedPaths = *SupportPaths;
    const TFontList savedFonts = *FontList;
    *SupportPaths = {S(u"/a/"), S(u"/b/")};
    *FontList = {{S(u"Arial"), -1}, {S(u"gost.shx"), 1}, {S(u"GOST.shx"), 0}};
    EXPECT_EQ(GetFontFileName(0), S(u"Arial"));
    EXPECT_EQ(GetFontFileName(1), S(u"/b/gost.shx"));
    EXPECT_THROW(GetFontFileName(3), std::out_of_range);
    EXPECT_EQ(GetFontPath(S(u"Gost.SHX")), S(u"/b/gost.shx")) << "the first entry wins";
    EXPECT_EQ(GetFontPath(S(u"arial")), S(u"Arial"));
    EXPECT_EQ(GetFontPath(S(u"none.shx")), QString());
    *SupportPaths = savedPaths;
    *FontList = savedFonts;
}

// The SHX entries of the font list: sorted without regard to case (Cyrillic, Greek and title-case
// letters included), a name in two folders in folder order, names equal but for case by code; only
// visible files and links to files whose kind test passes. A filter of one's own gives the same list.
TEST(FontList, ShxFontsSortedBlindToCase)
{
    const QStringList savedPaths = *SupportPaths;
    const TFontList savedFonts = *FontList;
    QTemporaryDir dir;
    const QByteArray font = ShxFontBuilder::ShapeFont({ShxFontBuilder::FontInfo("f", 8, 2)});
    const QByteArray uni = ShxFontBuilder::UniFont({ShxFontBuilder::UniFontInfo("u", 8, 2)});
    const QByteArray big = ShxFontBuilder::BigFontHeader();
    const std::vector<std::pair<const char16_t*, QByteArray>> folders[] = {
        {{u"b.shx", font},
         {u"B.shx", uni},
         {u"Ж.shx", font},
         {u"ж.SHX", font},
         {u"a.shx", big},
         {u"σας.shx", font},
         {u"ΣΑΣ.shx", uni},
         {u".hidden.shx", font},
         {u"c.shx.bak", font},
         {u"short.shx", "AutoCAD-86 shapes 1.0"}},
        {{u"b.shx", font},
         {u"ǆ.shx", font},
         {u"ǅ.shx", font},
         {u"_x.shx", font},
         {u"[y.shx", font},
         {u"ςας.shx", font},
         {u"A.SHX", uni},
         {u"d.Shx", font},
         {u"font.lin", font}},
    };
    SupportPaths->clear();
    for (const auto& files : folders) {
        const QString path = dir.filePath(QString::number(SupportPaths->size())) + u'/';
        ASSERT_TRUE(QDir().mkpath(path));
        for (const auto& [name, bytes] : files)
            ASSERT_TRUE(ShxFontBuilder::Write(path + S(name), bytes));
        SupportPaths->append(path);
    }
    ASSERT_TRUE(QDir().mkpath(SupportPaths->at(0) + QStringLiteral("folder.shx")));
    ASSERT_TRUE(
        QFile::link(SupportPaths->at(1) + QStringLiteral("d.Shx"), SupportPaths->at(0) + QStringLiteral("link.shx")));
    ASSERT_TRUE(QFile::link(SupportPaths->at(0) + QStringLiteral("folder.shx"),
                            SupportPaths->at(0) + QStringLiteral("folderlink.shx")));
    const std::vector<std::pair<QString, int>> expected = {
        {S(u"[y.shx"), 1},  {S(u"_x.shx"), 1},  {S(u"A.SHX"), 1},    {S(u"B.shx"), 0}, {S(u"b.shx"), 0},
        {S(u"b.shx"), 1},   {S(u"d.Shx"), 1},   {S(u"link.shx"), 0}, {S(u"ǅ.shx"), 1}, {S(u"ǆ.shx"), 1},
        {S(u"ΣΑΣ.shx"), 0}, {S(u"σας.shx"), 0}, {S(u"ςας.shx"), 1},  {S(u"Ж.shx"), 0}, {S(u"ж.SHX"), 0},
    };
    for (const TFontFilter filter :
         {TFontFilter(IsShxFontFile), TFontFilter([](const QString& f) { return IsShxFontFile(f); })}) {
        EnumFonts(filter);
        std::vector<std::pair<QString, int>> shx;
        for (const TFontEntry& f : *FontList)
            if (f.Folder >= 0)
                shx.emplace_back(f.Name, f.Folder);
        EXPECT_EQ(shx, expected);
    }
    *SupportPaths = savedPaths;
    *FontList = savedFonts;
}

TEST(SupportPathText, Pieces)
{
    const struct {
        const char16_t* text;
        QStringList pieces;
    } cases[] = {
        {u"/a;/b/", {S(u"/a"), S(u"/b/")}},
        {u"/a;", {S(u"/a")}},
        {u"/a;;/b", {S(u"/a"), S(u"/b")}},
        {u";", {}},
        {u"", {}},
        {u"/только", {S(u"/только")}},
    };
    for (const auto& c : cases) {
        QStringList list{S(u"old")};
        SplitToStrings(S(c.text), u';', list);
        EXPECT_EQ(list, c.pieces) << S(c.text).toStdString();
    }
}

TEST(LineTypesMap, DefaultPairs)
{
    const TLineTypesMap map;
    ASSERT_EQ(map.List().size(), 31);
    EXPECT_EQ(map.List().front(), S(u"border=рант"));
    EXPECT_EQ(map.List()[3], S(u"center=осевая"));
    EXPECT_EQ(map.List().back(), S(u"zigzag=зигзаг"));
    EXPECT_EQ(map.GetLineTypeIndex(S(u"CENTER")), 3);
    EXPECT_EQ(map.GetLineTypeIndex(S(u"Осевая")), 3);
    EXPECT_EQ(map.GetLineTypeIndex(S(u"gas_line")), 29);
    EXPECT_EQ(map.GetLineTypeIndex(S(u"unknown")), -1);
}

} // namespace
