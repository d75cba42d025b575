// Hatches: solid fills and tints by their boundary, patterns as their lines clipped by it.

#include "host/SvgPainter.h"

#include "host/Entities.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host::picture {

namespace {

// Hatch pattern lines and dashes one hatch draws at most; a finer pattern is shown as a tint.
constexpr std::size_t HatchSegmentBudget = 50000;

// A family of parallel pattern lines: angle in degrees, origin, shift along and offset across between
// lines, dashes (positive dash, negative gap, 0 dot); all in millimetres at scale 1.
struct PatternLine {
    double angle, x, y, dx, dy;
    std::vector<double> dashes;
};
struct Pattern {
    const char* name;
    std::vector<PatternLine> lines;
};

// The predefined patterns a hatch names, as the standard metric pattern file defines them; a name not
// among them is drawn as ANSI31.
const std::vector<PatternLine>& PatternLines(const QString& name)
{
    static const std::vector<Pattern> patterns = {
        {"ANSI31", {{45, 0, 0, 0, 3.175, {}}}},
        {"ANSI32", {{45, 0, 0, 0, 9.525, {}}, {45, 4.49013, 0, 0, 9.525, {}}}},
        {"ANSI33", {{45, 0, 0, 0, 6.35, {}}, {45, 4.49013, 0, 4.49013, 6.35, {3.175, -1.5875}}}},
        {"ANSI34",
         {{45, 0, 0, 0, 19.05, {}},
          {45, 4.49013, 0, 0, 19.05, {}},
          {45, 8.98026, 0, 0, 19.05, {}},
          {45, 13.4704, 0, 0, 19.05, {}}}},
        {"ANSI35", {{45, 0, 0, 0, 6.35, {}}, {45, 4.49013, 0, 4.49013, 6.35, {7.9375, -1.5875, 0, -1.5875}}}},
        {"ANSI36", {{45, 0, 0, 5.55625, 3.175, {7.9375, -1.5875, 0, -1.5875}}}},
        {"ANSI37", {{45, 0, 0, 0, 3.175, {}}, {135, 0, 0, 0, 3.175, {}}}},
        {"ANSI38", {{45, 0, 0, 0, 3.175, {}}, {135, 0, 0, 6.35, 3.175, {7.9375, -4.7625}}}},
        {"LINE", {{0, 0, 0, 0, 3.175, {}}}},
        {"NET", {{0, 0, 0, 0, 3.175, {}}, {90, 0, 0, 0, 3.175, {}}}},
        {"DASH", {{0, 0, 0, 3.175, 3.175, {3.175, -3.175}}}},
    };
    for (const Pattern& pattern : patterns)
        if (SameName(name, QString::fromLatin1(pattern.name)))
            return pattern.lines;
    return patterns.front().lines;
}

// One edge of a hatch boundary as its loop walks it: from s to t, straight or round the centre from
// the angle a0 through the sweep (negative: clockwise).
struct BoundaryPiece {
    bool arc = false;
    Point3 s, t, center;
    double radius = 0, a0 = 0, sweep = 0;
};

double Apart(const Point3& a, const Point3& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A loop's edges in the order and the direction the loop walks them. An edge may be stored either way
// round (a clockwise bulge is kept as the counter-clockwise arc from its end to its start): each is
// walked from the end nearer where the one before stopped, the first one towards the second.
std::vector<BoundaryPiece> LoopPieces(const HatchLoop& loop)
{
    std::vector<BoundaryPiece> pieces;
    pieces.reserve(loop.edges.size());
    for (const HatchEdge& edge : loop.edges) {
        BoundaryPiece q;
        if (edge.kind != HatchEdge::ArcEdge) {
            q.s = edge.start;
            q.t = edge.end;
        } else {
            if (!std::isfinite(edge.radius) || !std::isfinite(edge.startAngle) || !std::isfinite(edge.endAngle))
                continue;
            const bool whole = std::abs(edge.endAngle - edge.startAngle) >= 2 * Pi - 1e-9;
            // A clockwise edge keeps its angles mirrored, as the file stores them.
            const double a0 = edge.counterClockwise ? edge.startAngle : -edge.startAngle;
            const double a1 = edge.counterClockwise ? edge.endAngle : -edge.endAngle;
            q.arc = true;
            q.center = edge.center;
            q.radius = edge.radius;
            q.a0 = a0;
            q.sweep = edge.counterClockwise ? (whole ? 2 * Pi : NormalizeAngle(a1 - a0))
                                            : (whole ? -2 * Pi : -NormalizeAngle(a0 - a1));
            q.s = {edge.center.x + edge.radius * std::cos(a0), edge.center.y + edge.radius * std::sin(a0), 0};
            q.t = {edge.center.x + edge.radius * std::cos(a0 + q.sweep),
                   edge.center.y + edge.radius * std::sin(a0 + q.sweep), 0};
        }
        pieces.push_back(q);
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        BoundaryPiece& q = pieces[k];
        bool reverse = false;
        if (k > 0) {
            reverse = Apart(pieces[k - 1].t, q.t) < Apart(pieces[k - 1].t, q.s);
        } else if (pieces.size() > 1) {
            const BoundaryPiece& next = pieces[1];
            reverse =
                std::min(Apart(q.s, next.s), Apart(q.s, next.t)) < std::min(Apart(q.t, next.s), Apart(q.t, next.t));
        }
        if (reverse) {
            std::swap(q.s, q.t);
            q.a0 += q.sweep;
            q.sweep = -q.sweep;
        }
    }
    return pieces;
}

// The hatch's boundary as closed polygons, arcs in steps of at most five degrees.
std::vector<std::vector<Point3>> BoundaryPolygons(const std::vector<std::vector<BoundaryPiece>>& loops)
{
    std::vector<std::vector<Point3>> polygons;
    for (const auto& loop : loops) {
        std::vector<Point3> poly;
        for (const BoundaryPiece& q : loop) {
            if (!q.arc) {
                poly.push_back(q.s);
                continue;
            }
            const int steps = std::clamp(int(std::ceil(std::abs(q.sweep) / (5 / DegPerRad))), 1, 720);
            for (int i = 0; i < steps; ++i) {
                const double a = q.a0 + q.sweep * i / steps;
                poly.push_back({q.center.x + q.radius * std::cos(a), q.center.y + q.radius * std::sin(a), 0});
            }
        }
        if (poly.size() >= 3)
            polygons.push_back(std::move(poly));
    }
    return polygons;
}

// The pattern's lines inside the boundary (even-odd: islands stay empty) as one path's "M x y L x y"
// pieces; false when the pattern is too fine to draw as lines.
bool PatternPath(const Hatch& h, const std::vector<std::vector<BoundaryPiece>>& loops, std::string& d)
{
    const auto polygons = BoundaryPolygons(loops);
    if (polygons.empty())
        return true;
    std::size_t segments = 0;
    // The families in drawing units: the hatch's own pattern lines as its file defines them, else the
    // predefined pattern of its name at its scale and angle.
    struct Family {
        double angle;
        Point3 origin;
        double dx, dy; // to the next line: along it and across it
        std::vector<double> dashes;
    };
    std::vector<Family> families;
    for (const HatchPatternLine& line : h.patternLines) {
        const double ux = std::cos(line.angle), uy = std::sin(line.angle);
        families.push_back({line.angle, line.base, line.offset.x * ux + line.offset.y * uy,
                            -line.offset.x * uy + line.offset.y * ux, line.dashes});
    }
    if (families.empty()) {
        const double k = h.patternScale > 0 ? h.patternScale : 1;
        const double ca = std::cos(h.patternAngle), sa = std::sin(h.patternAngle);
        for (const PatternLine& line : PatternLines(h.patternName)) {
            Family f{line.angle / DegPerRad + h.patternAngle,
                     {k * (line.x * ca - line.y * sa), k * (line.x * sa + line.y * ca), 0},
                     k * line.dx,
                     k * line.dy,
                     line.dashes};
            for (double& v : f.dashes)
                v *= k;
            families.push_back(std::move(f));
        }
    }
    std::vector<double> cuts;
    for (const Family& line : families) {
        const double ux = std::cos(line.angle), uy = std::sin(line.angle), nx = -uy, ny = ux;
        const Point3& origin = line.origin;
        const double dx = line.dx, dy = line.dy;
        if (!(std::abs(dy) >= 1e-9))
            continue;
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& poly : polygons)
            for (const Point3& q : poly) {
                lo = std::min(lo, q.x * nx + q.y * ny);
                hi = std::max(hi, q.x * nx + q.y * ny);
            }
        const double o0 = origin.x * nx + origin.y * ny, t0 = origin.x * ux + origin.y * uy;
        double k0 = (lo - o0) / dy, k1 = (hi - o0) / dy;
        if (k0 > k1)
            std::swap(k0, k1);
        if (k1 - k0 > double(HatchSegmentBudget))
            return false;
        double period = 0;
        for (double v : line.dashes)
            period += std::abs(v);
        // Counted in whole steps: far from the origin a real k would no longer move by one.
        const double first = std::ceil(k0);
        const auto rows = static_cast<std::int64_t>(std::max(0.0, std::floor(k1) - first + 1));
        for (std::int64_t row = 0; row < rows; ++row) {
            const double k = first + double(row);
            const double offset = o0 + k * dy, phase = t0 + k * dx;
            cuts.clear();
            for (const auto& poly : polygons)
                for (std::size_t i = 0; i < poly.size(); ++i) {
                    const Point3& a = poly[i];
                    const Point3& b = poly[(i + 1) % poly.size()];
                    const double da = a.x * nx + a.y * ny - offset, db = b.x * nx + b.y * ny - offset;
                    if ((da > 0) == (db > 0))
                        continue;
                    const double ta = a.x * ux + a.y * uy, tb = b.x * ux + b.y * uy;
                    cuts.push_back(ta + (tb - ta) * da / (da - db));
                }
            std::sort(cuts.begin(), cuts.end());
            auto piece = [&](double from, double to) {
                Put(d, "M ", offset * nx + from * ux, " ", offset * ny + from * uy, " L ", offset * nx + to * ux, " ",
                    offset * ny + to * uy, " ");
                ++segments;
            };
            for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
                const double from = cuts[i], to = cuts[i + 1];
                if (!(period > 0) || (to - from) / period > 1000) {
                    piece(from, to);
                } else {
                    // The dashes run from the line's own origin, repeating every period.
                    // At most the periods the piece holds (a thousand), however far it lies.
                    double pos = phase + std::floor((from - phase) / period) * period;
                    for (int n = 0; n < 1002 && pos < to && segments <= HatchSegmentBudget; ++n)
                        for (double v : line.dashes) {
                            const double len = std::abs(v);
                            if (v >= 0 && pos + len >= from && pos <= to)
                                piece(std::max(pos, from), std::min(pos + len, to));
                            pos += len;
                        }
                }
                if (segments > HatchSegmentBudget)
                    return false;
            }
        }
    }
    return true;
}

