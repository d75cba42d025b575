// Drawings in the shapes other programs write (code pages before AutoCAD 2007, release 12 and 14
// files, groups after the subclass marker, unclamped splines, binary DXF) come back through open and
// save with nothing lost or changed, read back by ezdxf object by object.

#include "HostFixture.h"

#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Host.h"
#include "support/Ezdxf.h"
#include "support/FileBytes.h"

#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace hosttest {
namespace {

// Compares the saved drawing with its source: python3 -c SCRIPT SOURCE RESULT, with the case's own
// checks (over a, b, raw and say) appended. Prints what was lost or changed, one line each.
const QByteArray Compare = testsupport::EzdxfComparing(R"py(import sys, ezdxf
source, result = sys.argv[1], sys.argv[2]
def describe(e):
    d = {k: norm(v) for k, v in e.dxfattribs().items() if k not in SKIP}
    t = e.dxftype()
    if t == 'SPLINE':
        d['cp'] = [norm(p) for p in e.control_points]; d['knots'] = [round(k, 6) for k in e.knots]
    elif t == 'MTEXT': d['text'] = unescape(e.text)
    if e.xdata: d['xdata'] = sorted((k, str([norm(t.value) for t in v])) for k, v in e.xdata.data.items())
    return (t, d)
a = ezdxf.readfile(source)
b = ezdxf.readfile(result)
raw = open(result, 'rb').read()
# The groups as the files hold them (ezdxf's reading of an older file adds what it lacks).
def tags(path):
    data = open(path, 'rb').read()
    if data[:22] == b'AutoCAD Binary DXF\r\n\x1a\x00':
        from ezdxf.lldxf.tagger import binary_tags_loader
        return [(t.code, t.value if isinstance(t.value, str) else str(t.value)) for t in binary_tags_loader(data)]
    t = data.decode('latin-1').splitlines()
    return [(int(t[i]), t[i + 1].strip()) for i in range(0, len(t) - 1, 2)]
def section(tg, name):
    for i in range(len(tg) - 1):
        if tg[i] == (0, 'SECTION') and tg[i + 1] == (2, name):
            j = tg.index((0, 'ENDSEC'), i)
            return tg[i + 2:j]
    return []
ta_, tb_ = tags(source), tags(result)
def names(tg, kind):
    out = set()
    for i in range(len(tg)):
        if tg[i] == (0, kind):
            for c, v in tg[i + 1:]:
                if c == 0: break
                if c == 2: out.add(v.lower()); break
    return out
blocks = names(ta_, 'BLOCK')
for blk in a.blocks:
    if blk.name.lower() not in blocks and not blk.name.lower().startswith('*'): continue
    other = b.blocks.get(blk.name)
    if other is None: say('block lost', blk.name); continue
    compare(blk.name, [describe(e) for e in blk], [describe(e) for e in other])
for table, kind in (('layers', 'LAYER'), ('linetypes', 'LTYPE'), ('styles', 'STYLE'), ('dimstyles', 'DIMSTYLE'),
                    ('views', 'VIEW'), ('ucs', 'UCS'), ('appids', 'APPID')):
    ta, tb, present = getattr(a, table), getattr(b, table), names(ta_, kind)
    for r in ta:
        if r.dxf.name.lower() not in present: continue
        if not tb.has_entry(r.dxf.name): say(table, 'lost', r.dxf.name); continue
        keep = lambda k: k not in SKIP and not k.endswith('_handle')
        ra = {k: norm(v) for k, v in r.dxfattribs().items() if keep(k)}
        rb = {k: norm(v) for k, v in tb.get(r.dxf.name).dxfattribs().items() if keep(k)}
        for k in ra:
            if ra[k] != rb.get(k): say(table, r.dxf.name, k, ra[k], '->', rb.get(k))
# The headers: what the source had stays, what it lacked stays absent.
def header(tg):
    h, name = {}, None
    for code, value in section(tg, 'HEADER'):
        if code == 9: name = value; h[name] = []
        elif name: h[name].append(round(float(value), 9) if 10 <= code < 60 else value)
    return h
OLDER_ONLY = {'$ATTDIA', '$ATTREQ', '$BLIPMODE', '$COORDS', '$DRAGMODE', '$HANDLING'}
ha, hb = header(ta_), header(tb_)
version = ha.get('$ACADVER', ['AC1009'])[0]
if hb['$ACADVER'] != [max(version, 'AC1015')]: say('version', version, '->', hb['$ACADVER'])
for var in ha:
    if var in ('$ACADVER', '$HANDSEED'): continue
    if var in OLDER_ONLY and version < 'AC1015':
        if var in hb: say('header kept what AC1015 cannot hold:', var)
    elif var not in hb: say('header lost', var)
    elif ha[var] != hb[var]: say('header', var, ha[var], '->', hb[var])
for var in hb:
    if var not in ha and var not in ('$ACADVER', '$DWGCODEPAGE', '$HANDSEED'): say('header gained', var)
objects = lambda tg: sorted(v for c, v in section(tg, 'OBJECTS') if c == 0)
if objects(ta_) and objects(ta_) != objects(tb_): say('objects differ', objects(ta_), '->', objects(tb_))
strip = lambda m: re.sub(r'#[0-9A-Fa-f]+', '', m)
before = {strip(e.message) for e in a.audit().errors}
for e in b.audit().errors:
    if strip(e.message) not in before: say('audit error:', e.message)
)py");

// The line-type records of the source, each in the saved file with the groups it had (handles and
// subclass markers aside, which a release 12 file gains).
const char* const LinetypesAsRead = R"py(
def ltypes(tg):
    t, out = section(tg, 'TABLES'), []
    for i, x in enumerate(t):
        if x == (0, 'LTYPE'):
            j = i + 1
            while j < len(t) and t[j][0] != 0: j += 1
            out.append([y for y in t[i + 1:j] if y[0] not in (330, 100) and (y[0] != 5 or b'AC1009' not in open(source, 'rb').read())])
    return out
lb = ltypes(tb_)
for r in ltypes(ta_):
    if r not in lb: say('line type not as read', r)
)py";

