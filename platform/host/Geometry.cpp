#include "host/Geometry.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace host::geom {

double Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(Vec3 a)
{
    return std::sqrt(Dot(a, a));
}
double Distance(Vec3 a, Vec3 b)
{
    return Length(b - a);
}

Vec3 Lerp(Vec3 a, Vec3 b, double t)
{
    if (t == 0)
        return a;
    if (t == 1)
        return b;
    return a * (1 - t) + b * t;
}

bool IsFinite(Vec3 a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

double NormalizeAngle(double a)
{
    a = std::fmod(a, TwoPi);
    if (a < 0)
        a += TwoPi;
    return a >= TwoPi ? 0 : a;
}

double ArcSweep(double start, double end)
{
    const double s = NormalizeAngle(end - start);
    return s == 0 ? TwoPi : s;
}

Vec3 PointOnCircle(Vec3 center, double radius, double angle)
{
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle), center.z};
}

void Box::Add(Vec3 p)
{
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Box::Add(const Box& b)
{
    if (!b.Empty()) {
        Add(b.min);
        Add(b.max);
    }
}

bool Arc::Contains(double angle, double tolerance) const
{
    const double d = NormalizeAngle(angle - start);
    return d <= Sweep() + tolerance || d >= TwoPi - tolerance;
}

namespace {

// Plane helpers: the crossings are found in the XY plane; z must agree.
double Cross2(Vec3 a, Vec3 b)
{
    return a.x * b.y - a.y * b.x;
}
double Dot2(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y;
}
Vec3 Perp2(Vec3 a)
{
    return {-a.y, a.x, 0};
}

double Extent(const Box& b)
{
    if (b.Empty())
        return 0;
    return std::max({std::fabs(b.min.x), std::fabs(b.min.y), std::fabs(b.min.z), std::fabs(b.max.x), std::fabs(b.max.y),
                     std::fabs(b.max.z)});
}

// The distance below which two points of a drawing of that extent count as one.
double ToleranceFor(double extent)
{
    return 1e-11 * std::max(1.0, extent);
}

bool Overlap2(const Box& a, const Box& b, double tol)
{
    return a.min.x <= b.max.x + tol && b.min.x <= a.max.x + tol && a.min.y <= b.max.y + tol && b.min.y <= a.max.y + tol;
}

Vec3 Lerp(Vec3 a, Vec3 b, double t, double snapTolerance)
{
    if (std::fabs(t) <= snapTolerance)
        return a;
    if (std::fabs(t - 1) <= snapTolerance)
        return b;
    return geom::Lerp(a, b, t);
}

// Polynomials of degree up to 6 in power basis, lowest coefficient first.
struct Poly {
    double c[7] = {};
    int degree = 0;
    double operator()(double t) const
    {
        double v = c[degree];
        for (int i = degree - 1; i >= 0; --i)
            v = v * t + c[i];
        return v;
    }
    Poly Derivative() const
    {
        Poly d;
        d.degree = std::max(0, degree - 1);
        for (int i = 1; i <= degree; ++i)
            d.c[i - 1] = c[i] * i;
        return d;
    }
};

Poly Product(const Poly& a, const Poly& b)
{
    Poly p;
    p.degree = a.degree + b.degree;
    for (int i = 0; i <= a.degree; ++i)
        for (int j = 0; j <= b.degree; ++j)
            p.c[i + j] += a.c[i] * b.c[j];
    return p;
}

// A root of p inside (lo, hi), where p changes sign: Newton's steps kept inside the bracket.
double Bracketed(const Poly& p, const Poly& dp, double lo, double hi)
{
    double flo = p(lo);
    double x = 0.5 * (lo + hi);
    for (int i = 0; i < 100 && hi - lo > 1e-16; ++i) {
        const double fx = p(x);
        if (fx == 0)
            return x;
        if ((fx < 0) == (flo < 0)) {
            lo = x;
            flo = fx;
        } else {
            hi = x;
        }
        const double d = dp(x);
        double next = d != 0 ? x - fx / d : lo;
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi);
        if (next == x)
            break;
        x = next;
    }
    return x;
}

// A polynomial's few roots, kept on the stack: a crossing test finds them for every curve it meets.
using RootList = QVarLengthArray<double, 16>;

// The roots of p in [lo, hi], ascending. A value within eps of zero at an end or at a turning point
// counts as a root there, so touching points and roots at the ends are not lost to rounding.
void Roots(const Poly& p, double lo, double hi, double eps, RootList& out)
{
    RootList xs{lo};
    if (p.degree >= 2) {
        RootList turns;
        Roots(p.Derivative(), lo, hi, 0, turns);
        for (double t : turns)
            if (t > xs.back() && t < hi)
                xs.push_back(t);
    }
    xs.push_back(hi);
    const Poly dp = p.Derivative();
    double lastRoot = -1e300;
    auto add = [&](double t) {
        if (t - lastRoot > 1e-15) {
            out.push_back(t);
            lastRoot = t;
        }
    };
    double fPrev = p(xs[0]);
    if (std::fabs(fPrev) <= eps)
        add(xs[0]);
    for (qsizetype i = 1; i < xs.size(); ++i) {
        const double f = p(xs[i]);
        const bool nearPrev = std::fabs(fPrev) <= eps, near = std::fabs(f) <= eps;
        if (!nearPrev && !near && (f < 0) != (fPrev < 0))
            add(Bracketed(p, dp, xs[i - 1], xs[i]));
        if (near)
            add(xs[i]);
        fPrev = f;
    }
}

// Cubic coefficients of one coordinate of a Bézier piece.
Poly CubicOf(double p0, double p1, double p2, double p3)
{
    Poly p;
    p.degree = 3;
    p.c[0] = p0;
    p.c[1] = 3 * (p1 - p0);
    p.c[2] = 3 * (p0 - 2 * p1 + p2);
    p.c[3] = p3 - p0 + 3 * (p1 - p2);
    return p;
}

struct Hit {
    Vec3 p;
    double ta, tb; // parameters along the first and the second curve
};

// The parameter of a point along a circle or an arc, measured from the arc's start.
double AngleParam(const Arc* arc, double angle)
{
    if (!arc)
        return NormalizeAngle(angle);
    const double d = NormalizeAngle(angle - arc->start);
    return d > arc->Sweep() + 1e-9 ? d - TwoPi : d;
}

struct Round {
    Vec3 center;
    double radius;
    const Arc* arc; // nullptr: the full circle
};

void LineLine(const Segment& a, bool extA, const Segment& b, bool extB, double tol, std::vector<Hit>& out)
{
    const Vec3 d = a.b - a.a, e = b.b - b.a;
    const double la = std::hypot(d.x, d.y), lb = std::hypot(e.x, e.y);
    const double denom = Cross2(d, e);
    if (la == 0 || lb == 0 || std::fabs(denom) <= 1e-13 * la * lb)
        return;
    const Vec3 w = b.a - a.a;
    const double s = Cross2(w, e) / denom, u = Cross2(w, d) / denom;
    const double ts = tol / la, tu = tol / lb;
    if (!extA && (s < -ts || s > 1 + ts))
        return;
    if (!extB && (u < -tu || u > 1 + tu))
        return;
    const Vec3 pa = Lerp(a.a, a.b, s, ts), pb = Lerp(b.a, b.b, u, tu);
    if (std::fabs(pa.z - pb.z) > tol)
        return;
    const bool bEnd = std::fabs(u) <= tu || std::fabs(u - 1) <= tu;
    out.push_back({bEnd ? pb : pa, s, u});
}

void LineRound(const Segment& l, bool extL, const Round& r, double tol, std::vector<Hit>& out)
{
    const Vec3 d = l.b - l.a;
    const double dd = Dot2(d, d);
    if (dd == 0)
        return;
    const double len = std::sqrt(dd), ts = tol / len;
    const double s0 = Dot2(r.center - l.a, d) / dd;
    const Vec3 foot = l.a + d * s0;
    const double dist = std::hypot(foot.x - r.center.x, foot.y - r.center.y);
    if (dist > r.radius + tol)
        return;
    const double h = dist >= r.radius - tol ? 0 : std::sqrt(r.radius * r.radius - dist * dist) / len;
    const double params[2] = {s0 - h, s0 + h};
    for (int i = 0; i < (h == 0 ? 1 : 2); ++i) {
        const double s = params[i];
        if (!extL && (s < -ts || s > 1 + ts))
            continue;
        const Vec3 p = Lerp(l.a, l.b, s, ts);
        if (std::fabs(p.z - r.center.z) > tol)
            continue;
        const double angle = std::atan2(p.y - r.center.y, p.x - r.center.x);
        if (r.arc && !r.arc->Contains(angle, tol / r.radius))
            continue;
        out.push_back({p, s, AngleParam(r.arc, angle)});
    }
}

void RoundRound(const Round& a, const Round& b, double tol, std::vector<Hit>& out)
{
    const Vec3 v = b.center - a.center;
    const double d = std::hypot(v.x, v.y);
    if (d <= tol || std::fabs(a.center.z - b.center.z) > tol)
        return;
    if (d > a.radius + b.radius + tol || d < std::fabs(a.radius - b.radius) - tol)
        return;
    const double along = (a.radius * a.radius - b.radius * b.radius + d * d) / (2 * d);
    const double h2 = a.radius * a.radius - along * along;
    const double h = h2 <= 2 * a.radius * tol ? 0 : std::sqrt(h2);
    const Vec3 u = v * (1 / d), n = Perp2(u);
    const Vec3 mid = a.center + u * along;
    for (int sign : {-1, 1}) {
        if (h == 0 && sign > 0)
            break;
        Vec3 p = mid + n * (sign * h);
        p.z = a.center.z;
        const double angA = std::atan2(p.y - a.center.y, p.x - a.center.x);
        const double angB = std::atan2(p.y - b.center.y, p.x - b.center.x);
        if (a.arc && !a.arc->Contains(angA, tol / a.radius))
            continue;
        if (b.arc && !b.arc->Contains(angB, tol / b.radius))
            continue;
        out.push_back({p, AngleParam(a.arc, angA), AngleParam(b.arc, angB)});
    }
}

void SplineLine(const Spline& s, const Segment& l, bool extL, double tol, std::vector<Hit>& out)
{
    const Vec3 e = l.b - l.a;
    const double ee = Dot2(e, e);
    if (ee == 0)
        return;
    const Vec3 n = Perp2(e);
    const double len = std::sqrt(ee), epsF = tol * len, ts = tol / len;
    Box lb;
    lb.Add(l.a);
    lb.Add(l.b);
    RootList roots;
    const auto& pieces = s.Pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Bezier& b = pieces[i];
        double f[4];
        bool above = true, below = true;
        for (int k = 0; k < 4; ++k) {
            f[k] = Dot2(n, b.p[k] - l.a);
            above = above && f[k] > epsF;
            below = below && f[k] < -epsF;
        }
        // The piece lies within the hull of its control points.
        if (above || below || (!extL && !Overlap2(s.PieceBounds()[i], lb, tol)))
            continue;
        roots.clear();
        Roots(CubicOf(f[0], f[1], f[2], f[3]), 0, 1, epsF, roots);
        for (double t : roots) {
            const Vec3 p = b.At(t);
            const double u = Dot2(p - l.a, e) / ee;
            if (!extL && (u < -ts || u > 1 + ts))
                continue;
            if (std::fabs(p.z - geom::Lerp(l.a, l.b, u).z) > tol)
                continue;
            out.push_back({p, double(i) + t, u});
        }
    }
}

