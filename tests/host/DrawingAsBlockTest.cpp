// A drawing file inserted as a block, and the documents the host keeps active: the block's base point
// is the drawing's $INSBASE, a drawing named like a block of the drawing redefines that block, the
// copies' references point at the copies of what they referenced, and closing the active drawing goes
// back to the one active before it.

#include "HostFixture.h"

#include "host/Document.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"
#include "support/Ezdxf.h"

#include <QImage>
#include <QTemporaryDir>

namespace hosttest {
namespace {

struct Segment {
    double x1, y1, x2, y2;
};

class DrawingAsBlockTest : public HostTest {
protected:
    // A drawing with one line, its base point at Base, saved under Name (".dxf" or our ".dwg").
    QString SaveDrawing(const QString& Name, const Segment& Line, const host::Point3& Base) const
    {
        const Variant other = app.Get(u"Documents").Call(u"Add");
        other.Get(u"ModelSpace").Call(u"AddLine", Pt(Line.x1, Line.y1), Pt(Line.x2, Line.y2));
        host::HostCast<host::Document>(other)->insBase = Base;
        const QString path = dir.filePath(Name);
        if (Name.endsWith(QStringLiteral(".dwg")))
            host::drawingfile::Write(
                path, QByteArray::fromStdString(host::WriteDxf(*host::HostCast<host::Document>(other))), QImage());
        else
            other.Call(u"SaveAs", path);
        other.Call(u"Close");
        return path;
    }
    void NewDrawingHere()
    {
        doc = app.Get(u"Documents").Call(u"Add");
        space = doc.Get(u"ModelSpace");
    }
    static void Box(const Variant& Entity, double& x1, double& y1, double& x2, double& y2)
    {
        Variant lo, hi;
        Entity.Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
        x1 = lo.ToDoubles()[0];
        y1 = lo.ToDoubles()[1];
        x2 = hi.ToDoubles()[0];
        y2 = hi.ToDoubles()[1];
    }

    QTemporaryDir dir;
};

TEST_F(DrawingAsBlockTest, TheDrawingsInsertionBaseIsTheBlocksBasePoint)
{
    for (const char* name : {"FRAME.dxf", "FRAME.dwg"}) {
        SCOPED_TRACE(name);
        const QString path = SaveDrawing(QString::fromUtf8(name), {10, 5, 30, 5}, {10, 5, 0});
        // Written and read back through the header.
        const Variant opened = app.Get(u"Documents").Call(u"Open", path);
        EXPECT_EQ(host::HostCast<host::Document>(opened)->insBase.x, 10);
        EXPECT_EQ(host::HostCast<host::Document>(opened)->insBase.y, 5);
        opened.Call(u"Close");

        NewDrawingHere();
        const Variant ref = space.Call(u"InsertBlock", Pt(100, 100), path, 1.0, 1.0, 1.0, 0.0);
        const Variant origin = doc.Get(u"Blocks").Call(u"Item", u"FRAME").Get(u"Origin");
        EXPECT_EQ(origin.ToDoubles()[0], 10);
        EXPECT_EQ(origin.ToDoubles()[1], 5);
        double x1, y1, x2, y2;
        Box(ref, x1, y1, x2, y2);
        EXPECT_NEAR(x1, 100, 1e-9);
        EXPECT_NEAR(y1, 100, 1e-9);
        EXPECT_NEAR(x2, 120, 1e-9);
    }
}

TEST_F(DrawingAsBlockTest, ADrawingNamedLikeABlockRedefinesIt)
{
    const Variant def = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"A3");
    def.Call(u"AddCircle", Pt(0, 0), 1.0);
    def.Call(u"AddCircle", Pt(5, 0), 1.0);
    const Variant before = space.Call(u"InsertBlock", Pt(0, 0), u"A3", 1.0, 1.0, 1.0, 0.0);