QString Python(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Hand-written files: the groups of a text, in the bytes of its page.
const char* const HandWritten = R"py(import sys
def dxf(*groups):
    out = b''
    for code, value in groups:
        out += str(code).rjust(3).encode() + b'\n' + (value if isinstance(value, bytes) else str(value).encode()) + b'\n'
    return out
def section(name, *groups): return ((0, 'SECTION'), (2, name)) + groups + ((0, 'ENDSEC'),)
path = sys.argv[1]
)py";

struct ForeignCase {
    const char* name;
    const char* make;   // Python writing the source to path (after HandWritten's lines)
    const char* said;   // what the transcript says of the version written; "" for nothing
    const char* checks; // Python over a, b, raw and say
    std::function<void(Variant opened)> host; // what the host's own members answer
};

void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }

const ForeignCase Cases[] = {
    {"ansi_1252",
     R"py(import ezdxf
doc = ezdxf.new('R2000')
doc.encoding = 'cp1252'
doc.layers.add('Straße', color=3)
msp = doc.modelspace()
msp.add_text('Café Müller Straße', dxfattribs={'layer': 'Straße'})
msp.add_text('Жук und Café')
msp.add_text('kept \\U+00E9scape')
doc.saveas(path)
)py",
     "",
     R"py(
if b'Caf\xe9 M\xfcller Stra\xdfe' not in raw: say('not written in ANSI_1252')
if b'\\U+0416' not in raw: say('a character outside the page not escaped')
if b'kept \\U+00E9scape' not in raw: say('an escape of the file rewritten')
)py",
     [](Variant opened) {
         Variant ms = opened.Get(u"ModelSpace");
         EXPECT_EQ(ms.Call(u"Item", 0).Get(u"TextString").ToString(), u"Café Müller Straße");
         EXPECT_EQ(ms.Call(u"Item", 0).Get(u"Layer").ToString(), u"Straße");
         EXPECT_EQ(ms.Call(u"Item", 1).Get(u"TextString").ToString(), u"Жук und Café");
     }},
    {"ansi_932",
     R"py(import ezdxf
doc = ezdxf.new('R2000')
doc.encoding = 'cp932'
doc.layers.add('図面')
doc.modelspace().add_text('寸法 テスト', dxfattribs={'layer': '図面'})
doc.saveas(path)
)py",
     "",
     R"py(
if '図面'.encode('cp932') not in raw: say('not written in ANSI_932')
)py",
     [](Variant opened) {
         EXPECT_EQ(opened.Get(u"ModelSpace").Call(u"Item", 0).Get(u"TextString").ToString(), u"寸法 テスト");
         EXPECT_TRUE(opened.Get(u"Layers").Call(u"Item", u"図面").Get(u"Name").ToString() == u"図面");
     }},
    {"release 12 with UTF-8 texts (FreeCAD)",
     R"py(open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1009'), (9, '$DWGCODEPAGE'), (3, 'ANSI_1252')),
    *section('ENTITIES', (0, 'TEXT'), (8, '0'), (10, 1), (20, 2), (30, 0), (40, 2.5), (1, '⌀6'.encode('utf8')),
             (0, 'LINE'), (8, '0'), (10, 0), (20, 0), (30, 0), (11, 5), (21, 5), (31, 0)), (0, 'EOF')))
)py",
     "The drawing of version AC1009 is written as AC1015.",
     R"py(
