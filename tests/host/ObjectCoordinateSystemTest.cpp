// Mirrored and tilted entities of another program's drawing (extrusion other than (0, 0, 1)): the host's
// members give and take world points, commands, selections and the picture find them where ezdxf's
// world coordinates put them, and saving writes them back in their own object coordinate system.

#include "commands/ArcToCircle.h"
#include "commands/UfrmBreakLine.h"
#include "core/VeldorOptions.h"
#include "dimtext/TextTools.h"
#include "dimtext/UfrmEditDim.h"
#include "support/CommandSession.h"
#include "support/Ezdxf.h"

#include "HostFixture.h"

#include "host/Host.h"
#include "host/HostObject.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>

namespace {

using automation::Variant;

// Writes the drawing to argv[1] and prints, per entity, its handle, type and world points as ezdxf
// has them: "H TYPE key x y z key x y z ...". Keys: at (centre or insertion point), start, end, probe (a
// point on its ink), lo and hi (the world box of a curve, from a fine polygon on it).
const char* const Mirrored = R"py(import sys, math, ezdxf
from ezdxf.math import Vec3
doc = ezdxf.new('R2010')
msp = doc.modelspace()
N = (0, 0, -1)
flag = doc.blocks.new('FLAG')
flag.add_line((0, 0), (10, 0))
flag.add_line((10, 0), (10, 5))
flag.add_attdef('TAG', (0, 6), dxfattribs={'height': 2})
arc = msp.add_arc((-50, 0), 10, 30, 120, dxfattribs={'extrusion': N})
circle = msp.add_circle((-20, 30), 5, dxfattribs={'extrusion': N})
text = msp.add_text('MIRROR', dxfattribs={'insert': (-80, -30), 'height': 5, 'rotation': 20, 'extrusion': N})
ref = msp.add_blockref('FLAG', (-30, -60), dxfattribs={'rotation': 30, 'extrusion': N})
att = ref.add_attrib('TAG', 'X', (-31, -54), dxfattribs={'height': 2, 'rotation': 30, 'extrusion': N,
                                                         'align_point': (-31, -54)})
att.rgb = (51, 102, 204)
att.transparency = 0.5
tilted = msp.add_circle((5, 5, 2), 4, dxfattribs={'extrusion': (1, 0, 1)})
line = msp.add_line((-10, 70), (60, 70), dxfattribs={'extrusion': N})
poly = msp.add_lwpolyline([(-70, 40), (-60, 40), (-60, 50)], dxfattribs={'extrusion': N})
doc.saveas(sys.argv[1])
def p(key, v): return '%s %r %r %r' % (key, v.x, v.y, v.z)
def box(points):
    xs = [q.x for q in points]; ys = [q.y for q in points]; zs = [q.z for q in points]
    return [p('lo', Vec3(min(xs), min(ys), min(zs))), p('hi', Vec3(max(xs), max(ys), max(zs)))]
def text_probe(e, width):
    ocs = e.ocs()
    a = math.radians(e.dxf.rotation)
    ins = Vec3(e.dxf.insert)
    d, up = Vec3(math.cos(a), math.sin(a)), Vec3(-math.sin(a), math.cos(a))
    return ocs.to_wcs(ins + d * (width / 2) + up * (e.dxf.height * 0.35))
for e in (arc, circle, text, ref, att, tilted, poly):
    ocs = e.ocs()
    t = e.dxftype()
    out = [e.dxf.handle, t]
    if t == 'LWPOLYLINE':
        v = list(e.vertices_in_wcs())
        out += [p('at', v[0]), p('probe', (v[0] + v[1]) / 2)] + box(v)
    elif t in ('ARC', 'CIRCLE'):
        out.append(p('at', ocs.to_wcs(e.dxf.center)))
        if t == 'ARC':
            span = (e.dxf.end_angle - e.dxf.start_angle) % 360
            angles = [e.dxf.start_angle + span * i / 3600 for i in range(3601)]
            out += [p('start', e.start_point), p('end', e.end_point), p('probe', list(e.vertices([75]))[0])]
        else:
            angles = [i / 10 for i in range(3600)]
            out.append(p('probe', list(e.vertices([0]))[0]))
        out += box(list(e.vertices(angles)))
    else:
        out.append(p('at', ocs.to_wcs(e.dxf.insert)))
        if t == 'TEXT':
            out.append(p('probe', text_probe(e, 0.6 * 5 * 6)))
        elif t == 'ATTRIB':
            out.append(p('probe', text_probe(e, 0.6 * 2)))
        else:
            out.append(p('probe', [v for v in e.virtual_entities() if v.dxftype() == 'LINE'][0].dxf.end))
    print(' '.join(out))
)py";

// Reads back what the host saved: per entity, as above, with the groups an attribute must keep.
const char* const Saved = R"py(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
def p(key, v): return '%s %r %r %r' % (key, v.x, v.y, v.z)
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LWPOLYLINE':
        print(e.dxf.handle, t, p('at', list(e.vertices_in_wcs())[0]), p('normal', e.dxf.extrusion))
    if t not in ('ARC', 'CIRCLE', 'TEXT', 'INSERT'):
        continue
    ocs = e.ocs()
    rows = [(e, t)] + ([(a, 'ATTRIB') for a in e.attribs] if t == 'INSERT' else [])
    for x, kind in rows:
        out = [x.dxf.handle, kind, p('at', ocs.to_wcs(x.dxf.center) if kind in ('ARC', 'CIRCLE') else x.ocs().to_wcs(x.dxf.insert)),
               p('normal', x.dxf.extrusion)]
        if kind == 'ATTRIB':
            out += ['rgb %s' % (x.rgb,), 'transparency %r' % x.transparency,
                    p('align', x.ocs().to_wcs(x.dxf.align_point)) if x.dxf.hasattr('align_point') else 'no-align']
        print(' '.join(out))
)py";

// Polylines (2D, R12's POLYLINE with VERTEX records), solids and traces, mirrored and tilted. argv[2]
// "R2010" or "R12" writes them to argv[1] first in that version; "R12 bare" as an older writer would,
// without the point 10 of a polyline at elevation 0 and with group 38 for the z of the corners.
// Prints, per entity of these kinds: its handle, type, world vertices v0, v1 ... (a polyline's at
// its elevation), its normal, lo and hi (the world box of its ink, a bulge's arc with it), olo and
// ohi (the box of the file's own coordinates taken as world ones), probe (a world point on its ink:
// the middle of its second edge in drawing order), own (the probe's own coordinates), and its bulges.
const char* const Planar = R"py(import sys, ezdxf
from ezdxf import bbox
from ezdxf.math import Vec3
if sys.argv[2] != 'read':
    doc = ezdxf.new(sys.argv[2].split()[0])
    msp = doc.modelspace()
    N = (0, 0, -1)
    msp.add_polyline2d([(20, -10, 0.5), (40, -10, 0), (40, 5, 0)], format='xyb',
                       dxfattribs={'extrusion': N, 'elevation': (0, 0, 4)})
    msp.add_polyline2d([(60, 20, -0.4), (80, 20, 0), (80, 35, 0)], format='xyb', close=True,
                       dxfattribs={'extrusion': (0.6, 0, 0.8)})
    msp.add_solid([(10, 10, 3), (30, 10, 3), (10, 25, 3), (30, 25, 3)], dxfattribs={'extrusion': N})
    msp.add_solid([(50, -40, 1), (70, -40, 1), (50, -20, 1), (70, -30, 1)], dxfattribs={'extrusion': (0.8, 0, 0.6)})
    msp.add_trace([(60, -60), (80, -60), (60, -50), (80, -50)], dxfattribs={'extrusion': N})
    msp.add_trace([(-60, 80, 5), (-40, 80, 5), (-60, 95, 5), (-40, 90, 5)], dxfattribs={'extrusion': (0, 0.6, 0.8)})
    doc.saveas(sys.argv[1])
