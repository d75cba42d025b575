// The composites: block references and dimensions drawn through their blocks, in the entity's own
// coordinate system; leaders with their arrowheads.

#include "host/SvgPainter.h"

#include "host/Arrowheads.h"
#include "host/BlockReference.h"
#include "host/Dimension.h"
#include "host/Document.h"
#include "host/Entities.h"

#include <algorithm>
#include <cmath>

namespace host::picture {

namespace {

// The map of a block reference: its block's coordinates to its owner's, the block inserted at the
// reference's point moved by the offset (a grid's cell).
Affine BlockMap(const BlockReference& r, const Point3& origin, const Point3& offset)
{
    const double cs = std::cos(r.rotation), sn = std::sin(r.rotation);
    Affine m;
    m.a = cs * r.xScale;
    m.b = -sn * r.yScale;
    m.d = sn * r.xScale;
    m.e = cs * r.yScale;
    m.c = r.insertionPoint.x + offset.x - (m.a * origin.x + m.b * origin.y);
    m.f = r.insertionPoint.y + offset.y - (m.d * origin.x + m.e * origin.y);
    return m;
}

// A file's grid of references (MINSERT): its cells' offsets from the reference's point in its own
// system run along the turned axes, unscaled by the block's scale; an axis without spacing has its
// cells on one another, drawn once. A plain reference is one cell.
struct Grid {
    int columns = 1, rows = 1;
    double dx = 0, dy = 0;
    std::size_t Cells() const { return std::size_t(columns) * std::size_t(rows); }
    Point3 Offset(int column, int row, double rotation) const
    {
        const double x = column * dx, y = row * dy;
        return {x * std::cos(rotation) - y * std::sin(rotation), x * std::sin(rotation) + y * std::cos(rotation), 0};
    }
};

Grid GridOf(const BlockReference& r)
{
    Grid g;
    if (!r.Kept())
        return g;
    auto count = [&](int code) {
        const auto v = KeptNumber(r, code, "AcDbMInsertBlock");
        return v && *v >= 1 && *v <= 32767 ? int(*v) : 1;
    };
    auto spacing = [&](int code) {
        const auto v = KeptNumber(r, code, "AcDbMInsertBlock");
        return v && std::isfinite(*v) ? *v : 0.0;
    };
    g.dx = spacing(44);
    g.dy = spacing(45);
    g.columns = g.dx != 0 ? count(70) : 1;
    g.rows = g.dy != 0 ? count(71) : 1;
    return g;
}

// A leader's arrowhead by its arrow block, the tip at the leader's first point and the body along the
// leader, the shape's unit the arrow size.
void PutArrowhead(Painter& p, const Frame& f, std::int32_t type, const Point3& tip, const Point3& back, double size,
                  std::string_view color, Width strokeWidth)
{
    const std::vector<ArrowPart>* shape = ArrowShape(ArrowBlockName(type));
    if (!shape)
        shape = ArrowShape(QString());
    const double ang = std::atan2(tip.y - back.y, tip.x - back.x);
    const double ux = std::cos(ang) * size, uy = std::sin(ang) * size;
    auto points = [&](const std::vector<std::pair<double, double>>& uv) {
        for (std::size_t i = 0; i < uv.size(); ++i) {
            const double x = tip.x + uv[i].first * ux - uv[i].second * uy,
                         y = tip.y + uv[i].first * uy + uv[i].second * ux;
            Put(p.out, i ? " " : "", x, ",", y);
            Cover(p, f, x, y);
        }
        p.out += '"';
    };
    for (const ArrowPart& part : *shape) {
        switch (part.kind) {
        case ArrowPart::Lines:
        case ArrowPart::Outline:
            p.out += part.kind == ArrowPart::Lines ? "<polyline points=\"" : "<polygon points=\"";
            points(part.points);
            Put(p.out, " stroke=\"", color, "\" stroke-width=\"", strokeWidth, "\"/>\n");
            break;
        case ArrowPart::Filled:
            p.out += "<polygon points=\"";
            points(part.points);
            Put(p.out, " fill=\"", color, "\" stroke=\"none\"/>\n");
            break;
        case ArrowPart::Circle:
        case ArrowPart::Disc:
            CoverArc(p, f, {tip.x + part.cx * ux, tip.y + part.cx * uy, 0}, part.radius * size, 0, 2 * Pi);
            Put(p.out, "<circle cx=\"", tip.x + part.cx * ux, "\" cy=\"", tip.y + part.cx * uy, "\" r=\"",
                part.radius * size, "\"");
            if (part.kind == ArrowPart::Disc)
                Put(p.out, " fill=\"", color, "\" stroke=\"none\"/>\n");
            else
                Put(p.out, " stroke=\"", color, "\" stroke-width=\"", strokeWidth, "\"/>\n");
            break;
        }
    }
}

void PutBlock(Painter& p, const Block& def, const Pen& pen, const Frame& f, bool attributes)
{
    p.budget -= def.Entities().size();
    const Frame inner{pen, f.scale, f.depth + 1, f.world};
    for (const Ptr<Entity>& x : def.Entities())
        if (attributes || !dynamic_cast<const Attribute*>(x.get()))
            PutEntity(p, *x, inner);
}

} // namespace

void PutLeader(Painter& p, const Leader& ld, const Pen& pen, const Frame& f)
{
    std::string& s = p.out;
    s += "<polyline points=\"";
    for (std::size_t i = 0; i < ld.vertices.size(); ++i) {
        Put(s, i ? " " : "", ld.vertices[i].x, ",", ld.vertices[i].y);
        Cover(p, f, ld.vertices[i]);
    }
    s += "\"";
    PutStroke(p, pen, ld, f);
    s += "/>\n";
    if (ld.type >= 2 && ld.vertices.size() >= 2)
        PutArrowhead(p, f, ld.arrowheadType, ld.vertices[0], ld.vertices[1], ld.arrowheadSize, ColorOf(pen.aci),
                     WidthOf(p, pen.weight, f.scale));
}

void PutBlockReference(Painter& p, const BlockReference& r, const Pen& pen, const Frame& f)
{
    std::string& s = p.out;
    const Block* def = r.Definition();
    const Grid grid = GridOf(r); // each cell counts against the budget
    if (def && f.depth < 8 && def->Entities().size() * grid.Cells() <= p.budget) {
        const OcsGroup ocs(s, r, f);
        Frame scaled = f;
        scaled.scale *= std::sqrt(std::abs(r.xScale * r.yScale));
        if (!(scaled.scale > 0))
            scaled.scale = f.scale;
        for (int row = 0; row < grid.rows; ++row)
            for (int column = 0; column < grid.columns; ++column) {
                const Point3 cell = grid.Offset(column, row, r.rotation);
                Put(s, "<g transform=\"translate(", r.insertionPoint.x + cell.x, ",", r.insertionPoint.y + cell.y,
                    ") rotate(", r.rotation * DegPerRad, ") scale(", r.xScale, ",", r.yScale, ") translate(",
                    -def->origin.x, ",", -def->origin.y, ")\">\n");
                scaled.world = Then(ocs.Inside().world, BlockMap(r, def->origin, cell));
                PutBlock(p, *def, pen, scaled, false);
                s += "</g>\n";
            }
    } else if (def && f.depth < 8) {
        Point3 lo, hi;
        r.Extents(lo, hi);
        Put(s, "<rect x=\"", lo.x, "\" y=\"", lo.y, "\" width=\"", hi.x - lo.x, "\" height=\"", hi.y - lo.y,
            "\" stroke=\"", ColorOf(pen.aci), "\" stroke-width=\"", WidthOf(p, pen.weight, f.scale),
            "\" stroke-dasharray=\"", std::max(hi.x - lo.x, hi.y - lo.y) / 20, "\"/>\n");
        Cover(p, f, lo);
        Cover(p, f, hi);
        Cover(p, f, lo.x, hi.y);
        Cover(p, f, hi.x, lo.y);
    }
    const Frame inner{pen, f.scale, f.depth + 1, f.world};
    for (const Ptr<AttributeReference>& at : r.attributes)
        if (!at->Has(acAttributeModeInvisible))
            PutEntity(p, *at, inner);
}

void PutDimension(Painter& p, const Dimension& dim, const Pen& pen, const Frame& f)
{
    // Its picture lies in its own system; one without a picture block (a file may give none) is drawn
    // as a command would make its block, from its definition points.
    const Block* pic = p.doc.Blocks().FindAs<Block>(dim.blockName);
    if (f.depth >= 8 || (pic && pic->Entities().size() > p.budget) || (!pic && !dim.Numeric()))
        return;
    const OcsGroup ocs(p.out, dim, f);
    if (pic) {
        PutBlock(p, *pic, pen, ocs.Inside(), true);
        return;
    }
    const std::vector<Ptr<Entity>> own = dim.PictureEntities(p.doc, false);
    p.budget -= std::min(p.budget, own.size());
    const Frame inner{pen, f.scale, f.depth + 1, ocs.Inside().world};
    for (const Ptr<Entity>& x : own)
        PutEntity(p, *x, inner);
}

} // namespace host::picture