# ezdxf reads the source by the page it names, into the mojibake the host mends.
problems[:] = [p for p in problems if 'âŒ€6' not in p]
if b'\\U+23006' not in raw: say('the text not written in the page the file names')
if unescape(b.modelspace().query('TEXT')[0].dxf.text) != '⌀6': say('the text reads otherwise')
)py",
     [](Variant opened) {
         EXPECT_EQ(opened.Get(u"ModelSpace").Call(u"Item", 0).Get(u"TextString").ToString(), u"⌀6");
     }},
    {"release 12 by hand: dimension style, older variables, Windows-1251",
     R"py(open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1009'), (9, '$DWGCODEPAGE'), (3, 'ANSI_1251'),
        (9, '$LIMMAX'), (10, 420), (20, 297), (9, '$EXTMIN'), (10, 0), (20, 0), (30, 0), (9, '$DRAGMODE'), (70, 2)),
    *section('TABLES', (0, 'TABLE'), (2, 'VPORT'), (70, 1), (0, 'VPORT'), (2, '*ACTIVE'), (70, 0), (10, 0), (20, 0),
             (11, 1), (21, 1), (12, 210), (22, 148), (40, 297), (41, 1.4), (0, 'ENDTAB'),
             (0, 'TABLE'), (2, 'LAYER'), (70, 1), (0, 'LAYER'), (2, 'Оси'.encode('cp1251')), (70, 4), (62, 1), (6, 'CONTINUOUS'), (0, 'ENDTAB'),
             (0, 'TABLE'), (2, 'DIMSTYLE'), (70, 1), (0, 'DIMSTYLE'), (2, 'ISO'), (70, 0), (3, ''), (4, ''),
             (5, '_DOT'), (6, 'ARR1'), (7, 'ARR2'), (40, 1.0), (41, 3.5), (0, 'ENDTAB')),
    *section('ENTITIES', (0, 'TEXT'), (8, 'Оси'.encode('cp1251')), (10, 1), (20, 2), (30, 0), (40, 2.5),
             (1, 'Чертёж'.encode('cp1251')), (0, 'LINE'), (8, '0'), (10, 0), (20, 0), (30, 0), (11, 5), (21, 5), (31, 0)),
    (0, 'EOF')))
)py",
     "The drawing of version AC1009 is written as AC1015; left out: $DRAGMODE.",
     R"py(
if 'Чертёж'.encode('cp1251') not in raw: say('not written in ANSI_1251')
d = b.dimstyles.get('ISO')
if (d.dxf.dimblk, d.dxf.dimblk1, d.dxf.dimblk2) != ('_DOT', 'ARR1', 'ARR2'): say('arrow blocks lost')
)py",
     [](Variant opened) {
         EXPECT_TRUE(opened.Get(u"Layers").Call(u"Item", u"Оси").Get(u"Lock").ToBool());
         EXPECT_EQ(opened.Get(u"ModelSpace").Call(u"Item", 0).Get(u"TextString").ToString(), u"Чертёж");
     }},
    {"release 12 by ezdxf",
     R"py(import ezdxf
doc = ezdxf.new('R12', setup=True)
doc.layers.add('Straße', color=2)
msp = doc.modelspace()
msp.add_text('Café', dxfattribs={'layer': 'Straße'})
msp.add_circle((1, 2), 3)
msp.add_polyline2d([(0, 0), (3, 0), (3, 3)])
doc.saveas(path)
)py",
     "The drawing of version AC1009 is written as AC1015; left out: $DRAGMODE, $COORDS, $ATTDIA, $ATTREQ, $HANDLING.",
     "", nullptr},
    {"release 14 with an image",
     R"py(import ezdxf
doc = ezdxf.new('R2000')
d = doc.add_image_def('pic.png', size_in_pixel=(64, 64))
doc.modelspace().add_image(d, insert=(0, 0), size_in_units=(6.4, 6.4))
doc.modelspace().add_line((0, 0), (1, 1))
doc.saveas(path)
text = open(path, 'rb').read().replace(b'\n  1\nAC1015\n', b'\n  1\nAC1014\n', 1)
open(path, 'wb').write(text)
)py",
     "The drawing of version AC1014 is written as AC1015.",
     R"py(
