#pragma once
// Entities of kinds the model does not build but a drawing file brings (polylines, multiline texts,
// points, solids, ellipses...): kept as read, their own groups written back as they came, so a drawing
// that passes through the host loses nothing. They answer the common members; moving, rotating and
// scaling transform their points. Light polylines, 2D polylines, solids and traces keep their points
// in their object coordinate system, as the file gives them; extents, picking and the picture work
// in the world.

#include "host/Entity.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace host {

class KeptEntity final : public Entity {
public:
    // The kinds kept, by index into the table of KeptEntity.cpp.
    explicit KeptEntity(int kind) : kind_(kind) {}
    template <int Kind> static Ptr<Entity> Make() { return automation::MakePtr<KeptEntity>(Kind); }
    // An entity of a kind the host does not know at all (POLYLINE, VIEWPORT, IMAGE, a later program's):
    // its groups after the common ones kept with their subclass markers, its vertices and their end
    // marker with it; it does not move, but for a polyline, whose vertices move.
    static Ptr<Entity> MakeOther(std::string_view dxfName);
    // A multiline text as the host writes it into a dimension's picture: Contents keeps its format
    // codes; Attachment is the corner or middle the insertion point holds (1 top left .. 9 bottom right).
    static Ptr<KeptEntity> MakeMText(const Point3& Insertion, double Height, double Rotation, std::int32_t Attachment,
                                     const QString& Style, const QString& Contents);

    // What a picture of it needs: its positions, whether they close, its text and height (multiline
    // texts), and an ellipse's major axis and ratio.
    std::vector<Point3> Positions() const;
    bool Closed() const;
    QString PlainText() const;
    // A multiline text's contents with their format codes, as its groups 3 and 1 carry them.
    QString Contents() const;
    double Value(int code, double otherwise = 0) const; // the first group of that code
    QString TextOf(int code) const;                     // likewise, as text; empty when absent
    Point3 Direction() const;
    // The extrusion (group 210) of a kind that keeps it as a world direction; (0, 0, 1) when absent.
    Point3 Extrusion() const;
    // An ellipse's major axis (group 11) and its minor axis, both from the centre, in the world.
    std::pair<Point3, Point3> EllipseAxes() const;
    // A polyline's vertices with the bulge of the segment each starts (the tangent of a quarter of
    // its included angle): a light polyline's own, a polyline's from its vertices; empty for others.
    struct Vertex {
        Point3 point;
        double bulge = 0;
    };
    void Vertices(std::vector<Vertex>& out) const; // into the caller's room, kept from one to the next
    // The arc of a bulge from a to b, counter-clockwise from start by sweep; none for a straight segment.
    struct BulgeArc {
        Point3 center;
        double radius = 0, start = 0, sweep = 0;
    };
    static std::optional<BulgeArc> ArcOf(const Point3& a, const Point3& b, double bulge);
    // A multiline text's angle in radians: its direction's when it has one, else group 50's (degrees).
    double MTextAngle() const;

    std::int32_t EntityType() const override;
    const char* EntityName() const override;
    const char* DxfName() const override;
    void WriteDxf(DxfWriter& out) const override;
    bool ReadDxf(const DxfGroup& group) override;
    void EndReadDxf() override;
    void Transform(const Affine& m) override;
    // A light polyline, a 2D polyline (not a 3D one or a mesh), a solid and a trace.
    bool HasOcs() const override;
    double Elevation() const override;
    void ChangeOcs(const OcsChange& change) override;
    double DistanceTo(const Point3& p) const override;
    void Extents(Point3& min, Point3& max) const override;
    void WriteDxfFollowers(DxfWriter& out) const override;
    bool AdoptDxfFollower(Ptr<Entity> follower) override;
    bool AdoptDxfEnd(Ptr<Entity> end) override;
    void RenumberFollowers(const std::function<std::uint64_t(std::uint64_t)>& fix) override;
    void AttachFollowers() override;

protected:
    const MemberTable& Members() const override;
    Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) override;

private:
    // The points the kind's groups hold, as (index of the x group, is a direction) pairs.
    template <class F> void ForEachPoint(F&& f) const;
    // Calls f with every position it holds (a polyline's vertices among them) as a world point.
    template <class F> void ForEachPosition(F&& f) const;
    // Calls line(a, b) with the world ends of each straight segment of a polyline, round(ocs, centre,
    // arc) with each bulged one, its centre in the polyline's own system.
    template <class Line, class Round> void ForEachSegment(Line&& line, Round&& round) const;
    // Calls add with the world points that span an ellipse (or its arc from group 41 to group 42).
    template <class F> void EllipseExtents(F&& add) const;
    // The numbers of x groups of positions and, after them, of directions its kind holds.
    std::pair<int, int> PointCodes() const;
    bool IsPolyline() const { return dxfName_ == "POLYLINE"; }
    int PolylineFlags() const;
    // A polyline is always written with the end of its vertices, read or not.
    bool Ends() const { return hasEnd_ || IsPolyline(); }
    // Gives every corner of a solid or a trace its z, the elevation, which then has no group of its own.
    void GiveCornersZ();
    // Gives the group of that code the value, adding it before the group `before` (at the end when
    // there is none) when the entity has none.
    void SetGroup(int code, double value, int before);
    int kind_;                                    // -1: a kind the host does not know
    std::string dxfName_, entityName_;            // of a kind the host does not know
    // A group after the common ones (subclass markers among them), written back as it came. Its text
    // lies in text_: printable ASCII as read, as most groups are (numbers, markers), whose number is
    // parsed when asked; or, marked Wide, the number its bytes held followed by its UTF-16 units.
    // A QString a group would cost more than the entity's own bytes.
    struct Group {
        int code;
        std::uint32_t at;   // into text_
        std::uint32_t size; // its bytes there, with the Wide mark
    };
    static constexpr std::uint32_t Wide = 1u << 31;
    std::vector<Group> groups_;
    std::string text_;
    std::uint32_t garbage_ = 0; // bytes of text_ that no group holds any more
    double Number(const Group& g) const; // 0 when it holds none
    QString Text(const Group& g) const;
    Group PlainGroup(int code, std::string_view text);
    Group TextGroup(int code, const QString& text, double number);
    Group NumberGroup(int code, double v);
    void Set(Group& g, double v);
    std::vector<Ptr<Entity>> followers_;          // a polyline's vertices
    DxfEnd end_;                                  // their end marker
    bool hasEnd_ = false;
};

} // namespace host
