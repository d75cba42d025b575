#include "host/Entities.h"

#include "host/Dxf.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace host {

namespace {
enum : DISPID {
    mPatternType = KindMemberBase,
    mPatternName,
    mPatternScale,
    mPatternAngle,
    mAssociativeHatch,
    mNumberOfLoops,
    mAppendOuterLoop,
    mAppendInnerLoop,
    mEvaluate,
    mArea,
    mSetPattern,
    mElevation,
};
constexpr double DegPerRad = 180 / std::numbers::pi;
} // namespace

const MemberTable& Hatch::Members() const
{
    static const MemberTable table = EntityMembers({
        {"PatternType", mPatternType},
        {"PatternName", mPatternName},
        {"PatternScale", mPatternScale},
        {"PatternAngle", mPatternAngle},
        {"AssociativeHatch", mAssociativeHatch},
        {"NumberOfLoops", mNumberOfLoops},
        {"AppendOuterLoop", mAppendOuterLoop},
        {"AppendInnerLoop", mAppendInnerLoop},
        {"Evaluate", mEvaluate},
        {"Area", mArea},
        {"SetPattern", mSetPattern},
        {"Elevation", mElevation},
    });
    return table;
}

bool Hatch::IsSolid() const { return SameName(patternName, QStringLiteral("SOLID")); }

Variant Hatch::InvokeKind(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    // A change makes the hatch the model's: the file's form is written no more.
    if (put || id == mSetPattern || id == mAppendOuterLoop || id == mAppendInnerLoop || id == mEvaluate)
        file_.clear();
    switch (id) {
    case mPatternType:
        return Variant(patternType);
    case mPatternName:
        return Variant(patternName);
    case mSetPattern:
        args.Require(2, 2);
        if (const std::int32_t t = ToEnum(args[0]); t >= 0 && t <= 2)
            patternType = t;
        else
            RaiseInvalid("Invalid argument: pattern type");
        patternName = ToText(args[1]);
        patternLines.clear(); // another pattern: the file's lines no longer describe it
        return {};
    case mPatternScale:
        if (!put)
            return Variant(patternScale);
        if (const double s = ToFinite(PutValue(args)); s > 0) {
            ScalePattern(s / patternScale);
            patternScale = s;
        } else
            RaiseInvalid("Invalid argument: pattern scale must be positive");
        return {};
    case mPatternAngle:
        if (!put)
            return Variant(patternAngle);
        {
            const double angle = NormalizeAngle(ToFinite(PutValue(args)));
            TurnPattern(angle - patternAngle);
            patternAngle = angle;
        }
        return {};
    case mAssociativeHatch:
        if (!put)
            return Variant(associative);
        associative = PutValue(args).ToBool();
        return {};
    case mElevation:
        if (!put)
            return Variant(elevation);
        elevation = ToFinite(PutValue(args));
        return {};
    case mNumberOfLoops:
        return Variant(static_cast<std::int32_t>(loops.size()));
    case mAppendOuterLoop:
    case mAppendInnerLoop:
        args.Require(1, 1);
        AppendHatchLoop(*this, args[0], id == mAppendOuterLoop);
        return {};
    case mEvaluate:
        EvaluateHatch(*this);
        return {};
    case mArea:
        return Variant(HatchArea(*this));
    default:
        throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
    }
}

void Hatch::WriteDxf(DxfWriter& out) const
{
    out.Group(100, "AcDbHatch");
    if (!file_.empty()) {
        out.Raw(file_);
        return;
    }
    out.Point(10, {0, 0, elevation});
    out.Point(210, {0, 0, 1});
    out.Group(2, patternName);
    out.Int(70, IsSolid() ? 1 : 0);
    out.Int(71, associative ? 1 : 0);
    out.Int(91, static_cast<std::int64_t>(loops.size()));
    for (const HatchLoop& loop : loops) {
        out.Int(92, loop.outer ? 1 : 0);
        out.Int(93, static_cast<std::int64_t>(loop.edges.size()));
        for (const HatchEdge& e : loop.edges) {
            if (e.kind == HatchEdge::LineEdge) {
                out.Int(72, 1);
                out.Point2(10, e.start);
                out.Point2(11, e.end);
            } else {
                out.Int(72, 2);
                out.Point2(10, e.center);
                out.Group(40, e.radius);
                out.Group(50, e.startAngle * DegPerRad);
                out.Group(51, e.endAngle * DegPerRad);
                out.Int(73, e.counterClockwise ? 1 : 0);
            }
        }
        out.Int(97, 0);
    }
    out.Int(75, style);
    out.Int(76, patternType);
    if (!IsSolid()) {
        out.Group(52, patternAngle * DegPerRad);
        out.Group(41, patternScale);
        out.Int(77, doubled ? 1 : 0);
        out.Int(78, static_cast<std::int64_t>(patternLines.size()));
        for (const HatchPatternLine& l : patternLines) {
            out.Group(53, l.angle * DegPerRad);
            out.Group(43, l.base.x);
            out.Group(44, l.base.y);
            out.Group(45, l.offset.x);
            out.Group(46, l.offset.y);
            out.Int(79, static_cast<std::int64_t>(l.dashes.size()));
            for (double d : l.dashes)
                out.Group(49, d);
        }
    }
    out.Int(98, 0);
}

