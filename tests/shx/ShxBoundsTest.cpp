// The bounds a shape's measuring run records: pinned for each kind of code, the same as drawing the shape
// records, and reached by the points it draws.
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
    Box Plain;  // at the default settings
    Box Styled; // smoother arcs, slanted, wider, mirrored both ways
};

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
     {-7.559055118110237, 3.7795275590551185, -24.56692913385827, 3.7795275590551185},
     {-1.0127213572199913, 14.890378439643266, -3.7795275590551185, 24.56692913385827}},
    {"octant arcs",
     Bytes({10, 2, 0x14, 10, 3, 0xB3, 0x12, 0}),
     {-12.904114251488865, 12.445580669531159, -18.707706966825196, 2.2139959847316097},
     {-12.1792612536116, 18.234637723069131, -2.2139959847316097, 18.707706966825196}},
    {"fractional arcs",
     Bytes({11, 30, 200, 0, 5, 0x23, 11, 100, 20, 0, 4, 0x95, 0}),
     {-38.4585197214898, 0, -51.6659565794847, 0},
     {-0, 62.502876515723855, -0, 51.6659565794847}},
    {"bulge arcs",
     Bytes({12, 5, 3, 60, 13, 4, Neg(-2), Neg(-90), 3, 3, 127, 0, 0, 0}),
     {0, 47.70262807014668, -0.39747793568180612, 15.118110236220465},
     {-64.57394777785818, -0, -15.118110236220465, 0.82672874109985806}},
    {"subshape",
     Bytes({2, 0x20, 1, 7, 66, 0x14, 0}),
     {0, 12.904114251488863, -6.4520571257444326, 0},
     {-16.355865605870115, -0, -0, 6.4520571257444326}},
    {"pen up and down",
     Bytes({2, 0x8C, 1, 0x40, 2, 0x24, 1, 0x18, 0}),
     {0, 15.118110236220474, -30.236220472440948, 0},
     {-13.57721516376667, 8.1017708577599308, -0, 30.236220472440948}},
    {"scale codes",
     Bytes({4, 3, 0x12, 3, 2, 10, 1, 0x44, 0}),
     {0, 22.677165354330711, 0, 11.338582677165356},
     {-32.518479032289896, -0, -11.338582677165356, -0}},
    {"push and pop",
     Bytes({5, 0x30, 10, 1, 0x12, 6, 2, 0x1C, 1, 0x14, 0}),
     {0, 11.338582677165356, -3.7795275590551185, 0.97821371377330735},
     {-14.740157480314963, 1.0127213572199913, -1.1069979923658049, 3.7795275590551185}},
    {"vertical only",
     Bytes({14, 0x40, 0x14, 14, 10, 2, 0x10, 0x1C, 14, 2, 0x3A, 0}),
     {0, 0, 0, 3.7795275590551185},
     {-1.0127213572199913, -0, -3.7795275590551185, -0}},
    {"offsets",
     Bytes({8, 5, Neg(-7), 9, 2, 3, Neg(-4), 1, 0, 0, 0}),
     {0, 26.45669291338583, -26.45669291338583, 0},
     {-30.342815358521612, -0, -0, 26.45669291338583}},
    {"benchmark stroke",
     Bytes({2,    8,    Neg(-3), 0, 1,    0x40, 0x24, 0x2C, 0x38, 2, 0x14,    1, 0x20,
            0x12, 0x1E, 10,      2, 0x14, 0x4C, 0x18, 2,    8,    6, Neg(-4), 0}),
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
            EXPECT_EQ(FontBounds(*font), one) << name;
            // The drawn points are the bounds' points rounded: the outermost ones reach the rounded bounds.
            int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
            for (const auto& op : canvas.Ops())
                if (op.Kind == TShxRecordingCanvas::opMoveTo || op.Kind == TShxRecordingCanvas::opLineTo) {
                    x0 = std::min(x0, op.P.x());
                    x1 = std::max(x1, op.P.x());
                    y0 = std::min(y0, op.P.y());
                    y1 = std::max(y1, op.P.y());
                }
            EXPECT_EQ(x0, std::lround(one.XMin)) << name;
            EXPECT_EQ(x1, std::lround(one.XMax)) << name;
            EXPECT_EQ(y0, std::lround(one.YMin)) << name;
            EXPECT_EQ(y1, std::lround(one.YMax)) << name;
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
