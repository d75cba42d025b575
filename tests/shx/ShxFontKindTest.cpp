#include "core/ulxShxFont.h"
#include "support/ShxFontBuilder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>

namespace {

struct KindCase {
    const char* Header;
    TShxFontKind Kind;
};

// The case as gtest names it when it lists or reports the test: the header text, escaped.
void PrintTo(const KindCase& Case, std::ostream* Out)
{
    *Out << '"';
    for (const char* c = Case.Header; *c; ++c) {
        if (*c >= ' ' && *c < 0x7F && *c != '"' && *c != '\\')
            *Out << *c;
        else
            *Out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << (static_cast<unsigned>(*c) & 0xFF)
                 << std::dec;
    }
    *Out << "\" -> kind " << static_cast<int>(Case.Kind);
}

class ShxFontKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(ShxFontKind, FromHeaderText)
{
    EXPECT_EQ(GetShxFontKind(GetParam().Header), GetParam().Kind);
}

INSTANTIATE_TEST_SUITE_P(Signatures, ShxFontKind,
                         ::testing::Values(KindCase{"AutoCAD-86 shapes 1.0\r\n\x1A", fkShpFont},
                                           KindCase{"AutoCAD-86 shapes 1.1\r\n\x1A", fkShpFont},
                                           KindCase{"AutoCAD-86 unifont 1.0\r\n\x1A", fkUniFont},
                                           KindCase{"AutoCAD-86 bigfont 1.0\r\n\x1A", fkBigFont},
                                           KindCase{"xx AutoCAD-86 unifont 1.0", fkUniFont},
                                           KindCase{"AutoCAD-86 shapes 2.0", fkUnknown},
                                           KindCase{"autocad-86 shapes 1.0", fkUnknown},
                                           KindCase{"\0\1\0\0", fkUnknown}, KindCase{"", fkUnknown}),
                         [](const ::testing::TestParamInfo<KindCase>& Info) { return "Case" + std::to_string(Info.index); });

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