void SplineRound(const Spline& s, const Round& r, double tol, std::vector<Hit>& out)
{
    Box rb;
    rb.Add(r.center - Vec3{r.radius, r.radius, 0});
    rb.Add(r.center + Vec3{r.radius, r.radius, 0});
    const double epsF = 2 * r.radius * tol + tol * tol, inner = r.radius - tol;
    RootList roots;
    const auto& pieces = s.Pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Bezier& b = pieces[i];
        if (!Overlap2(s.PieceBounds()[i], rb, tol))
            continue;
        bool inside = true;
        for (const Vec3& q : b.p)
            inside = inside && std::hypot(q.x - r.center.x, q.y - r.center.y) < inner;
        if (inside)
            continue;
        const Poly x =
            CubicOf(b.p[0].x - r.center.x, b.p[1].x - r.center.x, b.p[2].x - r.center.x, b.p[3].x - r.center.x);
        const Poly y =
            CubicOf(b.p[0].y - r.center.y, b.p[1].y - r.center.y, b.p[2].y - r.center.y, b.p[3].y - r.center.y);
        Poly g = Product(x, x);
        const Poly yy = Product(y, y);
        for (int k = 0; k <= 6; ++k)
            g.c[k] += yy.c[k];
        g.c[0] -= r.radius * r.radius;
        roots.clear();
        Roots(g, 0, 1, epsF, roots);
        for (double t : roots) {
            const Vec3 p = b.At(t);
            if (std::fabs(p.z - r.center.z) > tol)
                continue;
            const double angle = std::atan2(p.y - r.center.y, p.x - r.center.x);
            if (r.arc && !r.arc->Contains(angle, tol / r.radius))
                continue;
            out.push_back({p, double(i) + t, AngleParam(r.arc, angle)});
        }
    }
}

