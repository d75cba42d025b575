#include "host/Entities.h"

#include "host/Arrowheads.h"
#include "host/Document.h"
#include "host/Dxf.h"

#include <limits>

namespace host {

namespace {
enum : DISPID { mCoordinates = KindMemberBase, mType, mArrowheadType, mArrowheadSize, mEvaluate, mAnnotation };
// The dimension variables a leader overrides, as the ACAD "DSTYLE" XData carries them: the arrow
// size, and the arrow block (a handle) for every arrowhead but the default closed filled one.
constexpr std::int16_t DimAsz = 41, DimLdrBlk = 341;

// The host's arrowhead types 1 to 19 have their arrow blocks (0 is the default, 20 a block of the user's).
constexpr std::int32_t UserArrow = 20;

// The arrow block of the type, made in the drawing with its shape when it lacks it, as the host does.
Block* ArrowBlock(Document& doc, std::int32_t type)
{
    if (type <= 0 || type >= UserArrow)
        return nullptr;
    return EnsureArrowBlock(doc, ArrowBlockName(type));
}
} // namespace

const MemberTable& Leader::Members() const
{
    static const MemberTable table = EntityMembers({
        {"Coordinates", mCoordinates},
        {"Type", mType},
        {"ArrowheadType", mArrowheadType},
        {"ArrowheadSize", mArrowheadSize},
        {"Evaluate", mEvaluate},
        {"Annotation", mAnnotation},
    });
    return table;
}

Variant Leader::InvokeKind(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    switch (id) {
    case mCoordinates:
        if (!put) {
            std::vector<double> flat;
            for (const Point3& p : vertices)
                flat.insert(flat.end(), {p.x, p.y, p.z});
            return Variant::Doubles(std::move(flat));
        } else {
            const std::vector<double> flat = ToDoubles(PutValue(args));
            if (flat.size() < 6 || flat.size() % 3 != 0)
                RaiseInvalid("Invalid argument: a leader needs two or more points");
            vertices.clear();
            for (std::size_t i = 0; i < flat.size(); i += 3)
                vertices.push_back({flat[i], flat[i + 1], flat[i + 2]});
        }
        return {};
    case mType:
        if (!put)
            return Variant(type);
        if (const std::int32_t t = ToEnum(PutValue(args)); t >= 0 && t <= 3)
            type = t;
        else
            RaiseInvalid("Invalid argument: leader type");
        return {};
    case mArrowheadType:
        if (!put)
            return Variant(arrowheadType);
        if (const std::int32_t t = ToEnum(PutValue(args)); t >= 0 && t <= UserArrow) {
            ArrowBlock(*Doc(), t);
            arrowheadType = t;
        } else {
            RaiseInvalid("Invalid argument: arrowhead type");
        }
        return {};
    case mArrowheadSize:
        if (!put)
            return Variant(arrowheadSize);
        if (const double s = ToFinite(PutValue(args)); s >= 0)
            arrowheadSize = s;
        else
            RaiseInvalid("Invalid argument: arrowhead size");
        return {};
    case mEvaluate:
        return {};
    case mAnnotation: {
        if (put)
            RaiseInvalid("Invalid input: the annotation is given when the leader is added");
        return Variant(automation::Ptr<automation::IDispatch>(AnnotationEntity()));
    }
    default:
        throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
    }
}

Entity* Leader::AnnotationEntity() const
{
    Entity* found = nullptr;
    if (annotation && Doc())
        Doc()->ForEachEntity([&](const Entity& e) {
            if (!found && e.Handle() == annotation)
                found = const_cast<Entity*>(&e);
        });
    return found;
}

void Leader::SetAnnotation(const Variant& value)
{
    if (value.IsClear() || value.IsOmitted()) {
        annotation = 0;
        annotationType = 3;
        return;
    }
    auto* e = HostCast<Entity>(value);
    if (!e || e->Erased())
        RaiseInvalid("Invalid argument: the annotation is an object or nothing");
    const QLatin1StringView kind(e->DxfName());
    if (kind == QLatin1StringView("MTEXT"))
        annotationType = 0;
    else if (kind == QLatin1StringView("TOLERANCE"))
        annotationType = 1;
    else if (kind == QLatin1StringView("INSERT"))
        annotationType = 2;
    else
        RaiseInvalid("Invalid argument: a leader's annotation is a multiline text, a tolerance or a block reference");
    annotation = e->Handle();
}

void Leader::WriteDxf(DxfWriter& out) const
{
    out.Group(100, "AcDbLeader");
    out.Group(3, dimStyle.isEmpty() ? Doc()->ActiveDimStyle().Name() : dimStyle);
    // A file's leader gains none of these where they hold the default: another program reads their
    // absence as its own default.
    if (!file || file->arrowFlag || type < 2)
        out.Int(71, type >= 2 ? 1 : 0);
    if (!file || file->pathType || type % 2 != 0)
        out.Int(72, type % 2);
    const bool annotated = AnnotationEntity() != nullptr; // an erased annotation leaves the leader bare
    out.Int(73, annotated ? annotationType : 3);
    if (!file || file->hookDirection || hookDirection != 1)
        out.Int(74, hookDirection);
    if (!file || file->hookline || hookline != 0)
        out.Int(75, hookline);
    if (!file || file->textHeight || textHeight != 0)
        out.Group(40, textHeight);
    if (!file || file->textWidth || textWidth != 0)
        out.Group(41, textWidth);
    out.Int(76, static_cast<std::int64_t>(vertices.size()));
    for (const Point3& p : vertices)
        out.Point(10, p);
    if (annotated)
        out.Hex(340, annotation);
    if (file) {
        WriteFileStyle(out);
        return;
    }
    out.Group(1001, "ACAD");
    out.Group(1000, "DSTYLE");
    out.Group(1002, "{");
    out.Int(1070, DimAsz);
    out.Group(1040, arrowheadSize);
    if (const Block* arrow = ArrowBlock(*Doc(), arrowheadType)) {
        out.Int(1070, DimLdrBlk);
        out.Hex(1005, arrow->Handle());
    }
    out.Group(1002, "}");
}

void Leader::WriteFileStyle(DxfWriter& out) const
{
    const bool size = arrowheadSize != file->arrowheadSize, arrow = arrowheadType != file->arrowheadType;
    if (!file->style && !size && !arrow)
        return;
    XDataRecord r = file->style ? *file->style
                                : XDataRecord{QStringLiteral("ACAD"),
                                              {{1000, Variant(QStringLiteral("DSTYLE"))},
                                               {1002, Variant(QStringLiteral("{"))},
                                               {1002, Variant(QStringLiteral("}"))}}};
    auto& items = r.items;
    // The value that follows the variable's 1070 item: replaced, dropped (none), or added before the
    // record's closing brace.
    auto set = [&](std::int16_t var, std::optional<XDataItem> value, bool add) {
        for (std::size_t i = 0; i + 1 < items.size(); ++i)
            if (items[i].code == 1070 && items[i].value.ToInt() == var) {
                if (value)
                    items[i + 1] = *value;
                else
                    items.erase(items.begin() + std::ptrdiff_t(i), items.begin() + std::ptrdiff_t(i + 2));
                return;
            }
        if (!value || !add)
            return;
        auto close = std::ranges::find_if(items.rbegin(), items.rend(), [](const XDataItem& x) {
            return x.code == 1002 && x.value.ToString() == u"}";
        });
        const auto at = close == items.rend() ? items.end() : std::prev(close.base());
        items.insert(items.insert(at, *value), XDataItem{1070, Variant::I2(var)});
    };
    if (size)
        set(DimAsz, XDataItem{1040, Variant(arrowheadSize)}, true);
    // The arrow's block by its handle in this drawing (a copy's lies in another).
    const Block* block = ArrowBlock(*Doc(), arrowheadType);
    std::optional<XDataItem> blockItem;
    if (block)
        blockItem = XDataItem{1005, Variant(QString::fromStdString(HexText(block->Handle())))};
    if (arrow || block)
        set(DimLdrBlk, blockItem, arrow);
    out.XData(r);
}

bool Leader::ReadDxf(const DxfGroup& g)
{
    if (!file)
        file = std::make_unique<FileForm>();
    switch (g.code) {
    case 71:
        type = (type % 2) + (g.Int() ? 2 : 0);
        file->arrowFlag = true;
        return true;
    case 72:
        type = (type >= 2 ? 2 : 0) + (g.Int() ? 1 : 0);
        file->pathType = true;
        return true;
    case 10:
        vertices.push_back({g.Double(), 0, 0});
        return true;
    case 20:
        if (!vertices.empty())
            vertices.back().y = g.Double();
        return true;
    case 30:
        if (!vertices.empty())
            vertices.back().z = g.Double();
        return true;
    case 73:
        annotationType = g.Int() >= 0 && g.Int() <= 2 ? static_cast<std::int32_t>(g.Int()) : 3;
        return true;
    case 340:
        annotation = g.Text().toULongLong(nullptr, 16);
        return true;
    case 3:
        dimStyle = g.Text();
        return true;
    case 74:
        hookDirection = g.Int();
        file->hookDirection = true;
        return true;
    case 75:
        hookline = g.Int();
        file->hookline = true;
        return true;
    case 40:
        textHeight = g.Double();
        file->textHeight = true;
        return true;
    case 41:
        textWidth = g.Double();
        file->textWidth = true;
        return true;
    case 76: // the count of vertices: the writer counts them
        return true;
    default:
        return false;
    }
}

std::int32_t Leader::ArrowTypeOf(const QString& blockHandle) const
{
    bool ok = false;
    const std::uint64_t h = blockHandle.toULongLong(&ok, 16);
    for (const Ptr<Record>& r : Doc()->Blocks().Items())
        if (ok && r->Handle() == h) {
            for (std::int32_t t = 1; t < UserArrow; ++t)
                if (SameName(r->Name(), ArrowBlockName(t)))
                    return t;
            return UserArrow;
        }
    return 0;
}

void Leader::EndReadDxf()
{
    if (!file)
        file = std::make_unique<FileForm>();
    struct Keep {
        Leader& l;
        ~Keep()
        {
            l.file->arrowheadSize = l.arrowheadSize;
            l.file->arrowheadType = l.arrowheadType;
        }
    } keep{*this};
    file->style = TakeXDataRecord(QStringLiteral("ACAD"));
    const auto& style = file->style;
    if (!style)
        return;
    const auto& items = style->items;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        if (items[i].code != 1070)
            continue;
        const std::int32_t var = items[i].value.ToInt();
        if (var == DimAsz && items[i + 1].code == 1040)
            arrowheadSize = items[i + 1].value.ToDouble();
        else if (var == DimLdrBlk && items[i + 1].code == 1005)
            arrowheadType = ArrowTypeOf(items[i + 1].value.ToString());
        else
            continue;
        ++i;
    }
}

void Leader::Transform(const Affine& m)
{
    for (Point3& p : vertices)
        p = m.Apply(p);
    arrowheadSize *= m.scale;
}

double Leader::DistanceTo(const Point3& p) const
{
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < vertices.size(); ++i)
        best = std::min(best, DistanceToSegment(p, vertices[i - 1], vertices[i]));
    return best;
}

void Leader::Extents(Point3& lo, Point3& hi) const
{
    lo = hi = vertices.empty() ? Point3{} : vertices.front();
    for (const Point3& p : vertices) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

} // namespace host
