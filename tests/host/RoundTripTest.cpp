// Drawings another DXF program wrote (ezdxf: every kind it makes, in model space, paper space, a
// second layout and blocks, with XData, extension dictionaries, tables and objects) come back whole
// through open and save, and through a copy into a block.

#include "HostFixture.h"

#include "host/DrawingFile.h"
#include "support/Ezdxf.h"
#include "support/FileBytes.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace hosttest {
namespace {

// Writes the drawing: python3 GEN PATH VERSION.
const char* const Corpus = R"py(import sys, math, ezdxf
from ezdxf.math import Vec3

def fill(doc, msp, where):
    # where: name for texts
    msp.add_line((0, 0), (10, 5), dxfattribs={'layer': 'L1', 'color': 1, 'true_color': 0x123456, 'transparency': 0x02000080})
    msp.add_circle((5, 5, 0), 3, dxfattribs={'extrusion': (0, 0, -1)})
    msp.add_arc((1, 1), 2, 10, 200, dxfattribs={'extrusion': (0, 0, -1), 'invisible': 1})
    msp.add_text('Текст ' + where, dxfattribs={'height': 2.5, 'style': 'Standard', 'text_generation_flag': 2, 'insert': (1, 2)})
    msp.add_mtext('Multi\\Pline', dxfattribs={'char_height': 2, 'insert': (3, 4)})
    msp.add_point((7, 7))
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 0)])
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (5, 0), (5, 5)], format='xyseb', close=True)
    msp.add_polyline2d([(0, 0), (3, 0), (3, 3)], close=True)
    msp.add_polyline3d([(0, 0, 0), (3, 0, 1), (3, 3, 2)])
    pf = msp.add_polyface()
    pf.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    msp.add_polymesh((3, 3))
    msp.add_ellipse((0, 0), (4, 1), 0.5, 0, math.pi)
    msp.add_spline([(0, 0), (1, 2), (3, 1), (4, 4), (6, 2)])
    s2 = msp.add_spline(degree=2)
    s2.control_points = [(0, 0), (2, 3), (4, 0), (6, 2)]
    s2.knots = [0, 0, 0, 1, 2, 2, 2]
    msp.add_rational_spline([(0, 0), (1, 2), (3, 1), (4, 4)], [1, 2, 1, 1])
    cs = msp.add_open_spline([(0, 0), (1, 2), (3, 1), (4, 4)])
    cs.closed = True
    msp.add_xline((0, 0), (1, 1))
    msp.add_ray((0, 0), (1, 0))
    msp.add_leader([(0, 0), (5, 5), (10, 5)])
    ml = msp.add_mline([(0, 0), (10, 0), (10, 10)])
    msp.add_mesh()
    msp.add_helix(5, 2, 3)
    msp.add_wipeout([(0, 0), (4, 0), (4, 4)])
    # hatch: polyline path with bulges, edge path with every edge kind
    h = msp.add_hatch(color=2)
    h.paths.add_polyline_path([(0, 0, 0.5), (10, 0, 0), (10, 10, 0)], is_closed=True)
    h2 = msp.add_hatch()
    h2.set_pattern_fill('ANSI31', scale=0.5, angle=15)
    ep = h2.paths.add_edge_path()
    ep.add_line((0, 0), (10, 0))
    ep.add_arc((10, 5), 5, -90, 90)
    ep.add_ellipse((5, 10), (5, 0), 0.5, 0, 180)
    ep.add_spline(control_points=[(0, 10), (-2, 5), (0, 0)], degree=2)
    h2.paths.add_polyline_path([(3, 3), (4, 3), (4, 4)], is_closed=True, flags=16)
    dim = msp.add_linear_dim(base=(0, 10), p1=(0, 0), p2=(10, 0))
    dim.render()
    dim2 = msp.add_radius_dim((0, 0), radius=5, angle=45)
    dim2.render()
    x = msp.add_line((20, 20), (30, 30))
    x.set_xdata('VELDOR_TEST', [(1000, 'text'), (1040, 1.5), (1070, 3), (1005, x.dxf.handle)])
    x.set_reactors([])
    xd = x.new_extension_dict()
    xd.add_xrecord('MYREC').reset([(1, 'data'), (40, 2.0)])
    msp.add_blockref('ATTBLK', (1, 1)).add_auto_attribs({'TAG': 'value ' + where})
    msp.add_blockref('ATTBLK', (5, 1), dxfattribs={'extrusion': (0, 0, -1), 'rotation': 30})
    try:
        mi = msp.add_blockref('ATTBLK', (9, 1))
        mi.grid(size=(2, 3), spacing=(5, 6))
    except Exception:
        pass