if sys.argv[2] == 'R12 bare':
    lines = open(sys.argv[1]).read().split('\n')
    pairs = list(zip(lines[0::2], lines[1::2]))
    out, kind, z, skip = [], '', None, 0
    for i, (code, value) in enumerate(pairs):
        c = int(code)
        if c == 0:
            kind = value
        if kind == 'POLYLINE' and c == 10 and all(float(v) == 0 for _, v in pairs[i:i + 3]):
            skip = 3
        if skip:
            skip -= 1
            continue
        if kind in ('SOLID', 'TRACE') and 30 <= c <= 33:
            z = value
            continue
        if z is not None and (c == 0 or c == 210):
            out += ['38', z]
            z = None
        out += [code, value]
    open(sys.argv[1], 'w').write('\n'.join(out) + '\n')
doc = ezdxf.readfile(sys.argv[1])
def p(key, v): return '%s %r %r %r' % (key, v.x, v.y, v.z)
def box(key, points):
    xs = [q.x for q in points]; ys = [q.y for q in points]; zs = [q.z for q in points]
    return [p(key + 'lo', Vec3(min(xs), min(ys), min(zs))), p(key + 'hi', Vec3(max(xs), max(ys), max(zs)))]
for e in doc.modelspace():
    t = e.dxftype()
    if t not in ('POLYLINE', 'SOLID', 'TRACE'):
        continue
    ocs = e.ocs()
    if t == 'POLYLINE':
        z = e.dxf.elevation.z
        own = [Vec3(v.dxf.location.x, v.dxf.location.y, z) for v in e.vertices]
        rest = ['bulges=' + ','.join(repr(v.dxf.bulge) for v in e.vertices)]
        ink = bbox.extents([e], flatten=0.00001)
    else:
        own = e.vertices()
        rest = []
        ink = bbox.extents([e])
    probe = (own[1] + own[2]) / 2
    world = list(ocs.points_to_wcs(own))
    out = [e.dxf.handle, t] + [p('v%d' % i, q) for i, q in enumerate(world)] + [p('normal', e.dxf.extrusion)]
    out += [p('lo', ink.extmin), p('hi', ink.extmax)] + box('o', own)
    out += [p('probe', ocs.to_wcs(probe)), p('own', probe)] + rest
    print(' '.join(out))
)py";

// A block reference's attributes as its block sees them: per attribute, its insertion point and the
// direction of its baseline through the inverse of the reference's map, its normal and its world
// insertion point.
const char* const InBlock = R"py(import sys, math, ezdxf
from ezdxf.math import Vec3, Matrix44
doc = ezdxf.readfile(sys.argv[1])
def p(key, v): return '%s %r %r %r' % (key, v.x, v.y, v.z)
for ref in doc.modelspace().query('INSERT'):
    m = ref.matrix44()
    m.inverse()
    for a in ref.attribs:
        ocs = a.ocs()
        at = ocs.to_wcs(a.dxf.insert)
        d = ocs.to_wcs(Vec3.from_deg_angle(a.dxf.rotation))
        print(a.dxf.handle, 'ATTRIB', p('local', m.transform(at)), p('dir', m.transform_direction(d)),
              p('normal', a.dxf.extrusion), p('refnormal', ref.dxf.extrusion), p('at', at))
)py";

struct Row {
    QString type;
    std::map<QString, host::Point3> points;
    QStringList rest; // what follows that is not a point
};

// "H TYPE key x y z ..." lines by handle.
std::map<QString, Row> Rows(const QString& printed)
{
    std::map<QString, Row> rows;
    for (const QString& line : printed.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        if (w.size() < 2)
            continue;
        Row& r = rows[w[0]];
        r.type = w[1];
        for (qsizetype i = 2; i < w.size();) {
            bool number = i + 3 < w.size();
            for (qsizetype k = 1; number && k <= 3; ++k)
                w[i + k].toDouble(&number);
            if (number) {
                r.points[w[i]] = {w[i + 1].toDouble(), w[i + 2].toDouble(), w[i + 3].toDouble()};
                i += 4;
            } else {
                r.rest << w[i];
                ++i;
            }
        }
    }
    return rows;
}

host::Point3 PointOf(const Variant& v)
{
    const std::vector<double> d = v.ToDoubles();
    return {d.at(0), d.at(1), d.size() > 2 ? d[2] : 0};
}

// A corner of the entity's bounding box: the lower left one or the upper right one.
host::Point3 Corner(const Variant& e, bool upper)
{
    Variant lo, hi;
    e.Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
    return PointOf(upper ? hi : lo);
}

std::string Text(const host::Point3& p)
{
    return QStringLiteral("(%1, %2, %3)").arg(p.x).arg(p.y).arg(p.z).toStdString();
}