Bezier Half(const Bezier& b, bool second)
{
    const Vec3 a = geom::Lerp(b.p[0], b.p[1], 0.5), m = geom::Lerp(b.p[1], b.p[2], 0.5),
               c = geom::Lerp(b.p[2], b.p[3], 0.5);
    const Vec3 d = geom::Lerp(a, m, 0.5), e = geom::Lerp(m, c, 0.5), f = geom::Lerp(d, e, 0.5);
    return second ? Bezier{{f, e, c, b.p[3]}} : Bezier{{b.p[0], a, d, f}};
}

Box HullBox(const Bezier& b)
{
    Box box;
    for (const Vec3& q : b.p)
        box.Add(q);
    return box;
}

// Two pieces: halve both while the hulls of their control points meet, then settle the crossing
// by Newton's method on the whole pieces.
void PiecePiece(const Bezier& a, const Bezier& b, double offA, double offB, double tol, std::vector<Hit>& out)
{
    struct Job {
        Bezier a, b;
        double ta, tb, width;
    };
    std::vector<Job> jobs{{a, b, 0, 0, 1}};
    int budget = 1 << 16; // curves lying on each other would halve without end
    while (!jobs.empty() && budget-- > 0) {
        const Job j = jobs.back();
        jobs.pop_back();
        const Box ba = HullBox(j.a), bb = HullBox(j.b);
        if (!Overlap2(ba, bb, tol))
            continue;
        const double size =
            std::max({ba.max.x - ba.min.x, ba.max.y - ba.min.y, bb.max.x - bb.min.x, bb.max.y - bb.min.y});
        if (size > 1e3 * tol && j.width > 1e-9) {
            const double w = j.width / 2;
            for (int i = 0; i < 2; ++i)
                for (int k = 0; k < 2; ++k)
                    jobs.push_back({Half(j.a, i), Half(j.b, k), j.ta + i * w, j.tb + k * w, w});
            continue;
        }
        double t = j.ta + j.width / 2, u = j.tb + j.width / 2;
        for (int i = 0; i < 30; ++i) {
            // Solve da·dt − db·du = −(A(t) − B(u)) in the plane.
            const Vec3 r = a.At(t) - b.At(u), da = a.Derivative(t), db = b.Derivative(u);
            const double det = Cross2(db, da);
            if (det == 0)
                break;
            const double dt = Cross2(r, db) / det, du = Cross2(r, da) / det;
            t = std::clamp(t + dt, 0.0, 1.0);
            u = std::clamp(u + du, 0.0, 1.0);
            if (std::fabs(dt) < 1e-16 && std::fabs(du) < 1e-16)
                break;
        }
        const Vec3 pa = a.At(t), pb = b.At(u);
        if (std::hypot(pa.x - pb.x, pa.y - pb.y) <= tol && std::fabs(pa.z - pb.z) <= tol)
            out.push_back({pa, offA + t, offB + u});
    }
}

