// The bounds a shape's measuring run records: pinned for each kind of code, each arc taken whole, so the
// same as drawing the shape records or around it; and the font's union of all shapes.
#include "ShxTestFont.h"
#include "core/ulxShxCanvas.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int Neg(int V)
{
    return V & 0xFF;
}

struct Box {
    double XMin, XMax, YMin, YMax;
    bool operator==(const Box&) const = default;
};

void PrintTo(const Box& B, std::ostream* Out)
{
    char text[160];
    std::snprintf(text, sizeof text, "{%.17g, %.17g, %.17g, %.17g}", B.XMin, B.XMax, B.YMin, B.YMax);
    *Out << text;
}

// Shape 65 is measured; shape 66, an arc, is there for subshape calls.
struct BoundsCase {
    const char* Name;
    QByteArray Code;
    // Whether the shape draws an arc: measuring takes in the whole arc, drawing only the points it plots.
    bool Arcs;
    Box Plain;  // at the default settings
    Box Styled; // smoother arcs, slanted, wider, mirrored both ways
};

// Inner lies within Outer, give or take Tolerance.
bool Within(const Box& Inner, const Box& Outer, double Tolerance)
{
    return Inner.XMin >= Outer.XMin - Tolerance && Inner.XMax <= Outer.XMax + Tolerance &&
           Inner.YMin >= Outer.YMin - Tolerance && Inner.YMax <= Outer.YMax + Tolerance;
}

void Style(TShxFont& Font)
{
    Font.SetArcSmoothness(16);
    Font.SetObliqueAngle(15);
    Font.SetWidthFactor(1.3);
    Font.SetBackwards(true);
    Font.SetUpsideDown(true);
}

const BoundsCase Cases[] = {
    {"vectors",
     Bytes({1, 0x14, 0x2A, 0x4C, 0x3F, 0}),
     false,
     {-7.559055118110237, 3.7795275590551185, -24.56692913385827, 3.7795275590551185},
     {-1.0127213572199913, 14.890378439643266, -3.7795275590551185, 24.56692913385827}},
    {"octant arcs",
     Bytes({10, 2, 0x14, 10, 3, 0xB3, 0x12, 0}),
     true,
     {-12.904114251488865, 12.445580669531159, -18.707706966825196, 2.2139959847316097},
     {-12.1792612536116, 18.414118548593976, -2.2139959847316097, 18.707706966825196}},
    {"fractional arcs",
     Bytes({11, 30, 200, 0, 5, 0x23, 11, 100, 20, 0, 4, 0x95, 0}),
     true,
     {-38.4585197214898, 0, -51.779651804449088, 0},
     {-0, 62.502876515723855, -0, 51.779651804449088}},
    {"bulge arcs",
     Bytes({12, 5, 3, 60, 13, 4, Neg(-2), Neg(-90), 3, 3, 127, 0, 0, 0}),
     true,
     {0, 47.70262807014668, -0.82755904686005799, 15.118110236220474},
     {-64.764315941090558, -0, -15.118110236220474, 0.82755904686005799}},
    {"subshape",
     Bytes({2, 0x20, 1, 7, 66, 0x14, 0}),
     true,
     {0, 12.904114251488863, -6.4520571257444326, 0},
     {-16.355865605870115, -0, -0, 6.4520571257444326}},
    {"pen up and down",
     Bytes({2, 0x8C, 1, 0x40, 2, 0x24, 1, 0x18, 0}),
     false,
     {0, 15.118110236220474, -30.236220472440948, 0},
     {-13.57721516376667, 8.1017708577599308, -0, 30.236220472440948}},
    {"scale codes",
     Bytes({4, 3, 0x12, 3, 2, 10, 1, 0x44, 0}),
     true,
     {0, 22.677165354330711, 0, 11.338582677165356},
     {-32.518479032289896, -0, -11.338582677165356, -0}},
    {"push and pop",
     Bytes({5, 0x30, 10, 1, 0x12, 6, 2, 0x1C, 1, 0x14, 0}),
     true,
     {0, 11.338582677165356, -3.7795275590551185, 1.1069979923658049},
     {-14.740157480314963, 1.0127213572199913, -1.1069979923658049, 3.7795275590551185}},
    {"vertical only",
     Bytes({14, 0x40, 0x14, 14, 10, 2, 0x10, 0x1C, 14, 2, 0x3A, 0}),
     false,
     {0, 0, 0, 3.7795275590551185},
     {-1.0127213572199913, -0, -3.7795275590551185, -0}},
    {"offsets",
     Bytes({8, 5, Neg(-7), 9, 2, 3, Neg(-4), 1, 0, 0, 0}),
     false,
     {0, 26.45669291338583, -26.45669291338583, 0},
     {-30.342815358521612, -0, -0, 26.45669291338583}},
    {"benchmark stroke",
     Bytes({2,    8,    Neg(-3), 0, 1,    0x40, 0x24, 0x2C, 0x38, 2, 0x14,    1, 0x20,
            0x12, 0x1E, 10,      2, 0x14, 0x4C, 0x18, 2,    8,    6, Neg(-4), 0}),
     true,
     {-11.338582677165356, 15.766574646628573, -37.146811180143082, 7.559055118110237},
     {-10.839493010763301, 14.886340548243554, -7.559055118110237, 37.146811180143082}},
};