// The points agree within the tolerance in each coordinate.
::testing::AssertionResult Near(const host::Point3& a, const host::Point3& e, double tolerance)
{
    if (std::abs(a.x - e.x) <= tolerance && std::abs(a.y - e.y) <= tolerance && std::abs(a.z - e.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(a) << " is not " << Text(e);
}

class ObjectCoordinateSystem : public testsupport::CommandSession {
protected:
    void SetUp() override
    {
        CommandSession::SetUp();
        source = dir.filePath(QStringLiteral("mirrored.dxf"));
        const QString printed = Made(source);
        ASSERT_FALSE(printed.startsWith(u"python failed")) << printed.toStdString();
        world = Rows(printed);
        ASSERT_EQ(world.size(), Count()) << printed.toStdString();
        Open(source);
    }
    // Writes the fixture's drawing and gives ezdxf's rows of it.
    virtual QString Made(const QString& path) const { return testsupport::EzdxfScript(Mirrored, {path}); }
    virtual std::size_t Count() const { return 7; }
    void Open(const QString& path)
    {
        app.Get(u"Documents").Call(u"Open", path);
        doc = app.Get(u"ActiveDocument");
        space = doc.Get(u"ModelSpace");
        utility = doc.Get(u"Utility");
    }
    Variant ByHandle(const QString& handle) const { return doc.Call(u"HandleToObject", handle); }
    // The script's rows of a saved drawing (its argument after the file: "read"), one for each of the source's.
    void ReadBack(const char* script, const QString& saved, std::map<QString, Row>& back) const
    {
        const QString printed = testsupport::EzdxfScript(script, {saved, QStringLiteral("read")});
        ASSERT_FALSE(printed.startsWith(u"python failed")) << printed.toStdString();
        back = Rows(printed);
        ASSERT_EQ(back.size(), world.size()) << printed.toStdString();
    }
    // The entity of ezdxf's row of that type (the first one).
    QString HandleOf(const char* type) const
    {
        for (const auto& [h, r] : world)
            if (r.type == QLatin1StringView(type))
                return h;
        return {};
    }
    // The handle of the entity a pick at the point finds; empty when none.
    QString Picked(const host::Point3& p)
    {
        Answer({QStringLiteral("pick %1,%2").arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17).toStdString().c_str()});
        Variant picked, point;
        if (hosttest::ErrorOf([&] { utility.Call(u"GetEntity", Variant::ByRef(&picked), Variant::ByRef(&point)); }))
            return {};
        return picked.Get(u"Handle").ToString();
    }
    // The handles a window selection finds.
    QStringList Window(const host::Point3& lo, const host::Point3& hi) const
    {
        const Variant set = doc.Get(u"SelectionSets").Call(u"Add", QStringLiteral("W%1").arg(++windows));
        set.Call(u"Select", 0, Pt(lo.x, lo.y), Pt(hi.x, hi.y));
        QStringList found;
        for (int i = 0; i < set.Get(u"Count").ToInt(); ++i)
            found << set.Call(u"Item", i).Get(u"Handle").ToString();
        set.Call(u"Delete");
        return found;
    }

    // The drawing's picture as the host writes it: whether anything is drawn within the radius (in
    // drawing units) of a world point.
    std::function<bool(const host::Point3&, double)> Picture()
    {
        const QString file = dir.filePath(QStringLiteral("picture.svg"));
        QString error;
        EXPECT_TRUE(host::SaveSvg(doc.ToDispatch(), file, &error)) << error.toStdString();
        QSvgRenderer svg(file);
        EXPECT_TRUE(svg.isValid());
        constexpr double PerUnit = 4;
        const QRectF box = svg.viewBoxF();
        auto image = std::make_shared<QImage>(QSize(int(box.width() * PerUnit), int(box.height() * PerUnit)),
                                              QImage::Format_ARGB32);
        image->fill(Qt::transparent);
        {
            QPainter painter(image.get());
            svg.render(&painter);
        }
        return [image, box](const host::Point3& p, double radius) {
            const double cx = (p.x - box.left()) * PerUnit, cy = (-p.y - box.top()) * PerUnit, r = radius * PerUnit;
            for (int y = int(cy - r); y <= int(cy + r); ++y)
                for (int x = int(cx - r); x <= int(cx + r); ++x)
                    if (image->rect().contains(x, y) && std::hypot(x - cx, y - cy) <= r &&
                        qAlpha(image->pixel(x, y)) > 0)
                        return true;
            return false;
        };
    }

    QString source;
    std::map<QString, Row> world;
    mutable int windows = 0;
};

TEST_F(ObjectCoordinateSystem, MembersGiveWorldPointsAndTheEntitysOwnAngles)
{
    for (const auto& [handle, row] : world) {
        SCOPED_TRACE((row.type + u' ' + handle).toStdString());
        const Variant e =
            row.type == u"ATTRIB" ? ByHandle(HandleOf("INSERT")).Call(u"GetAttributes").Element(0) : ByHandle(handle);
        const bool curve = row.type == u"ARC" || row.type == u"CIRCLE" || row.type == u"LWPOLYLINE";
        if (curve) {
            EXPECT_TRUE(Near(Corner(e, false), row.points.at(QStringLiteral("lo")), 1e-4));
            EXPECT_TRUE(Near(Corner(e, true), row.points.at(QStringLiteral("hi")), 1e-4));
        }
        if (row.type == u"LWPOLYLINE")
            continue; // the host keeps it whole: it has no members of its own
        EXPECT_TRUE(Near(PointOf(e.Get(row.type == u"ARC" || row.type == u"CIRCLE" ? u"Center" : u"InsertionPoint")),
                         row.points.at(QStringLiteral("at")), 1e-9));
        if (row.type == u"ARC") {
            EXPECT_TRUE(Near(PointOf(e.Get(u"StartPoint")), row.points.at(QStringLiteral("start")), 1e-9));
            EXPECT_TRUE(Near(PointOf(e.Get(u"EndPoint")), row.points.at(QStringLiteral("end")), 1e-9));
            // Angles stay in the arc's own plane, as the file gives them.
            EXPECT_NEAR(e.Get(u"StartAngle").ToDouble(), 30 * std::numbers::pi / 180, 1e-12);
            EXPECT_NEAR(e.Get(u"EndAngle").ToDouble(), 120 * std::numbers::pi / 180, 1e-12);
        }
        if (row.type == u"TEXT" || row.type == u"INSERT") {
            EXPECT_NEAR(e.Get(u"Rotation").ToDouble(), (row.type == u"TEXT" ? 20 : 30) * std::numbers::pi / 180, 1e-12);
        }
        if (row.points.at(QStringLiteral("at")).z == 0) { // the mirrored ones
            EXPECT_TRUE(Near(PointOf(e.Get(u"Normal")), (host::Point3{0, 0, -1}), 0));
        }
    }
}

TEST_F(ObjectCoordinateSystem, APointWrittenIsAWorldPointAndANewNormalKeepsTheEntityInPlace)
{
    const Variant arc = ByHandle(HandleOf("ARC"));
    arc.Put(u"Center", Pt(10, 20, 0));
    EXPECT_TRUE(Near(PointOf(arc.Get(u"Center")), (host::Point3{10, 20, 0}), 0));
    arc.Put(u"Normal", Pt(0, 0, 1));
    EXPECT_TRUE(Near(PointOf(arc.Get(u"Normal")), (host::Point3{0, 0, 1}), 0));
    EXPECT_TRUE(Near(PointOf(arc.Get(u"Center")), (host::Point3{10, 20, 0}), 1e-12));
    EXPECT_EQ(hosttest::ErrorOf([&] { arc.Put(u"Normal", Pt(0, 0, 0)); }), host::ErrInvalidInput);
    // A new entity lies in the world's system.
    EXPECT_TRUE(Near(PointOf(space.Call(u"AddCircle", Pt(1, 2), 3.0).Get(u"Normal")), (host::Point3{0, 0, 1}), 0));
}

TEST_F(ObjectCoordinateSystem, ArcToCircleMakesTheCircleWhereTheMirroredArcIs)
{
    const QString arc = HandleOf("ARC");
    Answer({"select all"});
    ASSERT_EQ(RunArc2Circle(), 0);
    const Variant circle = space.Call(u"Item", space.Get(u"Count").ToInt() - 1);
    ASSERT_EQ(circle.Get(u"ObjectName").ToString(), QStringLiteral("AcDbCircle"));
    EXPECT_TRUE(Near(PointOf(circle.Get(u"Center")), world.at(arc).points.at(QStringLiteral("at")), 1e-9));
    EXPECT_TRUE(Near(PointOf(circle.Get(u"Normal")), (host::Point3{0, 0, 1}), 0));
}

TEST_F(ObjectCoordinateSystem, AWindowFindsAnEntityWhereTheWorldHasItAndNotWhereItsOwnSystemDoes)
{
    for (const char* type : {"ARC", "CIRCLE", "TEXT", "INSERT", "LWPOLYLINE"}) {
        SCOPED_TRACE(type);
        const QString h = HandleOf(type);
        const Row& row = world.at(h);
        host::Point3 lo, hi;
        if (row.points.contains(QStringLiteral("lo"))) {
            lo = row.points.at(QStringLiteral("lo"));
            hi = row.points.at(QStringLiteral("hi"));
            lo = {lo.x - 0.5, lo.y - 0.5, 0};
            hi = {hi.x + 0.5, hi.y + 0.5, 0};
        } else {
            const host::Point3 at = row.points.at(QStringLiteral("at"));
            lo = {at.x - 25, at.y - 25, 0};
            hi = {at.x + 25, at.y + 25, 0};
        }
        EXPECT_TRUE(Window(lo, hi).contains(h));
        // The same window mirrored across the y axis: where the file's own coordinates lie.
        EXPECT_FALSE(Window({-hi.x, lo.y, 0}, {-lo.x, hi.y, 0}).contains(h));
    }
}

TEST_F(ObjectCoordinateSystem, TheDoubleBreakMovesMirroredEntitiesBackInTheWorldAndCutsAMirroredLine)
{
    {
        TVeldorOpt options(iniFile);
        options.BreakLine.TrimGap = 5;
    }
    // Break lines at x = 0 and x = 30, the far part moved back by 25; everything selected.
    const testsupport::DialogValues kind{{QStringLiteral("btnDouble"), QStringLiteral("1")},
                                         {QStringLiteral("chbTrimming"), QStringLiteral("1")}};
    const std::map<QString, host::Point3> before{
        {HandleOf("ARC"), PointOf(ByHandle(HandleOf("ARC")).Get(u"Center"))},
        {HandleOf("CIRCLE"), PointOf(ByHandle(HandleOf("CIRCLE")).Get(u"Center"))},
        {HandleOf("TEXT"), PointOf(ByHandle(HandleOf("TEXT")).Get(u"InsertionPoint"))},
        {HandleOf("INSERT"), PointOf(ByHandle(HandleOf("INSERT")).Get(u"InsertionPoint"))},
    };
    const host::Point3 polyline = Corner(ByHandle(HandleOf("LWPOLYLINE")), false);
    ASSERT_EQ(RunCommand(RunDrawBreakLine, kind, {"point 0,-100", "point 0,100", "point 30,100", "select all"},
                         QStringLiteral("btnOk")),
              0);
    for (const auto& [h, at] : before) {
        SCOPED_TRACE(world.at(h).type.toStdString());
        EXPECT_TRUE(Near(at, world.at(h).points.at(QStringLiteral("at")), 1e-9));
        const Variant e = ByHandle(h);
        const bool curve = world.at(h).type == u"ARC" || world.at(h).type == u"CIRCLE";
        EXPECT_TRUE(
            Near(PointOf(e.Get(curve ? u"Center" : u"InsertionPoint")), (host::Point3{at.x - 25, at.y, at.z}), 1e-9));
    }
    EXPECT_TRUE(Near(polyline, world.at(HandleOf("LWPOLYLINE")).points.at(QStringLiteral("lo")), 1e-9));
    EXPECT_TRUE(
        Near(Corner(ByHandle(HandleOf("LWPOLYLINE")), false), (host::Point3{polyline.x - 25, polyline.y, 0}), 1e-9));
    // The attribute moved with its reference.
    const Variant attribute = ByHandle(HandleOf("INSERT")).Call(u"GetAttributes").Element(0);
    const host::Point3 a = world.at(HandleOf("ATTRIB")).points.at(QStringLiteral("at"));
    EXPECT_TRUE(Near(PointOf(attribute.Get(u"InsertionPoint")), (host::Point3{a.x - 25, a.y, a.z}), 1e-9));
    // The mirrored line (its points are the world's) is cut into its near part and its far part.
    std::vector<std::pair<double, double>> pieces; // from x to x
    for (const Variant& e : Entities())
        if (e.Get(u"ObjectName").ToString() == u"AcDbLine") {
            const host::Point3 s = PointOf(e.Get(u"StartPoint")), t = PointOf(e.Get(u"EndPoint"));
            EXPECT_NEAR(s.y, 70, 1e-9);
            EXPECT_NEAR(t.y, 70, 1e-9);
            pieces.emplace_back(std::min(s.x, t.x), std::max(s.x, t.x));
        }
    std::ranges::sort(pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].first, -10);
    EXPECT_NEAR(pieces[1].second, 35, 1e-9);
}