    const QString path = SaveDrawing(QStringLiteral("A3.dxf"), {0, 0, 420, 0}, {0, 0, 0});
    const Variant after = space.Call(u"InsertBlock", Pt(0, 50), path, 1.0, 1.0, 1.0, 0.0);
    EXPECT_EQ(after.Get(u"Name").ToString(), u"A3");
    const Variant redefined = doc.Get(u"Blocks").Call(u"Item", u"A3");
    ASSERT_EQ(redefined.Get(u"Count").ToInt(), 1);
    EXPECT_EQ(redefined.Call(u"Item", 0).Get(u"ObjectName").ToString(), u"AcDbLine");
    // The reference placed before shows the new contents too.
    double x1, y1, x2, y2;
    Box(before, x1, y1, x2, y2);
    EXPECT_NEAR(x2 - x1, 420, 1e-9);
}

// Another program's drawing whose entities refer to each other, to table records and to objects by
// handle, one with an extension dictionary and reactors: python3 GEN PATH.
const char* const Referring = R"py(import sys, ezdxf
from ezdxf.math import Vec2
from ezdxf.render import mleader
doc = ezdxf.new('R2010', setup=True)
msp = doc.modelspace()
doc.styles.new('FANCY', dxfattribs={'font': 'isocp.shx'})
part = doc.blocks.new('PART')
part.add_line((0, 0), (3, 0))
msp.add_blockref('PART', (50, 50))
line = msp.add_line((0, 0), (100, 0))
circle = msp.add_circle((20, 20), 5)
line.new_extension_dict()
line.append_reactor_handle(circle.dxf.handle)
msp.add_text('TITLE', dxfattribs={'style': 'FANCY', 'insert': (10, 10)})
imgdef = doc.add_image_def('logo.png', size_in_pixel=(10, 10))
msp.add_image(imgdef, insert=(60, 5), size_in_units=(5, 5))
msp.add_mline([(0, 30), (40, 30)])
ml = msp.add_multileader_mtext('Standard')
ml.set_content('NOTE', style='FANCY')
ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(70, 40)])
ml.build(insert=Vec2(80, 45))
mtext = msp.add_mtext('A', dxfattribs={'insert': (30, 60)})
msp.add_leader([(20, 50), (30, 60)], dxfattribs={'annotation_type': 0, 'annotation_handle': mtext.dxf.handle})
hatch = msp.add_hatch()
path = hatch.paths.add_edge_path()
path.add_arc((20, 20), 5, 0, 360)
hatch.associate(path, [circle])
doc.saveas(sys.argv[1])
)py";

// The block's entities against the drawing's model space, in order: python3 CHECK SOURCE RESULT BLOCK.
// Each handle of a copy points at the copy of what the original's pointed at (an entity of the block,
// a record of the same name) or is dropped (an object the insertion does not bring); no copy keeps
// application data. Prints the problems and "checked N" (the handles of the copies looked at).
const char* const CheckCopies = R"py(import sys
def load(path):
    lines = open(path, encoding='utf-8', errors='replace').read().splitlines()
    objs, section, cur = [], None, None
    for i in range(0, len(lines) - 1, 2):
        code, value = int(lines[i]), lines[i + 1].strip()
        if code == 0:
            cur = {'type': value, 'tags': [], 'section': section}
            objs.append(cur)
        elif cur is not None:
            if cur['type'] == 'SECTION' and code == 2:
                section = value
            cur['tags'].append((code, value))
    byhandle = {}
    for o in objs:
        o['handle'] = next((v.upper() for c, v in o['tags'] if c in (5, 105)), None)
        if o['handle']:
            byhandle[o['handle']] = o
    return objs, byhandle
def handle_code(c):
    return 320 <= c <= 369 or 390 <= c <= 399 or 480 <= c <= 481 or c == 1005
def pointers(o):
    out, marked, data = [], False, False
    for c, v in o['tags']:
        if c == 100: marked = True
        if c == 102: data = v.startswith('{'); continue
        if data or (c == 330 and not marked) or not handle_code(c) or v == '0': continue
        out.append((c, v.upper()))
    return out
TOP = lambda o: o['type'] not in ('SEQEND', 'VERTEX', 'ATTRIB', 'SECTION', 'ENDSEC', 'EOF')
source, sh = load(sys.argv[1])
result, rh = load(sys.argv[2])
block = sys.argv[3]
ms = [o for o in source if o['section'] == 'ENTITIES' and TOP(o) and (67, '1') not in o['tags']]
inside, blk = False, []
for o in result:
    if o['section'] != 'BLOCKS': continue
    if o['type'] == 'BLOCK': inside = (2, block) in o['tags']; continue
    if o['type'] == 'ENDBLK': inside = False; continue
    if inside and TOP(o): blk.append(o)