class ShxBoundsTest : public ShxFontTest {
protected:
    std::unique_ptr<TShxFont> LoadCase(const BoundsCase& C, bool Styled)
    {
        auto font = Load({{65, "", C.Code}, {66, "", Bytes({10, 1, 0x34, 0})}});
        if (Styled)
            Style(*font);
        return font;
    }

    static Box FontBounds(const TShxFont& Font)
    {
        Box b{};
        Font.GetBounds(b.XMin, b.XMax, b.YMin, b.YMax);
        return b;
    }

    static Box ShapeBounds(const TShxFont& Font, int Index)
    {
        Box b{};
        Font.GetShape(Index)->GetBounds(b.XMin, b.XMax, b.YMin, b.YMax);
        return b;
    }
};

// Measuring takes in each arc whole, by its ends and the extremes it sweeps, and drawing the points it
// plots on the arc: the same bounds for a shape of straight strokes, the same or a little more with arcs.
TEST_F(ShxBoundsTest, MeasuringGivesTheBoundsOfDrawing)
{
    for (const BoundsCase& c : Cases)
        for (const bool styled : {false, true}) {
            const std::string name = std::string(c.Name) + (styled ? " styled" : "");
            auto font = LoadCase(c, styled);
            const int index = font->GetShapeIndex(65);
            font->CalcBounds(index, true);
            const Box one = FontBounds(*font);
            EXPECT_EQ(one, styled ? c.Styled : c.Plain) << name;
            font->CalcBounds(true);
            EXPECT_EQ(ShapeBounds(*font, index), one) << name;

            // Drawn on a canvas of the screen's resolution, at the screen's scale.
            TShxRecordingCanvas canvas(ShxScreenPpi);
            font->DrawShape(&canvas, index, 0, 0, {});
            const Box drawn = FontBounds(*font);
            if (c.Arcs)
                EXPECT_TRUE(Within(drawn, one, 1e-9)) << name;
            else
                EXPECT_EQ(drawn, one) << name;
            // The drawn points are the drawing's bounds' points rounded: the outermost ones reach them.
            int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
            for (const auto& op : canvas.Ops())
                if (op.Kind == TShxRecordingCanvas::opMoveTo || op.Kind == TShxRecordingCanvas::opLineTo) {
                    x0 = std::min(x0, op.P.x());
                    x1 = std::max(x1, op.P.x());
                    y0 = std::min(y0, op.P.y());
                    y1 = std::max(y1, op.P.y());
                }
            EXPECT_EQ(x0, std::lround(drawn.XMin)) << name;
            EXPECT_EQ(x1, std::lround(drawn.XMax)) << name;
            EXPECT_EQ(y0, std::lround(drawn.YMin)) << name;
            EXPECT_EQ(y1, std::lround(drawn.YMax)) << name;
        }
}