TEST_F(ObjectCoordinateSystem, ThePictureDrawsMirroredEntitiesWhereTheWorldHasThem)
{
    std::function<bool(const host::Point3&, double)> inked;
    ASSERT_NO_FATAL_FAILURE(inked = Picture());
    for (const char* type : {"ARC", "CIRCLE", "TEXT", "INSERT", "ATTRIB", "LWPOLYLINE"}) {
        SCOPED_TRACE(type);
        const host::Point3 probe = world.at(HandleOf(type)).points.at(QStringLiteral("probe"));
        const double radius = QLatin1StringView(type) == u"ATTRIB" ? 1 : 1.5;
        EXPECT_TRUE(inked(probe, radius)) << Text(probe);
        EXPECT_FALSE(inked({-probe.x, probe.y, 0}, radius)) << "mirrored " << Text(probe);
    }
}

TEST_F(ObjectCoordinateSystem, SavingWritesTheEntitysOwnSystemBackAndAMovedOneStaysInIt)
{
    const QString read = testsupport::EzdxfScript(Saved, {source});
    const std::map<QString, Row> original = Rows(read);
    ASSERT_EQ(original.size(), 7u) << read.toStdString();
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "as read");
        if (moved)
            for (const Variant& e : Entities())
                e.Call(u"Move", Pt(0, 0), Pt(5, 7));
        const QString saved = dir.filePath(moved ? QStringLiteral("moved.dxf") : QStringLiteral("saved.dxf"));
        doc.Call(u"SaveAs", saved);
        const QString printed = testsupport::EzdxfScript(Saved, {saved});
        ASSERT_FALSE(printed.startsWith(u"python failed")) << printed.toStdString();
        const std::map<QString, Row> back = Rows(printed);
        for (const auto& [handle, row] : original) {
            SCOPED_TRACE((row.type + u' ' + handle).toStdString());
            ASSERT_TRUE(back.contains(handle));
            const Row& b = back.at(handle);
            const host::Point3 at = row.points.at(QStringLiteral("at"));
            const double dx = moved ? 5 : 0, dy = moved ? 7 : 0;
            EXPECT_TRUE(Near(b.points.at(QStringLiteral("at")), (host::Point3{at.x + dx, at.y + dy, at.z}), 1e-9));
            // Moving in the world's plane keeps each entity in its own system (the tilted one too).
            EXPECT_TRUE(Near(b.points.at(QStringLiteral("normal")), row.points.at(QStringLiteral("normal")), 0));
            // An attribute keeps its colour, transparency and alignment point.
            EXPECT_EQ(b.rest, row.rest);
            if (row.points.contains(QStringLiteral("align"))) {
                const host::Point3 align = row.points.at(QStringLiteral("align"));
                EXPECT_TRUE(Near(b.points.at(QStringLiteral("align")),
                                 (host::Point3{align.x + dx, align.y + dy, align.z}), 1e-9));
            }
        }
    }
}

TEST_F(ObjectCoordinateSystem, AReferencesNewNormalTakesItsAttributesAlong)
{
    const QString before = testsupport::EzdxfScript(InBlock, {source});
    ASSERT_FALSE(before.startsWith(u"python failed")) << before.toStdString();
    const Row attribute = Rows(before).at(HandleOf("ATTRIB"));
    // Upright, tilted, and back to the mirror it came with.
    const host::Point3 normals[] = {{0, 0, 1}, {0, 1, 1}, {0, 0, -1}};
    for (const host::Point3& n : normals) {
        SCOPED_TRACE(Text(n));
        const Variant ref = ByHandle(HandleOf("INSERT"));
        ref.Put(u"Normal", Pt(n.x, n.y, n.z));
        const QString saved = dir.filePath(QStringLiteral("normal.dxf"));
        doc.Call(u"SaveAs", saved);
        const QString printed = testsupport::EzdxfScript(InBlock, {saved});
        ASSERT_FALSE(printed.startsWith(u"python failed")) << printed.toStdString();
        const Row after = Rows(printed).at(HandleOf("ATTRIB"));
        // Where the block has it: the same place, the same direction; in the reference's plane.
        EXPECT_TRUE(Near(after.points.at(QStringLiteral("local")), attribute.points.at(QStringLiteral("local")), 1e-9));
        EXPECT_TRUE(Near(after.points.at(QStringLiteral("dir")), attribute.points.at(QStringLiteral("dir")), 1e-12));
        EXPECT_TRUE(
            Near(after.points.at(QStringLiteral("normal")), after.points.at(QStringLiteral("refnormal")), 1e-12));
        EXPECT_TRUE(Near(after.points.at(QStringLiteral("refnormal")), n, 0));
        // The attribute's member gives the world point ezdxf finds.
        EXPECT_TRUE(Near(PointOf(ref.Call(u"GetAttributes").Element(0).Get(u"InsertionPoint")),
                         after.points.at(QStringLiteral("at")), 1e-9));
    }
    // Back in its first plane, it is where it was.
    EXPECT_TRUE(Near(PointOf(ByHandle(HandleOf("INSERT")).Call(u"GetAttributes").Element(0).Get(u"InsertionPoint")),
                     world.at(HandleOf("ATTRIB")).points.at(QStringLiteral("at")), 1e-9));
}

// Old-style 2D polylines, solids and traces, mirrored and tilted, as a writer of the version writes them.
class PlanarKinds : public ObjectCoordinateSystem, public ::testing::WithParamInterface<const char*> {
protected:
    QString Made(const QString& path) const override
    {
        return testsupport::EzdxfScript(Planar, {path, QString::fromLatin1(GetParam())});
    }
    std::size_t Count() const override { return 6; }
    static std::vector<host::Point3> Vertices(const Row& r)
    {
        std::vector<host::Point3> v;
        for (int i = 0; r.points.contains(QStringLiteral("v%1").arg(i)); ++i)
            v.push_back(r.points.at(QStringLiteral("v%1").arg(i)));
        return v;
    }
    static host::Point3 Padded(const host::Point3& p, double by) { return {p.x + by, p.y + by, 0}; }
};