def describe(o, entities, own):
    if o is None: return ('NONE',)
    if o in entities: return ('ENTITY', o['type'], entities.index(o))
    if o['section'] == 'TABLES':
        name = next((v for c, v in o['tags'] if c == 2), '')
        if o['type'] == 'BLOCK_RECORD' and name.upper() == '*MODEL_SPACE' and own: name = block
        if name.startswith('*'): name = '*'
        return ('RECORD', o['type'], name.upper())
    if o['section'] == 'OBJECTS': return ('OBJECT', o['type'])
    return ('OTHER', o['type'])
problems, checked = [], 0
if len(ms) != len(blk): problems.append('problem: %s copied of %s' % ([o['type'] for o in blk], [o['type'] for o in ms]))
for a, b in zip(ms, blk):
    what = '%s %s' % (a['type'], a['handle'])
    if any(c == 102 for c, v in b['tags']): problems.append('problem: %s keeps application data' % what)
    want = [(c, describe(sh.get(v), ms, True)) for c, v in pointers(a)]
    got = [(c, describe(rh.get(v), blk, False)) for c, v in pointers(b)]
    for c, d in got:
        checked += 1
        if d[0] == 'NONE': problems.append('problem: %s group %d points at nothing' % (what, c))
        elif (c, d) not in want: problems.append('problem: %s group %d points at %s' % (what, c, d))
    for c, d in want:
        if d[0] in ('ENTITY', 'RECORD') and (c, d) not in got:
            problems.append('problem: %s group %d lost its %s' % (what, c, d))
print('\n'.join(problems))
print('checked %d' % checked)
)py";

TEST_F(DrawingAsBlockTest, EveryHandleOfTheCopiesPointsAtTheCopyOfWhatItReferenced)
{
    const QString source = dir.filePath(QStringLiteral("FORMAT.dxf"));
    const QString made = testsupport::EzdxfScript(Referring, {source});
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    // The definition as inserted, and its anonymous copy once the named one is gone (as a sheet format).
    for (const bool anonymous : {false, true}) {
        SCOPED_TRACE(anonymous ? "anonymous" : "inserted");
        NewDrawingHere();
        // Handles of the drawing's own before the insertion, so that the file's numbers mean other objects.
        for (int i = 0; i < 40; ++i)
            AddLine(i, 0, i, 1);
        const Variant ref = space.Call(u"InsertBlock", Pt(0, 0), source, 1.0, 1.0, 1.0, 0.0);
        if (anonymous) {
            ref.Call(u"ConvertToAnonymousBlock");
            doc.Get(u"Blocks").Call(u"Item", QStringLiteral("FORMAT")).Call(u"Delete");
        }
        const QString result = dir.filePath(QStringLiteral("result.dxf"));
        doc.Call(u"SaveAs", result);
        const QString report = testsupport::EzdxfScript(CheckCopies, {source, result, ref.Get(u"Name").ToString()});
        EXPECT_FALSE(report.contains(u"problem")) << report.toStdString();
        // The leader's annotation, the hatch's boundary, the multileader's style, line type and text
        // style: the image's definition and the styles of the multiline and the multileader, objects
        // the insertion does not bring, are dropped.
        const qsizetype at = report.lastIndexOf(QStringLiteral("checked "));
        ASSERT_GE(at, 0) << report.toStdString();
        EXPECT_EQ(report.mid(at + 8).toInt(), 5) << report.toStdString();
    }
}

TEST_F(DrawingAsBlockTest, ClosingTheActiveDrawingGoesBackToTheOneActiveBefore)
{
    const Variant documents = app.Get(u"Documents");
    const Variant first = doc;
    const Variant second = documents.Call(u"Add");
    app.Put(u"ActiveDocument", first);
    const QString path = SaveDrawing(QStringLiteral("sheet.dxf"), {0, 0, 1, 0}, {0, 0, 0});
    app.Put(u"ActiveDocument", first);
    const Variant opened = documents.Call(u"Open", path, true);
    EXPECT_EQ(app.Get(u"ActiveDocument").Get(u"Name").ToString(), u"sheet.dxf");
    opened.Call(u"Close");
    EXPECT_EQ(app.Get(u"ActiveDocument").Get(u"Name").ToString(), first.Get(u"Name").ToString());
    // Closing a drawing that is not the active one leaves the active one alone.
    second.Call(u"Close");
    EXPECT_EQ(app.Get(u"ActiveDocument").Get(u"Name").ToString(), first.Get(u"Name").ToString());
}

} // namespace
} // namespace hosttest