if len(b.objects.query('IMAGEDEF')) != 1: say('the image definition lost')
if b.modelspace().query('IMAGE')[0].image_def is None: say('the image lost its definition')
)py",
     nullptr},
    {"groups after the subclass marker (LibreCAD)",
     R"py(open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1015'), (9, '$HANDSEED'), (5, 'FF')),
    *section('TABLES', (0, 'TABLE'), (2, 'LAYER'), (5, '2'), (100, 'AcDbSymbolTable'), (70, 1),
             (0, 'LAYER'), (5, '10'), (100, 'AcDbSymbolTableRecord'), (100, 'AcDbLayerTableRecord'), (2, 'PARTS'),
             (70, 4), (62, 7), (6, 'CONTINUOUS'), (0, 'ENDTAB')),
    *section('ENTITIES',
             (0, 'LINE'), (5, '20'), (100, 'AcDbEntity'), (100, 'AcDbLine'), (8, 'PARTS'), (62, 3), (370, 50),
             (10, 0), (20, 0), (30, 0), (11, 5), (21, 5), (31, 0),
             (0, 'CIRCLE'), (5, '21'), (100, 'AcDbEntity'), (100, 'AcDbCircle'), (8, 'PARTS'), (62, 1),
             (10, 1), (20, 1), (30, 0), (40, 2),
             (0, 'POINT'), (5, '22'), (100, 'AcDbEntity'), (100, 'AcDbPoint'), (8, 'PARTS'), (10, 1), (20, 1), (30, 0)),
    (0, 'EOF')))
)py",
     "", "",
     [](Variant opened) {
         Variant ms = opened.Get(u"ModelSpace");
         for (int i = 0; i < 3; ++i)
             EXPECT_EQ(ms.Call(u"Item", i).Get(u"Layer").ToString(), u"PARTS") << i;
         EXPECT_EQ(ms.Call(u"Item", 0).Get(u"Color").ToInt(), 3);
         EXPECT_EQ(ms.Call(u"Item", 0).Get(u"Lineweight").ToInt(), 50);
     }},
    {"unclamped splines (pstoedit)",
     R"py(def spline(handle, knots, points):
    groups = [(0, 'SPLINE'), (5, handle), (100, 'AcDbEntity'), (8, '0'), (100, 'AcDbSpline'), (70, 8), (71, 3),
              (72, len(knots)), (73, len(points)), (74, 0)]
    groups += [(40, k) for k in knots]
    for x, y in points: groups += [(10, x), (20, y), (30, 0)]
    return tuple(groups)
open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1015'), (9, '$HANDSEED'), (5, 'FF')),
    *section('ENTITIES', *spline('20', range(8), [(0, 0), (1, 2), (3, 2), (4, 0)]),
             *spline('21', [0, 0, 0, 0, 1, 1], [(0, 0), (1, 2), (3, 2), (4, 0)])), (0, 'EOF')))
)py",
     "", "",
     [](Variant opened) {
         // A uniform cubic B-spline runs from (P0 + 4 P1 + P2) / 6 to (P1 + 4 P2 + P3) / 6, through
         // (P0 + 23 P1 + 23 P2 + P3) / 48 halfway.
         Variant lo, hi;
         opened.Get(u"ModelSpace").Call(u"Item", 0).Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
         EXPECT_NEAR(lo.ToDoubles()[0], 7.0 / 6, 1e-3);
         EXPECT_NEAR(hi.ToDoubles()[0], 17.0 / 6, 1e-3);
         EXPECT_NEAR(lo.ToDoubles()[1], 10.0 / 6, 1e-3);
         EXPECT_NEAR(hi.ToDoubles()[1], 92.0 / 48, 1e-3);
         EXPECT_EQ(opened.Get(u"ModelSpace").Get(u"Count").ToInt(), 2);
     }},
    {"leaders with their dimension overrides",
     R"py(import ezdxf
doc = ezdxf.new('R2000', setup=True)
msp = doc.modelspace()
msp.add_leader([(0, 0), (5, 5), (10, 5)], override={'dimclrd': 1, 'dimscale': 2, 'dimgap': 0.5})
msp.add_leader([(0, 0), (2, 1)], override={'dimasz': 0.18, 'dimscale': 25.4})
msp.add_leader([(0, 0), (3, 3)])
doc.saveas(path)
)py",
     "", "",
     [](Variant opened) {
         Variant ms = opened.Get(u"ModelSpace");
         EXPECT_EQ(ms.Call(u"Item", 1).Get(u"ArrowheadSize").ToDouble(), 0.18);
     }},
    {"blocks, styles and line types",
     R"py(import ezdxf
doc = ezdxf.new('R2000')
doc.layers.add('BLK')
b = doc.blocks.new('PART')
b.block.dxf.layer = 'BLK'
b.add_circle((0, 0), 1)
doc.add_xref_def('parts/bolt.dxf', 'BOLT')
doc.styles.add_shx('ltypeshp.shx')
doc.linetypes.add('BOXES', pattern='A,.5,-.2,[132,ltypeshp.shx,x=-.1,s=.1],-.2', description='Boxes', length=0.9)
doc.linetypes.add('NEARLY', pattern=[2.54, 1.27, -1.271], description='Nearly')
msp = doc.modelspace()
msp.add_blockref('PART', (1, 1))
mi = msp.add_blockref('PART', (9, 1))
mi.grid(size=(2, 3), spacing=(5, 6))
doc.saveas(path)
)py",
     "",
     R"py(
if b.blocks.get('PART').block.dxf.layer != 'BLK': say('the block lost its layer')
if b.blocks.get('BOLT').block.dxf.xref_path != 'parts/bolt.dxf': say('the external reference lost its path')
if len([s for s in b.styles if s.dxf.name == '']) != 1: say("the shape file's style lost")
shape = b.linetypes.get('BOXES').pattern_tags.tags
for t in shape:
    if t.code == 340 and b.entitydb.get(t.value) is None: say('the line type points at nothing:', t.value)
nearly = raw[raw.index(b'\nNEARLY\n'):]
if not nearly[:nearly.index(b'\n  0\n')].count(b'\n 40\n2.54\n'): say("the line type's length recomputed")
if b'AcDbMInsertBlock' not in raw: say('the grid of references lost its marker')
)py",
     nullptr},
    {"an arc length dimension",
     R"py(open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1015'), (9, '$HANDSEED'), (5, 'FF')),
    *section('ENTITIES', (0, 'ARC_DIMENSION'), (5, '30'), (100, 'AcDbEntity'), (8, '0'), (100, 'AcDbDimension'),
             (2, '*D1'), (10, 0), (20, 12), (30, 0), (11, 0), (21, 13), (31, 0), (70, 40), (71, 5), (3, 'Standard'),
             (100, 'AcDbArcDimension'), (13, 10), (23, 0), (33, 0), (14, -10), (24, 0), (34, 0), (15, 0), (25, 0),
             (35, 0), (40, 0.0), (41, 0.0), (70, 0), (71, 0), (16, 0), (26, 0), (36, 0), (17, 0), (27, 0), (37, 0)),
    (0, 'EOF')))
)py",
     "",
     R"py(
