// Lines and curves: lines, circles, arcs, ellipses, polylines with their bulges, splines, and the
// kept kinds drawn by their points (points, solids, traces).

#include "host/SvgPainter.h"

#include "host/Entities.h"
#include "host/Spline.h"

#include <cmath>

namespace host::picture {

namespace {

// The arc from a to b of a polyline's bulge (the tangent of a quarter of its included angle, positive
// counter-clockwise) as a path's arc to b; its centre and angles for the extents.
void PutBulge(Painter& p, const Frame& f, const Point3& a, const Point3& b, double bulge)
{
    const auto arc = KeptEntity::ArcOf(a, b, bulge);
    if (!arc) {
        Put(p.out, " L ", b.x, " ", b.y);
        return;
    }
    Put(p.out, " A ", arc->radius, " ", arc->radius, " 0 ", std::abs(bulge) > 1 ? "1" : "0", " ", bulge > 0 ? "1" : "0",
        " ", b.x, " ", b.y);
    CoverArc(p, f, arc->center, arc->radius, arc->start, arc->sweep);
}

// A light polyline or a polyline through its vertices: points when no segment bulges, else a path of
// lines and arcs.
void PutPolyline(Painter& p, const Frame& f, const std::vector<KeptEntity::Vertex>& vertices, bool closed,
                 const Pen& pen, const Entity& e)
{
    std::string& s = p.out;
    const std::size_t n = vertices.size();
    const std::size_t segments = closed ? n : n - 1;
    bool bulges = false;
    for (std::size_t i = 0; i < segments; ++i)
        bulges = bulges || vertices[i].bulge != 0;
    for (const KeptEntity::Vertex& v : vertices)
        Cover(p, f, v.point);
    if (!bulges) {
        s += closed ? "<polygon points=\"" : "<polyline points=\"";
        for (std::size_t i = 0; i < n; ++i)
            Put(s, i ? " " : "", vertices[i].point.x, ",", vertices[i].point.y);
    } else {
        Put(s, "<path d=\"M ", vertices[0].point.x, " ", vertices[0].point.y);
        for (std::size_t i = 0; i < segments; ++i)
            PutBulge(p, f, vertices[i].point, vertices[(i + 1) % n].point, vertices[i].bulge);
        if (closed)
            s += " Z";
    }
    s += "\"";
    PutStroke(p, pen, e, f);
    s += "/>\n";
}

// An ellipse or its arc from the start to the end parameter (groups 41 and 42) as the plan view shows
// it: its points c + u cos t + v sin t, u the major axis and v the minor one, square to the axis and
// the extrusion (group 210), so that the parameter runs clockwise on a mirrored one.
void PutEllipse(Painter& p, const Frame& f, const KeptEntity& k, const Point3& c, const Pen& pen)
{
    const auto [u, v] = k.EllipseAxes();
    // The axes of the drawn ellipse: where the derivative stands square to the radius.
    const double t = std::atan2(2 * (u.x * v.x + u.y * v.y), u.x * u.x + u.y * u.y - v.x * v.x - v.y * v.y) / 2;
    const Point3 a{u.x * std::cos(t) + v.x * std::sin(t), u.y * std::cos(t) + v.y * std::sin(t), 0};
    const Point3 b{v.x * std::cos(t) - u.x * std::sin(t), v.y * std::cos(t) - u.y * std::sin(t), 0};
    const double rx = std::hypot(a.x, a.y), ry = std::hypot(b.x, b.y), turn = std::atan2(a.y, a.x) * DegPerRad;
    const double t0 = k.Value(41, 0), t1 = k.Value(42, 2 * Pi);
    const double sweep = std::abs(t1 - t0) >= 2 * Pi - 1e-9 ? 2 * Pi : NormalizeAngle(t1 - t0);
    std::string& s = p.out;
    if (sweep >= 2 * Pi || sweep == 0) {
        Put(s, "<ellipse cx=\"0\" cy=\"0\" rx=\"", rx, "\" ry=\"", ry, "\" transform=\"translate(", c.x, ",", c.y,
            ") rotate(", turn, ")\"");
        CoverEllipse(p, f, c, u, v, 0, 2 * Pi);
    } else {
        auto at = [&](double w) {
            return Point3{c.x + u.x * std::cos(w) + v.x * std::sin(w), c.y + u.y * std::cos(w) + v.y * std::sin(w), 0};
        };
        const Point3 from = at(t0), to = at(t0 + sweep);
        Put(s, "<path d=\"M ", from.x, " ", from.y, " A ", rx, " ", ry, " ", turn, " ", sweep > Pi ? "1" : "0", " ",
            u.x * v.y - u.y * v.x >= 0 ? "1" : "0", " ", to.x, " ", to.y, "\"");
        CoverEllipse(p, f, c, u, v, t0, sweep);
    }
    PutStroke(p, pen, k, f);
    s += "/>\n";
}

} // namespace

void PutLine(Painter& p, const Line& l, const Pen& pen, const Frame& f)
{
    Put(p.out, "<line x1=\"", l.start.x, "\" y1=\"", l.start.y, "\" x2=\"", l.end.x, "\" y2=\"", l.end.y, "\"");
    PutStroke(p, pen, l, f);
    p.out += "/>\n";
    Cover(p, f, l.start);
    Cover(p, f, l.end);
}

void PutCircle(Painter& p, const Circle& c, const Pen& pen, const Frame& f)
{
    std::string& s = p.out;
    const OcsGroup ocs(s, c, f);
    Put(s, "<circle cx=\"", c.center.x, "\" cy=\"", c.center.y, "\" r=\"", c.radius, "\"");
    PutStroke(p, pen, c, f);
    s += "/>\n";
    CoverArc(p, ocs.Inside(), c.center, c.radius, 0, 2 * Pi);
}

void PutArc(Painter& p, const Arc& a, const Pen& pen, const Frame& f)
{
    std::string& s = p.out;
    const OcsGroup ocs(s, a, f);
    const Point3 from = a.PointAt(a.startAngle), to = a.PointAt(a.endAngle);
    Put(s, "<path d=\"M ", from.x, " ", from.y, " A ", a.radius, " ", a.radius, " 0 ", a.TotalAngle() > Pi ? "1" : "0",
        " 1 ", to.x, " ", to.y, "\"");
    PutStroke(p, pen, a, f);
    s += "/>\n";
    const std::array<Point3, 2> ends{from, to};
    CoverArc(p, ocs.Inside(), a.center, a.radius, a.startAngle, a.TotalAngle(), &ends);
}

void PutSpline(Painter& p, const Spline& sp, const Pen& pen, const Frame& f)
{
    std::string& s = p.out;
    Put(s, "<path d=\"M ", sp.curve.StartPoint().x, " ", sp.curve.StartPoint().y);
    for (const geom::Bezier& b : sp.curve.Pieces()) {
        Put(s, " C ", b.p[1].x, " ", b.p[1].y, " ", b.p[2].x, " ", b.p[2].y, " ", b.p[3].x, " ", b.p[3].y);
        // The tight box of the piece as the world sees it (a block's map keeps it a cubic piece).
        geom::Bezier world = b;
        for (geom::Vec3& q : world.p)
            q = {f.world.a * q.x + f.world.b * q.y + f.world.c, f.world.d * q.x + f.world.e * q.y + f.world.f, 0};
        const geom::Box box = world.Bounds();
        const Frame plain{};
        Cover(p, plain, box.min.x, box.min.y);
        Cover(p, plain, box.max.x, box.max.y);
    }
    s += "\"";
    PutStroke(p, pen, sp, f);
    s += "/>\n";
}

// The kinds kept as read: polylines, solids and traces in their own system; the others' is the world's.
void PutKept(Painter& p, const KeptEntity& k, const Pen& pen, const Frame& f)
{
    std::string& s = p.out;
    const std::int32_t type = k.EntityType();
    const OcsGroup ocs(s, k, f);
    const Frame& inside = ocs.Inside();
    if (type == acPolylineLight || std::string_view(k.DxfName()) == "POLYLINE") {
        std::vector<KeptEntity::Vertex>& vertices = p.vertices;
        k.Vertices(vertices);
        if (vertices.size() == 1)
            PutDot(p, inside, vertices[0].point, pen);
        else if (vertices.size() > 1)
            PutPolyline(p, inside, vertices, k.Closed(), pen, k);
        return;
    }
    const std::vector<Point3> points = k.Positions();
    if (type == acMtext && !points.empty()) {
        const double attachment = k.Value(71, 1);
        PutMText(p, f, points[0], k.Value(40, 2.5), k.MTextAngle(),
                 attachment >= 1 && attachment <= 9 ? int(attachment) : 1, k.Contents(), k.TextOf(7), ColorOf(pen.aci));
    } else if (type == 16 && !points.empty()) {
        PutEllipse(p, f, k, points[0], pen);
    } else if (points.size() == 1) {
        PutDot(p, f, points[0], pen);
    } else if (points.size() > 1 && type != 36 && type != 26) {
        const bool filled = type == 29 || type == 34;
        s += k.Closed() ? "<polygon points=\"" : "<polyline points=\"";
        for (std::size_t i = 0; i < points.size(); ++i) {
            Put(s, i ? " " : "", points[i].x, ",", points[i].y);
            Cover(p, inside, points[i]);
        }
        s += "\"";
        if (filled)
            Put(s, " fill=\"", ColorOf(pen.aci), "\" stroke=\"none\"");
        else
            PutStroke(p, pen, k, f);
        s += "/>\n";
    }
}

} // namespace host::picture
