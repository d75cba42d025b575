#include "core/VeldorCommon.h"

#include <gtest/gtest.h>

using automation::Variant;

namespace {

QImage White(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

TEST(MulDiv, RoundsHalvesAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {1, 65536, 4, 16384}, {199, 65536, 100, 130417}, {5, 3, 2, 8}, {-5, 3, 2, -8},
        {5, -3, 2, -8},       {7, 1, 0, -1},             {0x7FFFFFFF, 4, 1, -1}, {65535, 65536, 65536, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DrawAALine, StraightLinesUseThePenAndLeaveOutTheLastPixel)
{
    QImage img = White(8, 8);
    DrawAALine(img, 1, 2, 5, 2, 0x0000FF); // red in the Windows byte order
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(img.pixel(x, 2), qRgb(255, 0, 0)) << x;
    EXPECT_EQ(img.pixel(5, 2), qRgb(255, 255, 255));
    DrawAALine(img, 6, 6, 6, 1, 0xFF0000); // blue, upwards
    for (int y = 2; y <= 6; ++y)
        EXPECT_EQ(img.pixel(6, y), qRgb(0, 0, 255)) << y;
    EXPECT_EQ(img.pixel(6, 1), qRgb(255, 255, 255));
}

TEST(DrawAALine, DiagonalColoursItsPixelsFully)
{
    QImage img = White(12, 12);
    DrawAALine(img, 0, 0, 10, 10, 0x000000);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(img.pixel(i, i), qRgb(0, 0, 0)) << i;
        EXPECT_EQ(img.pixel(i + 1, i), qRgb(255, 255, 255)) << i;
    }
}

TEST(DrawAALine, BlendsByTheFractionAndStaysOnTheBitmap)
{
    QImage img = White(10, 4);
    DrawAALine(img, 0, 0, 4, 2, 0x000000); // y steps by 0.5
    EXPECT_EQ(img.pixel(1, 0), qRgb(128, 128, 128)); // 255 * 0.5 rounds half to even: 127.5 -> 128
    EXPECT_EQ(img.pixel(1, 1), qRgb(128, 128, 128));
    EXPECT_EQ(img.pixel(2, 1), qRgb(0, 0, 0));
    QImage small = White(3, 3);
    DrawAALine(small, -20, -7, 25, 30, 0x000000); // far off the bitmap on both ends, passing above it
    EXPECT_EQ(small, White(3, 3)) << "nothing of that line lies on the bitmap";
    DrawAALine(small, -5, 1, 40, 2, 0x000000); // crosses it at y 1.1 to 1.2
    EXPECT_EQ(small.size(), QSize(3, 3));
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(small.pixel(x, 0), qRgb(255, 255, 255)) << x;
        EXPECT_LT(qRed(small.pixel(x, 1)), 64) << x;
        EXPECT_GT(qRed(small.pixel(x, 2)), 160) << x;
        EXPECT_LT(qRed(small.pixel(x, 2)), 255) << x;
    }
}

TEST(SmoothResize, EqualSizesCopy)
{
    QImage src = White(5, 3);
    src.setPixel(2, 1, qRgb(10, 20, 30));
    QImage dst(5, 3, QImage::Format_RGB32);
    SmoothResize(src, dst);
    EXPECT_EQ(dst.format(), QImage::Format_BGR888);
    EXPECT_EQ(src.format(), QImage::Format_BGR888);
    EXPECT_EQ(dst.pixel(2, 1), qRgb(10, 20, 30));
    EXPECT_EQ(dst, src);
}

TEST(SmoothResize, InterpolatesInFixedPoint)
{
    QImage src(2, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(0, 0, 0));
    src.setPixel(1, 0, qRgb(255, 255, 255));
    QImage dst(4, 1, QImage::Format_RGB32);
    SmoothResize(src, dst);
    const int expected[] = {0, 63, 127, 191};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(qRed(dst.pixel(x, 0)), expected[x]) << x;
}

TEST(SmoothResize, TinySourcesAndLargeEnlargementsStayInside)
{
    struct Case {
        int sw, sh, tw, th;
    };
    const Case cases[] = {{1, 1, 100, 100}, {1, 5, 7, 9}, {5, 1, 3, 9}, {200, 100, 100, 50}, {3, 3, 1, 1}};
    for (const Case& c : cases) {
        QImage src(c.sw, c.sh, QImage::Format_RGB32);
        src.fill(qRgb(40, 80, 120));
        QImage dst(c.tw, c.th, QImage::Format_RGB32);
        SmoothResize(src, dst);
        ASSERT_EQ(dst.size(), QSize(c.tw, c.th));
        // A uniform source stays uniform, give or take the fixed-point rounding.
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x)
                ASSERT_NEAR(qGreen(dst.pixel(x, y)), 80, 1) << c.sw << "x" << c.sh << " at " << x << "," << y;
    }
}

TEST(VarArrayLength, CountsArraysOnly)
{
    EXPECT_EQ(VarArrayLength(Variant()), 0);
    EXPECT_EQ(VarArrayLength(Variant(3.0)), 0);
    EXPECT_EQ(VarArrayLength(Variant::Doubles({1, 2, 3})), 3);
    EXPECT_EQ(VarArrayLength(Variant::Shorts({1, 2}, 5)), 2);
    EXPECT_EQ(VarArrayLength(Variant::Doubles({})), 0);
}

TEST(TLineEntity, KeepsCopiesOfItsValues)
{
    Variant p1 = Variant::Doubles({1, 2, 0});
    const TLineEntity line(Variant::ByRef(&p1), Variant::Doubles({3, 4, 0}), QStringLiteral("Осевые"), 256,
                           QStringLiteral("CENTER"), 0.5, static_cast<std::uint32_t>(-1), 0);
    p1 = Variant();
    EXPECT_EQ(line.StartPoint().ToDoubles(), (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(line.Layer(), QStringLiteral("Осевые"));
    EXPECT_EQ(static_cast<std::int32_t>(line.Lineweight()), -1);
    const TLineEntity bare(Variant::Doubles({0, 0, 0}), Variant::Doubles({1, 0, 0}));
    EXPECT_TRUE(bare.Layer().isEmpty());
    EXPECT_EQ(bare.LinetypeScale(), 0.0);
}

} // namespace