bool Hatch::ReadDxf(const DxfGroup& g)
{
    // Every group is kept as read (the hatch writes them back while unchanged) and read at the end:
    // the boundary's groups repeat codes of other meanings.
    file_.push_back({g.code, std::string(g.value)});
    return true;
}

namespace {

// The groups of a hatch read in order: each step takes the next group when it has the code asked.
struct HatchGroups {
    const RawGroups& g;
    std::size_t i = 0;
    bool Next(int code) const { return i < g.size() && g[i].code == code; }
    double Num(int code, double otherwise = 0)
    {
        return Next(code) ? DxfGroup{code, g[i++].value}.Double() : otherwise;
    }
    // Flags, counts and kinds are integers: a value out of their range is a damaged file, not a cast.
    std::int32_t Whole(int code, std::int32_t otherwise = 0)
    {
        return Next(code) ? DxfGroup{code, g[i++].value}.Int() : otherwise;
    }
    Point3 Point(int code) { return {Num(code), Num(code + 10), 0}; }
    // Skips to the next group of the code (past groups of no meaning here); false, staying, when
    // there is none.
    bool SkipTo(int code)
    {
        std::size_t k = i;
        while (k < g.size() && g[k].code != code)
            ++k;
        if (k == g.size())
            return false;
        i = k;
        return true;
    }
};

// Line edges along a curve given by its points.
void AddPolyline(HatchLoop& loop, const std::vector<Point3>& points)
{
    for (std::size_t k = 1; k < points.size(); ++k)
        loop.edges.push_back({HatchEdge::LineEdge, points[k - 1], points[k], {}, 0, 0, 0, true});
}

// The edge from a to b bulging as group 42 says (the tangent of a quarter of the included angle).
HatchEdge BulgeEdge(const Point3& a, const Point3& b, double bulge)
{
    if (bulge == 0 || !std::isfinite(bulge) || a == b)
        return {HatchEdge::LineEdge, a, b, {}, 0, 0, 0, true};
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    const double angle = 4 * std::atan(std::fabs(bulge));
    const double radius = chord / (2 * std::sin(angle / 2));
    const double toCenter = radius * std::cos(angle / 2); // from the chord's middle
    const Point3 mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
    // The centre lies left of a->b for a counter-clockwise (positive) bulge under a half turn.
    const double side = (bulge > 0) == (angle < std::numbers::pi) ? 1 : -1;
    const Point3 c{mid.x - side * toCenter * (b.y - a.y) / chord, mid.y + side * toCenter * (b.x - a.x) / chord, 0};
    HatchEdge e{HatchEdge::ArcEdge, a, b, c, radius, 0, 0, true};
    const double sa = std::atan2(a.y - c.y, a.x - c.x), sb = std::atan2(b.y - c.y, b.x - c.x);
    // Arc edges run counter-clockwise from start to end; a clockwise one swaps its ends.
    e.startAngle = NormalizeAngle(bulge > 0 ? sa : sb);
    e.endAngle = NormalizeAngle(bulge > 0 ? sb : sa);
    if (e.endAngle <= e.startAngle)
        e.endAngle += 2 * std::numbers::pi;
    return e;
}

} // namespace

