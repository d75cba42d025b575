#include "host/Document.h"
#include "host/Entities.h"
#include "host/Spline.h"

namespace host {

namespace {

geom::Curve CurveOfBoundary(const Entity& e)
{
    const auto c = CurveOf(e);
    if (!c || std::holds_alternative<const geom::Spline*>(*c))
        RaiseInvalid("Invalid input: a hatch boundary is made of lines, arcs and circles");
    return std::visit(
        [](const auto& v) -> geom::Curve {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, const geom::Spline*>)
                return *v;
            else
                return v;
        },
        *c);
}

HatchEdge EdgeOf(const geom::Curve& c, bool reversed)
{
    HatchEdge e;
    if (auto* s = std::get_if<geom::Segment>(&c)) {
        e.start = ToPoint3(reversed ? s->b : s->a);
        e.end = ToPoint3(reversed ? s->a : s->b);
        return e;
    }
    e.kind = HatchEdge::ArcEdge;
    if (auto* ci = std::get_if<geom::Circle>(&c)) {
        e.center = ToPoint3(ci->center);
        e.radius = ci->radius;
        e.startAngle = 0;
        e.endAngle = geom::TwoPi;
        return e;
    }
    const auto& a = std::get<geom::Arc>(c);
    e.center = ToPoint3(a.center);
    e.radius = a.radius;
    // A clockwise edge keeps its angles mirrored, as the file stores them; the end angle lies the
    // sweep beyond the start (270 to 360 degrees, not 270 to 0).
    e.counterClockwise = !reversed;
    e.startAngle = reversed ? NormalizeAngle(-a.end) : a.start;
    e.endAngle = e.startAngle + a.Sweep();
    return e;
}

geom::Loop LoopOf(const HatchLoop& loop)
{
    geom::Loop g;
    for (const HatchEdge& e : loop.edges) {
        if (e.kind == HatchEdge::LineEdge) {
            g.edges.push_back(geom::Segment{ToVec(e.start), ToVec(e.end)});
            g.reversed.push_back(false);
        } else {
            const double s = e.counterClockwise ? e.startAngle : NormalizeAngle(-e.endAngle);
            const double t = e.counterClockwise ? e.endAngle : NormalizeAngle(-e.startAngle);
            g.edges.push_back(geom::Arc{ToVec(e.center), e.radius, s, t});
            g.reversed.push_back(!e.counterClockwise);
        }
    }
    return g;
}

} // namespace

void AppendHatchLoop(Hatch& hatch, const Variant& objects, bool outer)
{
    const Variant& list = objects.Deref();
    if (!list.IsArray() || list.ArrayData().Length() == 0)
        RaiseInvalid("Invalid argument: an array of boundary objects is required");
    // The edges are copied: the boundary objects may be deleted afterwards.
    std::vector<geom::Curve> edges;
    double z = 0;
    for (std::int32_t i = list.LowBound(); i <= list.HighBound(); ++i) {
        auto* e = HostCast<Entity>(list.Element(i));
        if (!e || e->Erased())
            RaiseInvalid("Invalid argument: the boundary holds something that is not a drawing object");
        edges.push_back(CurveOfBoundary(*e));
        if (i == list.LowBound()) {
            Point3 lo, hi;
            e->Extents(lo, hi);
            z = lo.z;
        }
    }
    auto loop = geom::CloseLoop(std::move(edges));
    if (!loop)
        RaiseInvalid("Invalid input: the boundary does not close");
    HatchLoop h;
    h.outer = outer;
    for (std::size_t i = 0; i < loop->edges.size(); ++i)
        h.edges.push_back(EdgeOf(loop->edges[i], loop->reversed[i]));
    // The first boundary sets the hatch's plane, as the host's hatch takes its boundary's elevation.
    if (hatch.loops.empty())
        hatch.elevation = z;
    hatch.loops.push_back(std::move(h));
    hatch.evaluated = false;
}

void EvaluateHatch(Hatch& hatch)
{
    if (hatch.loops.empty())
        RaiseInvalid("Invalid input: the hatch has no boundary");
    hatch.evaluated = true;
}

double HatchArea(const Hatch& hatch)
{
    double area = 0;
    for (const HatchLoop& loop : hatch.loops)
        area += (loop.outer ? 1 : -1) * LoopOf(loop).Area();
    return area;
}

} // namespace host
