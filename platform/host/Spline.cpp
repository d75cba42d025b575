#include "host/Spline.h"

#include "host/Document.h"
#include "host/Dxf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace host {

namespace {
enum : DISPID {
    mFitPoints = KindMemberBase,
    mNumberOfFitPoints,
    mStartTangent,
    mEndTangent,
    mControlPoints,
    mNumberOfControlPoints,
    mKnots,
    mDegree,
    mClosed,
};

std::vector<geom::Vec3> FitList(const Variant& v)
{
    const std::vector<double> d = ToDoubles(v);
    if (d.size() % 3 != 0)
        RaiseInvalid("Invalid argument: fit points must be given as x, y, z triples");
    std::vector<geom::Vec3> fit;
    for (std::size_t i = 0; i < d.size(); i += 3)
        fit.push_back({d[i], d[i + 1], d[i + 2]});
    return fit;
}

Variant Flat(const std::vector<geom::Vec3>& points)
{
    std::vector<double> d;
    d.reserve(points.size() * 3);
    for (const geom::Vec3& p : points)
        d.insert(d.end(), {p.x, p.y, p.z});
    return Variant::Doubles(std::move(d));
}

// An affine map applied to a direction.
geom::Vec3 Direction(const Affine& m, geom::Vec3 v)
{
    const Point3 o = m.Apply({}), e = m.Apply(ToPoint3(v));
    return {e.x - o.x, e.y - o.y, e.z - o.z};
}
} // namespace

// A file's spline: its fit points, or else its control points and knots, read at the entity's end.
struct Spline::Pending {
    std::vector<geom::Vec3> fit, controls;
    std::vector<double> knots, weights;
    geom::Vec3 startTangent, endTangent;
    int degree = 3;
    int flags = 0;
    bool approximated = false; // the curve is a cubic through points of it
    RawGroups groups;          // as read, after the subclass marker
};