void Hatch::EndReadDxf()
{
    // The boundary as the reference defines it: 91 paths, each with its flags (92); a polyline path
    // (flag 2) has 72 bulges, 73 closed, 93 vertices with 10, 20 and 42; other paths 93 edges of type
    // 72: 1 line, 2 arc, 3 ellipse, 4 spline. Each path ends with 97 sources (330 each).
    loops.clear();
    // Some writers (GDAL) put the colour after the kind's marker, where the hatch's own groups never
    // use the code: it is the hatch's colour when its common groups gave none.
    if (Color() == 256)
        if (const auto at = std::ranges::find(file_, 62, &RawGroup::code); at != file_.end()) {
            ReadCommonDxf(DxfGroup{62, at->value});
            file_.erase(at);
        }
    HatchGroups r{file_};
    while (r.i < file_.size() && file_[r.i].code != 91) {
        const auto& [code, value] = file_[r.i++];
        if (code == 2)
            patternName = DxfGroup{code, value}.Text();
        else if (code == 30)
            elevation = DxfGroup{code, value}.Double();
        else if (code == 71)
            associative = DxfGroup{code, value}.Int() != 0;
    }
    const std::int32_t loopCount = r.Whole(91);
    // Counts come from the file: the groups that are there bound them.
    for (std::int32_t l = 0; l < loopCount && r.SkipTo(92); ++l) {
        HatchLoop loop;
        const std::int32_t flags = r.Whole(92);
        loop.outer = (flags & 1) != 0;
        if (flags & 2) {
            const bool bulges = r.Whole(72) != 0;
            const bool closed = r.Whole(73) != 0;
            const std::int32_t count = r.Whole(93);
            std::vector<std::pair<Point3, double>> v;
            for (std::int32_t k = 0; k < count && r.Next(10); ++k) {
                const Point3 p = r.Point(10);
                v.emplace_back(p, bulges ? r.Num(42) : 0.0);
            }
            for (std::size_t k = 0; k + 1 < v.size() + (closed ? 1 : 0); ++k)
                loop.edges.push_back(BulgeEdge(v[k].first, v[(k + 1) % v.size()].first, v[k].second));
        } else {
            const std::int32_t count = r.Whole(93);
            for (std::int32_t k = 0; k < count && r.Next(72); ++k) {
                const std::int32_t type = r.Whole(72);
                if (type == 1) {
                    const Point3 a = r.Point(10), b = r.Point(11);
                    loop.edges.push_back({HatchEdge::LineEdge, a, b, {}, 0, 0, 0, true});
                } else if (type == 2) {
                    HatchEdge e{HatchEdge::ArcEdge, {}, {}, r.Point(10), 0, 0, 0, true};
                    e.radius = r.Num(40);
                    // Edge angles stay as written: a whole circle runs from 0 to 360.
                    e.startAngle = r.Num(50) / DegPerRad;
                    e.endAngle = r.Num(51) / DegPerRad;
                    e.counterClockwise = r.Whole(73, 1) != 0;
                    loop.edges.push_back(e);
                } else if (type == 3) {
                    // An ellipse: its centre, the end of its major axis from the centre, the ratio of
                    // the axes and the angles; held as lines along it.
                    const Point3 c = r.Point(10), major = r.Point(11);
                    const double ratio = r.Num(40, 1);
                    double a0 = r.Num(50) / DegPerRad, a1 = r.Num(51) / DegPerRad;
                    const bool ccw = r.Whole(73, 1) != 0;
                    if (!ccw) {
                        std::swap(a0, a1);
                        a0 = -a0;
                        a1 = -a1;
                    }
                    if (a1 <= a0)
                        a1 += 2 * std::numbers::pi;
                    std::vector<Point3> points;
                    constexpr int steps = 32;
                    for (int s = 0; s <= steps; ++s) {
                        const double t = a0 + (a1 - a0) * s / steps;
                        const double x = std::cos(t), y = std::sin(t) * ratio;
                        points.push_back({c.x + major.x * x - major.y * y, c.y + major.y * x + major.x * y, 0});
                    }
                    if (!ccw)
                        std::reverse(points.begin(), points.end());
                    AddPolyline(loop, points);
                } else if (type == 4) {
                    // A spline: degree, rational, periodic, knots, control points (with weights), fit
                    // points and tangents; held as lines through its control points' span.
                    r.Whole(94);
                    const bool rational = r.Whole(73) != 0;
                    r.Whole(74);
                    const std::int32_t knots = r.Whole(95), controls = r.Whole(96);
                    for (std::int32_t n = 0; n < knots && r.Next(40); ++n)
                        r.Num(40);
                    std::vector<Point3> points;
                    for (std::int32_t n = 0; n < controls && r.Next(10); ++n) {
                        points.push_back(r.Point(10));
                        if (rational)
                            r.Num(42);
                    }
                    if (r.Next(97)) {
                        const std::int32_t fit = r.Whole(97);
                        for (std::int32_t n = 0; n < fit && r.Next(11); ++n)
                            r.Point(11);
                        if (r.Next(12))
                            r.Point(12);
                        if (r.Next(13))
                            r.Point(13);
                    }
                    AddPolyline(loop, points);
                } else {
                    break; // an edge of no known kind: the path ends here
                }
            }
        }
        loops.push_back(std::move(loop));
    }
    // The pattern after the boundary: style, type, angle, scale, double, and its definition lines.
    if (r.SkipTo(75))
        style = r.Whole(75);
    patternType = r.Whole(76, patternType);
    if (r.Next(52))
        patternAngle = NormalizeAngle(r.Num(52) / DegPerRad);
    patternScale = r.Num(41, patternScale);
    doubled = r.Whole(77) != 0;
    patternLines.clear();
    const std::int32_t lines = r.Whole(78);
    for (std::int32_t n = 0; n < lines && r.Next(53); ++n) {
        HatchPatternLine l;
        l.angle = r.Num(53) / DegPerRad;
        l.base = {r.Num(43), r.Num(44), 0};
        l.offset = {r.Num(45), r.Num(46), 0};
        const std::int32_t dashes = r.Whole(79);
        for (std::int32_t d = 0; d < dashes && r.Next(49); ++d)
            l.dashes.push_back(r.Num(49));
        patternLines.push_back(std::move(l));
    }
    evaluated = !loops.empty();
}

