/*
 * Implements the part shared by every drawing entity: the common scripting members, the common DXF
 * groups, XData storage, and the object coordinate system math that planar kinds use when they are
 * moved, turned or given a new normal. Settings that are rarely changed from their defaults
 * (normal, linetype scale, thickness, XData, kept groups) live in an Extras block allocated on
 * first need. InvokeMember checks that the entity is alive and not on a locked layer, then hands
 * kind ids to InvokeKind. TurnInSpace and ChangeNormal capture the old Frame(), set the new
 * normal, then pass an OcsChange from the old frame to the new one to the kind's ChangeOcs.
 */
#include "host/Entity.h"

#include "host/Document.h"
#include "host/Dxf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {

using namespace automation;

namespace {

// Ids of the common members, numbered from 1. mNormal is pinned at 30 to match NormalEntry in the
// header, and every id here stays below KindMemberBase, so InvokeMember's own switch answers them
// all.
enum Common : DISPID {
    mEntityType = 1,
    mEntityName,
    mObjectName,
    mLayer,
    mColor,
    mLinetype,
    mLinetypeScale,
    mLineweight,
    mThickness,
    mUpdate,
    mDelete,
    mErase,
    mMove,
    mRotate,
    mScaleEntity,
    mGetBoundingBox,
    mIntersectWith,
    mGetXData,
    mSetXData,
    mHandle,
    mVisible,
    mHighlight,
    mNormal = 30, // in the tables of the kinds that have one
};

// Name-to-id pairs that EntityMembers places ahead of each kind's entries; Normal is absent
// because only kinds with a plane add NormalEntry.
constexpr MemberTable::Entry CommonEntries[] = {
    {"EntityType", mEntityType},       {"EntityName", mEntityName},   {"ObjectName", mObjectName},
    {"Layer", mLayer},                 {"Color", mColor},             {"Linetype", mLinetype},
    {"LinetypeScale", mLinetypeScale}, {"Lineweight", mLineweight},   {"Thickness", mThickness},
    {"Update", mUpdate},               {"Delete", mDelete},           {"Erase", mErase},
    {"Move", mMove},                   {"Rotate", mRotate},           {"ScaleEntity", mScaleEntity},
    {"GetBoundingBox", mGetBoundingBox}, {"IntersectWith", mIntersectWith}, {"GetXData", mGetXData},
    {"SetXData", mSetXData},           {"Handle", mHandle},           {"Visible", mVisible},
    {"Highlight", mHighlight},
};

// Searched linearly by IsLineweight; a value must equal one entry exactly.
constexpr std::int32_t Lineweights[] = {0,  5,  9,  13, 15, 18, 20,  25,  30,  35,  40,  50,  53,
                                        60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211, -1, -2, -3};

// The value of an XData item in the type its group code holds; raises on a mismatch.
Variant XDataValue(std::int16_t code, const Variant& value)
{
    // Every check below works on the dereferenced value.
    const Variant& v = value.Deref();
    switch (code) {
    // String codes take no conversion: anything but a string raises, and only 1000 has the
    // 255-character limit.
    case 1000:
    case 1001:
    case 1003:
    case 1004:
    case 1005:
        if (v.Type() != VT_BSTR)
            RaiseInvalid("Invalid argument: XData string expected");
        if (code == 1000 && v.ToString().size() > 255)
            RaiseInvalid("Invalid argument: XData string longer than 255 characters");
        return v;
    // 1002 converts with ToString, accepts only a brace, and stores the converted string.
    case 1002: {
        const QString s = v.ToString();
        if (s != u"{" && s != u"}")
            RaiseInvalid("Invalid argument: XData control string must be { or }");
        return Variant(s);
    }
    case 1010:
    case 1011:
    case 1012:
    case 1013:
        return PointVariant(ToPoint(v));
    case 1040:
    case 1041:
    case 1042:
        return Variant(ToFinite(v));
    // 1070 is held as a 16-bit integer: 40000 raises, while -5 is stored as an I2 of -5.
    case 1070: {
        const std::int32_t i = v.ToInt();
        if (i < -32768 || i > 32767)
            RaiseInvalid("Invalid argument: XData integer out of range");
        return Variant::I2(static_cast<std::int16_t>(i));
    }
    case 1071:
        return Variant(v.ToInt());
    // Any other code raises, including 1001, which SetXData consumes before it calls this.
    default:
        RaiseInvalid("Invalid argument: XData group code");
    }
}

} // namespace

