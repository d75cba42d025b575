#include "host/Arrowheads.h"

#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Entities.h"

#include <cmath>
#include <numbers>
#include <string>

namespace host {

namespace {

constexpr const char* TypeNames[] = {
    "",          "_ClosedBlank", "_Closed",     "_Dot",         "_ArchTick", "_Oblique",  "_Open",
    "_Origin",   "_Origin2",     "_Open90",     "_Open30",      "_DotSmall", "_DotBlank", "_Small",
    "_BoxBlank", "_BoxFilled",   "_DatumBlank", "_DatumFilled", "_Integral", "_None",
};

struct Shape {
    const char* name;
    std::vector<ArrowPart> parts;
};

const std::vector<Shape>& Shapes()
{
    using P = ArrowPart;
    const double t15 = std::tan(std::numbers::pi / 12);
    static const std::vector<Shape> shapes = {
        {"", {{P::Filled, {{0, 0}, {-1, 1 / 6.0}, {-1, -1 / 6.0}}}}},
        {"_ClosedFilled", {{P::Filled, {{0, 0}, {-1, 1 / 6.0}, {-1, -1 / 6.0}}}}},
        {"_ClosedBlank", {{P::Outline, {{0, 0}, {-1, 1 / 6.0}, {-1, -1 / 6.0}}}}},
        {"_Closed", {{P::Outline, {{0, 0}, {-1, 1 / 6.0}, {-1, -1 / 6.0}}}, {P::Lines, {{0, 0}, {-1, 0}}}}},
        {"_Dot", {{P::Disc, {}, 0, 0.5}}},
        {"_ArchTick", {{P::Lines, {{-0.5, -0.5}, {0.5, 0.5}}}}},
        {"_Oblique", {{P::Lines, {{-0.5, -0.5}, {0.5, 0.5}}}}},
        {"_Open", {{P::Lines, {{-1, 1 / 6.0}, {0, 0}, {-1, -1 / 6.0}}}}},
        {"_Origin", {{P::Circle, {}, 0, 0.5}}},
        {"_Origin2", {{P::Circle, {}, 0, 0.5}, {P::Circle, {}, 0, 0.25}}},
        {"_Open90", {{P::Lines, {{-0.5, 0.5}, {0, 0}, {-0.5, -0.5}}}}},
        {"_Open30", {{P::Lines, {{-1, t15}, {0, 0}, {-1, -t15}}}}},
        {"_DotSmall", {{P::Disc, {}, 0, 0.125}}},
        {"_DotBlank", {{P::Circle, {}, 0, 0.5}}},
        {"_Small", {{P::Circle, {}, 0, 0.125}}},
        {"_BoxBlank", {{P::Outline, {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}}}},
        {"_BoxFilled", {{P::Filled, {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}}}},
        {"_DatumBlank", {{P::Outline, {{0, -0.5}, {0, 0.5}, {-0.866, 0}}}}},
        {"_DatumFilled", {{P::Filled, {{0, -0.5}, {0, 0.5}, {-0.866, 0}}}}},
        {"_Integral", {{P::Lines, {{-0.45, -0.45}, {-0.2, -0.42}, {0, 0}, {0.2, 0.42}, {0.45, 0.45}}}}},
        {"_None", {}},
    };
    return shapes;
}

} // namespace

Ptr<Entity> MakeSolid(std::span<const Point3> corners)
{
    // The model keeps a solid as its groups: it is made from them as a file would bring them, its
    // third and fourth corners crosswise (a triangle repeats its third).
    const Point3 q[] = {corners[0], corners[1], corners.size() > 3 ? corners[3] : corners[2], corners[2]};
    for (const EntityKind& k : EntityKinds()) {
        if (std::string_view(k.dxfName) != "SOLID")
            continue;
        Ptr<Entity> e = k.make();
        for (int i = 0; i < 4; ++i)
            for (int axis = 0; axis < 3; ++axis) {
                const std::string v = DxfNumber(axis == 0 ? q[i].x : axis == 1 ? q[i].y : q[i].z);
                e->ReadDxf(DxfGroup{10 + i + 10 * axis, v});
            }
        e->EndReadDxf();
        return e;
    }
    return {};
}

QString ArrowBlockName(std::int32_t type)
{
    if (type < 1 || type >= std::int32_t(std::size(TypeNames)))
        return {};
    return QString::fromLatin1(TypeNames[type]);
}

const std::vector<ArrowPart>* ArrowShape(const QString& blockName)
{
    for (const Shape& s : Shapes())
        if (SameName(blockName, QString::fromLatin1(s.name)))
            return &s.parts;
    return nullptr;
}

Block* EnsureArrowBlock(Document& doc, const QString& blockName)
{
    const std::vector<ArrowPart>* shape = ArrowShape(blockName);
    auto* block = doc.Blocks().FindAs<Block>(blockName);
    if (block && (!block->Entities().empty() || !shape))
        return block;
    if (!shape)
        return nullptr;
    if (!block)
        block = static_cast<Block*>(doc.Blocks().Ensure(blockName));
    auto common = [](Entity& e) { e.SetCommon(QStringLiteral("0"), QStringLiteral("ByBlock"), 0, -2, 1, 0); };
    auto line = [&](const std::pair<double, double>& a, const std::pair<double, double>& b) {
        auto l = automation::MakePtr<Line>();
        common(*l);
        l->start = {a.first, a.second, 0};
        l->end = {b.first, b.second, 0};
        block->Append(l);
    };
    for (const ArrowPart& part : *shape) {
        switch (part.kind) {
        case ArrowPart::Lines:
            for (std::size_t i = 1; i < part.points.size(); ++i)
                line(part.points[i - 1], part.points[i]);
            break;
        case ArrowPart::Outline:
            for (std::size_t i = 0; i < part.points.size(); ++i)
                line(part.points[i], part.points[(i + 1) % part.points.size()]);
            break;
        case ArrowPart::Filled: {
            std::vector<Point3> corners;
            for (const auto& [x, y] : part.points)
                corners.push_back({x, y, 0});
            if (Ptr<Entity> solid = MakeSolid(corners)) {
                common(*solid);
                block->Append(solid);
            }
            break;
        }
        case ArrowPart::Disc: {
            auto fill = automation::MakePtr<Hatch>();
            common(*fill);
            HatchEdge edge;
            edge.kind = HatchEdge::ArcEdge;
            edge.center = {part.cx, 0, 0};
            edge.radius = part.radius;
            edge.endAngle = 2 * std::numbers::pi;
            fill->loops.push_back({true, {edge}});
            fill->evaluated = true;
            block->Append(fill);
            [[fallthrough]];
        }
        case ArrowPart::Circle: {
            auto c = automation::MakePtr<Circle>();
            common(*c);
            c->center = {part.cx, 0, 0};
            c->radius = part.radius;
            block->Append(c);
            break;
        }
        }
    }
    return block;
}

} // namespace host