def make(path, version):
    doc = ezdxf.new(version, setup=True)
    doc.layers.add('L1', color=3, linetype='DASHED')
    doc.layers.get('L1').dxf.true_color = 0x00ff00
    doc.layers.get('L1').dxf.plot = 0
    st = doc.dimstyles.new('MYDIM')
    st.dxf.dimdec = 1
    st.dxf.dimdsep = ord(',')
    doc.views.new('VIEW1')
    doc.ucs.new('UCS1')
    blk = doc.blocks.new('ATTBLK')
    blk.add_circle((0, 0), 1)
    blk.add_attdef('TAG', (0, 0), dxfattribs={'height': 1})
    blk2 = doc.blocks.new('ALLKINDS')
    fill(doc, blk2, 'блок')
    fill(doc, doc.modelspace(), 'модель')
    psp = doc.layout('Layout1')
    psp.add_viewport((100, 100), (100, 80), (0, 0), 50)
    fill(doc, psp, 'лист')
    l2 = doc.layouts.new('Second')
    l2.add_line((0, 0), (50, 50))
    l2.add_circle((5, 5), 5)
    g = doc.groups.new('GRP')
    g.extend([doc.modelspace()[0]])
    img_def = doc.add_image_def('pic.png', size_in_pixel=(64, 64))
    doc.modelspace().add_image(img_def, insert=(0, 0), size_in_units=(6.4, 6.4))
    doc.header['$LTSCALE'] = 2.0
    doc.header['$PDMODE'] = 3
    doc.saveas(path)

make(sys.argv[1], sys.argv[2])
)py";