TEST_P(PlanarKinds, TheirBoxesPicksWindowsAndPictureAreWhereTheWorldHasThem)
{
    std::function<bool(const host::Point3&, double)> inked;
    ASSERT_NO_FATAL_FAILURE(inked = Picture());
    for (const auto& [handle, row] : world) {
        SCOPED_TRACE(
            (row.type + u' ' + handle + u' ' + Text(row.points.at(QStringLiteral("normal"))).c_str()).toStdString());
        const Variant e = ByHandle(handle);
        const auto at = [&](const char* key) { return row.points.at(QLatin1StringView(key)); };
        EXPECT_TRUE(Near(Corner(e, false), at("lo"), 1e-4));
        EXPECT_TRUE(Near(Corner(e, true), at("hi"), 1e-4));
        EXPECT_TRUE(Window(Padded(at("lo"), -0.5), Padded(at("hi"), 0.5)).contains(handle));
        EXPECT_FALSE(Window(Padded(at("olo"), -0.5), Padded(at("ohi"), 0.5)).contains(handle));
        EXPECT_EQ(Picked(at("probe")), handle);
        EXPECT_NE(Picked(at("own")), handle);
        EXPECT_TRUE(inked(at("probe"), 1)) << Text(at("probe"));
        EXPECT_FALSE(inked(at("own"), 1)) << Text(at("own"));
    }
}

