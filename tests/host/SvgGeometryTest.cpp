// The picture of each entity against ezdxf's geometry of the same DXF (made by ezdxf): every point ezdxf
// puts on an entity lies on what the picture draws and the other way round, so a lost bulge, a wrong
// arc flag or a whole ellipse for its arc shows; the view box is the drawn geometry's, with its margin;
// a multiline text turns by its angle in degrees (in columns too) and stands where its attachment puts
// it; hatch pattern lines and their dashes fall where ezdxf's do; a grid of references draws every
// cell; a single-line text advances and stands up as ezdxf's box of it does (aligned and fitted ones
// between their points, backward and upside-down ones mirrored); a hatch takes the colour written
// after its marker; a drawing near the ends of the number range keeps a box a renderer takes.

#include "HostFixture.h"
#include "support/Rsvg.h"

#include "host/Document.h"
#include "host/Dxf.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <numbers>

namespace {

using automation::Variant;
using hosttest::HostTest;

using SvgGeometry = HostTest;

constexpr double Pi = std::numbers::pi;

struct P {
    double x, y;
};
using Polyline = std::vector<P>;

// A 2D affine map (x' = a x + c y + e, y' = b x + d y + f), as SVG writes one.
struct Map {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    P operator()(P p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    Map operator*(const Map& m) const
    {
        return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d, a * m.e + c * m.f + e,
                b * m.e + d * m.f + f};
    }
};

std::vector<double> Numbers(const QString& text)
{
    std::vector<double> v;
    static const QRegularExpression number(QStringLiteral("[-+]?[0-9.]+(?:e[-+]?[0-9]+)?"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        v.push_back(it.next().captured().toDouble());
    return v;
}

Map TransformOf(const QString& text)
{
    Map m;
    static const QRegularExpression step(QStringLiteral("(\\w+)\\(([^)]*)\\)"));
    for (auto it = step.globalMatch(text); it.hasNext();) {
        const auto s = it.next();
        const std::vector<double> v = Numbers(s.captured(2));
        Map t;
        if (s.captured(1) == u"translate") {
            t.e = v.at(0);
            t.f = v.size() > 1 ? v[1] : 0;
        } else if (s.captured(1) == u"rotate") {
            const double r = v.at(0) * Pi / 180;
            t = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
        } else if (s.captured(1) == u"scale") {
            t.a = v.at(0);
            t.d = v.size() > 1 ? v[1] : v[0];
        } else if (s.captured(1) == u"matrix") {
            t = {v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5)};
        } else if (s.captured(1) == u"skewX") {
            t.c = std::tan(v.at(0) * Pi / 180);
        }
        m = m * t;
    }
    return m;
}

QString Attr(const QString& element, const char* name)
{
    const auto m = QRegularExpression(QStringLiteral(" %1=\"([^\"]*)\"").arg(QLatin1StringView(name))).match(element);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The arc of a path from p to q by SVG's rule (radii grown when too small), in steps of a degree.
void AppendArc(Polyline& line, P p, double rx, double ry, double turn, bool large, bool sweep, P q)
{
    const double cs = std::cos(turn * Pi / 180), sn = std::sin(turn * Pi / 180);
    const double dx = (p.x - q.x) / 2, dy = (p.y - q.y) / 2;
    const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double grow = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (grow > 1) {
        rx *= std::sqrt(grow);
        ry *= std::sqrt(grow);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double k = (large == sweep ? -1 : 1) *
                     std::sqrt(std::max(0.0, num / (rx * rx * y1 * y1 + ry * ry * x1 * x1)));
    const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    const double cx = cs * cx1 - sn * cy1 + (p.x + q.x) / 2, cy = sn * cx1 + cs * cy1 + (p.y + q.y) / 2;
    const double t0 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double dt = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - t0;
    if (sweep && dt < 0)
        dt += 2 * Pi;
    if (!sweep && dt > 0)
        dt -= 2 * Pi;
    const int steps = std::max(2, int(std::abs(dt) * 180 / Pi));
    for (int i = 1; i <= steps; ++i) {
        const double t = t0 + dt * i / steps;
        line.push_back({cx + cs * rx * std::cos(t) - sn * ry * std::sin(t), cy + sn * rx * std::cos(t) + cs * ry * std::sin(t)});
    }
}

// What a picture draws, in its user space: its lines (paths, polylines, circles, ellipses; hatch
// pieces each a line of its own), the groups' transforms applied; its texts' groups' transforms.
struct Drawn {
    std::vector<Polyline> lines;
    std::vector<Map> textFrames;
    // Each line of glyphs: its frame, its length before that frame and its font size.
    struct Glyphs {
        Map frame;
        double length, fontSize;
    };
    std::vector<Glyphs> texts;
    QStringList colors; // of each element drawn: its fill, or its stroke when it has no fill
    double viewBox[4] = {};
};

Drawn Parse(const QString& svg)
{
    Drawn d;
    const std::vector<double> box = Numbers(Attr(svg.mid(svg.indexOf(u"<svg")), "viewBox"));
    for (int i = 0; i < 4; ++i)
        d.viewBox[i] = box.at(i);
    std::vector<Map> stack{Map{}};
    static const QRegularExpression tag(QStringLiteral("<(/?)(\\w+)([^>]*)>"));
    for (auto it = tag.globalMatch(svg); it.hasNext();) {
        const auto t = it.next();
        const QString name = t.captured(2), element = t.captured(3);
        if (t.captured(1) == u"/") {
            if (name == u"g")
                stack.pop_back();
            continue;
        }
        const Map m = stack.back() * TransformOf(Attr(element, "transform"));
        if (name == u"g") {
            stack.push_back(m);
            if (element.contains(u"font-family"))
                d.textFrames.push_back(m);
            continue;
        }
        if (name == u"text") {
            d.texts.push_back({m, Attr(element, "textLength").toDouble(), Attr(element, "font-size").toDouble()});
            continue;
        }
        if (name == u"svg")
            continue;
        const QString fill = Attr(element, "fill");
        d.colors << (fill.isEmpty() || fill == u"none" ? Attr(element, "stroke") : fill);
        std::vector<Polyline> lines;
        if (name == u"line") {
            lines.push_back({{Attr(element, "x1").toDouble(), Attr(element, "y1").toDouble()},
                             {Attr(element, "x2").toDouble(), Attr(element, "y2").toDouble()}});
        } else if (name == u"polyline" || name == u"polygon") {
            const std::vector<double> v = Numbers(Attr(element, "points"));
            Polyline line;
            for (std::size_t i = 0; i + 1 < v.size(); i += 2)
                line.push_back({v[i], v[i + 1]});
            if (name == u"polygon")
                line.push_back(line.front());
            lines.push_back(line);
        } else if (name == u"circle" || name == u"ellipse") {
            const double cx = Attr(element, "cx").toDouble(), cy = Attr(element, "cy").toDouble();
            const double rx = Attr(element, name == u"circle" ? "r" : "rx").toDouble();
            const double ry = Attr(element, name == u"circle" ? "r" : "ry").toDouble();
            Polyline line;
            for (int i = 0; i <= 360; ++i)
                line.push_back({cx + rx * std::cos(i * Pi / 180), cy + ry * std::sin(i * Pi / 180)});
            lines.push_back(line);
        } else if (name == u"path") {
            const QStringList items = Attr(element, "d").split(u' ', Qt::SkipEmptyParts);
            P at{0, 0}, start{0, 0};
            for (qsizetype i = 0; i < items.size();) {
                const QString c = items[i++];
                auto num = [&] { return items.at(i++).toDouble(); };
                if (c == u"M") {
                    at = start = {num(), num()};
                    lines.push_back({at});
                } else if (c == u"L") {
                    at = {num(), num()};
                    lines.back().push_back(at);
                } else if (c == u"A") {
                    const double rx = num(), ry = num(), turn = num();
                    const bool large = num() != 0, sweep = num() != 0;
                    const P q{num(), num()};
                    AppendArc(lines.back(), at, rx, ry, turn, large, sweep, q);
                    at = q;
                } else if (c == u"C") {
                    const P p1{num(), num()}, p2{num(), num()}, p3{num(), num()};
                    for (int k = 1; k <= 32; ++k) {
                        const double s = k / 32.0, r = 1 - s;
                        lines.back().push_back({r * r * r * at.x + 3 * r * r * s * p1.x + 3 * r * s * s * p2.x + s * s * s * p3.x,
                                                r * r * r * at.y + 3 * r * r * s * p1.y + 3 * r * s * s * p2.y + s * s * s * p3.y});
                    }
                    at = p3;
                } else if (c == u"Z") {
                    lines.back().push_back(start);
                    at = start;
                }
            }
        }
        for (Polyline& line : lines) {
            for (P& p : line)
                p = m(p);
            d.lines.push_back(std::move(line));
        }
    }
    return d;
}

double SegmentDistance(P p, P a, P b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double Distance(P p, const std::vector<Polyline>& lines)
{
    double best = INFINITY;
    for (const Polyline& line : lines) {
        if (line.size() == 1)
            best = std::min(best, std::hypot(p.x - line[0].x, p.y - line[0].y));
        for (std::size_t i = 1; i < line.size(); ++i)
            best = std::min(best, SegmentDistance(p, line[i - 1], line[i]));
    }
    return best;
}

// The farthest either set of lines strays from the other.
double Apart(const std::vector<Polyline>& a, const std::vector<Polyline>& b)
{
    double worst = 0;
    for (const auto* from : {&a, &b})
        for (const Polyline& line : *from)
            for (const P& p : line)
                worst = std::max(worst, Distance(p, from == &a ? b : a));
    return worst;
}

QJsonObject EzdxfCases(const QString& folder)
{
    static const char* script = R"(import sys, os, re, json, math, ezdxf
from ezdxf import path, bbox, disassemble
from ezdxf.enums import TextEntityAlignment
from ezdxf.render import hatching

out = sys.argv[1]
cases = {}

# rewrite: the file's text changed as another writer would have written it; ezdxf reads it back.
def case(name, make, kind="curve", version="R2000", rewrite=None):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    e = make(doc, msp)
    file = os.path.join(out, name + ".dxf")
    doc.saveas(file)
    if rewrite:
        with open(file) as f:
            text = rewrite(f.read())
        with open(file, "w") as f:
            f.write(text)
        e = ezdxf.readfile(file).modelspace()[0]
    c = {"kind": kind, "paths": [], "pieces": []}
    if kind == "far":
        pass
    elif kind == "text":
        # ezdxf's box of the text: its advance and its up along the edges, the ends of an aligned or
        # fitted one on its points.
        c["corners"] = [list(v)[:2] for v in disassemble.make_primitive(e).vertices()]
        align = e.get_align_enum()
        c["fit"] = align in (TextEntityAlignment.FIT, TextEntityAlignment.ALIGNED)
        c["aligned"] = align == TextEntityAlignment.ALIGNED
        c["count"] = len(e.dxf.text)
        c["width"] = e.dxf.width
    elif kind == "colour":
        c["color"] = e.dxf.color
    elif kind == "mtext":
        lo, hi = bbox.extents([e])
        c["rotation"] = e.get_rotation()
        c["insert"] = list(e.dxf.insert)[:2]
        c["center"] = [(lo.x + hi.x) / 2, (lo.y + hi.y) / 2]
        c["height"] = e.dxf.char_height
    elif e.dxftype() == "HATCH":
        c["paths"] = [[list(v)[:2] for v in p.flattening(0.001)] for p in hatching.hatch_boundary_paths(e)]
        c["pieces"] = [list(s)[:2] + list(t)[:2] for s, t in hatching.hatch_entity(e)]
        c["solid"] = bool(e.dxf.solid_fill)
    elif e.dxftype() == "INSERT":
        c["paths"] = [[list(v)[:2] for v in path.make_path(x).flattening(0.001)]
                      for cell in e.multi_insert() for x in cell.virtual_entities()]
    else:
        c["paths"] = [[list(v)[:2] for v in path.make_path(e).flattening(0.001)]]
    cases[name] = c

# Rotated multiline texts in every attachment (group 50 in degrees).
for a in range(1, 10):
    case("mtext%d" % a, lambda doc, msp, a=a: msp.add_mtext("Abc def ghi", dxfattribs={
        "insert": (10, 20), "char_height": 2.5, "rotation": 30 + 40 * a, "attachment_point": a}), "mtext")
# Multiline texts in columns (release 2018): their embedded object's groups 11 and 21 are its insertion point.
for angle in (0, 30):
    case("mtext_columns%d" % angle, lambda doc, msp, angle=angle: msp.add_mtext_static_columns(
        ["Abc def", "ghi jkl"], width=20, gutter_width=4, height=15,
        dxfattribs={"insert": (10, 20), "char_height": 2.5, "rotation": angle}), "mtext", "R2018")
# Light polylines: a slot of two bulges of 1, dents both ways, arcs over a half turn both ways.
case("slot", lambda doc, msp: msp.add_lwpolyline([(0, 0, 0), (20, 0, 1), (20, 10, 0), (0, 10, 1)], format="xyb", close=True))
case("dents", lambda doc, msp: msp.add_lwpolyline([(0, 0, -0.5), (20, 0, 0.5), (20, 10, 2), (10, 14, -3), (0, 10, 0)], format="xyb", close=True))
case("open", lambda doc, msp: msp.add_lwpolyline([(0, 0, 0.3), (10, 5, -0.8), (25, 5, 0)], format="xyb"))
def polyline2d(doc, msp):
    p = msp.add_polyline2d([(0, 0), (20, 0), (20, 10)], close=True)
    for v, b in zip(p.vertices, (0.7, -1.4, 0)):
        v.dxf.bulge = b
    return p
case("polyline", polyline2d)
# Elliptical arcs: under a half turn, over it, across the zero parameter, whole, and a mirrored one.
case("ellipse1", lambda doc, msp: msp.add_ellipse((5, 5), major_axis=(10, 5), ratio=0.5, start_param=0.3, end_param=2.5))
case("ellipse2", lambda doc, msp: msp.add_ellipse((5, 5), major_axis=(-4, 8), ratio=0.3, start_param=1, end_param=5.5))
case("ellipse3", lambda doc, msp: msp.add_ellipse((0, 0), major_axis=(6, 0), ratio=0.6, start_param=5, end_param=1))
case("ellipse4", lambda doc, msp: msp.add_ellipse((0, 0), major_axis=(0, 6), ratio=0.6))
case("ellipse5", lambda doc, msp: msp.add_ellipse((0, 0), major_axis=(10, 5), ratio=0.5, start_param=0.3, end_param=2.5,
                                                  dxfattribs={"extrusion": (0, 0, -1)}))
# Hatches bounded by bulged polylines and by arc edges, each way round.
def hatch(pattern, bulge=None, ccw=None):
    def make(doc, msp):
        h = msp.add_hatch()
        if pattern == "SOLID":
            h.set_solid_fill()
        else:
            h.set_pattern_fill(pattern, scale=0.5)
        if bulge is not None:
            h.paths.add_polyline_path([(0, 0, 0), (20, 0, bulge), (20, 10, 0), (0, 10, 0)], is_closed=True)
        else:
            e = h.paths.add_edge_path()
            e.add_line((0, 0), (20, 0))
            if ccw:
                e.add_arc((20, 5), 5, -90, 90, ccw=True)
            else:
                e.add_arc((20, 5), 5, 90, 270, ccw=False) # a dent, clockwise from (20, 0) to (20, 10)
            e.add_line((20, 10), (0, 10))
            e.add_line((0, 10), (0, 0))
        return h
    return make
for name, b in (("cw", -0.5), ("ccw", 0.5)):
    case("solid_" + name, hatch("SOLID", b))
    case("ansi31_" + name, hatch("ANSI31", b))
    case("edge_" + name, hatch("SOLID", None, name == "ccw"))
    case("edgepattern_" + name, hatch("ANSI31", None, name == "ccw"))
# Mirrored entities: extrusion (0, 0, -1), their coordinates and angles in their own system.
down = {"extrusion": (0, 0, -1)}
case("mirrored_arc", lambda doc, msp: msp.add_arc((5, 3), 4, 30, 200, dxfattribs=down))
case("mirrored_circle", lambda doc, msp: msp.add_circle((5, 3), 4, dxfattribs=down))
case("mirrored_polyline", lambda doc, msp: msp.add_lwpolyline([(0, 0, 0.6), (10, 0, 0), (10, 5, -1.5)], format="xyb",
                                                               dxfattribs={"extrusion": (0, 0, -1), "elevation": 2}))
case("tilted_arc", lambda doc, msp: msp.add_arc((5, 3, 1), 4, 30, 200, dxfattribs={"extrusion": (0.3, -0.2, 0.9)}))
# A dashed pattern: its dashes and the phase of its rows.
case("dashed", hatch("ANSI33", -0.5))
# Mirrored block references: arcs, bulges and ellipses turn the other way.
def mirrored(doc, msp):
    b = doc.blocks.new("M")
    b.add_arc((5, 0), 4, 30, 200)
    b.add_lwpolyline([(0, 0, 0.6), (10, 0, 0), (10, 5, -1.5)], format="xyb")
    b.add_ellipse((0, 8), major_axis=(6, 2), ratio=0.4, start_param=0.5, end_param=4)
    return msp.add_blockref("M", (30, 10), dxfattribs={"xscale": -1, "yscale": 1.5, "rotation": 20})
case("mirrored", mirrored)
# A grid of references (MINSERT), turned: 3 columns and 2 rows.
def grid(doc, msp):
    b = doc.blocks.new("G")
    b.add_lwpolyline([(0, 0, 0), (8, 0, 0.5), (8, 4, 0), (0, 4, 0)], format="xyb", close=True)
    b.add_circle((4, 2), 1)
    return msp.add_blockref("G", (5, 5), dxfattribs={"column_count": 3, "row_count": 2, "column_spacing": 12,
                                                     "row_spacing": 9, "rotation": 20, "xscale": 1.5})
case("minsert", grid)
# Aligned and fitted texts stretched between their two points; backward and upside-down ones.
def text(flags=0, align=None, rotation=0, p2=(30, 0)):
    def make(doc, msp):
        t = msp.add_text("Shaft 30", dxfattribs={"height": 2.5, "rotation": rotation, "text_generation_flag": flags,
                                               "width": 0.8})
        if align:
            t.set_placement((2, 1), (2 + p2[0], 1 + p2[1]), align=align)
        else:
            t.set_placement((2, 1))
        return t
    return make
case("text_fit", text(align=TextEntityAlignment.FIT), "text")
case("text_aligned", text(align=TextEntityAlignment.ALIGNED), "text")
case("text_fit_turned", text(align=TextEntityAlignment.FIT, p2=(20, 15)), "text")
case("text_backward", text(2), "text")
case("text_upside_down", text(4, rotation=30), "text")
case("text_both", text(6), "text")
case("text_backward_aligned", text(2, TextEntityAlignment.ALIGNED, p2=(-10, 25)), "text")
# Hatch colours after the hatch's marker, as GDAL writes them.
def after_marker(text):
    start = re.search(r"\n *0\nHATCH\n", text).end()
    colour = re.compile(r"\n *62\n *(\d+)\n").search(text, start)
    text = text[:colour.start()] + text[colour.end() - 1:]
    marker = re.compile(r"\n *100\nAcDbHatch\n").search(text, start)
    return text[:marker.end()] + " 62\n" + colour.group(1) + "\n" + text[marker.end():]
def coloured(color, pattern):
    def make(doc, msp):
        h = msp.add_hatch(color=color)
        if pattern:
            h.set_pattern_fill(pattern, color=color)
        else:
            h.set_solid_fill(color=color)
        h.paths.add_polyline_path([(0, 0), (10, 0), (10, 5)], is_closed=True)
        return h
    return make
for color, pattern in ((9, None), (1, None), (8, "ANSI31")):
    case("hatch_colour%d" % color, coloured(color, pattern), "colour", rewrite=after_marker)
# Coordinates near the ends of the range.
case("far", lambda doc, msp: msp.add_line((-1.7e308, -1e308), (1.7e308, 1e308)), "far")
print(json.dumps(cases))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), folder});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "ezdxf: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// ezdxf's points in the picture's user space (y down).
std::vector<Polyline> Flipped(const QJsonArray& lines)
{
    std::vector<Polyline> out;
    for (const QJsonValue& line : lines) {
        Polyline l;
        for (const QJsonValue& v : line.toArray())
            l.push_back({v.toArray()[0].toDouble(), -v.toArray()[1].toDouble()});
        out.push_back(l);
    }
    return out;
}

std::vector<Polyline> Pieces(const QJsonArray& pieces)
{
    std::vector<Polyline> out;
    for (const QJsonValue& v : pieces) {
        const QJsonArray a = v.toArray();
        if (std::hypot(a[2].toDouble() - a[0].toDouble(), a[3].toDouble() - a[1].toDouble()) > 1e-9)
            out.push_back({{a[0].toDouble(), -a[1].toDouble()}, {a[2].toDouble(), -a[3].toDouble()}});
    }
    return out;
}

// A line of glyphs against ezdxf's box of the same text: it advances along the box's lower edge and
// stands up along its left edge, starting on that edge; an aligned or fitted one ends on the right
// edge, and an aligned one is as high as the extent rule makes its length.
void ExpectTextOnEzdxfBox(const Drawn::Glyphs& g, const QJsonObject& c)
{
    auto world = [&](P p) {
        const P q = g.frame(p);
        return P{q.x, -q.y};
    };
    const P start = world({0, 0}), end = world({g.length, 0}), top = world({0, -g.fontSize / 1.4});
    const QJsonArray corners = c[u"corners"].toArray();
    auto corner = [&](int i) { return P{corners[i].toArray()[0].toDouble(), corners[i].toArray()[1].toDouble()}; };
    auto unit = [](P a, P b) {
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        return P{(b.x - a.x) / l, (b.y - a.y) / l};
    };
    const P along = unit(corner(0), corner(1)), up = unit(corner(0), corner(3));
    EXPECT_NEAR(unit(start, end).x, along.x, 1e-6);
    EXPECT_NEAR(unit(start, end).y, along.y, 1e-6);
    EXPECT_NEAR(unit(start, top).x, up.x, 1e-6);
    EXPECT_NEAR(unit(start, top).y, up.y, 1e-6);
    // How far a point lies off the line through the corner along the box's up.
    auto off = [&](P p, int i) { return std::abs((p.x - corner(i).x) * up.y - (p.y - corner(i).y) * up.x); };
    EXPECT_NEAR(off(start, 0), 0, 1e-6);
    if (c[u"fit"].toBool()) {
        EXPECT_NEAR(off(end, 1), 0, 1e-6);
    }
    if (c[u"aligned"].toBool()) {
        const double length = std::hypot(end.x - start.x, end.y - start.y);
        EXPECT_NEAR(std::hypot(top.x - start.x, top.y - start.y),
                    length / (0.6 * c[u"count"].toDouble() * c[u"width"].toDouble()), 1e-6);
    }
}

TEST_F(SvgGeometry, EveryEntityLiesWhereEzdxfPutsItAndTheViewBoxHoldsItWithItsMargin)
{
    QTemporaryDir dir;
    const QJsonObject cases = EzdxfCases(dir.path());
    ASSERT_EQ(cases.size(), 46);
    for (auto it = cases.begin(); it != cases.end(); ++it) {
        const QString name = it.key();
        SCOPED_TRACE(name.toStdString());
        const QJsonObject c = it.value().toObject();
        const Variant opened = app.Get(u"Documents").Call(u"Open", dir.filePath(name + QStringLiteral(".dxf")));
        const QString svg = host::SvgOf(*host::HostCast<host::Document>(opened));
        const Drawn drawn = Parse(svg);
        opened.Call(u"Close");
        const double* box = drawn.viewBox;
        if (c[u"kind"].toString() == u"mtext") {
            // Turned by group 50 in degrees; the box on the side of the insertion point its attachment says.
            ASSERT_EQ(drawn.textFrames.size(), 1u);
            const Map& m = drawn.textFrames[0];
            const double rotation = c[u"rotation"].toDouble() * Pi / 180;
            EXPECT_NEAR(std::remainder(std::atan2(-m.b, m.a) - rotation, 2 * Pi), 0, 1e-9);
            const QJsonArray at = c[u"insert"].toArray(), centre = c[u"center"].toArray();
            EXPECT_NEAR(m.e, at[0].toDouble(), 1e-9);
            EXPECT_NEAR(m.f, -at[1].toDouble(), 1e-9);
            const double h = c[u"height"].toDouble();
            auto side = [&](double x, double y, bool across) {
                const double along = across ? -x * std::sin(rotation) + y * std::cos(rotation)
                                            : x * std::cos(rotation) + y * std::sin(rotation);
                return along > h / 4 ? 1 : along < -h / 4 ? -1 : 0;
            };
            const double ex = centre[0].toDouble() - at[0].toDouble(), ey = centre[1].toDouble() - at[1].toDouble();
            const double ox = box[0] + box[2] / 2 - at[0].toDouble(), oy = -(box[1] + box[3] / 2) - at[1].toDouble();
            EXPECT_EQ(side(ox, oy, false), side(ex, ey, false));
            EXPECT_EQ(side(ox, oy, true), side(ex, ey, true));
            continue;
        }
        if (c[u"kind"].toString() == u"text") {
            ASSERT_EQ(drawn.texts.size(), 1u);
            ExpectTextOnEzdxfBox(drawn.texts[0], c);
            continue;
        }
        if (c[u"kind"].toString() == u"colour") {
            // The hatch's colour, as ezdxf reads it, is what it is drawn with.
            const std::map<int, QString> colors{
                {1, QStringLiteral("#ff0000")}, {8, QStringLiteral("#808080")}, {9, QStringLiteral("#a0a0a0")}};
            EXPECT_EQ(drawn.colors, QStringList{colors.at(c[u"color"].toInt())});
            continue;
        }
        if (c[u"kind"].toString() == u"far") {
            // A box of numbers that a renderer takes.
            for (const double v : drawn.viewBox)
                EXPECT_TRUE(std::isfinite(v));
            EXPECT_GT(box[2], 0);
            EXPECT_GT(box[3], 0);
            QString why;
            EXPECT_FALSE(testsupport::RsvgImage(svg, 10, &why).isNull()) << why.toStdString();
            continue;
        }
        std::vector<Polyline> theirs = Flipped(c[u"paths"].toArray());
        const std::vector<Polyline> pieces = Pieces(c[u"pieces"].toArray());
        std::vector<Polyline> outline, lines;
        for (const Polyline& line : drawn.lines)
            (line.size() == 2 && !pieces.empty() ? lines : outline).push_back(line);
        if (!pieces.empty()) {
            // Pattern lines and dashes, clipped by a boundary drawn in steps, against ezdxf's.
            ASSERT_FALSE(lines.empty());
            EXPECT_LT(Apart(lines, pieces), 0.02);
        }
        if (!c[u"solid"].toBool(true) && !pieces.empty())
            outline.clear(); // a pattern hatch draws no boundary
        else
            EXPECT_LT(Apart(outline, theirs), 0.01);
        // The view box: ezdxf's extents of the entity and five per cent of its larger side around them.
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const Polyline& line : theirs)
            for (const P& p : line) {
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
        const double margin = std::max({x1 - x0, y1 - y0, 1.0}) * 0.05;
        const double tight = 0.002 * (x1 - x0 + y1 - y0);
        EXPECT_NEAR(box[0], x0 - margin, tight);
        EXPECT_NEAR(box[1], y0 - margin, tight);
        EXPECT_NEAR(box[0] + box[2], x1 + margin, tight);
        EXPECT_NEAR(box[1] + box[3], y1 + margin, tight);
    }
}

// A multiline text in columns moved and turned: its embedded object's insertion point (11, 21) moves
// with it and its direction (10, 20) turns with it, as the file's writer keeps them.
TEST_F(SvgGeometry, AMultilineTextInColumnsMovesAndTurnsItsEmbeddedObject)
{
    QTemporaryDir dir;
    ASSERT_FALSE(EzdxfCases(dir.path()).isEmpty());
    const Variant opened = app.Get(u"Documents").Call(u"Open", dir.filePath(QStringLiteral("mtext_columns0.dxf")));
    const Variant text = opened.Get(u"ModelSpace").Call(u"Item", 0);
    text.Call(u"Move", Pt(0, 0), Pt(5, 7));
    text.Put(u"Rotation", Pi / 2);
    const QString saved = dir.filePath(QStringLiteral("moved.dxf"));
    opened.Call(u"SaveAs", saved);
    opened.Call(u"Close");
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    const qsizetype embedded = lines.indexOf(QStringLiteral("Embedded Object"));
    ASSERT_GT(embedded, 0);
    auto value = [&](const char* code) {
        for (qsizetype i = embedded + 1; i + 1 < lines.size() && lines[i].trimmed() != u"0"; i += 2)
            if (lines[i].trimmed() == QLatin1StringView(code))
                return lines[i + 1].trimmed().toDouble();
        ADD_FAILURE() << "no group " << code;
        return 0.0;
    };
    EXPECT_NEAR(value("11"), 15, 1e-9);
    EXPECT_NEAR(value("21"), 27, 1e-9);
    EXPECT_NEAR(value("10"), 0, 1e-9);
    EXPECT_NEAR(value("20"), 1, 1e-9);
}

} // namespace

namespace {

// A multiple-line attribute stands where its justification puts it, in the picture and in the file's
// embedded multiline text that ezdxf draws: the attachment of its justification at its alignment point.
TEST_F(SvgGeometry, AMultipleLineAttributeStandsWhereItsJustificationPutsIt)
{
    const Variant block = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), QStringLiteral("T"));
    block.Call(u"AddAttribute", 5.0, 0, QStringLiteral("Имя"), Pt(0, 0), QStringLiteral("NAME"), QStringLiteral("x"));
    const Variant ref = space.Call(u"InsertBlock", Pt(100, 50), QStringLiteral("T"), 1.0, 1.0, 1.0, 0.0);
    const Variant attribute = ref.Call(u"GetAttributes").Element(0);
    struct Case {
        int alignment, attachment;
        double x, y; // the alignment point
    };
    const Case cases[] = {{9, 4, 297, 35}, {7, 2, 120, 80}, {14, 9, 40, 20}, {0, 7, 100, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        attribute.Put(u"MTextAttribute", true);
        attribute.Put(u"MTextAttributeContent", QStringLiteral("Вал ступенчатый"));
        attribute.Put(u"Alignment", c.alignment);
        if (c.alignment != 0)
            attribute.Put(u"TextAlignmentPoint", Pt(c.x, c.y));
        else
            attribute.Put(u"InsertionPoint", Pt(c.x, c.y));
        const QString svg = host::SvgOf(*host::HostCast<host::Document>(doc));
        const auto m = QRegularExpression(
                           QStringLiteral("<g transform=\"translate\\(([^,]*),([^)]*)\\) rotate\\(0\\) "
                                          "scale\\(1,-1\\)\" font-family[^>]*>\\n<text transform=\"translate\\(([^,]*),"
                                          "([^)]*)\\) [^\"]*\"[^>]*>Вал ступенчатый</text>"))
                           .match(svg);
        ASSERT_TRUE(m.hasMatch()) << svg.toStdString();
        EXPECT_DOUBLE_EQ(m.captured(1).toDouble(), c.x);
        EXPECT_DOUBLE_EQ(m.captured(2).toDouble(), c.y);
        // The baseline down the page from the point: below a top, about half the height below a middle,
        // on a bottom.
        const double y = m.captured(4).toDouble(), h = 5;
        const int row = (c.attachment - 1) / 3;
        EXPECT_TRUE(row == 0 ? y > 0.5 * h : row == 1 ? std::abs(y - h / 2) < 0.5 * h : y < 1e-9) << y;
        const double x = m.captured(3).toDouble(), w = 15 * 0.6 * h;
        const int column = (c.attachment - 1) % 3;
        EXPECT_NEAR(x, column == 0 ? 0 : column == 1 ? -w / 2 : -w, 1e-9);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.dxf"));
        doc.Call(u"SaveAs", file);
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for insert in doc.modelspace().query("INSERT"):
    for a in insert.attribs:
        m = a.virtual_mtext_entity()
        print(m.dxf.insert.x, m.dxf.insert.y, m.dxf.attachment_point, m.get_rotation())
)"),
                                                     file});
        ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        const QStringList got = QString::fromUtf8(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        ASSERT_EQ(got.size(), 4);
        EXPECT_DOUBLE_EQ(got[0].toDouble(), c.x);
        EXPECT_DOUBLE_EQ(got[1].toDouble(), c.y);
        EXPECT_EQ(got[2].toInt(), c.attachment);
        EXPECT_DOUBLE_EQ(got[3].toDouble(), 0);
    }
}

} // namespace