// Compares a saved drawing with its source: python3 CMP SOURCE RESULT MODE, where MODE is "save" (the
// whole drawing) or the names of blocks that must hold what the source's model space holds. Prints
// what was lost or is wrong, one line each; nothing when the result is whole.
const QByteArray Compare = testsupport::EzdxfComparing(R"py(
import sys, collections, ezdxf
source, result, mode = sys.argv[1], sys.argv[2], sys.argv[3]
# A dimension's type flag, text attachment and leader length belong to the dimension picture's own work.
SKIP_KIND = {'DIMENSION': {'dimtype', 'attachment_point', 'leader_length'}}
HANDLE_KEYS = {'image_def_handle', 'image_def_reactor_handle', 'style_handle', 'material_handle',
               'plotstyle_handle', 'visualstyle_handle', 'leader_style_handle', 'mleader_style_handle',
               'block_record_handle', 'text_style_handle', 'arrow_head_handle', 'clipping_boundary_handle',
               'sun_handle', 'ucs_handle', 'base_ucs_handle', 'view_background_handle', 'shade_plot_handle'}
def edge(x):
    t = int(x.type)
    if t == 1: return norm(x.start), norm(x.end)
    if t == 2: return norm(x.center), round(x.radius, 6), round(x.start_angle, 6), round(x.end_angle, 6), x.ccw
    if t == 3: return norm(x.center), norm(x.major_axis), round(x.ratio, 6), round(x.start_angle, 6), round(x.end_angle, 6), x.ccw
    return x.degree, [norm(p) for p in x.control_points], [round(k, 6) for k in x.knot_values]
def describe(e, copy):
    skip = SKIP | SKIP_KIND.get(e.dxftype(), set()) | (HANDLE_KEYS if copy else set())
    d = {k: norm(v) for k, v in e.dxfattribs().items() if k not in skip}
    if copy:
        d = {k: v for k, v in d.items() if not (isinstance(v, str) and v.startswith('*'))}
    t = e.dxftype()
    if t == 'LWPOLYLINE': d['points'] = [tuple(round(c, 6) for c in p) for p in e.get_points()]
    elif t == 'POLYLINE': d['vertices'] = [norm(v.dxf.location) for v in e.vertices]
    elif t == 'SPLINE':
        d['cp'] = [norm(p) for p in e.control_points]; d['knots'] = [round(k, 6) for k in e.knots]
        d['weights'] = [round(w, 6) for w in e.weights]; d['fit'] = [norm(p) for p in e.fit_points]
    elif t == 'HATCH':
        d['paths'] = [(int(p.type), p.path_type_flags,
                       [(int(x.type), edge(x)) for x in p.edges] if hasattr(p, 'edges') else
                       [tuple(round(c, 6) for c in v) for v in p.vertices])
                      for p in e.paths]
        d['pattern'] = [[round(x, 6) for x in (l.angle, l.base_point[0], l.base_point[1], l.offset[0], l.offset[1])] + [round(x, 6) for x in l.dash_length_items] for l in e.pattern.lines] if e.pattern else None
    elif t == 'MTEXT': d['text'] = unescape(e.text)
    elif t == 'INSERT': d['attribs'] = [(a.dxf.tag, unescape(a.dxf.text), norm(a.dxf.insert)) for a in e.attribs]
    elif t == 'MESH': d['vertices'] = [norm(v) for v in e.vertices]
    if e.xdata:
        own = e.dxf.handle.upper()
        d['xdata'] = sorted((k, str([('SELF' if t.code == 1005 and t.value.upper() == own else norm(t.value)) for t in v]))
                            for k, v in e.xdata.data.items())
    if not copy:
        d['xdict'] = e.has_extension_dict
    return (t, d)
try:
    a = ezdxf.readfile(source)
    b = ezdxf.readfile(result)
except Exception as ex:
    print('ezdxf could not read it:', ex); sys.exit(0)
aud = b.audit()
for e in aud.errors: say('audit error:', e.message)
for f in aud.fixes: say('audit fix:', f.message)
# No handle twice: the handles of every object (group 5, a dimension style's 105).
tags, seen = open(result, 'rb').read().decode('utf8', 'replace').splitlines(), collections.Counter()
for i in range(0, len(tags) - 3, 2):
    if tags[i].strip() == '0' and tags[i + 2].strip() in ('5', '105'): seen[tags[i + 3].strip().upper()] += 1
for h, n in seen.items():
    if n > 1: say('handle', h, 'held', n, 'times')
if mode == 'save':
    for blk in a.blocks:
        other = b.blocks.get(blk.name)
        if other is None: say('block lost', blk.name); continue
        compare(blk.name, [describe(e, False) for e in blk], [describe(e, False) for e in other])
    for table in ('layers', 'linetypes', 'styles', 'dimstyles', 'views', 'ucs', 'appids'):
        ta, tb = getattr(a, table), getattr(b, table)
        for r in ta:
            if not tb.has_entry(r.dxf.name): say(table, 'lost', r.dxf.name); continue
            ra = {k: norm(v) for k, v in r.dxfattribs().items() if k not in SKIP}
            rb = {k: norm(v) for k, v in tb.get(r.dxf.name).dxfattribs().items() if k not in SKIP}
            for k in ra:
                if ra[k] != rb.get(k): say(table, r.dxf.name, k, ra[k], '->', rb.get(k))
    if sorted(l.name for l in a.layouts) != sorted(l.name for l in b.layouts): say('layouts differ')
    # The header as the files hold it (ezdxf's reading sets some variables of its own).
    def header(path):
        t = open(path, 'rb').read().decode('utf8', 'replace').splitlines()
        pairs = [(t[i].strip(), t[i + 1].strip()) for i in range(0, len(t) - 1, 2)]
        end = pairs.index(('0', 'ENDSEC'))
        h, name = {}, None
        for code, value in pairs[:end]:
            if code == '9': name = value; h[name] = []
            elif name: h[name].append(round(float(value), 9) if len(code) == 2 and code[0] in '12345' else value)
        return h
    ha, hb = header(source), header(result)
    for var in ha:
        if var in ('$HANDSEED', '$DWGCODEPAGE'): continue
        if var not in hb: say('header lost', var)
        elif ha[var] != hb[var]: say('header', var, ha[var], '->', hb[var])
    types = lambda d: sorted(o.dxftype() for o in d.objects)
    if types(a) != types(b): say('objects differ', types(a), '->', types(b))
else:
    # An image's definition and a multiline's style are objects of the stored drawing; a copy in
    # another drawing goes without them (the auditor gives the multiline the standard style).
    problems = [p for p in problems if not p.startswith('audit fix: Fixed invalid style handle in MLINE')]
    for name in mode.split(','):
        other = b.blocks.get(name)
        if other is None: say('no block', name); continue
        compare(name, [describe(e, True) for e in a.modelspace() if e.dxftype() != 'IMAGE'],
                [describe(e, True) for e in other])
print('\n'.join(problems))
)py");