void SplineSpline(const Spline& a, const Spline& b, double tol, std::vector<Hit>& out)
{
    for (std::size_t i = 0; i < a.Pieces().size(); ++i)
        for (std::size_t k = 0; k < b.Pieces().size(); ++k)
            if (Overlap2(a.PieceBounds()[i], b.PieceBounds()[k], tol))
                PiecePiece(a.Pieces()[i], b.Pieces()[k], double(i), double(k), tol, out);
}

void Swap(std::vector<Hit>& hits)
{
    for (Hit& h : hits)
        std::swap(h.ta, h.tb);
}

Round RoundOf(const Circle& c)
{
    return {c.center, c.radius, nullptr};
}
Round RoundOf(const Arc& a, bool extend)
{
    return {a.center, a.radius, extend ? nullptr : &a};
}

} // namespace

Vec3 Bezier::At(double t) const
{
    if (t <= 0)
        return p[0];
    if (t >= 1)
        return p[3];
    const Vec3 a = geom::Lerp(p[0], p[1], t), b = geom::Lerp(p[1], p[2], t), c = geom::Lerp(p[2], p[3], t);
    const Vec3 d = geom::Lerp(a, b, t), e = geom::Lerp(b, c, t);
    return geom::Lerp(d, e, t);
}

Vec3 Bezier::Derivative(double t) const
{
    const Vec3 a = (p[1] - p[0]) * 3, b = (p[2] - p[1]) * 3, c = (p[3] - p[2]) * 3;
    const double s = 1 - t;
    return a * (s * s) + b * (2 * s * t) + c * (t * t);
}