// The union of all shapes is the font's own: worked out again after an edit of a shape and at new
// settings, and the line feed is left out of it.
TEST_F(ShxBoundsTest, UnionOfAllShapesFollowsTheShapesAndSettings)
{
    auto font = Load({{10, "lf", Bytes({2, 0x8C, 0x8C, 0})},
                      {65, "", Bytes({0x40, 0x44, 0x48, 0x4C, 0})},
                      {66, "", Bytes({2, 0x1A, 1, 0x30, 0})}});
    const auto unionBox = [&] {
        const TShxBounds u = font->ShapesUnion();
        return Box{u.FXmin, u.FXmax, u.FYmin, u.FYmax};
    };
    // At height 10, one unit is 96 / 25.4 logical units: the union runs from (-1, -1) to (4, 4) units.
    const double unit = 96 / 25.4;
    EXPECT_EQ(unionBox(), (Box{-unit, 4 * unit, -unit, 4 * unit}));
    EXPECT_EQ(unionBox(), (Box{-unit, 4 * unit, -unit, 4 * unit}));

    // The square's first side becomes 6 units long.
    font->GetShape(font->GetShapeIndex(65))->SetGlyph(0, 0x60);
    EXPECT_EQ(unionBox(), (Box{-unit, 6 * unit, -unit, 4 * unit}));
    font->SetHeight(20);
    EXPECT_EQ(unionBox(), (Box{-2 * unit, 12 * unit, -2 * unit, 8 * unit}));
    font->SetHeight(10);
    font->SetBackwards(true);
    EXPECT_EQ(unionBox(), (Box{-6 * unit, unit, -unit, 4 * unit}));
}

// One arc, measured and drawn alone, and again with offsets after it that carry its end point to the
// bounds.
struct ArcCase {
    std::string Name;
    QByteArray Arc;
    // How far the drawing's points may stay inside the arc's bounds, for the arc's extent.
    double Gap = 1e-5;
};

std::vector<ArcCase> ArcCases()
{
    std::vector<ArcCase> cases;
    // Octant arcs: both directions, every start octant, counts of one octant up to a full circle (0).
    for (const bool clockwise : {false, true})
        for (int start = 0; start < 8; ++start)
            for (const int count : {0, 1, 2, 3, 4, 5, 7}) {
                const int radius = 1 + (start + count) % 6 * 4;
                cases.push_back({(clockwise ? "octant arc clockwise from " : "octant arc from ") +
                                     std::to_string(start) + " by " + std::to_string(count),
                                 Bytes({10, radius, (clockwise ? 0x80 : 0) | start << 4 | count})});
            }
    // Bulge arcs (chord and bulge): half circles both ways, large and small bulges, straight ones, and
    // the one bulge byte beyond a half circle, -128.
    const int bulges[][3] = {{10, 0, 127}, {10, 0, -127},  {0, -6, 127}, {-7, 3, -127}, {10, 0, 1},   {-10, 0, -1},
                             {6, -4, 1},   {6, -4, -1},    {-3, 8, 2},   {9, 9, -3},    {5, 5, 60},   {-5, 5, -60},
                             {9, -2, 100}, {-4, -9, -100}, {10, 0, 0},   {-3, 7, 0},    {10, 0, -128}};
    for (const auto& b : bulges)
        cases.push_back(
            {"bulge " + std::to_string(b[2]) + " over " + std::to_string(b[0]) + ", " + std::to_string(b[1]),
             Bytes({12, b[0], b[1], b[2]})});
    cases.push_back({"bulge run", Bytes({13, 5, 0, 127, 0, 5, Neg(-90), Neg(-5), 2, 40, 0, 0})});
    cases.push_back({"fractional arc", Bytes({11, 30, 200, 0, 5, 0x23})});
    cases.push_back({"fractional arc clockwise", Bytes({11, 30, 200, 0, 5, 0xA3})});
    cases.push_back({"fractional arc near a full circle", Bytes({11, 100, 20, 0, 4, 0x60})});
    // Its end offset below its start offset in one octant: swept back from 35 to 5 degrees, which drawing
    // does in three segments whatever the smoothness.
    cases.push_back({"fractional arc swept back", Bytes({11, 200, 30, 0, 5, 0x01}), 1e-2});
    return cases;
}