class RoundTripTest : public HostTest, public ::testing::WithParamInterface<const char*> {
protected:
    QString Made(const QString& name, const char* version)
    {
        const QString path = dir.filePath(name);
        const QString failed = testsupport::EzdxfScript(Corpus, {path, QString::fromLatin1(version)});
        EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
        return path;
    }
    QTemporaryDir dir;
};

TEST_P(RoundTripTest, OpenAndSaveKeepTheDrawingWhole)
{
    const QString source = Made(QStringLiteral("corpus.dxf"), GetParam());
    const QString first = dir.filePath(QStringLiteral("first.dxf")),
                  second = dir.filePath(QStringLiteral("second.dxf"));
    app.Get(u"Documents").Call(u"Open", source).Call(u"SaveAs", first);
    const QString problems = testsupport::EzdxfScript(Compare, {source, first, QStringLiteral("save")});
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
    EXPECT_FALSE(host::Transcript().contains(QStringLiteral("Left out"))) << host::Transcript().toStdString();
    // What the host wrote, read and written again, gives the same bytes.
    app.Get(u"Documents").Call(u"Open", first).Call(u"SaveAs", second);
    const QByteArray a = testsupport::Read(first), b = testsupport::Read(second);
    EXPECT_FALSE(a.isEmpty());
    EXPECT_TRUE(a == b) << "the second save differs";
}

// A sheet format is stored as a whole drawing file and inserted as a block (as the formats command
// does, through InsertBlock with the file's path); the block and its anonymous copy hold what the
// stored drawing's model space holds.
TEST_P(RoundTripTest, ADrawingInsertedAsABlockKeepsEveryKind)
{
    const QString source = Made(QStringLiteral("corpus.dxf"), GetParam());
    const QString format = dir.filePath(QStringLiteral("Format.dwg"));
    host::drawingfile::Write(format, testsupport::Read(source), QImage());
    Variant reference = space.Call(u"InsertBlock", Pt(0, 0), format, 1.0, 1.0, 1.0, 0.0);
    Variant copy = space.Call(u"InsertBlock", Pt(0, 0), u"Format", 1.0, 1.0, 1.0, 0.0);
    copy.Call(u"ConvertToAnonymousBlock");
    const QString saved = dir.filePath(QStringLiteral("inserted.dxf"));
    doc.Call(u"SaveAs", saved);
    const QString problems = testsupport::EzdxfScript(Compare, {source, saved, QStringLiteral("Format,") + copy.Get(u"Name").ToString()});
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Versions, RoundTripTest, ::testing::Values("R2000", "R2013"));

} // namespace
} // namespace hosttest
