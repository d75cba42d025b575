#include "host/Entities.h"

#include "host/Dxf.h"

#include <algorithm>
#include <numbers>

namespace host {

namespace {
enum : DISPID { mCenter = KindMemberBase, mRadius, mDiameter, mArea, mCircumference };
}

const MemberTable& Circle::Members() const
{
    static const MemberTable table = EntityMembers({
        {"Center", mCenter},
        {"Radius", mRadius},
        {"Diameter", mDiameter},
        {"Area", mArea},
        {"Circumference", mCircumference},
        NormalEntry,
    });
    return table;
}

Variant Circle::InvokeKind(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    switch (id) {
    case mCenter:
        if (!put)
            return PointVariant(Frame().ToWorld(center));
        center = Frame().FromWorld(ToPoint(PutValue(args)));
        return {};
    case mRadius:
    case mDiameter: {
        const double k = id == mDiameter ? 2 : 1;
        if (!put)
            return Variant(radius * k);
        const double r = ToFinite(PutValue(args)) / k;
        if (r <= 0)
            RaiseInvalid("Invalid argument: radius must be positive");
        radius = r;
        return {};
    }
    case mArea:
        return Variant(std::numbers::pi * radius * radius);
    case mCircumference:
        return Variant(2 * std::numbers::pi * radius);
    default:
        throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
    }
}

void WriteCircleDxf(DxfWriter& out, double thickness, const Point3& center, double radius)
{
    out.Group(100, "AcDbCircle");
    if (thickness != 0)
        out.Group(39, thickness);
    out.Point(10, center);
    out.Group(40, radius);
}

bool ReadCircleDxf(const DxfGroup& g, Point3& center, double& radius)
{
    switch (g.code) {
    case 10: center.x = g.Double(); return true;
    case 20: center.y = g.Double(); return true;
    case 30: center.z = g.Double(); return true;
    case 40: radius = g.Double(); return true;
    default: return false;
    }
}

void Circle::WriteDxf(DxfWriter& out) const
{
    WriteCircleDxf(out, Thickness(), center, radius);
    WriteNormalDxf(out);
}

bool Circle::ReadDxf(const DxfGroup& g) { return ReadCircleDxf(g, center, radius) || ReadNormalDxf(g); }

void Circle::Transform(const Affine& m) { ChangeOcs(TurnOcs(m)); }

void Circle::ChangeOcs(const OcsChange& c)
{
    center = c.Apply(center);
    radius *= c.m.scale;
}

double Circle::DistanceTo(const Point3& p) const
{
    const Ocs ocs = Frame();
    if (!ocs.Upright())
        return DistanceToOcsArc(ocs, p, center, radius, 0, 2 * std::numbers::pi);
    const Point3 c = ocs.ToWorld(center);
    return std::abs(std::hypot(p.x - c.x, p.y - c.y) - radius);
}

void Circle::Extents(Point3& lo, Point3& hi) const
{
    // Along a world axis the circle reaches r·sqrt(1 - n²), n the normal's part on that axis.
    const Ocs ocs = Frame();
    const Point3 c = ocs.ToWorld(center), n = ocs.Z();
    auto reach = [&](double part) { return radius * std::sqrt(std::max(0.0, 1 - part * part)); };
    const double rx = reach(n.x), ry = reach(n.y), rz = reach(n.z);
    lo = {c.x - rx, c.y - ry, c.z - rz};
    hi = {c.x + rx, c.y + ry, c.z + rz};
}

} // namespace host