Box Bezier::Bounds() const
{
    Box b;
    b.Add(p[0]);
    b.Add(p[3]);
    // Extremes where a coordinate's derivative, a quadratic, vanishes.
    for (int axis = 0; axis < 3; ++axis) {
        auto c = [&](int k) { return axis == 0 ? p[k].x : axis == 1 ? p[k].y : p[k].z; };
        const Poly d = CubicOf(c(0), c(1), c(2), c(3)).Derivative();
        RootList roots;
        if (d.c[2] == 0 && d.c[1] == 0)
            continue;
        Roots(d, 0, 1, 0, roots);
        for (double t : roots)
            b.Add(At(t));
    }
    return b;
}

std::optional<Spline> Spline::Interpolate(std::vector<Vec3> fit, Vec3 startTangent, Vec3 endTangent)
{
    const std::size_t n = fit.size();
    if (n < 2 || !IsFinite(startTangent) || !IsFinite(endTangent))
        return std::nullopt;
    Box all;
    for (const Vec3& p : fit) {
        if (!IsFinite(p))
            return std::nullopt;
        all.Add(p);
    }
    std::vector<double> h(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = Distance(fit[i], fit[i + 1]);
        if (h[i] <= ToleranceFor(Extent(all)))
            return std::nullopt;
    }
    // The derivatives at the fit points (per unit of chord length): a tridiagonal system, solved
    // by elimination. An end with a tangent takes its direction; a free end has no curvature.
    std::vector<double> lo(n), di(n), up(n);
    std::vector<Vec3> rhs(n), d(n);
    const double t0 = Length(startTangent), t1 = Length(endTangent);
    if (t0 > 0) {
        di[0] = 1;
        rhs[0] = startTangent * (1 / t0);
    } else {
        di[0] = 2;
        up[0] = 1;
        rhs[0] = (fit[1] - fit[0]) * (3 / h[0]);
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        lo[i] = h[i];
        di[i] = 2 * (h[i - 1] + h[i]);
        up[i] = h[i - 1];
        rhs[i] = ((fit[i] - fit[i - 1]) * (h[i] / h[i - 1]) + (fit[i + 1] - fit[i]) * (h[i - 1] / h[i])) * 3;
    }
    if (t1 > 0) {
        di[n - 1] = 1;
        rhs[n - 1] = endTangent * (1 / t1);
    } else {
        lo[n - 1] = 1;
        di[n - 1] = 2;
        rhs[n - 1] = (fit[n - 1] - fit[n - 2]) * (3 / h[n - 2]);
    }
    for (std::size_t i = 1; i < n; ++i) {
        const double m = lo[i] / di[i - 1];
        di[i] -= m * up[i - 1];
        rhs[i] = rhs[i] - rhs[i - 1] * m;
    }
    d[n - 1] = rhs[n - 1] * (1 / di[n - 1]);
    for (std::size_t i = n - 1; i-- > 0;)
        d[i] = (rhs[i] - d[i + 1] * up[i]) * (1 / di[i]);

    Spline s;
    s.pieces_.reserve(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
        s.pieces_.push_back({{fit[i], fit[i] + d[i] * (h[i] / 3), fit[i + 1] - d[i + 1] * (h[i] / 3), fit[i + 1]}});
    s.fit_ = std::move(fit);
    s.startTangent_ = startTangent;
    s.endTangent_ = endTangent;
    s.Refresh();
    return s;
}

std::optional<Spline> Spline::FromControlPoints(std::vector<Vec3> c, std::vector<double> u)
{
    constexpr std::size_t p = 3;
    if (c.size() < p + 1 || u.size() != c.size() + p + 1)
        return std::nullopt;
    for (const Vec3& q : c)
        if (!IsFinite(q))
            return std::nullopt;
    for (std::size_t i = 0; i + 1 < u.size(); ++i)
        if (!std::isfinite(u[i]) || u[i] > u[i + 1])
            return std::nullopt;
    const std::size_t last = u.size() - 1;
    if (u[0] != u[p] || u[last - p] != u[last] || u[0] == u[last])
        return std::nullopt;
    // Insert every inner knot until it is threefold: the control points then fall into Bézier pieces.
    for (std::size_t k = p + 1; k + p + 1 < u.size();) {
        std::size_t mult = 1;
        while (k + mult + p + 1 < u.size() && u[k + mult] == u[k])
            ++mult;
        if (mult >= p) {
            k += mult;
            continue;
        }
        // Boehm's insertion of t = u[k] (multiplicity mult) into the span ending at its last copy.
        const double t = u[k];
        const std::size_t span = k + mult - 1;
        std::vector<Vec3> q(c.size() + 1);
        for (std::size_t i = 0; i < q.size(); ++i) {
            if (i + p <= span) {
                q[i] = c[i];
            } else if (i + mult <= span) {
                const double a = (t - u[i]) / (u[i + p] - u[i]);
                q[i] = c[i - 1] * (1 - a) + c[i] * a;
            } else {
                q[i] = c[i - 1];
            }
        }
        c = std::move(q);
        u.insert(u.begin() + std::ptrdiff_t(span + 1), t);
    }
    std::vector<Bezier> pieces;
    for (std::size_t i = 0; i + p < c.size(); i += p)
        pieces.push_back({{c[i], c[i + 1], c[i + 2], c[i + 3]}});
    if ((c.size() - 1) % p != 0 || pieces.empty())
        return std::nullopt;
    Spline s;
    s.pieces_ = std::move(pieces);
    s.startTangent_ = s.pieces_.front().Derivative(0);
    s.endTangent_ = s.pieces_.back().Derivative(1);
    s.Refresh();
    return s;
}

void Spline::Refresh()
{
    pieceBounds_.clear();
    bounds_ = Box{};
    for (const Bezier& b : pieces_) {
        pieceBounds_.push_back(b.Bounds());
        bounds_.Add(pieceBounds_.back());
    }
}

std::vector<Vec3> Spline::ControlPoints() const
{
    std::vector<Vec3> c;
    if (pieces_.empty())
        return c;
    c.push_back(pieces_.front().p[0]);
    for (const Bezier& b : pieces_)
        c.insert(c.end(), b.p.begin() + 1, b.p.end());
    return c;
}

std::vector<double> Spline::Knots() const
{
    // Every inner knot three times: each span is one Bézier piece.
    std::vector<double> k(4, 0.0);
    for (std::size_t i = 1; i < pieces_.size(); ++i)
        k.insert(k.end(), 3, double(i));
    k.insert(k.end(), 4, double(pieces_.size()));
    return k;
}

CurveRef Ref(const Curve& c)
{
    return std::visit(
        [](const auto& v) -> CurveRef {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Spline>)
                return &v;
            else
                return v;
        },
        c);
}