TEST_P(PlanarKinds, MovesTurnsAndScalesGoThroughTheWorldAndSavingKeepsTheirOwnSystem)
{
    struct Case {
        const char* what;
        std::function<void(const Variant&)> apply;
        std::function<host::Point3(const host::Point3&)> map; // of world points
    };
    const double turn = 0.7, c = std::cos(turn), s = std::sin(turn);
    const Case cases[] = {
        {"as read", [](const Variant&) {}, [](const host::Point3& p) { return p; }},
        {"moved", [](const Variant& e) { e.Call(u"Move", Pt(0, 0), Pt(5, 7, 1)); },
         [](const host::Point3& p) {
             return host::Point3{p.x + 5, p.y + 7, p.z + 1};
         }},
        {"turned", [&](const Variant& e) { e.Call(u"Rotate", Pt(10, -5), turn); },
         [&](const host::Point3& p) {
             return host::Point3{10 + (p.x - 10) * c - (p.y + 5) * s, -5 + (p.x - 10) * s + (p.y + 5) * c, p.z};
         }},
        {"scaled", [](const Variant& e) { e.Call(u"ScaleEntity", Pt(-3, 4, 2), 1.5); },
         [](const host::Point3& p) {
             return host::Point3{-3 + (p.x + 3) * 1.5, 4 + (p.y - 4) * 1.5, 2 + (p.z - 2) * 1.5};
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open(source);
        for (const auto& [handle, row] : world)
            k.apply(ByHandle(handle));
        const QString saved = dir.filePath(QStringLiteral("%1.dxf").arg(QLatin1StringView(k.what).first(5)));
        doc.Call(u"SaveAs", saved);
        doc.Call(u"Close");
        std::map<QString, Row> back;
        ASSERT_NO_FATAL_FAILURE(ReadBack(Planar, saved, back));
        for (const auto& [handle, row] : world) {
            SCOPED_TRACE((row.type + u' ' + handle).toStdString());
            const Row& b = back.at(handle);
            const std::vector<host::Point3> was = Vertices(row), is = Vertices(b);
            ASSERT_EQ(is.size(), was.size());
            for (std::size_t i = 0; i < was.size(); ++i)
                EXPECT_TRUE(Near(is[i], k.map(was[i]), 1e-9));
            EXPECT_EQ(b.rest, row.rest); // the bulges
            // A turn about the world's Z keeps a mirrored entity mirrored and turns a tilted one's normal.
            const host::Point3 n = row.points.at(QStringLiteral("normal"));
            EXPECT_TRUE(
                Near(b.points.at(QStringLiteral("normal")),
                     k.what == std::string_view("turned") ? host::Point3{n.x * c - n.y * s, n.x * s + n.y * c, n.z} : n,
                     1e-12));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, PlanarKinds, ::testing::Values("R2010", "R12", "R12 bare"), [](const auto& info) {
    QString name = QString::fromLatin1(info.param);
    return name.remove(u' ').toStdString();
});

// Release 12 entities that give their plane by group 38, the elevation, with their points' z left out
// ("bare") or 0, mirrored, tilted and flat; a circle whose own z stands over its elevation; an
// attribute definition in the block FLAG. argv[2] "make" writes them to argv[1] and prints, per
// entity, its handle, type and world points, the elevation taken as the z of its points in its own
// system (ezdxf's reading where it lifts the elevation, which the script checks agrees); "read" prints
// the same of the drawing at argv[1] as it holds it.
const char* const Elevated = R"py(import sys, ezdxf
from ezdxf.math import Vec3, OCS
# Per kind, the DXF attributes of its points.
POINTS = {'CIRCLE': ['center'], 'ARC': ['center'], 'TEXT': ['insert', 'align_point'], 'ATTRIB': ['insert', 'align_point'],
          'ATTDEF': ['insert'], 'INSERT': ['insert'], 'SHAPE': ['insert'], 'LINE': ['start', 'end'], 'POINT': ['location']}
WORLD = ('LINE', 'POINT') # their points are world points already
def p(key, v): return '%s %r %r %r' % (key, v.x, v.y, v.z)
def rows(entities, elevation):
    for e in [x for e in entities for x in [e] + (list(e.attribs) if e.dxftype() == 'INSERT' else [])]:
        t = e.dxftype()
        if t not in POINTS:
            continue
        ocs = OCS() if t in WORLD else e.ocs()
        out = [e.dxf.handle, t]
        for key in POINTS[t]:
            if not e.dxf.hasattr(key):
                continue
            own = e.dxf.get(key)
            z = elevation.get(e.dxf.handle)
            if z is not None and own.z == 0:
                lifted = own.replace(z=z)
                # ezdxf lifts the elevation of the kinds it reads it for, as the rule says
                assert t in WORLD + ('SHAPE',) or own.isclose(lifted), (t, own, lifted)
                own = lifted
            out.append(p(key, ocs.to_wcs(own)))
        print(' '.join(out))
if sys.argv[2] == 'read':
    doc = ezdxf.readfile(sys.argv[1])
    rows(list(doc.modelspace()) + list(doc.blocks.get('FLAG')), {})
    sys.exit()
doc = ezdxf.new('R12')
msp = doc.modelspace()
N, T = (0, 0, -1), (1, 0, 1)
flag = doc.blocks.new('FLAG')
flag.add_line((0, 0), (10, 0))
d = flag.add_attdef('TAG', (0, 6), dxfattribs={'height': 2, 'extrusion': N})
ELEV = {}
def up(e, z, bare=True):
    ELEV[e.dxf.handle] = (z, bare)
up(d, 1.5)
up(msp.add_circle((-20, 30), 5, dxfattribs={'extrusion': N}), 6)
up(msp.add_circle((15, 30), 5, dxfattribs={'extrusion': T}), 2.5, False)
kept = msp.add_circle((40, 30, 2), 5, dxfattribs={'extrusion': N})
up(kept, 9) # its own z stands
up(msp.add_arc((5, 5), 10, 30, 120, dxfattribs={'extrusion': T}), -3)
up(msp.add_arc((-50, 0), 10, 30, 120, dxfattribs={'extrusion': N}), 4, False)
up(msp.add_text('MIRROR', dxfattribs={'insert': (-80, -30), 'height': 5, 'rotation': 20, 'extrusion': N}), 2.5)
# centred on its alignment point: 6 characters of 0.6 x 5 from its insertion point
up(msp.add_text('TILTED', dxfattribs={'insert': (-60, -30), 'align_point': (-51, -30), 'halign': 1, 'height': 5,
                                      'extrusion': T}), -7, False)
ref = msp.add_blockref('FLAG', (-30, -60), dxfattribs={'rotation': 30, 'extrusion': N})
up(ref, 4)
up(ref.add_attrib('TAG', 'X', (-31, -54), dxfattribs={'height': 2, 'rotation': 30, 'extrusion': N}), 4)
up(msp.add_blockref('FLAG', (20, -60), dxfattribs={'extrusion': T}), -2, False)
up(msp.add_line((0, 0), (10, 5)), 7)
up(msp.add_line((0, 10), (10, 15), dxfattribs={'extrusion': N}), -1, False)
up(msp.add_point((3, 4)), -2)
up(msp.add_point((6, 4), dxfattribs={'extrusion': N}), 3, False)
up(msp.add_shape('BOX', (12, -4), 2, dxfattribs={'extrusion': N}), 5)
doc.saveas(sys.argv[1])
# As an older writer: group 38 before the first point, and the points without z ("bare") or with z 0.
lines = open(sys.argv[1]).read().split('\n')
pairs = list(zip(lines[0::2], lines[1::2]))
out, z = [], None
for code, value in pairs:
    c = int(code)
    if c == 0:
        z = None
    elif c == 5 and value in ELEV:
        (z, bare), placed = ELEV[value], False
    elif z is not None and 10 <= c <= 18 and not placed:
        out += ['38', repr(z)]
        placed = True
    elif z is not None and bare and 30 <= c <= 38 and float(value) == 0:
        continue
    out += [code, value]
open(sys.argv[1], 'w').write('\n'.join(out) + '\n')
# ezdxf cannot read a shape's elevation (it lifts it into an attribute a shape lacks): it reads a copy
# without that group, and the rule gives the shape's z.
kind, theirs = '', []
for code, value in zip(out[0::2], out[1::2]):
    kind = value if code.strip() == '0' else kind
    if not (kind == 'SHAPE' and code == '38'):
        theirs += [code, value]
open(sys.argv[1] + '.ezdxf', 'w').write('\n'.join(theirs) + '\n')
doc = ezdxf.readfile(sys.argv[1] + '.ezdxf')
rows(list(doc.modelspace()) + list(doc.blocks.get('FLAG')), {h: z for h, (z, _) in ELEV.items()})
)py";

class ElevatedKinds : public ObjectCoordinateSystem {
protected:
    QString Made(const QString& path) const override
    {
        return testsupport::EzdxfScript(Elevated, {path, QStringLiteral("make")});
    }
    std::size_t Count() const override { return 17; }
    // The entity by its handle; an attribute through its block reference.
    Variant Entity(const QString& handle) const
    {
        if (world.at(handle).type != u"ATTRIB")
            return ByHandle(handle);
        for (const auto& [h, r] : world) {
            if (r.type != u"INSERT")
                continue;
            const Variant attributes = ByHandle(h).Call(u"GetAttributes");
            for (std::int32_t i = attributes.LowBound(); i <= attributes.HighBound(); ++i)
                if (attributes.Element(i).Get(u"Handle").ToString() == handle)
                    return attributes.Element(i);
        }
        return {};
    }
};

TEST_F(ElevatedKinds, MembersAndTheSavedDrawingKeepTheElevationAsTheZOfTheirPoints)
{
    // The member that gives each kind's point; a point's box is the point itself.
    struct Member {
        const char* type;
        const char* key;
        std::function<host::Point3(const Variant&)> of;
    };
    const auto member = [](const char16_t* name) { return [name](const Variant& e) { return PointOf(e.Get(name)); }; };
    const Member members[] = {
        {"CIRCLE", "center", member(u"Center")},
        {"ARC", "center", member(u"Center")},
        {"TEXT", "insert", member(u"InsertionPoint")},
        {"TEXT", "align_point", member(u"TextAlignmentPoint")},
        {"ATTRIB", "insert", member(u"InsertionPoint")},
        {"ATTDEF", "insert", member(u"InsertionPoint")},
        {"INSERT", "insert", member(u"InsertionPoint")},
        {"LINE", "start", member(u"StartPoint")},
        {"LINE", "end", member(u"EndPoint")},
        {"POINT", "location", [](const Variant& e) { return Corner(e, false); }},
        {"POINT", "location", [](const Variant& e) { return Corner(e, true); }},
    };
    for (const Member& m : members) {
        int seen = 0;
        for (const auto& [handle, row] : world) {
            if (row.type != QLatin1StringView(m.type) || !row.points.contains(QLatin1StringView(m.key)))
                continue;
            SCOPED_TRACE((row.type + u' ' + handle + u' ' + QLatin1StringView(m.key)).toStdString());
            EXPECT_TRUE(Near(m.of(Entity(handle)), row.points.at(QLatin1StringView(m.key)), 1e-9));
            ++seen;
        }
        EXPECT_GT(seen, 0) << m.type << ' ' << m.key;
    }

    // Saved as a later version, which reads no elevation, each point is where it was.
    const QString saved = dir.filePath(QStringLiteral("saved.dxf"));
    doc.Call(u"SaveAs", saved);
    std::map<QString, Row> back;
    ASSERT_NO_FATAL_FAILURE(ReadBack(Elevated, saved, back));
    for (const auto& [handle, row] : world) {
        SCOPED_TRACE((row.type + u' ' + handle).toStdString());
        const Row& b = back.at(handle);
        EXPECT_EQ(b.type, row.type);
        ASSERT_EQ(b.points.size(), row.points.size());
        for (const auto& [key, p] : row.points)
            EXPECT_TRUE(Near(b.points.at(key), p, 1e-9)) << key.toStdString();
    }
}

// A dimension ezdxf drew in a mirrored system, one it left without a picture block, a right-aligned text whose group 10
// repeats its alignment point, a mirrored text, and arcs of radius 10 from 0 to 90 degrees: about the world's Z but for
// the last digits, mirrored, and tilted on either side of the arbitrary axis algorithm's threshold 1/64. argv[2] "make"
// writes them to argv[1] first; then, per entity, its handle, type and world points as ezdxf has them: a dimension's
// extension line origins p1, p2, its text's place at, the box lo, hi of its block's lines and the place of its block's
// text; a text's insertion point at, its alignment point align and its direction dir; an arc's centre at, its ends and
// the point cross at 30 degrees, where it meets y = 5 when it lies in the world's XY plane.
const char* const Annotated = R"py(import sys, math, ezdxf
from ezdxf.math import UCS, Vec3, OCS
from ezdxf.enums import TextEntityAlignment
def p(key, v): return '%s %r %r %r' % (key, v.x, v.y, v.z)
if sys.argv[2] == 'make':
    doc = ezdxf.new('R2010', setup=True)
    msp = doc.modelspace()
    dim = msp.add_linear_dim(base=(120, 20), p1=(100, 0), p2=(140, 0), dimstyle='EZDXF')
    dim.render(ucs=UCS(ux=(-1, 0, 0), uz=(0, 0, -1)))
    msp.add_linear_dim(base=(220, 20), p1=(200, 0), p2=(240, 0), dimstyle='EZDXF') # not drawn: no block
    msp.add_text('12', dxfattribs={'height': 5}).set_placement((100, 10), align=TextEntityAlignment.RIGHT)
    msp.add_text('MIRROR', dxfattribs={'insert': (80, -30), 'height': 5, 'rotation': 20, 'extrusion': (0, 0, -1)})
    for n in ((1e-13, 0, 1), (0, 0, -1), (0.0156, 0, 1), (0.0157, 0, 1), (-0.0157, 0, 1), (0, 0.0156, 1), (0, 0.0157, 1)):
        msp.add_arc((0, 0), 10, 0, 90, dxfattribs={'extrusion': n})
    doc.saveas(sys.argv[1])
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    t, ocs = e.dxftype(), e.ocs()
    out = [e.dxf.handle, t]
    if t == 'DIMENSION':
        out += [p('p1', e.dxf.defpoint2), p('p2', e.dxf.defpoint3)]
        if e.dxf.hasattr('text_midpoint'):
            out.append(p('at', ocs.to_wcs(e.dxf.text_midpoint)))
        block = e.get_geometry_block() or []
        lines = [ocs.to_wcs(q) for x in block if x.dxftype() == 'LINE' for q in (x.dxf.start, x.dxf.end)]
        if lines:
            out += [p('lo', Vec3(min(q.x for q in lines), min(q.y for q in lines), 0)),
                    p('hi', Vec3(max(q.x for q in lines), max(q.y for q in lines), 0))]
        out += [p('text', ocs.to_wcs(x.dxf.insert)) for x in block if x.dxftype() == 'MTEXT']
    elif t == 'TEXT':
        out += [p('at', ocs.to_wcs(e.dxf.insert)), p('align', ocs.to_wcs(e.dxf.get('align_point', e.dxf.insert))),
                p('dir', ocs.to_wcs(Vec3.from_deg_angle(e.dxf.rotation))), 'height=%r' % e.dxf.height]
    elif t == 'ARC':
        out += [p('at', ocs.to_wcs(e.dxf.center)), p('start', e.start_point), p('end', e.end_point),
                p('cross', ocs.to_wcs(e.dxf.center + Vec3.from_deg_angle(30, e.dxf.radius)))]
    print(' '.join(out))
)py";

class AnnotatedKinds : public ObjectCoordinateSystem {
protected:
    QString Made(const QString& path) const override
    {
        return testsupport::EzdxfScript(Annotated, {path, QStringLiteral("make")});
    }
    std::size_t Count() const override { return 11; }
    // ezdxf's rows of the drawing the host saves now.
    void Saved(std::map<QString, Row>& back) const
    {
        const QString saved = dir.filePath(QStringLiteral("saved.dxf"));
        doc.Call(u"SaveAs", saved);
        ReadBack(Annotated, saved, back);
    }
    // The text of that string.
    QString TextHandle(const char16_t* text) const
    {
        for (const auto& [h, r] : world)
            if (r.type == u"TEXT" && ByHandle(h).Get(u"TextString").ToString() == QStringView(text))
                return h;
        return {};
    }
};

TEST_F(AnnotatedKinds, ADimensionWithoutAPictureBlockIsDrawnFromItsPoints)
{
    QString h;
    for (const auto& [handle, row] : world)
        if (row.type == u"DIMENSION" && !row.points.contains(QStringLiteral("lo")))
            h = handle;
    ASSERT_FALSE(h.isEmpty());
    std::function<bool(const host::Point3&, double)> inked;
    ASSERT_NO_FATAL_FAILURE(inked = Picture());
    for (const char* end : {"p1", "p2"}) {
        const host::Point3 p = world.at(h).points.at(QLatin1StringView(end));
        EXPECT_TRUE(inked({p.x, p.y + 5, 0}, 0.5)) << end;
    }
    // The picture adds nothing to the drawing: the file has no block for it, nor does the saved one.
    std::map<QString, Row> back;
    ASSERT_NO_FATAL_FAILURE(Saved(back));
    EXPECT_FALSE(back.at(h).points.contains(QStringLiteral("lo")));
}

TEST_F(AnnotatedKinds, AMirroredDimensionIsDrawnAndRedrawnInItsOwnSystem)
{
    QString h;
    for (const auto& [handle, row] : world)
        if (row.type == u"DIMENSION" && row.points.contains(QStringLiteral("lo")))
            h = handle;
    const Row& before = world.at(h);
    const host::Point3 at = before.points.at(QStringLiteral("at"));
    EXPECT_TRUE(Near(PointOf(ByHandle(h).Get(u"TextPosition")), at, 1e-9));
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "after the editor" : "as read");
        if (edited) {
            const std::string pick =
                QStringLiteral("pick %1,%2").arg(at.x, 0, 'g', 17).arg(at.y, 0, 'g', 17).toStdString();
            ASSERT_EQ(RunCommand(RunDimEdit, {}, {pick.c_str()}, QStringLiteral("btnOk")), 0);
        }
        // The extension lines stand on the points ezdxf gives, the text over its place.
        std::function<bool(const host::Point3&, double)> inked;
        ASSERT_NO_FATAL_FAILURE(inked = Picture());
        for (const char* end : {"p1", "p2"}) {
            const host::Point3 p = before.points.at(QLatin1StringView(end));
            EXPECT_TRUE(inked({p.x, p.y + 5, 0}, 0.5)) << end;
            EXPECT_FALSE(inked({-p.x, p.y + 5, 0}, 0.5)) << end;
        }
        std::map<QString, Row> back;
        ASSERT_NO_FATAL_FAILURE(Saved(back));
        const Row& b = back.at(h);
        EXPECT_NEAR(b.points.at(QStringLiteral("lo")).x, before.points.at(QStringLiteral("p2")).x, 1e-9);
        EXPECT_NEAR(b.points.at(QStringLiteral("hi")).x, before.points.at(QStringLiteral("p1")).x, 1e-9);
        EXPECT_NEAR(b.points.at(QStringLiteral("text")).x, at.x, 1e-9);
        EXPECT_TRUE(Near(b.points.at(QStringLiteral("p1")), before.points.at(QStringLiteral("p1")), 0));
        EXPECT_TRUE(Near(b.points.at(QStringLiteral("at")), at, 0));
    }
}