// The boundary as a path: lines and arcs, each loop closed; a whole circle as two halves, since a
// path's arc cannot end where it starts.
void BoundaryPath(const std::vector<std::vector<BoundaryPiece>>& loops, std::string& d)
{
    for (const auto& loop : loops) {
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const BoundaryPiece& q = loop[k];
            if (k == 0)
                Put(d, "M ", q.s.x, " ", q.s.y, " ");
            else if (Apart(loop[k - 1].t, q.s) > 1e-9 * std::max({1.0, std::abs(q.s.x), std::abs(q.s.y)}))
                Put(d, "L ", q.s.x, " ", q.s.y, " "); // a gap in the loop closed by a line
            if (!q.arc) {
                Put(d, "L ", q.t.x, " ", q.t.y, " ");
                continue;
            }
            const std::string_view sweep = q.sweep > 0 ? "1" : "0";
            if (std::abs(q.sweep) >= 2 * Pi)
                Put(d, "A ", q.radius, " ", q.radius, " 0 0 ", sweep, " ", 2 * q.center.x - q.s.x, " ",
                    2 * q.center.y - q.s.y, " ");
            Put(d, "A ", q.radius, " ", q.radius, " 0 ",
                std::abs(q.sweep) > Pi && std::abs(q.sweep) < 2 * Pi ? "1" : "0", " ", sweep, " ", q.t.x, " ", q.t.y,
                " ");
        }
        if (!loop.empty())
            d += "Z ";
    }
}

} // namespace