Box Bounds(const CurveRef& c)
{
    Box b;
    if (auto* s = std::get_if<Segment>(&c)) {
        b.Add(s->a);
        b.Add(s->b);
    } else if (auto* ci = std::get_if<Circle>(&c)) {
        b.Add(ci->center - Vec3{ci->radius, ci->radius, 0});
        b.Add(ci->center + Vec3{ci->radius, ci->radius, 0});
    } else if (auto* a = std::get_if<Arc>(&c)) {
        b.Add(a->StartPoint());
        b.Add(a->EndPoint());
        for (int q = 0; q < 4; ++q)
            if (a->Contains(q * Pi / 2, 0))
                b.Add(PointOnCircle(a->center, a->radius, q * Pi / 2));
    } else {
        b = std::get<const Spline*>(c)->Bounds();
    }
    return b;
}

std::vector<Vec3> Intersect(const CurveRef& a, const CurveRef& b, int extend)
{
    const bool extA = extend & ExtendThis, extB = extend & ExtendOther;
    Box both = Bounds(a);
    both.Add(Bounds(b));
    const double tol = ToleranceFor(Extent(both));
    std::vector<Hit> hits;
    const int ka = int(a.index()), kb = int(b.index());
    // Each pair is computed in one order; the other order swaps the parameters back.
    auto round = [&](const CurveRef& c, bool ext) {
        return c.index() == 1 ? RoundOf(std::get<Circle>(c)) : RoundOf(std::get<Arc>(c), ext);
    };
    if (ka == 0 && kb == 0) {
        LineLine(std::get<Segment>(a), extA, std::get<Segment>(b), extB, tol, hits);
    } else if (ka == 0 && (kb == 1 || kb == 2)) {
        LineRound(std::get<Segment>(a), extA, round(b, extB), tol, hits);
    } else if ((ka == 1 || ka == 2) && kb == 0) {
        LineRound(std::get<Segment>(b), extB, round(a, extA), tol, hits);
        Swap(hits);
    } else if ((ka == 1 || ka == 2) && (kb == 1 || kb == 2)) {
        RoundRound(round(a, extA), round(b, extB), tol, hits);
    } else if (ka == 3 && kb == 0) {
        SplineLine(*std::get<const Spline*>(a), std::get<Segment>(b), extB, tol, hits);
    } else if (ka == 0 && kb == 3) {
        SplineLine(*std::get<const Spline*>(b), std::get<Segment>(a), extA, tol, hits);
        Swap(hits);
    } else if (ka == 3 && kb != 3) {
        SplineRound(*std::get<const Spline*>(a), round(b, extB), tol, hits);
    } else if (kb == 3 && ka != 3) {
        SplineRound(*std::get<const Spline*>(b), round(a, extA), tol, hits);
        Swap(hits);
    } else {
        SplineSpline(*std::get<const Spline*>(a), *std::get<const Spline*>(b), tol, hits);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.ta < y.ta; });
    std::vector<Vec3> points;
    for (const Hit& h : hits) {
        const bool seen =
            std::any_of(points.begin(), points.end(), [&](Vec3 p) { return Distance(p, h.p) <= tol * 100; });
        if (!seen)
            points.push_back(h.p);
    }
    return points;
}

