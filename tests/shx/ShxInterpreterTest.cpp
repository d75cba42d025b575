#include "ShxTestFont.h"
#include "core/ulxShxCanvas.h"

#include <cmath>

namespace {

using Lines = std::vector<QLine>;
constexpr int Neg(int V)
{
    return V & 0xFF;
}

// Draws shape 65 (with the other shapes of the table in the font) at (0, 0), one font unit = 10.
struct Drawing {
    Lines Segments;
    double XMin, XMax, YMin, YMax;
    QPoint Pen; // where the pen was left
};

class ShxInterpreterTest : public ShxFontTest {
protected:
    Drawing Draw(TShxFont& Font, std::uint16_t Number = 65)
    {
        TShxRecordingCanvas canvas(254);
        Font.DrawShape(&canvas, Font.GetShapeIndex(Number), 0, 0, {});
        Drawing d{canvas.Segments(), 0, 0, 0, 0, {}};
        Font.GetBounds(d.XMin, d.XMax, d.YMin, d.YMax);
        for (const auto& op : canvas.Ops())
            if (op.Kind == TShxRecordingCanvas::opMoveTo || op.Kind == TShxRecordingCanvas::opLineTo)
                d.Pen = op.P;
        return d;
    }
    Drawing Draw(const QByteArray& Code, bool Uni = false)
    {
        auto font = Load({{65, "", Code}}, Uni);
        return Draw(*font);
    }
};

struct SegmentCase {
    const char* Name;
    QByteArray Code;
    Lines Expected;
};

TEST_F(ShxInterpreterTest, CodesDrawTheirSegments)
{
    const SegmentCase cases[] = {
        {"vector left", Bytes({1, 0x18, 0}), {{0, 0, -10, 0}}},
        {"all directions",
         Bytes({0x10, 0x11, 0x12, 0x13, 0x24, 0x25, 0x16, 0x17, 0}),
         {{0, 0, 10, 0},
          {10, 0, 20, 5},
          {20, 5, 30, 15},
          {30, 15, 35, 25},
          {35, 25, 35, 45},
          {35, 45, 25, 65},
          {25, 65, 15, 75},
          {15, 75, 5, 80}}},
        {"long vectors",
         Bytes({0xF8, 0x2A, 0x2C, 0x2E, 0x19, 0x1B, 0x1D, 0x1F, 0}),
         {{0, 0, -150, 0},
          {-150, 0, -170, -20},
          {-170, -20, -170, -40},
          {-170, -40, -150, -60},
          {-150, -60, -160, -65},
          {-160, -65, -165, -75},
          {-165, -75, -160, -85},
          {-160, -85, -150, -90}}},
        {"pen up and down", Bytes({2, 0x10, 1, 0x14, 0}), {{10, 0, 10, 10}}},
        {"code 14 skips a vector", Bytes({14, 0x18, 0x14, 0}), {{0, 0, 0, 10}}},
        {"code 14 lets the pen code through", Bytes({14, 2, 0x18, 1, 0x14, 0}), {{0, 0, 0, 10}}},
        {"code 14 skips an offset", Bytes({14, 8, 5, 5, 0x10, 0}), {{0, 0, 10, 0}}},
        {"divide", Bytes({3, 2, 0x20, 0}), {{0, 0, 10, 0}}},
        {"multiply", Bytes({4, 3, 0x10, 0}), {{0, 0, 30, 0}}},
        {"divide by 0 is ignored", Bytes({3, 0, 0x10, 0}), {{0, 0, 10, 0}}},
        {"push and pop", Bytes({5, 0x10, 6, 0x14, 0}), {{0, 0, 10, 0}, {0, 0, 0, 10}}},
        {"pop on an empty stack", Bytes({6, 0x10, 0}), {{0, 0, 10, 0}}},
        {"offset", Bytes({8, 2, Neg(-3), 0}), {{0, 0, 20, -30}}},
        {"offsets", Bytes({9, 1, 1, 2, 0, 0, 0, 0}), {{0, 0, 10, 10}, {10, 10, 30, 10}}},
        {"zero bulge is an offset", Bytes({12, 2, 0, 0, 0}), {{0, 0, 20, 0}}},
        {"bulge on no chord draws nothing", Bytes({12, 0, 0, 50, 0x10, 0}), {{0, 0, 10, 0}}},
        {"end code inside the shape", Bytes({0x10, 0, 0x14, 0}), {{0, 0, 10, 0}, {10, 0, 10, 10}}},
    };
    for (const SegmentCase& c : cases)
        EXPECT_EQ(Draw(c.Code).Segments, c.Expected) << c.Name;
}

TEST_F(ShxInterpreterTest, SubshapesRunFromThePenAndLiftIt)
{
    auto font = Load({{65, "", Bytes({7, 66, 0x14, 1, 0x14, 0})},
                      {66, "", Bytes({0x10, 0})},
                      {67, "", Bytes({7, 99, 0x10, 0})},
                      {68, "", Bytes({4, 2, 7, 66, 0})}});
    EXPECT_EQ(Draw(*font, 65).Segments, (Lines{{0, 0, 10, 0}, {10, 10, 10, 20}}));
    // A subshape the font lacks is left out.
    EXPECT_EQ(Draw(*font, 67).Segments, (Lines{{0, 0, 10, 0}}));
    // The subshape runs at the caller's scale.
    EXPECT_EQ(Draw(*font, 68).Segments, (Lines{{0, 0, 20, 0}}));

    auto uni = Load({{65, "", Bytes({7, 0x04, 0x16, 0})}, {0x0416, "", Bytes({0x14, 0})}}, true);
    EXPECT_EQ(Draw(*uni, 65).Segments, (Lines{{0, 0, 0, 10}}));

    // The caller goes on where the subshape ended: to the left of its start, and without the
    // character spacing, which only a whole character's advance takes.
    auto back = Load({{65, "", Bytes({7, 66, 1, 0x14, 0})}, {66, "", Bytes({0x18, 0})}});
    EXPECT_EQ(Draw(*back, 65).Segments, (Lines{{0, 0, -10, 0}, {-10, 0, -10, 10}}));
    auto spaced = Load({{65, "", Bytes({7, 66, 1, 0x14, 0})}, {66, "", Bytes({0x10, 0})}});
    spaced->SetCharSpace(2);
    EXPECT_EQ(Draw(*spaced, 65).Segments, (Lines{{0, 0, 10, 0}, {10, 0, 10, 10}}));
}

// After the bounds of every shape are taken, a shape that another one calls keeps its own bounds.
TEST_F(ShxInterpreterTest, EachShapeKeepsTheBoundsOfItsOwnRun)
{
    auto font = Load({{65, "", Bytes({0x14, 0})}, {66, "", Bytes({2, 0x40, 1, 7, 65, 0x10, 0})}});
    font->CalcBounds(false);
    const auto bounds = [&](std::uint16_t Number) {
        double x0, x1, y0, y1;
        font->GetShape(font->GetShapeIndex(Number))->GetBounds(x0, x1, y0, y1);
        return std::vector<double>{x0, x1, y0, y1};
    };
    const std::vector<double> sub = bounds(65), caller = bounds(66); // the caller's run comes last
    EXPECT_EQ(sub[0], sub[1]) << "a vertical stroke at its own start";
    EXPECT_LT(sub[2], sub[3]);
    EXPECT_GT(caller[1] - caller[0], 0) << "the caller spans its move and its stroke";
    EXPECT_EQ(caller[3] - caller[2], sub[3] - sub[2]);
}

TEST_F(ShxInterpreterTest, PositionStackStartsEmptyForEachShapeAndIsBounded)
{
    auto font = Load({{65, "", Bytes({5, 5, 0x10, 0})}, {66, "", Bytes({0x10, 6, 0x14, 0})}});
    Draw(*font, 65);
    EXPECT_EQ(Draw(*font, 66).Segments, (Lines{{0, 0, 10, 0}, {10, 0, 10, 10}}));

    QByteArray pushes(100, char(5));
    auto deep = Load({{65, "", pushes + QByteArray(100, char(6)) + Bytes({0x10, 0})}});
    EXPECT_EQ(Draw(*deep).Segments, (Lines{{0, 0, 10, 0}}));
    EXPECT_EQ(PositionStack->Count(), 0);
    TPositionStack stack;
    for (int i = 0; i < TPositionStack::MaxDepth; ++i)
        EXPECT_TRUE(stack.Push({double(i), 0}));
    EXPECT_FALSE(stack.Push({}));
    EXPECT_EQ(stack.Peek()->FX, TPositionStack::MaxDepth - 1);
}

struct ArcCase {
    const char* Name;
    QByteArray Code;
    int Smoothness;
    int Segments;
    QPoint End;
    double XMin, XMax, YMin, YMax;
};

TEST_F(ShxInterpreterTest, ArcsOfEachKind)
{
    const ArcCase cases[] = {
        {"octant half ccw", Bytes({10, 1, 0x04, 0}), 8, 4, {-20, 0}, -20, 0, 0, 10},
        {"octant full", Bytes({10, 1, 0x00, 0}), 8, 8, {0, 0}, -20, 0, -10, 10},
        {"octant full smooth", Bytes({10, 1, 0x00, 0}), 16, 16, {0, 0}, -20, 0, -10, 10},
        {"octant quarter", Bytes({10, 1, 0x02, 0}), 8, 3, {-10, 10}, -10, 0, 0, 10},
        {"octant quarter smooth", Bytes({10, 1, 0x02, 0}), 16, 4, {-10, 10}, -10, 0, 0, 10},
        {"octant half cw", Bytes({10, 1, 0x84, 0}), 8, 4, {-20, 0}, -20, 0, -10, 0},
        {"octant from 90 degrees", Bytes({10, 2, 0x22, 0}), 8, 3, {-20, -20}, -20, 0, -20, 0},
        {"fractional quarter", Bytes({11, 0, 0, 0, 1, 0x02, 0}), 8, 3, {-10, 10}, -10, 0, 0, 10},
        {"fractional offsets", Bytes({11, 128, 128, 0, 10, 0x02, 0}), 16, 3, {-54, 54}, -54, 0, 0, 54},
        {"fractional clockwise", Bytes({11, 0, 0, 0, 1, 0x82, 0}), 8, 3, {-10, -10}, -10, 0, -10, 0},
        {"bulge half below", Bytes({12, 2, 0, 127, 0}), 8, 4, {20, 0}, 0, 20, -10, 0},
        {"bulge half above", Bytes({12, 2, 0, Neg(-127), 0}), 8, 4, {20, 0}, 0, 20, 0, 10},
        {"bulges", Bytes({13, 2, 0, 127, 2, 0, Neg(-127), 0, 0, 0}), 8, 8, {40, 0}, 0, 40, -10, 10},
    };
    for (const ArcCase& c : cases) {
        auto font = Load({{65, "", c.Code}});
        font->SetArcSmoothness(c.Smoothness);
        const Drawing d = Draw(*font);
        EXPECT_EQ(int(d.Segments.size()), c.Segments) << c.Name;
        EXPECT_EQ(d.Pen, c.End) << c.Name;
        EXPECT_NEAR(d.XMin, c.XMin, 0.5) << c.Name;
        EXPECT_NEAR(d.XMax, c.XMax, 0.5) << c.Name;
        EXPECT_NEAR(d.YMin, c.YMin, 0.5) << c.Name;
        EXPECT_NEAR(d.YMax, c.YMax, 0.5) << c.Name;
    }
}

TEST_F(ShxInterpreterTest, ClockwiseArcIsDrawnFromItsEndAndLeavesThePenThere)
{
    auto font = Load({{65, "", Bytes({12, 2, 0, Neg(-127), 0x14, 0})}});
    TShxRecordingCanvas canvas(254);
    font->DrawShape(&canvas, 0, 0, 0, {});
    const auto& ops = canvas.Ops();
    // Start, the move to the arc's end, four segments back to the start, the move to the end, the vector.
    std::vector<TShxRecordingCanvas::TOpKind> kinds;
    for (const auto& op : ops)
        if (op.Kind != TShxRecordingCanvas::opPixel)
            kinds.push_back(op.Kind);
    using K = TShxRecordingCanvas::TOpKind;
    const std::vector<K> expected{K::opPenWidth, K::opMoveTo, K::opMoveTo, K::opLineTo, K::opLineTo,
                                  K::opLineTo,   K::opLineTo, K::opMoveTo, K::opLineTo};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(canvas.Segments().back(), QLine(20, 0, 20, 10));
}

TEST_F(ShxInterpreterTest, MirrorsSlopeAndWidthFactor)
{
    struct Case {
        const char* Name;
        std::function<void(TShxFont&)> Set;
        Lines Expected;
    } cases[] = {
        {"plain", [](TShxFont&) {}, {{0, 0, 10, 0}, {10, 0, 10, 10}}},
        {"backwards", [](TShxFont& f) { f.SetBackwards(true); }, {{0, 0, -10, 0}, {-10, 0, -10, 10}}},
        {"upside down", [](TShxFont& f) { f.SetUpsideDown(true); }, {{0, 0, 10, 0}, {10, 0, 10, -10}}},
        {"slope", [](TShxFont& f) { f.SetObliqueAngle(45); }, {{0, 0, 10, 0}, {10, 0, 20, 10}}},
        {"width factor", [](TShxFont& f) { f.SetWidthFactor(2); }, {{0, 0, 20, 0}, {20, 0, 20, 10}}},
        {"both mirrors and slope",
         [](TShxFont& f) {
             f.SetBackwards(true);
             f.SetUpsideDown(true);
             f.SetObliqueAngle(45);
         },
         {{0, 0, -10, 0}, {-10, 0, -20, -10}}},
    };
    for (const Case& c : cases) {
        auto font = Load({{65, "", Bytes({0x10, 0x14, 0})}});
        c.Set(*font);
        EXPECT_EQ(Draw(*font).Segments, c.Expected) << c.Name;
    }
}

TEST_F(ShxInterpreterTest, AdvanceFollowsCharSpaceExceptForTheLineFeed)
{
    auto font = Load({{10, "lf", Bytes({2, 0x3C, 0})}, {65, "", Bytes({0x30, 0})}, {66, "", Bytes({0x38, 0})}});
    TShxShape* a = font->GetShape(font->GetShapeIndex(65));
    double x = 5, y = 0;
    a->DrawToCanvas(nullptr, x, y, 1);
    EXPECT_DOUBLE_EQ(x, 8);
    font->SetCharSpace(2);
    x = 5;
    a->DrawToCanvas(nullptr, x, y, 1);
    EXPECT_DOUBLE_EQ(x, 11);
    // A shape that moves left still advances to the right.
    x = 5;
    font->GetShape(font->GetShapeIndex(66))->DrawToCanvas(nullptr, x, y, 1);
    EXPECT_DOUBLE_EQ(x, 11);

    font->SetObliqueAngle(45);
    x = 7;
    y = 1;
    font->GetShape(font->GetShapeIndex(10))->DrawToCanvas(nullptr, x, y, 1);
    EXPECT_DOUBLE_EQ(y, -2);
    EXPECT_NEAR(x, 2, 1e-12);
}

TEST_F(ShxInterpreterTest, ShapeWithNoHeightCountsALineHigh)
{
    auto font = Load({{65, "", Bytes({0x20, 0})}});
    const Drawing d = Draw(*font);
    EXPECT_DOUBLE_EQ(d.YMin, 0);
    EXPECT_DOUBLE_EQ(d.YMax, 100);
    EXPECT_DOUBLE_EQ(d.XMax, 20);
}

struct ErrorCase {
    const char* Name;
    QByteArray Code;
    int Id;
    std::vector<long long> Args;
};

TEST_F(ShxInterpreterTest, DamagedCodesRaiseTheirErrors)
{
    const ErrorCase cases[] = {
        {"last byte not 0", Bytes({0x10, 0x10}), ShxErrShapeEnd, {1, 1}},
        {"no code at all", QByteArray(), ShxErrShapeEnd, {0, -1}},
        {"argument on the last byte", Bytes({8, 1, 0}), ShxErrSpecialCode, {0, 8, 2}},
        {"octant arc cut", Bytes({0x10, 10, 1, 0}), ShxErrSpecialCode, {1, 10, 3}},
        {"fractional arc cut", Bytes({11, 1, 2, 3, 4, 0}), ShxErrSpecialCode, {0, 11, 5}},
        {"offsets without their end", Bytes({9, 1, 1, 0}), ShxErrSpecialCode, {0, 9, 3}},
        {"bulges without their end", Bytes({13, 1, 1, 5, 0}), ShxErrSpecialCode, {0, 13, 4}},
        {"subshape of itself", Bytes({7, 65, 0}), ShxErrSpecialCode, {0, 7, 2}},
    };
    for (const ErrorCase& c : cases) {
        auto font = Load({{65, "", c.Code}});
        try {
            Draw(*font);
            ADD_FAILURE() << c.Name << " raised nothing";
        } catch (const EShxError& e) {
            EXPECT_EQ(e.Id(), c.Id) << c.Name;
            EXPECT_EQ(e.Args(), c.Args) << c.Name;
        }
    }
}

TEST_F(ShxInterpreterTest, RunawayShapesStop)
{
    // Each level calls the next 200 times: far more work than any character needs.
    QByteArray calls;
    for (int i = 0; i < 200; ++i)
        calls += Bytes({7, 66});
    QByteArray inner;
    for (int i = 0; i < 200; ++i)
        inner += Bytes({7, 67});
    auto font = Load({{65, "", calls + Bytes({0})}, {66, "", inner + Bytes({0})}, {67, "", Bytes({0x10, 0})}});
    EXPECT_THROW(Draw(*font), EShxError);

    // A huge scale leaves every point off the canvas, and nothing infinite is drawn.
    auto huge = Load({{65, "", QByteArray(60, char(4)).replace(char(4), "\x04\xFF") + Bytes({0x10, 0x14, 0})}});
    TShxRecordingCanvas canvas(254);
    huge->DrawShape(&canvas, 0, 0, 0, {});
    EXPECT_TRUE(canvas.Segments().empty());
}

TEST_F(ShxInterpreterTest, ScaleAndPenWidthFollowTheCanvas)
{
    auto font = Load({{65, "", Bytes({0x10, 0})}});
    font->SetHeight(5);
    font->SetLineWeight(0.5);
    TShxRecordingCanvas canvas(96);
    font->DrawShape(&canvas, 0, 0, 0, {});
    EXPECT_DOUBLE_EQ(font->Scale(), 5.0 / 10 * 96 / 25.4);
    EXPECT_EQ(font->PenWidth(), 2);
    EXPECT_EQ(canvas.Ops().front().Kind, TShxRecordingCanvas::opPenWidth);
    EXPECT_EQ(canvas.Ops().front().Value, 2);
    font->DrawShape(nullptr, 0, 0, 0, {});
    EXPECT_EQ(font->Scale(), 1.0);
    EXPECT_EQ(font->PenWidth(), 1);
}

TEST_F(ShxInterpreterTest, EnableDrawOffMeasuresWithoutDrawing)
{
    auto font = Load({{65, "", Bytes({0x10, 0x14, 0})}});
    font->SetEnableDraw(false);
    const Drawing d = Draw(*font);
    EXPECT_TRUE(d.Segments.empty());
    EXPECT_DOUBLE_EQ(d.XMax, 10);
    EXPECT_DOUBLE_EQ(d.YMax, 10);
}

} // namespace
