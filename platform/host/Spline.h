#pragma once
// The spline entity: a cubic spline through its fit points with its end tangents. A file's spline of
// any degree, rational or not, keeps its groups as read and writes them back while it is unchanged;
// its curve for pictures, picking and crossings is then a cubic through points of it.

#include "host/Entity.h"
#include "host/Geometry.h"

#include <optional>

namespace host {

inline geom::Vec3 ToVec(const Point3& p)
{
    return {p.x, p.y, p.z};
}
inline Point3 ToPoint3(const geom::Vec3& v)
{
    return {v.x, v.y, v.z};
}

class Spline final : public Entity {
public:
    geom::Spline curve;
    Spline();
    ~Spline() override;

    // AddSpline: the fit points as a flat x, y, z array and the two tangents; refused when the
    // points do not make a spline (fewer than two, neighbours coinciding, values not finite).
    static Ptr<Entity> Create(Block& space, const Args& args);

    std::int32_t EntityType() const override { return acSpline; }
    const char* EntityName() const override { return "AcDbSpline"; }
    const char* DxfName() const override { return "SPLINE"; }
    void WriteDxf(DxfWriter& out) const override;
    bool ReadDxf(const DxfGroup& group) override;
    void EndReadDxf() override;
    void Transform(const Affine& m) override;
    double DistanceTo(const Point3& p) const override;
    void Extents(Point3& min, Point3& max) const override;

protected:
    const MemberTable& Members() const override;
    Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) override;

private:
    void Refit(std::vector<geom::Vec3> fit, geom::Vec3 startTangent, geom::Vec3 endTangent);
    bool Exact() const; // the members answer with the file's form: its curve is an approximation
    struct Pending;
    std::unique_ptr<Pending> read_; // the groups of a file, until the entity's end
    std::unique_ptr<Pending> file_; // a file's spline while it is unchanged (its groups, degree, points)
};

// The curve of a line, circle, arc or spline as the geometry takes it (a spline by reference);
// nullopt for the other kinds.
std::optional<geom::CurveRef> CurveOf(const Entity& e);

} // namespace host
