#pragma once
// Centre lines and hole symbols: the crossing axes of a circle, the thread arc's angles, the solid fill
// of a sector of a circle, the lines of a hole seen from the side, and the pictures of the axes and
// holes dialogs, drawn from the same geometry.

#include "automation/Automation.h"
#include "core/VeldorOptions.h"

#include <QPixmap>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

// The two axis lines of a circle centred on C, each reaching L from the centre: the vertical one first,
// then the horizontal one, at the centre's elevation.
std::array<std::pair<automation::Variant, automation::Variant>, 2> AxisCross(const automation::Variant& C, double L);

// A thread arc's end as stored (steps of 15 degrees), in radians.
inline double ThreadAngleRad(int Steps)
{
    return Steps * 15 * std::numbers::pi / 180;
}

// Sectors a fill can take; anything else is no fill at all.
inline bool IsFillSector(int Sector)
{
    return Sector >= 0 && Sector <= 10;
}

// Fills Sector of the circle (centre C, radius R) with solid hatches added to Space: 0 has the circle
// entity itself as its boundary, 1..8 one quadrant or half, 9 and 10 two opposite quadrants on two
// hatches. The first hatch is associative when FirstAssociative, a second one always. Style gets each
// hatch once it has its boundary. A sector outside 0..10 adds nothing. A hatch whose boundary the host
// refuses is deleted before the error passes on: a hatch without a boundary is no drawn result.
void AddSectorFill(const automation::Variant& Space, const automation::Variant& Circle, int Sector, double R,
                   const automation::Variant& C, bool FirstAssociative,
                   const std::function<void(const automation::Variant&)>& Style);

// ---- A hole seen from the side -----------------------------------------------------------------------

enum class TProfileStyle { Outline, Thread, Axis };

template <class TPoint> struct TProfileLine {
    TPoint A, B;
    TProfileStyle Style = TProfileStyle::Outline;
};

// What the side view needs of the hole options. Angles are full angles in degrees.
struct THoleProfile {
    THoleShape Shape = hsSimple;
    bool Through = false;
    bool UseThread = false;
    bool UseAxes = false;
    double HoleDia = 5, HoleDep = 10, HoleAng = 120;
    double GrooveDia = 10, GrooveDep = 5, GrooveAng = 90;
    double Step = 1;      // thread pitch
    double Extension = 2; // of the axis beyond the hole
};

// The lines of a hole from P1 towards Pick2, in drawing order. A blind hole is HoleDep deep and the
// second pick gives only its direction; a through hole ends at Pick2. G gives Polar(P, angle,
// distance) and Angle(P, Q) over its Point type.
template <class Plane>
std::vector<TProfileLine<typename Plane::Point>>
HoleSideView(const Plane& G, const THoleProfile& H, const typename Plane::Point& P1, const typename Plane::Point& Pick2)
{
    using P = typename Plane::Point;
    constexpr double pi = std::numbers::pi;
    std::vector<TProfileLine<P>> out;
    const double A = G.Angle(P1, Pick2);
    const double R = H.HoleDia / 2, s = H.Step, g = H.GrooveDia / 2;
    const P P2 = H.Through ? Pick2 : G.Polar(P1, A, H.HoleDep);
    // X + a·u + b·n, u along the hole, n across it to the left.
    auto at = [&](const P& X, double a, double b) {
        const P Y = a == 0 ? X : G.Polar(X, a > 0 ? A : A + pi, std::abs(a));
        return b == 0 ? Y : G.Polar(Y, b > 0 ? A + pi / 2 : A + 3 * pi / 2, std::abs(b));
    };
    auto line = [&out](const P& From, const P& To, TProfileStyle Style) { out.push_back({From, To, Style}); };
    const TProfileStyle wall = H.UseThread ? TProfileStyle::Thread : TProfileStyle::Outline;
    constexpr TProfileStyle outline = TProfileStyle::Outline;
    auto drillPoint = [&] {
        if (H.Through)
            return;
        const P B1 = at(P2, 0, R), B2 = at(P2, 0, -R);
        const P T = at(P1, H.HoleDep + R / std::tan(H.HoleAng / 2 * pi / 180), 0);
        line(B1, B2, outline);
        line(B1, T, outline);
        line(B2, T, outline);
    };
    // Where the walls start: the bottom of the chamfer or step.
    double e = 0;
    switch (H.Shape) {
    case hsChamfer:
        e = (H.GrooveDia - H.HoleDia) / (2 * std::tan(H.GrooveAng / 2 * pi / 180));
        line(at(P1, e, R), at(P2, 0, R), wall);
        line(at(P1, e, R), at(P1, 0, g), outline);
        line(at(P1, e, -R), at(P2, 0, -R), wall);
        line(at(P1, e, -R), at(P1, 0, -g), outline);
        line(at(P1, e, R), at(P1, e, -R), outline);
        break;
    case hsStepped:
        e = H.GrooveDep;
        line(at(P1, e, R), at(P2, 0, R), wall);
        line(at(P1, 0, g), at(P1, e, g), outline);
        line(at(P1, e, -R), at(P2, 0, -R), wall);
        line(at(P1, 0, -g), at(P1, e, -g), outline);
        line(at(P1, e, g), at(P1, e, -g), outline);
        break;
    default:
        line(at(P1, 0, R), at(P2, 0, R), wall);
        line(at(P1, 0, -R), at(P2, 0, -R), wall);
        break;
    }
    drillPoint();
    if (H.UseThread) {
        line(at(P1, e, R - s), at(P2, 0, R - s), outline);
        line(at(P1, e, -(R - s)), at(P2, 0, -(R - s)), outline);
    }
    if (H.UseAxes)
        line(at(P1, -H.Extension, 0), at(P2, H.Extension, 0), TProfileStyle::Axis);
    return out;
}

// ---- Pictures ------------------------------------------------------------------------------------------

// A circle with the part of Sector filled, Size pixels square on a transparent ground.
QPixmap FillSectorPicture(int Sector, int Size, const QColor& Color = Qt::black);
// The mode buttons of the axes dialog: a circle with its axes, or an axis line through two points.
QPixmap AxesModePicture(bool Circles, int Size, const QColor& Color = Qt::black);

enum class THolePicture { Through, Closed, Chamfer, Stepped, TopView, SideView };
// The hole-type and view buttons of the holes dialog, Width x Height pixels.
QPixmap HolePicture(THolePicture Kind, int Width, int Height, const QColor& Color = Qt::black);
