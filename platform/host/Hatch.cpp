#include "host/Entities.h"

#include "host/Dxf.h"

#include <limits>
#include <numbers>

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
        return {};
    case mPatternScale:
        if (!put)
            return Variant(patternScale);
        if (const double s = ToFinite(PutValue(args)); s > 0)
            patternScale = s;
        else
            RaiseInvalid("Invalid argument: pattern scale must be positive");
        return {};
    case mPatternAngle:
        if (!put)
            return Variant(patternAngle);
        patternAngle = NormalizeAngle(ToFinite(PutValue(args)));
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
    out.Int(75, 0);
    out.Int(76, patternType);
    if (!IsSolid()) {
        out.Group(52, patternAngle * DegPerRad);
        out.Group(41, patternScale);
        out.Int(77, 0);
        out.Int(78, 0);
    }
    out.Int(98, 0);
}

bool Hatch::ReadDxf(const DxfGroup& g)
{
    switch (g.code) {
    case 2:
        patternName = g.Text();
        return true;
    case 71:
        associative = g.Int() != 0;
        return true;
    case 76:
        patternType = g.Int();
        return true;
    case 52:
        patternAngle = NormalizeAngle(g.Double() / DegPerRad);
        return true;
    case 41:
        patternScale = g.Double();
        return true;
    default:
        // The boundary's groups repeat codes of other meanings: kept in order, read at the end.
        pending_.emplace_back(g.code, std::string(g.value));
        return true;
    }
}

void Hatch::EndReadDxf()
{
    // Walk the boundary: 91 loops, each 92 flags, 93 edges of type 72 with their groups, 97 sources.
    loops.clear();
    std::size_t i = 0;
    auto next = [&](int code) -> const std::string* {
        while (i < pending_.size() && pending_[i].first != code)
            ++i;
        return i < pending_.size() ? &pending_[i++].second : nullptr;
    };
    auto num = [&](int code) {
        const std::string* s = next(code);
        return s ? DxfGroup{code, *s}.Double() : 0.0;
    };
    // Flags, counts and kinds are integers: a value out of their range is a damaged file, not a cast.
    auto whole = [&](int code) {
        const std::string* s = next(code);
        return s ? DxfGroup{code, *s}.Int() : 0;
    };
    // The elevation point (10, 20, 30) comes before the boundary.
    for (const auto& [code, value] : pending_) {
        if (code == 91)
            break;
        if (code == 30)
            elevation = DxfGroup{code, value}.Double();
    }
    const std::string* count = next(91);
    const int loopCount = count ? DxfGroup{91, *count}.Int() : 0;
    // Counts come from the file: the groups that are there bound them.
    for (int l = 0; l < loopCount && i < pending_.size(); ++l) {
        HatchLoop loop;
        loop.outer = (whole(92) & 1) != 0;
        const int edges = whole(93);
        for (int k = 0; k < edges && i < pending_.size(); ++k) {
            HatchEdge e;
            if (whole(72) == 2) {
                e.kind = HatchEdge::ArcEdge;
                e.center = {num(10), num(20), 0};
                e.radius = num(40);
                // Edge angles stay as written: a whole circle runs from 0 to 360.
                e.startAngle = num(50) / DegPerRad;
                e.endAngle = num(51) / DegPerRad;
                e.counterClockwise = num(73) != 0;
            } else {
                e.start = {num(10), num(20), 0};
                e.end = {num(11), num(21), 0};
            }
            loop.edges.push_back(e);
        }
        loops.push_back(std::move(loop));
    }
    evaluated = !loops.empty();
    pending_.clear();
    pending_.shrink_to_fit();
}

void Hatch::Transform(const Affine& m)
{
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