TEST_F(AnnotatedKinds, ARightAlignedTextStandsOnItsAlignmentPointAndScalesAboutItsCentre)
{
    const QString h = TextHandle(u"12");
    const Row& before = world.at(h);
    const host::Point3 align = before.points.at(QStringLiteral("align"));
    // ezdxf wrote group 10 as the alignment point: the text ends there, 2 characters of 0.6 x 5 long.
    const double height = 5, width = 2 * 0.6 * height;
    const Variant text = ByHandle(h);
    EXPECT_TRUE(Near(PointOf(text.Get(u"InsertionPoint")), {align.x - width, align.y, 0}, 1e-9));
    EXPECT_TRUE(Near(Corner(text, false), {align.x - width, align.y, 0}, 1e-9));
    EXPECT_TRUE(Near(Corner(text, true), {align.x, align.y + height, 0}, 1e-9));
    Answer({"select all", "real 2", "keyword да"});
    ASSERT_EQ(RunTextScale(), 0);
    const host::Point3 centre{align.x - width / 2, align.y + height / 2, 0};
    std::map<QString, Row> back;
    ASSERT_NO_FATAL_FAILURE(Saved(back));
    EXPECT_TRUE(Near(back.at(h).points.at(QStringLiteral("align")),
                     {centre.x + 2 * (align.x - centre.x), centre.y + 2 * (align.y - centre.y), 0}, 1e-9));
    EXPECT_EQ(back.at(h).rest, QStringList{QStringLiteral("height=10.0")});
}

TEST_F(AnnotatedKinds, AMirroredTextTurnsTheWayTheWorldTurns)
{
    const QString h = TextHandle(u"MIRROR");
    const Row& before = world.at(h);
    Answer({"select all", "real 90", "enter"});
    ASSERT_EQ(RunTextRotate(), 0);
    std::map<QString, Row> back;
    ASSERT_NO_FATAL_FAILURE(Saved(back));
    const host::Point3 dir = before.points.at(QStringLiteral("dir"));
    EXPECT_TRUE(Near(back.at(h).points.at(QStringLiteral("dir")), {-dir.y, dir.x, 0}, 1e-12));
    EXPECT_TRUE(Near(back.at(h).points.at(QStringLiteral("at")), before.points.at(QStringLiteral("at")), 1e-9));
}

TEST_F(AnnotatedKinds, ArcsNearTheWorldsZAndAcrossTheThresholdAreWhereEzdxfHasThem)
{
    const Variant across = space.Call(u"AddLine", Pt(-20, 5), Pt(20, 5));
    int upright = 0;
    for (const auto& [handle, row] : world) {
        if (row.type != u"ARC")
            continue;
        SCOPED_TRACE(handle.toStdString());
        const Variant arc = ByHandle(handle);
        const auto at = [&](const char* key) { return row.points.at(QLatin1StringView(key)); };
        EXPECT_TRUE(Near(PointOf(arc.Get(u"Center")), at("at"), 1e-9));
        EXPECT_TRUE(Near(PointOf(arc.Get(u"StartPoint")), at("start"), 1e-9));
        EXPECT_TRUE(Near(PointOf(arc.Get(u"EndPoint")), at("end"), 1e-9));
        if (std::abs(at("start").z) > 1e-9 || std::abs(at("end").z) > 1e-9)
            continue; // tilted: an ellipse from above
        ++upright;
        const std::vector<double> crossing = arc.Call(u"IntersectWith", across, 0).ToDoubles();
        ASSERT_EQ(crossing.size(), 3u);
        EXPECT_TRUE(Near({crossing[0], crossing[1], crossing[2]}, at("cross"), 1e-9));
    }
    EXPECT_EQ(upright, 2);
}