// Measuring bounds each arc exactly: the points of a drawing at the finest smoothness lie within its
// bounds and reach them to within the gaps between those points; and it leaves the pen where drawing does.
TEST_F(ShxBoundsTest, ArcsMeasureAsTheirFinestDrawing)
{
    const std::vector<ArcCase> cases = ArcCases();
    std::vector<ShxShapeDef> shapes;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto number = std::uint16_t(100 + 2 * i);
        shapes.push_back({number, "", cases[i].Arc + Bytes({0})});
        shapes.push_back({std::uint16_t(number + 1), "",
                          cases[i].Arc + Bytes({8, 127, 127, 8, Neg(-127), Neg(-127), 8, Neg(-127), Neg(-127), 0})});
    }
    auto font = Load(shapes);
    for (const bool styled : {false, true}) {
        if (styled)
            Style(*font);
        font->SetArcSmoothness(20000);
        const auto measure = [&](int Number) {
            font->CalcBounds(font->GetShapeIndex(std::uint16_t(Number)), true);
            return FontBounds(*font);
        };
        const auto draw = [&](int Number) {
            TShxNullCanvas canvas;
            font->DrawShape(&canvas, font->GetShapeIndex(std::uint16_t(Number)), 0, 0, {});
            return FontBounds(*font);
        };
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string name = cases[i].Name + (styled ? " styled" : "");
            const int number = int(100 + 2 * i);
            const Box exact = measure(number), drawn = draw(number);
            const double extent = std::max({1.0, exact.XMax - exact.XMin, exact.YMax - exact.YMin});
            EXPECT_TRUE(Within(drawn, exact, 1e-9 * extent)) << name;
            EXPECT_TRUE(Within(exact, drawn, cases[i].Gap * extent)) << name;
            const Box end = measure(number + 1), drawnEnd = draw(number + 1);
            EXPECT_TRUE(Within(end, drawnEnd, 1e-9 * extent) && Within(drawnEnd, end, 1e-9 * extent)) << name;
        }
    }
}

// Arcs at a few hundred different angles, more than are kept at once: every shape draws the same points
// whether its angles were worked out afresh or kept from an earlier shape.
TEST_F(ShxBoundsTest, ArcsDrawTheSamePointsWhateverRanBefore)
{
    std::vector<ShxShapeDef> shapes;
    for (int n = 0; n < 300; ++n)
        shapes.push_back({std::uint16_t(65 + n), "",
                          Bytes({12, 3 + n % 5, Neg(n % 7 - 3), Neg(n % 2 ? 1 + n % 127 : -(1 + n % 127)), 11, n % 256,
                                 (n * 37) % 256, 0, 2 + n % 4, (n * 13) % 256, 10, 1 + n % 3, (n * 29) % 256, 0})});
    auto font = Load(shapes);
    font->SetArcSmoothness(24);
    const auto draw = [](TShxFont& Font, int Index) {
        TShxRecordingCanvas canvas(ShxScreenPpi);
        Font.DrawShape(&canvas, Index, 0, 0, {});
        std::vector<QPoint> points;
        for (const auto& op : canvas.Ops())
            if (op.Kind == TShxRecordingCanvas::opMoveTo || op.Kind == TShxRecordingCanvas::opLineTo)
                points.push_back(op.P);
        Box b{};
        Font.GetBounds(b.XMin, b.XMax, b.YMin, b.YMax);
        return std::make_pair(points, b);
    };
    std::vector<std::pair<std::vector<QPoint>, Box>> forward;
    for (int i = 0; i < font->Count(); ++i)
        forward.push_back(draw(*font, i));
    for (int i = font->Count() - 1; i >= 0; --i) {
        ASSERT_EQ(draw(*font, i), forward[size_t(i)]) << i;
        if (i % 25 == 0) {
            auto fresh = Load({shapes[size_t(i)]});
            fresh->SetArcSmoothness(24);
            EXPECT_EQ(draw(*fresh, 0), forward[size_t(i)]) << i;
        }
    }
}

} // namespace
