#include "host/Entities.h"

#include "host/Dxf.h"

#include <limits>
#include <numbers>
#include <vector>

namespace host {

namespace {
enum : DISPID {
    mCenter = KindMemberBase,
    mRadius,
    mStartAngle,
    mEndAngle,
    mStartPoint,
    mEndPoint,
    mTotalAngle,
    mArcLength,
};
constexpr double DegPerRad = 180 / std::numbers::pi;
} // namespace

const MemberTable& Arc::Members() const
{
    static const MemberTable table = EntityMembers({
        {"Center", mCenter},
        {"Radius", mRadius},
        {"StartAngle", mStartAngle},
        {"EndAngle", mEndAngle},
        {"StartPoint", mStartPoint},
        {"EndPoint", mEndPoint},
        {"TotalAngle", mTotalAngle},
        {"ArcLength", mArcLength},
        NormalEntry,
    });
    return table;
}

Point3 Arc::PointAt(double angle) const
{
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle), center.z};
}

Point3 Arc::StartPoint() const { return Frame().ToWorld(PointAt(startAngle)); }

Point3 Arc::EndPoint() const { return Frame().ToWorld(PointAt(endAngle)); }

double Arc::TotalAngle() const
{
    const double t = NormalizeAngle(endAngle - startAngle);
    return t == 0 ? 2 * std::numbers::pi : t;
}

Variant Arc::InvokeKind(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    switch (id) {
    case mCenter:
        if (!put)
            return PointVariant(Frame().ToWorld(center));
        center = Frame().FromWorld(ToPoint(PutValue(args)));
        return {};
    case mRadius:
        if (!put)
            return Variant(radius);
        if (const double r = ToFinite(PutValue(args)); r > 0)
            radius = r;
        else
            RaiseInvalid("Invalid argument: radius must be positive");
        return {};
    case mStartAngle:
        if (!put)
            return Variant(startAngle);
        startAngle = NormalizeAngle(ToFinite(PutValue(args)));
        return {};
    case mEndAngle:
        if (!put)
            return Variant(endAngle);
        endAngle = NormalizeAngle(ToFinite(PutValue(args)));
        return {};
    case mStartPoint:
        if (put)
            throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
        return PointVariant(StartPoint());
    case mEndPoint:
        if (put)
            throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
        return PointVariant(EndPoint());
    case mTotalAngle:
        return Variant(TotalAngle());
    case mArcLength:
        return Variant(TotalAngle() * radius);
    default:
        throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
    }
}

void Arc::WriteDxf(DxfWriter& out) const
{
    WriteCircleDxf(out, Thickness(), center, radius);
    WriteNormalDxf(out);
    out.Group(100, "AcDbArc");
    out.Group(50, startAngle * DegPerRad);
    out.Group(51, endAngle * DegPerRad);
}

bool Arc::ReadDxf(const DxfGroup& g)
{
    switch (g.code) {
    case 50: startAngle = NormalizeAngle(g.Double() / DegPerRad); return true;
    case 51: endAngle = NormalizeAngle(g.Double() / DegPerRad); return true;
    default: return ReadCircleDxf(g, center, radius) || ReadNormalDxf(g);
    }
}

void Arc::Transform(const Affine& m) { ChangeOcs(TurnOcs(m)); }

void Arc::ChangeOcs(const OcsChange& c)
{
    center = c.Apply(center);
    radius *= c.m.scale;
    startAngle = NormalizeAngle(startAngle + c.turn);
    endAngle = NormalizeAngle(endAngle + c.turn);
}

double Arc::DistanceTo(const Point3& p) const
{
    return DistanceToOcsArc(Frame(), p, center, radius, startAngle, TotalAngle());
}

void Arc::Extents(Point3& lo, Point3& hi) const
{
    OcsArcExtents(Frame(), center, radius, startAngle, TotalAngle(), lo, hi);
}

void OcsArcExtents(const Ocs& ocs, const Point3& center, double radius, double start, double sweep, Point3& lo,
                   Point3& hi)
{
    // The end points and the points where a world coordinate turns: in an upright system the
    // quadrant points, in a tilted one where each coordinate of x cos t + y sin t is extreme.
    auto covers = [&](double angle) { return NormalizeAngle(angle - start) <= sweep; };
    auto at = [&](double angle) {
        return ocs.ToWorld({center.x + radius * std::cos(angle), center.y + radius * std::sin(angle), center.z});
    };
    auto add = [&](const Point3& w) {
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    };
    lo = hi = at(start);
    add(at(start + sweep));
    static constexpr double dx[] = {1, 0, -1, 0}, dy[] = {0, 1, 0, -1};
    for (int q = 0; q < 4; ++q)
        if (covers(q * std::numbers::pi / 2))
            add(ocs.ToWorld({center.x + radius * dx[q], center.y + radius * dy[q], center.z}));
    if (!ocs.Upright())
        for (int axis = 0; axis < 3; ++axis) {
            auto pick = [&](const Point3& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
            const double t = std::atan2(pick(ocs.Y()), pick(ocs.X()));
            for (double a : {t, t + std::numbers::pi})
                if (covers(NormalizeAngle(a)))
                    add(at(a));
        }
}

double DistanceToOcsArc(const Ocs& ocs, const Point3& p, const Point3& center, double radius, double start,
                        double sweep)
{
    auto at = [&](double a) {
        return Point3{center.x + radius * std::cos(a), center.y + radius * std::sin(a), center.z};
    };
    if (ocs.Upright()) {
        const Point3 q = ocs.FromWorld(p);
        if (NormalizeAngle(std::atan2(q.y - center.y, q.x - center.x) - start) <= sweep)
            return std::abs(std::hypot(q.x - center.x, q.y - center.y) - radius);
        const Point3 s = at(start), e = at(start + sweep);
        return std::min(std::hypot(q.x - s.x, q.y - s.y), std::hypot(q.x - e.x, q.y - e.y));
    }
    // A tilted circle is an ellipse from above: the distance to a fine polygon on it.
    constexpr int Steps = 256;
    double best = std::numeric_limits<double>::infinity();
    Point3 prev = ocs.ToWorld(at(start));
    for (int i = 1; i <= Steps; ++i) {
        const Point3 next = ocs.ToWorld(at(start + sweep * i / Steps));
        best = std::min(best, DistanceToSegment(p, prev, next));
        prev = next;
    }
    return best;
}

} // namespace host