namespace {

// Points along a B-spline of any degree, rational or not (de Boor's algorithm on weighted points);
// empty when its knots do not fit its control points.
std::vector<geom::Vec3> SplinePoints(const std::vector<geom::Vec3>& controls, const std::vector<double>& knots,
                                     const std::vector<double>& weights, int degree)
{
    const std::size_t n = controls.size();
    if (degree < 1 || degree > 20 || n < static_cast<std::size_t>(degree) + 1 || knots.size() != n + degree + 1)
        return {};
    const auto p = static_cast<std::size_t>(degree);
    std::vector<geom::Vec3> points;
    constexpr int perSpan = 8;
    for (std::size_t span = p; span < n; ++span) {
        const double a = knots[span], b = knots[span + 1];
        if (!(b > a))
            continue;
        for (int k = 0; k <= perSpan; ++k) {
            if (k == perSpan && span + 1 < n)
                break; // the next span begins there
            const double t = a + (b - a) * k / perSpan;
            std::vector<std::array<double, 4>> d(p + 1);
            for (std::size_t j = 0; j <= p; ++j) {
                const geom::Vec3& c = controls[span - p + j];
                const double w = weights.size() == n ? weights[span - p + j] : 1.0;
                d[j] = {c.x * w, c.y * w, c.z * w, w};
            }
            for (std::size_t r = 1; r <= p; ++r)
                for (std::size_t j = p; j >= r; --j) {
                    const std::size_t i = span - p + j;
                    const double den = knots[i + p + 1 - r] - knots[i];
                    const double alpha = den > 0 ? (t - knots[i]) / den : 0;
                    for (int c = 0; c < 4; ++c)
                        d[j][c] = (1 - alpha) * d[j - 1][c] + alpha * d[j][c];
                }
            const auto& q = d[p];
            if (q[3] != 0 && std::isfinite(q[3]))
                points.push_back({q[0] / q[3], q[1] / q[3], q[2] / q[3]});
        }
    }
    std::erase_if(points, [](const geom::Vec3& v) { return !std::isfinite(v.x + v.y + v.z); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

} // namespace

const MemberTable& Spline::Members() const
{
    static const MemberTable table = EntityMembers({
        {"FitPoints", mFitPoints},
        {"NumberOfFitPoints", mNumberOfFitPoints},
        {"StartTangent", mStartTangent},
        {"EndTangent", mEndTangent},
        {"ControlPoints", mControlPoints},
        {"NumberOfControlPoints", mNumberOfControlPoints},
        {"Knots", mKnots},
        {"Degree", mDegree},
        {"Closed", mClosed},
    });
    return table;
}

Spline::Spline() = default;
Spline::~Spline() = default;

Ptr<Entity> Spline::Create(Block&, const Args& args)
{
    args.Require(3, 3);
    Ptr<Spline> s(new Spline);
    s->Refit(FitList(args[0]), ToVec(ToPoint(args[1])), ToVec(ToPoint(args[2])));
    return s;
}

bool Spline::Exact() const
{
    return file_ && file_->approximated;
}

void Spline::Refit(std::vector<geom::Vec3> fit, geom::Vec3 startTangent, geom::Vec3 endTangent)
{
    auto c = geom::Spline::Interpolate(std::move(fit), startTangent, endTangent);
    if (!c)
        RaiseInvalid("Invalid input: the fit points do not make a spline");
    curve = std::move(*c);
    file_.reset();
}

Variant Spline::InvokeKind(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    switch (id) {
    case mFitPoints:
        if (!put)
            return Flat(curve.FitPoints());
        Refit(FitList(PutValue(args)), curve.StartTangent(), curve.EndTangent());
        return {};
    case mNumberOfFitPoints:
        return Variant(static_cast<std::int32_t>(curve.FitPoints().size()));
    case mStartTangent:
    case mEndTangent: {
        const bool start = id == mStartTangent;
        if (!put)
            return PointVariant(ToPoint3(start ? curve.StartTangent() : curve.EndTangent()));
        if (curve.FitPoints().empty())
            RaiseInvalid("Invalid input: a spline without fit points has no tangents to set");
        const geom::Vec3 t = ToVec(ToPoint(PutValue(args)));
        Refit(curve.FitPoints(), start ? t : curve.StartTangent(), start ? curve.EndTangent() : t);
        return {};
    }
    // A spline of another degree or with weights answers with its own form; a cubic one with its curve's.
    case mControlPoints:
        return Flat(Exact() ? file_->controls : curve.ControlPoints());
    case mNumberOfControlPoints:
        return Variant(static_cast<std::int32_t>(Exact() ? file_->controls.size() : curve.ControlPoints().size()));
    case mKnots:
        return Variant::Doubles(Exact() ? file_->knots : curve.Knots());
    case mDegree:
        return Variant(std::int32_t(Exact() ? file_->degree : 3));
    case mClosed:
        return Variant(file_ ? (file_->flags & 1) != 0 : curve.StartPoint() == curve.EndPoint());
    default:
        throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
    }
}

void Spline::WriteDxf(DxfWriter& out) const
{
    if (file_) {
        out.Group(100, "AcDbSpline");
        out.Raw(file_->groups);
        return;
    }
    // The curve itself as a clamped cubic B-spline whose inner knots are threefold, with the fit
    // points and tangents it was made from.
    const auto controls = curve.ControlPoints();
    const auto knots = curve.Knots();
    const auto& fit = curve.FitPoints();
    out.Group(100, "AcDbSpline");
    out.Point(210, {0, 0, 1});
    out.Int(70, 8); // planar
    out.Int(71, 3);
    out.Int(72, static_cast<std::int64_t>(knots.size()));
    out.Int(73, static_cast<std::int64_t>(controls.size()));
    out.Int(74, static_cast<std::int64_t>(fit.size()));
    out.Group(42, 1e-10);
    out.Group(43, 1e-10);
    if (!fit.empty()) {
        out.Group(44, 1e-10);
        if (curve.StartTangent() != geom::Vec3{})
            out.Point(12, ToPoint3(curve.StartTangent()));
        if (curve.EndTangent() != geom::Vec3{})
            out.Point(13, ToPoint3(curve.EndTangent()));
    }
    for (double k : knots)
        out.Group(40, k);
    for (const geom::Vec3& c : controls)
        out.Point(10, ToPoint3(c));
    for (const geom::Vec3& f : fit)
        out.Point(11, ToPoint3(f));
}

bool Spline::ReadDxf(const DxfGroup& g)
{
    if (!read_)
        read_ = std::make_unique<Pending>();
    Pending& r = *read_;
    r.groups.push_back({g.code, std::string(g.value)});
    auto coord = [&](std::vector<geom::Vec3>& list, int axis) {
        if (axis == 0)
            list.push_back({g.Double(), 0, 0});
        else if (!list.empty())
            (axis == 1 ? list.back().y : list.back().z) = g.Double();
        else
            Raise(ErrFile, QStringLiteral("SPLINE: a coordinate without its x"));
    };
    switch (g.code) {
    case 10:
        coord(r.controls, 0);
        return true;
    case 20:
        coord(r.controls, 1);
        return true;
    case 30:
        coord(r.controls, 2);
        return true;
    case 11:
        coord(r.fit, 0);
        return true;
    case 21:
        coord(r.fit, 1);
        return true;
    case 31:
        coord(r.fit, 2);
        return true;
    case 12:
        r.startTangent.x = g.Double();
        return true;
    case 22:
        r.startTangent.y = g.Double();
        return true;
    case 32:
        r.startTangent.z = g.Double();
        return true;
    case 13:
        r.endTangent.x = g.Double();
        return true;
    case 23:
        r.endTangent.y = g.Double();
        return true;
    case 33:
        r.endTangent.z = g.Double();
        return true;
    case 40:
        r.knots.push_back(g.Double());
        return true;
    case 41:
        r.weights.push_back(g.Double());
        return true;
    case 71:
        r.degree = g.Int();
        return true;
    case 70:
        r.flags = g.Int();
        return true;
    case 72:
    case 73:
    case 74:
    case 42:
    case 43:
    case 44:
    case 210:
    case 220:
    case 230:
        return true;
    default:
        return true; // kept with the rest
    }
}

void Spline::EndReadDxf()
{
    std::unique_ptr<Pending> r = std::move(read_);
    if (!r)
        Raise(ErrFile, QStringLiteral("SPLINE without points"));
    std::optional<geom::Spline> c;
    const bool rational = std::ranges::any_of(r->weights, [](double w) { return w != 1; });
    if (r->fit.size() >= 2)
        c = geom::Spline::Interpolate(r->fit, r->startTangent, r->endTangent);
    else if (r->degree == 3 && !rational && (c = geom::Spline::FromControlPoints(r->controls, r->knots)))
        ;
    // Another degree, weights or knots that do not clamp its ends (pstoedit's uniform ones): a cubic
    // through points along it.
    else if ((c = geom::Spline::Interpolate(SplinePoints(r->controls, r->knots, r->weights, r->degree), {}, {})))
        r->approximated = true;
    if (!c)
        Raise(ErrFile, QStringLiteral("SPLINE: its points make no curve"));
    curve = std::move(*c);
    file_ = std::move(r);
}

void Spline::Transform(const Affine& m)
{
    if (file_) {
        // The file's form moves with the curve: its points, and its tangents as directions.
        auto map = [&](std::vector<geom::Vec3>& list, bool direction) {
            for (geom::Vec3& v : list)
                v = direction ? Direction(m, v) : ToVec(m.Apply(ToPoint3(v)));
        };
        map(file_->controls, false);
        map(file_->fit, false);
        file_->startTangent = Direction(m, file_->startTangent);
        file_->endTangent = Direction(m, file_->endTangent);
        std::size_t control = 0, fit = 0; // one past the point whose x came last
        for (RawGroup& g : file_->groups) {
            const int axis = g.code / 10 - 1, which = g.code % 10;
            if (g.code < 10 || g.code > 33 || which > 3)
                continue;
            if (axis == 0 && which == 0)
                ++control;
            else if (axis == 0 && which == 1)
                ++fit;
            geom::Vec3* v =
                which == 0   ? (control && control <= file_->controls.size() ? &file_->controls[control - 1] : nullptr)
                : which == 1 ? (fit && fit <= file_->fit.size() ? &file_->fit[fit - 1] : nullptr)
                : which == 2 ? &file_->startTangent
                             : &file_->endTangent;
            if (v)
                g.value = DxfNumber(axis == 0 ? v->x : axis == 1 ? v->y : v->z);
        }
    }
    curve = curve.Mapped([&](geom::Vec3 p) { return ToVec(m.Apply(ToPoint3(p))); }, Direction(m, curve.StartTangent()),
                         Direction(m, curve.EndTangent()));
}

double Spline::DistanceTo(const Point3& p) const
{
    // Near enough for picking: the distance to a fine polyline along each piece.
    double best = std::numeric_limits<double>::infinity();
    for (const geom::Bezier& b : curve.Pieces()) {
        Point3 prev = ToPoint3(b.At(0));
        for (int k = 1; k <= 32; ++k) {
            const Point3 next = ToPoint3(b.At(k / 32.0));
            best = std::min(best, DistanceToSegment(p, prev, next));
            prev = next;
        }
    }
    return best;
}

void Spline::Extents(Point3& lo, Point3& hi) const
{
    lo = ToPoint3(curve.Bounds().min);
    hi = ToPoint3(curve.Bounds().max);
}

} // namespace host
