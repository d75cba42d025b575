#include "core/ulxShxFont.h"
#include "support/ShxFontBuilder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>
#include <string>
#include <string_view>

namespace {

struct KindCase {
    const char* Name; // the case's name in the test list
    std::string_view Header;
    TShxFontKind Kind;
};

// The case as gtest shows it when it lists or reports the test: the header bytes, escaped.
void PrintTo(const KindCase& Case, std::ostream* Out)
{
    *Out << '"';
    for (const char c : Case.Header) {
        if (c >= ' ' && c < 0x7F && c != '"' && c != '\\')
            *Out << c;
        else
            *Out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << (static_cast<unsigned>(c) & 0xFF)
                 << std::dec;
    }
    *Out << "\" -> kind " << static_cast<int>(Case.Kind);
}

class ShxFontKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(ShxFontKind, FromHeaderText)
{
    const std::string_view header = GetParam().Header;
    EXPECT_EQ(GetShxFontKind(QByteArrayView(header.data(), static_cast<qsizetype>(header.size()))), GetParam().Kind);
}

INSTANTIATE_TEST_SUITE_P(Signatures, ShxFontKind,
                         ::testing::Values(KindCase{"Shapes10", "AutoCAD-86 shapes 1.0\r\n\x1A", fkShpFont},
                                           KindCase{"Shapes11", "AutoCAD-86 shapes 1.1\r\n\x1A", fkShpFont},
                                           KindCase{"Unifont", "AutoCAD-86 unifont 1.0\r\n\x1A", fkUniFont},
                                           KindCase{"Bigfont", "AutoCAD-86 bigfont 1.0\r\n\x1A", fkBigFont},
                                           KindCase{"UnifontAfterOtherText", "xx AutoCAD-86 unifont 1.0", fkUniFont},
                                           KindCase{"UnknownVersion", "AutoCAD-86 shapes 2.0", fkUnknown},
                                           KindCase{"LowerCase", "autocad-86 shapes 1.0", fkUnknown},
                                           KindCase{"BinaryBytes", std::string_view("\0\1\0\0", 4), fkUnknown},
                                           KindCase{"Empty", "", fkUnknown}),
                         [](const ::testing::TestParamInfo<KindCase>& Info) { return std::string(Info.param.Name); });

TEST(IsShxFontFile, AcceptsShapeFontsAndUnifontsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<ShxShapeDef> shapes{ShxFontBuilder::FontInfo("T", 8, 2), {65, "A", Bytes({1, 0x18, 0})}};
    struct FileCase {
        const char* Name;
        QByteArray Data;
        bool Accepted;
    } cases[] = {
        {"shapes.shx", ShxFontBuilder::ShapeFont(shapes), true},
        {"shapes11.shx", ShxFontBuilder::ShapeFont(shapes, "AutoCAD-86 shapes 1.1"), true},
        {"uni.shx", ShxFontBuilder::UniFont(shapes), true},
        {"big.shx", ShxFontBuilder::BigFontHeader(), false},
        {"short.shx", ShxFontBuilder::ShapeFont(shapes).left(31), false},
        {"exact.shx", ShxFontBuilder::ShapeFont(shapes).left(32), true},
        {"text.shx", QByteArray("This is not a font at all, just some text."), false},
        {"ttf.ttf", Bytes({0, 1, 0, 0, 0, 12, 0, 128, 0, 3, 0, 64}).repeated(4), false},
        {"empty.shx", QByteArray(), false},
    };
    for (const FileCase& c : cases) {
        const QString path = dir.filePath(c.Name);
        ASSERT_TRUE(ShxFontBuilder::Write(path, c.Data));
        EXPECT_EQ(IsShxFontFile(path), c.Accepted) << c.Name;
    }
    EXPECT_FALSE(IsShxFontFile(dir.filePath("missing.shx")));
    EXPECT_FALSE(IsShxFontFile(dir.path()));
    EXPECT_FALSE(IsShxFontFile(QString()));
}

} // namespace