arc = raw[raw.index(b'ARC_DIMENSION'):]
arc = arc[:arc.index(b'\n  0\n')]
for groups in (b' 70\n40\n', b' 71\n5\n', b' 40\n0.0\n 41\n0.0\n 70\n0\n 71\n0\n'):
    if groups not in arc: say('the arc dimension lost', groups)
)py",
     nullptr},
    {"binary, AutoCAD 2000",
     R"py(import ezdxf
doc = ezdxf.new('R2000')
doc.header['$DWGCODEPAGE'] = 'ANSI_1252'
doc.layers.add('Straße')
msp = doc.modelspace()
msp.add_text('Café', dxfattribs={'layer': 'Straße'})
msp.add_line((0, 0), (10, 5)).set_xdata('VELDOR_TEST', [(1000, 'x'), (1004, b'\x01\x02\xff'), (1040, 1.5), (1070, -3), (1071, 70000)])
msp.add_lwpolyline([(0, 0), (5, 0), (5, 5)])
msp.add_spline([(0, 0), (1, 2), (3, 1), (4, 4)])
doc.saveas(path, fmt='bin')
)py",
     "The binary drawing of version AC1015 is written as text DXF of version AC1015.", "",
     [](Variant opened) {
         EXPECT_EQ(opened.Get(u"ModelSpace").Call(u"Item", 0).Get(u"TextString").ToString(), u"Café");
     }},
    {"binary, release 12",
     R"py(import ezdxf
doc = ezdxf.new('R12')
msp = doc.modelspace()
msp.add_text('Café')
msp.add_line((0, 0), (10, 5)).set_xdata('ACAD', [(1000, 'x'), (1070, 2)])
msp.add_circle((1, 1), 2)
doc.saveas(path, fmt='bin')
)py",
     "The binary drawing of version AC1009 is written as text DXF of version AC1015; left out: $DRAGMODE, $COORDS, "
     "$ATTDIA, $ATTREQ, $HANDLING.",
     "", nullptr},
    {"release 12 elevations (group 38)",
     R"py(open(path, 'wb').write(dxf(*section('ENTITIES', (0, 'CIRCLE'), (8, '0'), (38, 4), (10, 1), (20, 2), (40, 3),
    (210, 0), (220, 0), (230, -1), (0, 'TEXT'), (8, '0'), (38, 5), (10, 3), (20, 4), (30, 0), (40, 2.5), (1, 'E')),
    (0, 'EOF')))
)py",
     "The drawing of version AC1009 is written as AC1015.",
     R"py(
if b' 38\n' in raw: say('an elevation written where later versions do not read it')
)py",
     [](Variant opened) {
         const Variant ms = opened.Get(u"ModelSpace");
         EXPECT_EQ(ms.Call(u"Item", 0).Get(u"Center").ToDoubles(), (std::vector<double>{-1, 2, -4}));
         EXPECT_EQ(ms.Call(u"Item", 1).Get(u"InsertionPoint").ToDoubles(), (std::vector<double>{3, 4, 5}));
     }},
    {"a mirrored dimension and a text placed by its alignment point (ezdxf)",
     R"py(import ezdxf
from ezdxf.math import UCS
from ezdxf.enums import TextEntityAlignment
doc = ezdxf.new('R2010', setup=True)
msp = doc.modelspace()
dim = msp.add_linear_dim(base=(120, 20), p1=(100, 0), p2=(140, 0), dimstyle='EZDXF')
dim.render(ucs=UCS(ux=(-1, 0, 0), uz=(0, 0, -1)))
msp.add_text('12', dxfattribs={'height': 5}).set_placement((100, 10), align=TextEntityAlignment.RIGHT)
doc.saveas(path)
)py",
     "", "",
     [](Variant opened) {
         Variant ms = opened.Get(u"ModelSpace");
         const std::vector<double> at = ms.Call(u"Item", 0).Get(u"TextPosition").ToDoubles();
         EXPECT_NEAR(at.at(0), -120, 1e-9);
         EXPECT_NEAR(at.at(1), 20.225, 1e-9);
         // Two characters of 0.6 x 5 end on the alignment point.
         EXPECT_EQ(ms.Call(u"Item", 1).Get(u"InsertionPoint").ToDoubles(), (std::vector<double>{94, 10, 0}));
     }},
    {"release 12 dimensions without their block, style or leader length (SolveSpace)",
     R"py(open(path, 'wb').write(dxf(*section('ENTITIES',
    (0, 'DIMENSION'), (8, '0'), (10, 0), (20, 10), (30, 0), (11, 5), (21, 12), (31, 0), (70, 0), (1, '10'),
    (13, 0), (23, 0), (33, 0), (14, 10), (24, 0), (34, 0), (15, 0), (25, 0), (35, 0), (50, 0),
    (0, 'DIMENSION'), (8, '0'), (10, 0), (20, 0), (30, 0), (11, 3), (21, 3), (31, 0), (70, 4), (15, 5), (25, 0), (35, 0),
    (0, 'DIMENSION'), (5, '2A'), (8, '0'), (10, 10), (20, 0), (30, 0), (11, '-nan'), (21, '-nan'), (31, 0), (70, 2),
    (13, 0), (23, 0), (33, 0), (14, 10), (24, 0), (34, 0), (15, 0), (25, 0), (35, 0), (16, 5), (26, 5), (36, 0)),
    (0, 'EOF')))
)py",
     "The drawing of version AC1009 is written as AC1015.",
     R"py(