namespace {

Point3 Cross(const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Precondition: v is nonzero; Ocs calls it only on vectors it has shown to have a length.
Point3 Unit(const Point3& v)
{
    const double l = std::sqrt(Dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

// A normal the host takes: three finite numbers, not all 0.
Point3 CheckedNormal(const Point3& n)
{
    const double l = std::sqrt(Dot(n, n));
    // A NaN length fails l > 0, and an infinite component makes l infinite, so both raise.
    if (!(l > 0) || !std::isfinite(l))
        RaiseInvalid("Invalid argument: a normal is a direction");
    return n;
}

} // namespace

Ocs::Ocs(const Point3& normal)
{
    const double l = std::sqrt(Dot(normal, normal));
    // A zero, non-finite or exactly +Z normal keeps the defaults with world_ true, so ToWorld and
    // FromWorld pass points through unchanged. An invalid normal is not rejected here.
    if (!(l > 0) || !std::isfinite(l) || (normal.x == 0 && normal.y == 0 && normal.z > 0))
        return;
    az_ = Unit(normal);
    // The arbitrary axis algorithm: near the world's Z the x axis is Wy x N, elsewhere Wz x N.
    constexpr double Near = 1.0 / 64;
    // For normal (0, 0, -1): Wy x N = (-1, 0, 0), then ay = N x ax = (0, 1, 0), so x runs along
    // the world's -x and y stays +y.
    ax_ = Unit(std::fabs(az_.x) < Near && std::fabs(az_.y) < Near ? Cross({0, 1, 0}, az_) : Cross({0, 0, 1}, az_));
    // N x ax completes a right-handed frame; Unit absorbs rounding.
    ay_ = Unit(Cross(az_, ax_));
    world_ = false;
}

Point3 Ocs::ToWorld(const Point3& p) const
{
    if (world_)
        return p;
    // World = x*ax + y*ay + z*az, with the axes as columns.
    return {p.x * ax_.x + p.y * ay_.x + p.z * az_.x, p.x * ax_.y + p.y * ay_.y + p.z * az_.y,
            p.x * ax_.z + p.y * ay_.z + p.z * az_.z};
}

Point3 Ocs::FromWorld(const Point3& p) const
{
    if (world_)
        return p;
    // The inverse is three dot products because the axes are orthonormal.
    return {Dot(p, ax_), Dot(p, ay_), Dot(p, az_)};
}

double Ocs::WorldAngle(double angle) const
{
    if (world_)
        return angle;
    // Seen from below, ax = (-1, 0, 0) and ay = (0, 1, 0), so angle a points at (-cos a, sin a),
    // which is pi - a. For example, 30 degrees gives 150 degrees with no trigonometric rounding.
    if (Upright() && az_.z < 0)
        return NormalizeAngle(std::numbers::pi - angle);
    const double c = std::cos(angle), s = std::sin(angle);
    // Otherwise the in-plane direction is projected onto the world's XY plane and measured with
    // atan2.
    return NormalizeAngle(std::atan2(c * ax_.y + s * ay_.y, c * ax_.x + s * ay_.x));
}

SpaceTurn SpaceTurn::Between(const Ocs& from, const Point3& normal, const Point3& pivot)
{
    const Ocs to(normal);
    const Point3 x = from.X();
    // turn is the angle of from's x axis inside the new plane, from its components along to's
    // axes. Its component along to's normal is dropped.
    return {pivot, from, to, std::atan2(Dot(x, to.Y()), Dot(x, to.X())), normal};
}

Point3 SpaceTurn::Direction(const Point3& v) const
{
    // The vector is taken into from's coordinates and turned by `turn` in the plane with z kept,
    // and those coordinates are read in to's frame.
    const Point3 o = from.FromWorld(v);
    const double c = std::cos(turn), s = std::sin(turn);
    return to.ToWorld({o.x * c - o.y * s, o.x * s + o.y * c, o.z});
}

Point3 SpaceTurn::Apply(const Point3& p) const
{
    // Turns the offset from the pivot, then adds the pivot back.
    const Point3 d = Direction({p.x - pivot.x, p.y - pivot.y, p.z - pivot.z});
    return {pivot.x + d.x, pivot.y + d.y, pivot.z + d.z};
}

Point3 OcsChange::Apply(const Point3& p) const
{
    // There are three routes: through a space turn; directly by m when both systems are the
    // world's; otherwise out to the world, through m, and back into the new system.
    if (space)
        return to.FromWorld(space->Apply(from.ToWorld(p)));
    if (from.IsWorld() && to.IsWorld())
        return m.Apply(p);
    return to.FromWorld(m.Apply(from.ToWorld(p)));
}

bool IsLineweight(std::int32_t value) { return std::ranges::find(Lineweights, value) != std::end(Lineweights); }

// Colour 256 and lineweight -1 come from the header's initialisers; WriteCommonDxf omits both,
// together with this linetype.
Entity::Entity() : layer_(QStringLiteral("0")), linetype_(QStringLiteral("ByLayer")) {}
Entity::~Entity() = default;

MemberTable Entity::EntityMembers(std::span<const MemberTable::Entry> own)
{
    // The common entries come first, so a kind's own entries follow them.
    std::vector<MemberTable::Entry> all(std::begin(CommonEntries), std::end(CommonEntries));
    all.insert(all.end(), own.begin(), own.end());
    return MemberTable(std::move(all));
}

Document* Entity::Doc() const { return owner_ ? owner_->Doc() : nullptr; }

const std::vector<XDataRecord>& Entity::XData() const
{
    // A shared empty vector lets callers take a reference without allocating Extras.
    static const std::vector<XDataRecord> none;
    return extras_ ? extras_->xdata : none;
}

// Once Extras exists, the setters below always store, even default values.
Entity::Extras& Entity::Ensure()
{
    if (!extras_)
        extras_ = std::make_unique<Extras>();
    return *extras_;
}

// The defaults themselves (a scale of 1, no thickness, the world's normal) need no room of their own.
void Entity::SetLinetypeScale(double scale)
{
    // On a fresh entity, scale 1 allocates nothing and scale 2 allocates Extras.
    if (extras_ || scale != 1)
        Ensure().ltscale = scale;
}

void Entity::SetThickness(double thickness)
{
    // -0.0 compares equal to 0, so signbit keeps a negative zero so that it reads back as it was
    // given.
    if (extras_ || thickness != 0 || std::signbit(thickness))
        Ensure().thickness = thickness;
}

void Entity::SetNormal(const Point3& normal)
{
    // The comparison is exact, so a normal a rounding step away from +Z is stored.
    if (extras_ || normal != WorldNormal)
        Ensure().normal = normal;
}

void Entity::Attach(Block* owner, std::uint64_t handle)
{
    owner_ = owner;
    handle_ = handle;
}

// Nothing is checked against the drawing's tables; these are values as read.
void Entity::SetCommon(QString layer, QString linetype, std::int32_t color, std::int32_t lineweight, double ltscale,
                       double thickness)
{
    layer_ = std::move(layer);
    linetype_ = std::move(linetype);
    color_ = color;
    lineweight_ = lineweight;
    SetLinetypeScale(ltscale);
    SetThickness(thickness);
}

void Entity::CopyCommonFrom(const Entity& o)
{
    // The normal and the kept groups are not copied.
    SetCommon(o.layer_, o.linetype_, o.color_, o.lineweight_, o.LinetypeScale(), o.Thickness());
    // XData is copied only when present, so copying a plain entity allocates nothing.
    if (!o.XData().empty())
        Ensure().xdata = o.XData();
}

bool Entity::ReadNormalDxf(const DxfGroup& g)
{
    switch (g.code) {
    // Each component arrives separately onto a normal that starts at (0, 0, 1), so a file giving
    // only 210 and 220 leaves z at 1.
    case 210: Ensure().normal.x = g.Double(); break;
    case 220: Ensure().normal.y = g.Double(); break;
    case 230: Ensure().normal.z = g.Double(); break;
    default: return false;
    }
    // normalRead makes WriteNormalDxf echo the group even when it equals the world's normal.
    extras_->normalRead = true;
    return true;
}

void Entity::WriteNormalDxf(DxfWriter& out) const
{
    if (extras_ && (extras_->normalRead || extras_->normal != WorldNormal))
        out.Point(210, extras_->normal);
}

OcsChange Entity::TurnOcs(const Affine& m)
{
    // TurnedOcs updates its argument in place, so a copy goes in and SetNormal stores it,
    // allocating only when it differs from the default.
    Point3 normal = Normal();
    OcsChange change = TurnedOcs(normal, m);
    SetNormal(normal);
    return change;
}

OcsChange TurnedOcs(Point3& normal, const Affine& m)
{
    // Both systems start as the old one and the turn as the map's rotation; in the world's system
    // the map applies directly.
    OcsChange change{Ocs(normal), Ocs(normal), m, m.rotation, std::nullopt};
    if (change.from.IsWorld())
        return change;
    // Only the map's rotation turns the normal, about the world's Z; a normal along Z is left as
    // it is.
    if (m.rotation != 0 && (normal.x != 0 || normal.y != 0)) {
        const double c = std::cos(m.rotation), s = std::sin(m.rotation);
        normal = {normal.x * c - normal.y * s, normal.x * s + normal.y * c, normal.z};
        change.to = Ocs(normal);
    }
    if (change.from.Upright()) {
        // Seen from below, the in-plane angle turns the other way: with normal (0, 0, -1) a
        // 90-degree rotation gives turn -90 degrees.
        change.turn = change.from.Z().z > 0 ? m.rotation : -m.rotation;
        return change;
    }
    // The old x axis, turned with the map, seen in the new system.
    const double c = std::cos(m.rotation), s = std::sin(m.rotation);
    const Point3& x = change.from.X();
    const Point3 turned{x.x * c - x.y * s, x.x * s + x.y * c, x.z};
    // For a tilted plane, the old x axis is turned about the world's Z and measured against the
    // new system's axes.
    change.turn = std::atan2(Dot(turned, change.to.Y()), Dot(turned, change.to.X()));
    return change;
}

void Entity::TurnInSpace(const SpaceTurn& r)
{
    // from is captured before SetNormal changes Frame(); space makes OcsChange::Apply route points
    // through the turn.
    OcsChange change{Frame(), Frame(), Affine{}, 0, r};
    // One that lay in the turn's plane lies in its new one as given, not as near as the sums come.
    SetNormal(change.from.Z() == r.from.Z() ? r.normal : r.Direction(change.from.Z()));
    change.to = Frame();
    const Point3 x = r.Direction(change.from.X());
    // The angle of the turned old x axis in the new frame.
    change.turn = std::atan2(Dot(x, change.to.Y()), Dot(x, change.to.X()));
    ChangeOcs(change);
}

void Entity::ChangeNormal(const Point3& n)
{
    // Pivot at the origin with an identity map: the points only change system, so the entity stays
    // where it is.
    const SpaceTurn r = SpaceTurn::Between(Frame(), n, {});
    SetNormal(n);
    ChangeOcs({r.from, r.to, Affine{}, r.turn, std::nullopt});
}

KeptGroups& Entity::EnsureKept()
{
    Extras& e = Ensure();
    // A second lazy level under Extras.
    if (!e.kept)
        e.kept = std::make_unique<KeptGroups>();
    return *e.kept;
}

void Entity::SetXDataRecord(XDataRecord record)
{
    std::vector<XDataRecord>& xdata = Ensure().xdata;
    // Each application has one record, matched with SameName; a replaced record keeps its
    // position.
    auto it = std::ranges::find_if(xdata, [&](const XDataRecord& r) { return SameName(r.app, record.app); });
    if (it != xdata.end())
        *it = std::move(record);
    else
        xdata.push_back(std::move(record));
}

// Removes and returns the record, or nullopt when the entity has none for the application.
std::optional<XDataRecord> Entity::TakeXDataRecord(const QString& app)
{
    if (!extras_)
        return std::nullopt;
    std::vector<XDataRecord>& xdata = extras_->xdata;
    auto it = std::ranges::find_if(xdata, [&](const XDataRecord& r) { return SameName(r.app, app); });
    if (it == xdata.end())
        return std::nullopt;
    XDataRecord r = std::move(*it);
    xdata.erase(it);
    return r;
}

void Entity::CheckAlive() const
{
    // Raises when the entity is detached, when its block has no document, or when the document is
    // closed.
    if (!owner_ || !owner_->Doc() || owner_->Doc()->Closed())
        Raise(ErrObjectErased, QStringLiteral("Object was erased"));
}

namespace {

// Whether the call changes the entity: every property write and the members that move, remove or
// mark it.
bool Changes(DISPID id, std::uint16_t flags)
{
    if (IsPut(flags))
        return true;
    switch (id) {
    case mDelete:
    case mErase:
    case mMove:
    case mRotate:
    case mScaleEntity:
    case mSetXData:
        return true;
    default:
        return false;
    }
}

} // namespace

Variant Entity::InvokeMember(DISPID id, std::uint16_t flags, const Args& args)
{
    // The locked-layer check covers property writes and the listed common methods only. Kind
    // methods that are not writes pass it, and a layer missing from the table passes as well.
    CheckAlive();
    if (Changes(id, flags)) {
        const auto* layer = Doc()->Layers().FindAs<host::Layer>(layer_);
        if (layer && layer->locked)
            Raise(ErrOnLockedLayer, QStringLiteral("On locked layer"));
    }
    // Kind ids skip the common switch but not the checks above.
    if (id >= KindMemberBase)
        return InvokeKind(id, flags, args);
    const bool put = IsPut(flags);
    Document& doc = *Doc();
    switch (id) {
    case mEntityType:
        return Variant(EntityType());
    case mEntityName:
    case mObjectName:
        return Variant(QString::fromLatin1(EntityName()));
    case mHandle:
        // Uppercase hexadecimal: handle 255 reads "FF".
        return Variant(QString::number(handle_, 16).toUpper());
    case mLayer:
        if (!put)
            return Variant(layer_);
        // The stored name is the one CheckLayer returns, not the argument's spelling.
        layer_ = doc.CheckLayer(ToText(PutValue(args))).Name();
        return {};
    case mLinetype:
        if (!put)
            return Variant(linetype_);
        linetype_ = doc.CheckLinetype(ToText(PutValue(args))).Name();
        return {};
    case mColor:
        if (!put)
            return Variant(color_);
        {
            const std::int32_t c = ToEnum(PutValue(args));
            // Indices 0 to 256 inclusive are accepted.
            if (c < 0 || c > 256)
                RaiseInvalid("Invalid argument: colour index");
            color_ = c;
        }
        return {};
    case mLineweight:
        if (!put)
            return Variant(lineweight_);
        {
            const std::int32_t w = ToEnum(PutValue(args));
            if (!IsLineweight(w))
                RaiseInvalid("Invalid argument: line weight");
            lineweight_ = w;
        }
        return {};
    case mLinetypeScale:
        if (!put)
            return Variant(LinetypeScale());
        {
            // Must be finite and above 0: 0 and negative values raise.
            const double s = ToFinite(PutValue(args));
            if (s <= 0)
                RaiseInvalid("Invalid argument: line type scale must be positive");
            SetLinetypeScale(s);
        }
        return {};
    case mThickness:
        if (!put)
            return Variant(Thickness());
        // Any finite thickness is taken, negative values included.
        SetThickness(ToFinite(PutValue(args)));
        return {};
    case mNormal:
        if (!put)
            return PointVariant(Normal());
        // The normal is validated first; ChangeNormal then moves the coordinates into the new
        // system.
        ChangeNormal(CheckedNormal(ToPoint(PutValue(args))));
        return {};
    case mVisible:
        // Always reads true; a write is accepted and ignored.
        return put ? Variant() : Variant(true);
    case mUpdate:
    case mHighlight:
        return {};
    case mDelete:
    case mErase:
        owner_->Remove(this);
        return {};
    case mMove:
        args.Require(2, 2);
        // Moves by the offset from the first point to the second.
        Transform(Affine::Move(ToPoint(args[0]), ToPoint(args[1])));
        return {};
    case mRotate:
        args.Require(2, 2);
        Transform(Affine::Rotate(ToPoint(args[0]), ToFinite(args[1])));
        return {};
    case mScaleEntity: {
        args.Require(2, 2);
        const double f = ToFinite(args[1]);
        if (f <= 0)
            RaiseInvalid("Invalid argument: scale factor must be positive");
        Transform(Affine::Scale(ToPoint(args[0]), f));
        return {};
    }
    case mGetBoundingBox: {
        args.Require(2, 2);
        // Outputs 0 and 1 receive the lower and upper corners.
        Point3 lo, hi;
        Extents(lo, hi);
        args.SetOut(0, PointVariant(lo));
        args.SetOut(1, PointVariant(hi));
        return {};
    }
    case mIntersectWith: {
        args.Require(2, 2);
        auto* other = HostCast<Entity>(args[0]);
        if (!other)
            RaiseInvalid("Invalid argument: an entity is required");
        // The other entity must also be alive; args[1] is passed on as the extend mode.
        other->CheckAlive();
        return IntersectEntities(*this, *other, args[1].ToInt());
    }
    case mGetXData: {
        // An empty application name matches every record. Each matched record contributes its 1001
        // name, then its items, and no match sets both outputs to empty variants.
        args.Require(3, 3);
        const QString app = ToText(args[0]);
        std::vector<std::int16_t> codes;
        std::vector<Variant> values;
        for (const XDataRecord& r : XData()) {
            if (!app.isEmpty() && !SameName(app, r.app))
                continue;
            codes.push_back(1001);
            values.emplace_back(r.app);
            for (const XDataItem& item : r.items) {
                codes.push_back(item.code);
                values.push_back(item.value);
            }
        }
        if (codes.empty()) {
            args.SetOut(1, Variant());
            args.SetOut(2, Variant());
        } else {
            args.SetOut(1, Variant::Shorts(std::move(codes)));
            args.SetOut(2, Variant::Variants(std::move(values)));
        }
        return {};
    }
    case mSetXData: {
        args.Require(2, 2);
        const Variant& types = args[0];
        const Variant& values = args[1];
        // Both arrays must have the same non-zero length. Their lower bounds may differ, so i and
        // j step through them in parallel.
        if (!types.IsArray() || !values.IsArray() || types.ArrayData().Length() != values.ArrayData().Length() ||
            types.ArrayData().Length() == 0)
            RaiseInvalid("Invalid argument: XData arrays");
        std::vector<XDataRecord> records;
        for (std::int32_t i = types.LowBound(), j = values.LowBound(); i <= types.HighBound(); ++i, ++j) {
            const std::int32_t code = types.Element(i).ToInt();
            const Variant value = values.Element(j);
            if (code == 1001) {
                const QString app = value.ToString();
                // A 1001 item opens a new record, whose name must be 1 to 255 characters.
                if (app.isEmpty() || app.size() > 255)
                    RaiseInvalid("Invalid argument: XData application name");
                records.push_back({app, {}});
                continue;
            }
            // The first item must be a 1001 name.
            if (records.empty())
                RaiseInvalid("Invalid argument: XData must begin with group 1001");
            records.back().items.push_back({static_cast<std::int16_t>(code), XDataValue(static_cast<std::int16_t>(code), value)});
        }
        // Every item is validated before any record is stored, so a raise leaves XData as it was.
        // Each application is registered, and its record replaces an older record of the same
        // name.
        for (XDataRecord& r : records) {
            doc.RegApps().Ensure(r.app);
            SetXDataRecord(std::move(r));
        }
        return {};
    }
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

bool Entity::ReadCommonDxf(const DxfGroup& g)
{
    switch (g.code) {
    case 8:
        // Values are taken raw, with no check against the drawing.
        layer_ = g.Text();
        return true;
    case 6:
        linetype_ = g.Text();
        return true;
    case 62:
        color_ = g.Int();
        return true;
    case 370:
        lineweight_ = g.Int();
        return true;
    case 48:
        SetLinetypeScale(g.Double());
        return true;
    case 39:
        SetThickness(g.Double());
        return true;
    // These groups are consumed but not stored, so they never reach the kind's ReadDxf.
    case 67:  // the space the entity is in says it
    case 410: // likewise, by its layout's name
        return true;
    default:
        return false;
    }
}

void Entity::WriteCommonDxf(DxfWriter& out, std::uint64_t ownerHandle, bool paperSpace) const
{
    // Written in order: 0, 5, the kept application data, 330, the marker and 67 in paper space,
    // then 8. Groups still at their defaults follow only when they differ; thickness and the
    // normal are left to the kind.
    out.Group(0, DxfName());
    out.Hex(5, handle_);
    if (const KeptGroups* kept = Kept())
        for (const RawGroup& g : kept->appData)
            out.Group(g.code, g.value);
    out.Hex(330, ownerHandle);
    out.Group(100, "AcDbEntity");
    if (paperSpace)
        out.Int(67, 1);
    out.Group(8, layer_);
    if (!SameName(linetype_, QStringLiteral("ByLayer")))
        out.Group(6, linetype_);
    if (color_ != 256)
        out.Int(62, color_);
    if (lineweight_ != -1)
        out.Int(370, lineweight_);
    if (LinetypeScale() != 1)
        out.Group(48, LinetypeScale());
}

void Entity::WriteXDataDxf(DxfWriter& out) const
{
    // Records are written in their stored order, one per application.
    for (const XDataRecord& r : XData())
        out.XData(r);
}

} // namespace host