void PutHatch(Painter& p, const Hatch& hatch, const Pen& pen, const Frame& f)
{
    std::vector<std::vector<BoundaryPiece>> loops;
    loops.reserve(hatch.loops.size());
    for (const HatchLoop& loop : hatch.loops)
        loops.push_back(LoopPieces(loop));
    // The pattern's lines lie within the boundary: the boundary's extents hold the picture.
    for (const auto& loop : loops)
        for (const BoundaryPiece& q : loop) {
            Cover(p, f, q.s);
            Cover(p, f, q.t);
            if (q.arc)
                CoverArc(p, f, q.center, q.radius, q.a0, q.sweep);
        }
    // The picture is a plan view: an elevation is kept as an attribute of the hatch.
    std::string elevation;
    if (hatch.elevation != 0)
        Put(elevation, " data-elevation=\"", hatch.elevation, "\"");
    std::string d;
    if (!hatch.IsSolid() && PatternPath(hatch, loops, d)) {
        if (d.empty())
            return;
        d.pop_back();
        Put(p.out, "<path d=\"", d, "\" stroke=\"", ColorOf(pen.aci), "\" stroke-width=\"",
            WidthOf(p, pen.weight, f.scale), "\"", elevation, "/>\n");
        return;
    }
    d.clear();
    BoundaryPath(loops, d);
    if (d.empty())
        return;
    d.pop_back();
    // A solid fills its boundary; a pattern too fine for lines tints it.
    Put(p.out, "<path d=\"", d, "\" fill=\"", ColorOf(pen.aci), "\" fill-rule=\"evenodd\" stroke=\"none\"",
        hatch.IsSolid() ? "" : " fill-opacity=\"0.3\"", elevation, "/>\n");
}

} // namespace host::picture