for d in raw.split(b'\n  0\nDIMENSION\n')[1:]:
    d = d.split(b'\n  0\n')[0]
    for g in (b'\n  2\n', b'\n  3\n', b'\n 40\n'):
        if g in d: say('a dimension gained', g)
if b'\n 11\n-nan\n 21\n-nan\n' not in raw: say('the text place that is no number not written as read')
)py",
     [](Variant opened) {
         // Kept as read; what needs the number refuses, naming the dimension.
         const Variant angle = opened.Get(u"ModelSpace").Call(u"Item", 2);
         const QString said = hosttest::MessageOf([&] { angle.Get(u"Measurement"); });
         EXPECT_TRUE(said.contains(u"DIMENSION 2A") && said.contains(u"-nan")) << said.toStdString();
         EXPECT_FALSE(hosttest::MessageOf([&] { angle.Put(u"TextOverride", u"x"); }).isEmpty());
     }},
    {"an attribute of AutoCAD 2018 (ezdxf)",
     R"py(import ezdxf
from ezdxf.enums import TextEntityAlignment
doc = ezdxf.new('R2018')
doc.blocks.new('B').add_attdef('T', (0, 0))
ref = doc.modelspace().add_blockref('B', (0, 0))
ref.add_attrib('T', 'v', (1, 1)).set_placement((5, 5), align=TextEntityAlignment.MIDDLE_CENTER)
doc.saveas(path)
)py",
     "", "",
     [](Variant opened) {
         const Variant a = opened.Get(u"ModelSpace").Call(u"Item", 0).Call(u"GetAttributes").Element(0);
         EXPECT_EQ(a.Get(u"Alignment").ToInt(), 10);
     }},
    {"a leader without its arrow, path and hook groups",
     R"py(open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1015'), (9, '$HANDSEED'), (5, 'FF')),
    *section('ENTITIES', (0, 'LEADER'), (5, '30'), (100, 'AcDbEntity'), (8, '0'), (100, 'AcDbLeader'), (3, 'Standard'),
             (73, 3), (76, 2), (10, 0), (20, 0), (30, 0), (10, 5), (20, 5), (30, 0)), (0, 'EOF')))
)py",
     "",
     R"py(
leader = raw[raw.index(b'AcDbLeader'):]
leader = leader[:leader.index(b'\n  0\n')]
for g in (b'\n 71\n', b'\n 72\n', b'\n 74\n'):
    if g in leader: say('the leader gained', g)
)py",
     nullptr},
    {"release 12 thickness of points, solids, traces, shapes and polylines",
     R"py(open(path, 'wb').write(dxf(*section('ENTITIES',
    (0, 'POINT'), (8, '0'), (39, 2.5), (10, 1), (20, 2), (30, 0),
    (0, 'SOLID'), (8, '0'), (39, 1.5), (10, 0), (20, 0), (11, 1), (21, 0), (12, 0), (22, 1), (13, 1), (23, 1),
    (0, 'TRACE'), (8, '0'), (39, 1.25), (10, 0), (20, 0), (11, 1), (21, 0), (12, 0), (22, 1), (13, 1), (23, 1),
    (0, 'SHAPE'), (8, '0'), (39, 3), (10, 1), (20, 1), (30, 0), (40, 1), (2, 'BOX'),
    (0, 'POLYLINE'), (8, '0'), (66, 1), (39, 4), (10, 0), (20, 0), (30, 0), (70, 0),
    (0, 'VERTEX'), (8, '0'), (10, 0), (20, 0), (30, 0), (0, 'VERTEX'), (8, '0'), (10, 5), (20, 0), (30, 0),
    (0, 'SEQEND'), (8, '0')), (0, 'EOF')))
)py",
     "The drawing of version AC1009 is written as AC1015.",
     R"py(
thick = lambda tg: [v for c, v in section(tg, 'ENTITIES') if c == 39]
if thick(ta_) != thick(tb_): say('thickness', thick(ta_), '->', thick(tb_))
)py",
     nullptr},
    {"end markers with groups of their own (ezdxf)",
     R"py(import ezdxf
doc = ezdxf.new('R2010')
msp = doc.modelspace()
pl = msp.add_polyline2d([(0, 0), (5, 0), (5, 5)])
pl.seqend.dxf.layer = '6'; pl.seqend.dxf.color = 1; pl.seqend.dxf.lineweight = 25; pl.seqend.dxf.true_color = 255
doc.blocks.new('B').add_attdef('T', (0, 0))
ref = msp.add_blockref('B', (0, 0))
ref.add_attrib('T', 'v', (1, 1))
ref.seqend.dxf.layer = '7'; ref.seqend.dxf.color = 3
doc.saveas(path)
)py",
     "",
     R"py(
def seqends(tg):
    s, out = section(tg, 'ENTITIES'), []
    for i, t in enumerate(s):
        if t == (0, 'SEQEND'):
            j = i + 1
            while j < len(s) and s[j][0] != 0: j += 1
            out.append(sorted(x for x in s[i + 1:j] if x[0] != 330)) # the owner: the entity it ends
    return out