namespace {

Vec3 StartOf(const Curve& c)
{
    if (auto* s = std::get_if<Segment>(&c))
        return s->a;
    if (auto* a = std::get_if<Arc>(&c))
        return a->StartPoint();
    if (auto* s = std::get_if<Spline>(&c))
        return s->StartPoint();
    return PointOnCircle(std::get<Circle>(c).center, std::get<Circle>(c).radius, 0);
}

Vec3 EndOf(const Curve& c)
{
    if (auto* s = std::get_if<Segment>(&c))
        return s->b;
    if (auto* a = std::get_if<Arc>(&c))
        return a->EndPoint();
    if (auto* s = std::get_if<Spline>(&c))
        return s->EndPoint();
    return StartOf(c);
}

// Gauss-Legendre nodes and weights on [-1, 1]: exact for the polynomial pieces, far below the
// tolerance for arcs cut into pieces of at most a quarter turn.
constexpr double GaussX[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                              0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
constexpr double GaussW[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                              0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};

// The boundary integrals of one edge, run forwards: ∮x dy − y dx, ∮x² dy and ∮y² dx.
struct Moments {
    double area2 = 0, xxdy = 0, yydx = 0;
};

template <class At, class Deriv> void Integrate(At at, Deriv deriv, double t0, double t1, int pieces, Moments& m)
{
    const double step = (t1 - t0) / pieces;
    for (int k = 0; k < pieces; ++k) {
        const double a = t0 + k * step, half = step / 2, mid = a + half;
        for (int g = 0; g < 8; ++g) {
            const double t = mid + half * GaussX[g], w = GaussW[g] * half;
            const Vec3 p = at(t), d = deriv(t);
            m.area2 += w * (p.x * d.y - p.y * d.x);
            m.xxdy += w * p.x * p.x * d.y;
            m.yydx += w * p.y * p.y * d.x;
        }
    }
}

Moments EdgeMoments(const Curve& c)
{
    Moments m;
    auto round = [&](Vec3 ctr, double r, double a0, double sweep) {
        Integrate([&](double t) { return PointOnCircle(ctr, r, t); },
                  [&](double t) {
                      return Vec3{-r * std::sin(t), r * std::cos(t), 0};
                  },
                  a0, a0 + sweep, int(std::ceil(sweep / (Pi / 2))), m);
    };
    if (auto* s = std::get_if<Segment>(&c)) {
        const Vec3 d = s->b - s->a;
        Integrate([&](double t) { return geom::Lerp(s->a, s->b, t); }, [&](double) { return d; }, 0, 1, 1, m);
        m.area2 = s->a.x * s->b.y - s->b.x * s->a.y; // exact
    } else if (auto* ci = std::get_if<Circle>(&c)) {
        round(ci->center, ci->radius, 0, TwoPi);
    } else if (auto* a = std::get_if<Arc>(&c)) {
        round(a->center, a->radius, a->start, a->Sweep());
    } else {
        for (const Bezier& b : std::get<Spline>(c).Pieces())
            Integrate([&](double t) { return b.At(t); }, [&](double t) { return b.Derivative(t); }, 0, 1, 1, m);
    }
    return m;
}

Moments LoopMoments(const Loop& loop)
{
    Moments total;
    for (std::size_t i = 0; i < loop.edges.size(); ++i) {
        const Moments m = EdgeMoments(loop.edges[i]);
        const double sign = loop.reversed[i] ? -1 : 1;
        total.area2 += sign * m.area2;
        total.xxdy += sign * m.xxdy;
        total.yydx += sign * m.yydx;
    }
    return total;
}

} // namespace

double Loop::Area() const
{
    return std::fabs(LoopMoments(*this).area2) / 2;
}

Vec3 Loop::Centroid() const
{
    const Moments m = LoopMoments(*this);
    if (m.area2 == 0)
        return {};
    const double z = edges.empty() ? 0 : StartOf(edges.front()).z;
    return {m.xxdy / m.area2, -m.yydx / m.area2, z};
}

Box Loop::Bounds() const
{
    Box b;
    for (const Curve& c : edges)
        b.Add(geom::Bounds(Ref(c)));
    return b;
}

std::optional<Loop> CloseLoop(std::vector<Curve> edges)
{
    if (edges.empty())
        return std::nullopt;
    Box all;
    for (const Curve& c : edges)
        all.Add(Bounds(Ref(c)));
    const double tol = 1e-9 * std::max(1.0, Extent(all));
    auto same = [&](Vec3 p, Vec3 q) { return Distance(p, q) <= tol; };
    Loop loop;
    if (edges.size() == 1) {
        if (!std::holds_alternative<Circle>(edges[0]) && !same(StartOf(edges[0]), EndOf(edges[0])))
            return std::nullopt;
        loop.edges = std::move(edges);
        loop.reversed = {false};
        return loop;
    }
    for (const Curve& c : edges)
        if (std::holds_alternative<Circle>(c))
            return std::nullopt;
    std::vector<bool> used(edges.size(), false);
    used[0] = true;
    loop.edges.push_back(edges[0]);
    loop.reversed.push_back(false);
    Vec3 end = EndOf(edges[0]);
    for (std::size_t k = 1; k < edges.size(); ++k) {
        bool found = false;
        for (std::size_t j = 0; j < edges.size() && !found; ++j) {
            if (used[j])
                continue;
            const bool forward = same(StartOf(edges[j]), end);
            if (forward || same(EndOf(edges[j]), end)) {
                used[j] = found = true;
                end = forward ? EndOf(edges[j]) : StartOf(edges[j]);
                loop.edges.push_back(edges[j]);
                loop.reversed.push_back(!forward);
            }
        }
        if (!found)
            return std::nullopt;
    }
    if (!same(end, StartOf(loop.edges[0])))
        return std::nullopt;
    return loop;
}

} // namespace host::geom