// Ellipses (partial, tilted with a major axis out of the world's XY plane, mirrored, flat), multiline
// texts (tilted by their angle or their direction, mirrored, near the world's Z, and one that gives
// neither) and a tilted point: kinds whose points are world points but which carry an extrusion all the
// same. argv[2] "make" writes them to argv[1]; then, per entity of the drawing at argv[1], after the map
// the further arguments give (as ezdxf's transform puts it), its handle, type, normal and world points:
// an ellipse's centre, ends, a probe on it and the box of a fine polygon on it (lo, hi); a text's
// insertion point, its direction in the world and its height.
const char* const Tilted = R"py(import sys, ezdxf
from ezdxf.math import Vec3, OCS, Matrix44
if sys.argv[2] == 'make':
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    N = (0, 0, -1)
    msp.add_ellipse((10, 5, 2), (0, 8, 0), 0.5, 0.3, 2.5, dxfattribs={'extrusion': (0.6, 0, 0.8)})
    msp.add_ellipse((-30, 20, 1), (0, 4.8, -3.6), 0.4, dxfattribs={'extrusion': (0, 0.6, 0.8)})
    msp.add_ellipse((40, -20, 0), (10, 3, 0), 0.3, 4, 1, dxfattribs={'extrusion': N})
    msp.add_ellipse((0, -40, 0), (7, 0, 0), 0.6, 1, 5)
    msp.add_mtext('TILTED', dxfattribs={'insert': (1, 2, 3), 'rotation': 20, 'char_height': 2.5, 'extrusion': (0.6, 0, 0.8)})
    msp.add_mtext('ALONG', dxfattribs={'insert': (5, 30, 0), 'text_direction': (0.6, 0.64, -0.48), 'char_height': 2.5,
                                       'extrusion': (0, 0.6, 0.8)})
    msp.add_mtext('PLAIN', dxfattribs={'insert': (-40, -10, 0), 'char_height': 2.5})
    msp.add_mtext('MIRRORED', dxfattribs={'insert': (-20, -30, 0), 'rotation': 25, 'char_height': 2.5, 'extrusion': N})
    msp.add_mtext('NEAR', dxfattribs={'insert': (30, 40, 0), 'rotation': 40, 'char_height': 2.5, 'extrusion': (0.01, 0, 1)})
    msp.add_point((3, 4, 5), dxfattribs={'extrusion': (0.6, 0, 0.8)})
    doc.saveas(sys.argv[1])
doc = ezdxf.readfile(sys.argv[1])
# The map the remaining arguments give: move dx dy dz, turn bx by radians, scale bx by bz factor.
w = sys.argv[3:]
m = Matrix44()
if w and w[0] == 'move':
    m = Matrix44.translate(float(w[1]), float(w[2]), float(w[3]))
elif w and w[0] == 'turn':
    m = Matrix44.chain(Matrix44.translate(-float(w[1]), -float(w[2]), 0), Matrix44.z_rotate(float(w[3])),
                       Matrix44.translate(float(w[1]), float(w[2]), 0))
elif w and w[0] == 'scale':
    b = Vec3(float(w[1]), float(w[2]), float(w[3]))
    m = Matrix44.chain(Matrix44.translate(-b.x, -b.y, -b.z), Matrix44.scale(float(w[4])), Matrix44.translate(b.x, b.y, b.z))
def p(key, v): return '%s %r %r %r' % (key, v.x, v.y, v.z)
for e in doc.modelspace():
    t = e.dxftype()
    if w:
        e.transform(m)
    out = [e.dxf.handle, t, p('normal', Vec3(e.dxf.extrusion).normalize())]
    if t == 'ELLIPSE':
        span = ezdxf.math.ellipse_param_span(e.dxf.start_param, e.dxf.end_param)
        points = list(e.vertices([e.dxf.start_param + span * i / 36000 for i in range(36001)]))
        xs = [q.x for q in points]; ys = [q.y for q in points]; zs = [q.z for q in points]
        out += [p('at', e.dxf.center), p('start', e.start_point), p('end', e.end_point), p('probe', points[12000]),
                p('lo', Vec3(min(xs), min(ys), min(zs))), p('hi', Vec3(max(xs), max(ys), max(zs)))]
    elif t == 'MTEXT':
        d = e.dxf.text_direction if e.dxf.hasattr('text_direction') else OCS(e.dxf.extrusion).to_wcs(Vec3.from_deg_angle(e.dxf.rotation))
        out += [p('at', e.dxf.insert), p('dir', Vec3(d).normalize()), 'height %r' % e.dxf.char_height]
    else:
        out.append(p('at', e.dxf.location))
    print(' '.join(out))
)py";

class TiltedKinds : public ObjectCoordinateSystem {
protected:
    QString Made(const QString& path) const override
    {
        return testsupport::EzdxfScript(Tilted, {path, QStringLiteral("make")});
    }
    std::size_t Count() const override { return 10; }
};

TEST_F(TiltedKinds, MovesTurnsAndScalesPutThemWhereEzdxfDoesAndAnEllipsesBoxIsItsCurves)
{
    struct Case {
        const char* what;
        std::function<void(const Variant&)> apply;
        QStringList map; // ezdxf's map of the same
    };
    const Case cases[] = {
        {"as read", [](const Variant&) {}, {}},
        {"moved",
         [](const Variant& e) { e.Call(u"Move", Pt(0, 0), Pt(5, 7, 1)); },
         {QStringLiteral("move"), QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("1")}},
        {"turned",
         [](const Variant& e) { e.Call(u"Rotate", Pt(10, -5), 0.7); },
         {QStringLiteral("turn"), QStringLiteral("10"), QStringLiteral("-5"), QStringLiteral("0.7")}},
        {"turned back",
         [](const Variant& e) { e.Call(u"Rotate", Pt(0, 0), -2.5); },
         {QStringLiteral("turn"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-2.5")}},
        {"scaled",
         [](const Variant& e) { e.Call(u"ScaleEntity", Pt(-3, 4, 2), 1.5); },
         {QStringLiteral("scale"), QStringLiteral("-3"), QStringLiteral("4"), QStringLiteral("2"),
          QStringLiteral("1.5")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString printed = testsupport::EzdxfScript(Tilted, QStringList{source, QStringLiteral("read")} + k.map);
        ASSERT_FALSE(printed.startsWith(u"python failed")) << printed.toStdString();
        const std::map<QString, Row> expected = Rows(printed);
        ASSERT_EQ(expected.size(), world.size());
        Open(source);
        for (const auto& [handle, row] : world)
            k.apply(ByHandle(handle));
        std::function<bool(const host::Point3&, double)> inked;
        ASSERT_NO_FATAL_FAILURE(inked = Picture());
        for (const auto& [handle, row] : expected) {
            if (row.type != u"ELLIPSE")
                continue;
            SCOPED_TRACE(handle.toStdString());
            const auto at = [&](const char* key) { return row.points.at(QLatin1StringView(key)); };
            EXPECT_TRUE(Near(Corner(ByHandle(handle), false), at("lo"), 1e-6));
            EXPECT_TRUE(Near(Corner(ByHandle(handle), true), at("hi"), 1e-6));
            EXPECT_TRUE(inked(at("probe"), 0.5)) << Text(at("probe"));
        }
        const QString saved = dir.filePath(QStringLiteral("%1.dxf").arg(QLatin1StringView(k.what).first(5)));
        doc.Call(u"SaveAs", saved);
        doc.Call(u"Close");
        std::map<QString, Row> back;
        ASSERT_NO_FATAL_FAILURE(ReadBack(Tilted, saved, back));
        for (const auto& [handle, row] : expected) {
            SCOPED_TRACE((row.type + u' ' + handle).toStdString());
            const Row& b = back.at(handle);
            for (const auto& [key, p] : row.points)
                EXPECT_TRUE(Near(b.points.at(key), p, 1e-9)) << key.toStdString();
            ASSERT_EQ(b.rest.size(), row.rest.size());
            for (qsizetype i = 0; i < row.rest.size(); ++i) // a text's height
                EXPECT_NEAR(b.rest[i].toDouble(), row.rest[i].toDouble(), 1e-9) << row.rest[i].toStdString();
        }
    }
}

} // namespace