if seqends(ta_) != seqends(tb_): say('end markers', seqends(ta_), '->', seqends(tb_))
)py",
     nullptr},
    {"stray groups inside an entity",
     R"py(line = lambda h, odd, color: ((0, 'LINE'), (5, h), (330, '1F'), (100, 'AcDbEntity'), (8, '0'), odd, (62, color),
    (100, 'AcDbLine'), (10, 0), (20, 0), (30, 0), (11, 1), (21, 1), (31, 0))
open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1015'), (9, '$HANDSEED'), (5, 'FF')),
    *section('ENTITIES', *line('30', (1000, 'stray'), 5), *line('31', (2147483647, 'odd'), 4), *line('32', (32767, 'odd'), 3)),
    (0, 'EOF')))
)py",
     "",
     R"py(
for odd in (b'1000\nstray\n', b'2147483647\nodd\n', b'32767\nodd\n'):
    if odd not in raw: say('not kept:', odd)
)py",
     [](Variant opened) {
         const Variant ms = opened.Get(u"ModelSpace");
         for (int k = 0; k < 3; ++k)
             EXPECT_EQ(ms.Call(u"Item", k).Get(u"Color").ToInt(), 5 - k);
     }},
    {"line-type records as read: one name twice (SolveSpace), a description, no pattern (LibreCAD)",
     R"py(lt = lambda h, name, *g: ((0, 'LTYPE'), (5, h), (330, '5'), (100, 'AcDbSymbolTableRecord'),
    (100, 'AcDbLinetypeTableRecord'), (2, name), (70, 0)) + g
open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1015'), (9, '$HANDSEED'), (5, 'FF')),
    *section('TABLES', (0, 'TABLE'), (2, 'LTYPE'), (5, '5'), (330, '0'), (100, 'AcDbSymbolTable'), (70, 4),
    *lt('14', 'CONTINUOUS', (3, 'Ausgezogen'), (72, 65), (73, 0), (40, '0.0')),
    *lt('32', 'DASHED', (3, 'Dashed'), (72, 65), (73, 2), (40, '3.0'), (49, '2.0'), (74, 0), (49, '-1.0'), (74, 0)),
    *lt('33', 'DASHED', (3, 'Dashed'), (72, 65), (73, 2), (40, '2.0'), (49, '1.0'), (74, 0), (49, '-1.0'), (74, 0)),
    *lt('34', 'DOT', (3, 'Dot . . .'), (72, 65), (73, 0), (40, '0.0')), (0, 'ENDTAB')), (0, 'EOF')))
)py",
     "", LinetypesAsRead, nullptr},
    {"release 12 line-type records as read",
     R"py(open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1009')),
    *section('TABLES', (0, 'TABLE'), (2, 'LTYPE'), (70, 4),
    (0, 'LTYPE'), (2, 'CONTINUOUS'), (70, 0), (3, 'Ausgezogen'), (72, 65), (73, 0), (40, '0.0'),
    (0, 'LTYPE'), (2, 'DASHED'), (70, 0), (3, 'Dashed'), (72, 65), (73, 2), (40, '3.0'), (49, '2.0'), (49, '-1.0'),
    (0, 'LTYPE'), (2, 'DASHED'), (70, 0), (3, 'Dashed'), (72, 65), (73, 2), (40, '2.0'), (49, '1.0'), (49, '-1.0'),
    (0, 'LTYPE'), (2, 'DOT'), (70, 0), (3, 'Dot . . .'), (72, 65), (73, 0), (40, '0.0'), (0, 'ENDTAB')), (0, 'EOF')))
)py",
     "The drawing of version AC1009 is written as AC1015.", LinetypesAsRead, nullptr},
    {"release 12 texts with their generation flags (KiCad)",
     R"py(open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1009')), *section('ENTITIES',
    (0, 'TEXT'), (8, '0'), (10, 1), (20, 2), (40, 2.5), (1, 'ABC'), (7, 'Standard'), (71, 2),
    (0, 'TEXT'), (8, '0'), (10, 1), (20, 2), (40, 2.5), (1, 'DEF'), (7, 'Standard'), (71, 4), (72, 1), (11, 1), (21, 2)),
    (0, 'EOF')))
)py",
     "The drawing of version AC1009 is written as AC1015.",
     R"py(
for t in raw.split(b'\n  0\nTEXT\n')[1:]:
    first = t.split(b'AcDbText')[1]
    if b'\n 71\n' not in first: say('the generation flags left the first subclass of', t)
)py",
     nullptr},
    {"a text style naming its font in XData only (GDAL)",
     R"py(open(path, 'wb').write(dxf(*section('HEADER', (9, '$ACADVER'), (1, 'AC1015'), (9, '$HANDSEED'), (5, 'FF')),
    *section('TABLES', (0, 'TABLE'), (2, 'STYLE'), (5, '3'), (330, '0'), (100, 'AcDbSymbolTable'), (70, 1),
    (0, 'STYLE'), (5, '40'), (100, 'AcDbSymbolTableRecord'), (100, 'AcDbTextStyleTableRecord'), (2, 'Arial'), (70, 0),
    (40, 0.0), (41, 1.0), (50, 0.0), (71, 0), (1001, 'ACAD'), (1000, 'Arial'), (1071, 34), (0, 'ENDTAB')), (0, 'EOF')))
)py",
     "",
     R"py(
