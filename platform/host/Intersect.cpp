#include "host/Entities.h"
#include "host/Spline.h"

#include <optional>

namespace host {

std::optional<geom::CurveRef> CurveOf(const Entity& e)
{
    switch (e.EntityType()) {
    case acLine: {
        const auto& l = static_cast<const Line&>(e);
        return geom::Segment{ToVec(l.start), ToVec(l.end)};
    }
    // In the world: an arc seen from below runs clockwise there, so its ends change places (one seen
    // from above, its normal the world's Z but for the last digits, keeps them). A circle
    // in a tilted plane is an ellipse from above, which the crossings do not take.
    case acCircle: {
        const auto& c = static_cast<const Circle&>(e);
        const Ocs ocs = c.Frame();
        if (!ocs.Upright())
            return std::nullopt;
        return geom::Circle{ToVec(ocs.ToWorld(c.center)), c.radius};
    }
    case acArc: {
        const auto& a = static_cast<const Arc&>(e);
        const Ocs ocs = a.Frame();
        if (ocs.IsWorld())
            return geom::Arc{ToVec(a.center), a.radius, a.startAngle, a.endAngle};
        if (!ocs.Upright())
            return std::nullopt;
        const double start = ocs.WorldAngle(a.startAngle), end = ocs.WorldAngle(a.endAngle);
        const bool below = ocs.Z().z < 0;
        return geom::Arc{ToVec(ocs.ToWorld(a.center)), a.radius, below ? end : start, below ? start : end};
    }
    case acSpline:
        return &static_cast<const Spline&>(e).curve;
    default:
        return std::nullopt;
    }
}

Variant IntersectEntities(const Entity& a, const Entity& b, std::int32_t extend)
{
    if (extend < geom::ExtendNone || extend > geom::ExtendBoth)
        RaiseInvalid("Invalid argument: extend option");
    const auto ca = CurveOf(a), cb = CurveOf(b);
    if (!ca || !cb)
        Raise(automation::E_NOTIMPL, QStringLiteral("IntersectWith is not available between %1 and %2")
                                         .arg(QLatin1String(a.EntityName()), QLatin1String(b.EntityName())));
    const std::vector<geom::Vec3> points = geom::Intersect(*ca, *cb, extend);
    std::vector<double> flat;
    flat.reserve(3 * points.size());
    for (const geom::Vec3& p : points)
        flat.insert(flat.end(), {p.x, p.y, p.z});
    return Variant::Doubles(std::move(flat));
}

} // namespace host