void Hatch::ScalePattern(double factor)
{
    for (HatchPatternLine& l : patternLines) {
        l.base = {l.base.x * factor, l.base.y * factor, 0};
        l.offset = {l.offset.x * factor, l.offset.y * factor, 0};
        for (double& d : l.dashes)
            d *= factor;
    }
}

void Hatch::TurnPattern(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    for (HatchPatternLine& l : patternLines) {
        l.angle += angle;
        l.base = {l.base.x * c - l.base.y * s, l.base.x * s + l.base.y * c, 0};
        l.offset = {l.offset.x * c - l.offset.y * s, l.offset.x * s + l.offset.y * c, 0};
    }
}

void Hatch::Transform(const Affine& m)
{
    file_.clear();
    for (HatchLoop& loop : loops)
        for (HatchEdge& e : loop.edges) {
            e.start = m.Apply(e.start);
            e.end = m.Apply(e.end);
            e.center = m.Apply(e.center);
            e.radius *= m.scale;
            const double span = e.endAngle - e.startAngle; // a whole circle keeps its 360 degrees
            e.startAngle = NormalizeAngle(e.startAngle + m.rotation);
            e.endAngle = e.startAngle + span;
        }
    elevation = m.Apply({0, 0, elevation}).z;
    // The pattern's lines go with the map: their points, offsets and dashes.
    for (HatchPatternLine& l : patternLines) {
        l.base = m.Apply(l.base);
        l.offset = {m.a * l.offset.x + m.b * l.offset.y, m.d * l.offset.x + m.e * l.offset.y, 0};
        l.angle += m.rotation;
        for (double& d : l.dashes)
            d *= m.scale;
    }
    patternScale *= m.scale;
    patternAngle = NormalizeAngle(patternAngle + m.rotation);
}

namespace {
void FillArc(Arc& a, const HatchEdge& e)
{
    a.center = e.center;
    a.radius = e.radius;
    a.startAngle = e.counterClockwise ? e.startAngle : NormalizeAngle(-e.endAngle);
    a.endAngle = e.counterClockwise ? e.endAngle : NormalizeAngle(-e.startAngle);
}
} // namespace

double Hatch::DistanceTo(const Point3& p) const
{
    double best = std::numeric_limits<double>::infinity();
    Arc arc;
    for (const HatchLoop& loop : loops)
        for (const HatchEdge& e : loop.edges) {
            if (e.kind == HatchEdge::ArcEdge)
                FillArc(arc, e);
            best = std::min(best, e.kind == HatchEdge::LineEdge ? DistanceToSegment(p, e.start, e.end) : arc.DistanceTo(p));
        }
    return best;
}

void Hatch::Extents(Point3& lo, Point3& hi) const
{
    bool first = true;
    Arc arc;
    for (const HatchLoop& loop : loops)
        for (const HatchEdge& e : loop.edges) {
            Point3 a, b;
            if (e.kind == HatchEdge::LineEdge) {
                a = {std::min(e.start.x, e.end.x), std::min(e.start.y, e.end.y), 0};
                b = {std::max(e.start.x, e.end.x), std::max(e.start.y, e.end.y), 0};
            } else {
                FillArc(arc, e);
                arc.Extents(a, b);
            }
            if (first) {
                lo = a;
                hi = b;
                first = false;
            }
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), elevation};
            hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), elevation};
        }
    if (first)
        lo = hi = {0, 0, elevation};
}

} // namespace host