style = raw[raw.index(b'\n  2\nArial\n'):]
style = style[:style.index(b'\n  0\n')]
for g in (b'\n  3\n', b'\n 42\n', b'\n  4\n'):
    if g in style: say('the style gained', g)
)py",
     nullptr},
};

class ForeignDrawingTest : public HostTest, public ::testing::WithParamInterface<ForeignCase> {
protected:
    QTemporaryDir dir;
};

TEST_P(ForeignDrawingTest, OpenAndSaveKeepWhatTheFileHolds)
{
    const ForeignCase& c = GetParam();
    const QString source = dir.filePath(QStringLiteral("source.dxf")), saved = dir.filePath(QStringLiteral("saved.dxf"));
    const QString made = Python({QStringLiteral("-c"), QString::fromUtf8(HandWritten) + QString::fromUtf8(c.make), source});
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    Variant opened = app.Get(u"Documents").Call(u"Open", source);
    if (c.host)
        c.host(opened);
    opened.Call(u"SaveAs", saved);
    const QString problems =
        Python({QStringLiteral("-c"), QString::fromUtf8(Compare) + QString::fromUtf8(c.checks) +
                                          QStringLiteral("\nprint('\\n'.join(problems))\n"),
                source, saved});
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
    const QString transcript = host::Transcript();
    if (*c.said)
        EXPECT_TRUE(transcript.contains(QString::fromUtf8(c.said))) << transcript.toStdString();
    else
        EXPECT_FALSE(transcript.contains(QStringLiteral("is written as"))) << transcript.toStdString();
    // What the host wrote reads and writes again to the same bytes.
    const QString again = dir.filePath(QStringLiteral("again.dxf"));
    app.Get(u"Documents").Call(u"Open", saved).Call(u"SaveAs", again);
    EXPECT_TRUE(testsupport::Read(saved) == testsupport::Read(again)) << "the second save differs";
}

INSTANTIATE_TEST_SUITE_P(Writers, ForeignDrawingTest, ::testing::ValuesIn(Cases));

// An older entity's elevation that is no number is kept as the file holds it, its points as they are.
TEST_F(HostTest, AnElevationThatIsNoNumberStaysAsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("elevation.dxf"));
    ASSERT_TRUE(testsupport::Write(path, "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 38\nhigh\n 10\n1\n 20\n2\n"
                                         " 11\n5\n 21\n5\n  0\nENDSEC\n  0\nEOF\n"));
    Variant opened = app.Get(u"Documents").Call(u"Open", path);
    EXPECT_EQ(opened.Get(u"ModelSpace").Call(u"Item", 0).Get(u"StartPoint").ToDoubles(), (std::vector<double>{1, 2, 0}));
    const std::string text = host::WriteDxf(*host::HostCast<host::Document>(opened));
    EXPECT_NE(text.find(" 38\nhigh\n"), std::string::npos) << text.substr(text.find("AcDbLine"), 200);
}

// A header variable without a value leaves the next one to itself, save after save.
TEST_F(HostTest, AHeaderVariableWithoutAValueLeavesTheNextOne)
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("novalue.dxf"));
    ASSERT_TRUE(testsupport::Write(path, "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$NOVALUE\n  9\n$INSBASE\n"
                                         " 10\n1\n 20\n2\n 30\n0\n  9\n$EXTMIN\n 10\n0\n 20\n0\n 30\n0\n  0\nENDSEC\n  0\nEOF\n"));
    std::string before;
    for (int round = 0; round < 3; ++round) {
        Variant opened = app.Get(u"Documents").Call(u"Open", path);
        const std::string text = host::WriteDxf(*host::HostCast<host::Document>(opened));
        EXPECT_NE(text.find("  9\n$NOVALUE\n  9\n$INSBASE\n 10\n1.0\n 20\n2.0\n 30\n0.0\n  9\n$EXTMIN\n 10\n0\n"),
                  std::string::npos)
            << round << ": " << text.substr(0, 300);
        if (round > 0) {
            EXPECT_EQ(text, before) << round;
        }
        before = text;
        path = dir.filePath(QStringLiteral("saved%1.dxf").arg(round));
        ASSERT_TRUE(testsupport::Write(path, text));
    }
}

// A leader whose arrowhead a command changes keeps the rest of its file's override record.
TEST_F(HostTest, ALeaderChangedByACommandKeepsItsOtherOverrides)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("leader.dxf"));
    const QString made = Python({QStringLiteral("-c"), QStringLiteral(R"py(import sys, ezdxf
doc = ezdxf.new('R2000', setup=True)
doc.modelspace().add_leader([(0, 0), (5, 5)], override={'dimclrd': 1, 'dimgap': 0.5})
doc.saveas(sys.argv[1])
)py"),
                                 path});
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    Variant opened = app.Get(u"Documents").Call(u"Open", path);
    opened.Get(u"ModelSpace").Call(u"Item", 0).Put(u"ArrowheadSize", 5.0);
    const std::string text = host::WriteDxf(*host::HostCast<host::Document>(opened));
    EXPECT_NE(text.find("1000\nDSTYLE\n1002\n{\n1070\n176\n1070\n1\n1070\n147\n1040\n0.5\n1070\n41\n1040\n5.0\n1002\n}\n"),
              std::string::npos)
        << text.substr(text.find("AcDbLeader"), 600);
}

} // namespace
} // namespace hosttest
