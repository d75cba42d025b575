#pragma once
// Entities of the drawing. Adding an entity kind:
//  1. one class derived from Entity (declared in Entities.h, or a header of its own), whose .cpp holds
//     its member table (EntityMembers with its own entries, ids from KindMemberBase), its InvokeKind,
//     and its DXF write and read next to each other;
//  2. one line in EntityKinds.cpp: its DXF name with its reader and, when a space creates it, the
//     creating member ("AddLine") with its creator.
// The common members (EntityType ... SetXData) are answered here for every kind.

#include "host/DxfCodePage.h"
#include "host/HostObject.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Block;
class Document;
class DxfWriter;
struct DxfGroup;

// The host's entity type numbers (EntityType).
enum EntityTypeCode : std::int32_t {
    acArc = 4,
    acAttribute = 5,
    acAttributeReference = 6,
    acBlockReference = 7,
    acCircle = 8,
    acDimAligned = 9,
    acDimAngular = 10,
    acDimDiametric = 12,
    acDimOrdinate = 13,
    acDimRadial = 14,
    acDimRotated = 15,
    acHatch = 17,
    acLeader = 18,
    acLine = 19,
    acMtext = 21,
    acPolylineLight = 24,
    acSpline = 30,
    acText = 32,
    acDimArcLength = 44,
    acDimRadialLarge = 45,
};

// One application's XData record: the 1001 item with its name first, then its items.
struct XDataItem {
    std::int16_t code;
    Variant value;
};
struct XDataRecord {
    QString app;
    std::vector<XDataItem> items; // after the 1001 item
};

// A group kept as the file holds it: its code and the text of its value.
struct RawGroup {
    int code;
    std::string value;
    friend bool operator==(const RawGroup&, const RawGroup&) = default;
};
using RawGroups = std::vector<RawGroup>;

// What a file gave an entity that its kind does not model: the application data (reactors, the
// extension dictionary: groups 102 to 102) and the groups its kind does not read, each with the
// subclass it came in, so that writing puts them back where they were.
struct KeptGroups {
    RawGroups appData;
    std::vector<std::pair<std::string, RawGroup>> groups; // (subclass marker, group)
    AsReadTexts texts; // its texts that the file's page would not write back as read
};

// A point the file gave in another form than the model holds it (another system, another reference):
// written as read while the model's point is still the one made of it, so an unchanged entity keeps
// the file's digits.
struct ReadPoint {
    Point3 made, read;
    bool set = false;
    void Keep(const Point3& madeOf, const Point3& asRead) { made = madeOf, read = asRead, set = true; }
    Point3 Or(const Point3& now) const { return set && now == made ? read : now; }
};

// Ids of the common members; a kind numbers its own from KindMemberBase.
inline constexpr DISPID KindMemberBase = 100;

// The object coordinate system of a planar entity: the frame its file coordinates and angles are
// given in, built from its extrusion direction by the DXF arbitrary axis algorithm. A mirrored
// entity has the direction (0, 0, -1): its x runs along the world's -x.
class Ocs {
public:
    explicit Ocs(const Point3& normal = {0, 0, 1});
    bool IsWorld() const { return world_; }
    // The plane is the world's XY plane, seen from above or from below (within what a file's digits
    // leave of a normal along Z).
    bool Upright() const { return std::fabs(ax_.z) < 1e-12 && std::fabs(ay_.z) < 1e-12; }
    const Point3& X() const { return ax_; }
    const Point3& Y() const { return ay_; }
    const Point3& Z() const { return az_; }
    Point3 ToWorld(const Point3& p) const;
    Point3 FromWorld(const Point3& p) const;
    // The world angle in the XY plane of a direction at that angle in the plane (upright systems).
    double WorldAngle(double angle) const;

private:
    Point3 ax_{1, 0, 0}, ay_{0, 1, 0}, az_{0, 0, 1};
    bool world_ = true;
};

// A turn in space about a point that lays one object coordinate system onto another, turned in its
// plane by `turn`: what a new normal of a block reference does to its attributes.
struct SpaceTurn {
    Point3 pivot;
    Ocs from, to;
    double turn = 0;
    Point3 normal{0, 0, 1}; // to's, as given
    // The turn onto the plane of that normal that keeps from's x axis as near as that plane allows.
    static SpaceTurn Between(const Ocs& from, const Point3& normal, const Point3& pivot);
    Point3 Direction(const Point3& v) const; // world to world
    Point3 Apply(const Point3& p) const;
};

// What a move, turn or scale, or a new normal, does to the coordinates of an entity given in its
// object coordinate system: points go from the old system through the world map (m, or a turn in
// space) into the new one, angles in the plane turn by `turn`.
struct OcsChange {
    Ocs from, to;
    Affine m;
    double turn = 0;
    std::optional<SpaceTurn> space;
    Point3 Apply(const Point3& p) const;
};

// What the map does to an object coordinate system: turns the normal with it (about the world's Z)
// and says what that does to coordinates given in the system.
OcsChange TurnedOcs(Point3& normal, const Affine& m);

class Entity : public HostObject {
public:
    ~Entity() override;

    virtual std::int32_t EntityType() const = 0;
    virtual const char* EntityName() const = 0; // "AcDbLine"
    virtual const char* DxfName() const = 0;    // "LINE", the selection filter's group 0
    // The kind's own groups after the common ones (from its subclass marker on).
    virtual void WriteDxf(DxfWriter& out) const = 0;
    // A group of the kind's own; false when the kind does not know the code.
    virtual bool ReadDxf(const DxfGroup& group) = 0;
    // Called once after every group was read (multi-group values such as vertex lists).
    virtual void EndReadDxf() {}
    // Entities written right after this one that belong to it (a block reference's attributes).
    virtual void WriteDxfFollowers(DxfWriter&) const {}
    // Takes an entity read right after this one (its groups read, its handle from the file set,
    // EndReadDxf not yet called) when it belongs to it; false when it does not.
    virtual bool AdoptDxfFollower(Ptr<Entity>) { return false; }
    // Takes the end marker (SEQEND) of its followers as read (its groups and handle; null where the file
    // has none); false when it has none.
    virtual bool AdoptDxfEnd(Ptr<Entity>) { return false; }
    // Gives each handle of what belongs to it (followers, their end marker) through f, which returns
    // the handle to keep (a new one for 0 or a handle taken already).
    virtual void RenumberFollowers(const std::function<std::uint64_t(std::uint64_t)>&) {}
    // Gives its followers and their end marker handles when they have none (a copy just appended).
    virtual void AttachFollowers() {}
    virtual void Transform(const Affine& m) = 0;
    // The distance from the point to the entity in x and y (picking).
    virtual double DistanceTo(const Point3& p) const = 0;
    // Lower-left and upper-right corners of the entity's extents.
    virtual void Extents(Point3& min, Point3& max) const = 0;

    // The value a selection filter's group code compares with; nullopt when the kind has none.
    virtual std::optional<Variant> FilterValue(int code) const;

    // The extrusion direction (group 210) as the file or a member gave it; (0, 0, 1) for a new entity.
    // Only the kinds that keep their coordinates in their object coordinate system model it (arcs,
    // circles, texts, attributes, block references, and the kept polylines, solids and traces); the
    // others keep the group as read.
    const Point3& Normal() const { return extras_ ? extras_->normal : WorldNormal; }
    Ocs Frame() const { return Ocs(Normal()); }
    virtual bool HasOcs() const { return false; }
    // Turns the entity in space, its plane with it (an attribute with its reference).
    void TurnInSpace(const SpaceTurn& turn);
    // The height of its plane above the origin along the normal (the OCS z of its defining point).
    virtual double Elevation() const { return 0; }

    // Common properties.
    const QString& Layer() const { return layer_; }
    const QString& Linetype() const { return linetype_; }
    std::int32_t Color() const { return color_; }
    std::int32_t Lineweight() const { return lineweight_; }
    double LinetypeScale() const { return extras_ ? extras_->ltscale : 1; }
    double Thickness() const { return extras_ ? extras_->thickness : 0; }
    std::uint64_t Handle() const { return handle_; }
    Block* Owner() const { return owner_; }
    Document* Doc() const;
    bool Erased() const { return owner_ == nullptr; }
    const std::vector<XDataRecord>& XData() const;
    // What the file gave it that its kind does not model; null when nothing.
    const KeptGroups* Kept() const { return extras_ ? extras_->kept.get() : nullptr; }
    KeptGroups& EnsureKept();
    void DropKept()
    {
        if (extras_)
            extras_->kept.reset();
    }

    // Set while the entity belongs to a block (null once deleted).
    void Attach(Block* owner, std::uint64_t handle);
    void SetHandle(std::uint64_t handle) { handle_ = handle; } // readers, before the entity joins a block
    virtual void Detach() { owner_ = nullptr; } // an entity may take what belongs to it along
    // Raw setters for readers (no checks against the drawing).
    void SetCommon(QString layer, QString linetype, std::int32_t color, std::int32_t lineweight, double ltscale,
                   double thickness);
    void SetXDataRecord(XDataRecord record); // replaces the record of its application
    std::optional<XDataRecord> TakeXDataRecord(const QString& app);
    // The common groups of a DXF entity; false when the code is not a common one.
    bool ReadCommonDxf(const DxfGroup& group);
    void WriteCommonDxf(DxfWriter& out, std::uint64_t ownerHandle, bool paperSpace) const;
    void WriteXDataDxf(DxfWriter& out) const;
    void CopyCommonFrom(const Entity& other);

protected:
    Entity();
    // The kind's members: the common ones followed by the kind's own.
    static MemberTable EntityMembers(std::span<const MemberTable::Entry> own);
    static MemberTable EntityMembers(std::initializer_list<MemberTable::Entry> own)
    {
        return EntityMembers(std::span<const MemberTable::Entry>(own.begin(), own.size()));
    }
    Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) final;
    // The kind's own members (ids from KindMemberBase).
    virtual Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) = 0;
    void CheckAlive() const;

    // The Normal member, for the kinds that have one in their table.
    static constexpr MemberTable::Entry NormalEntry{"Normal", 30};
    // Groups 210, 220 and 230; false for other codes.
    bool ReadNormalDxf(const DxfGroup& group);
    // Group 210 when the file had it or the entity is not in the world's system.
    void WriteNormalDxf(DxfWriter& out) const;
    // Turns the normal with the map and says what that does to the entity's coordinates.
    OcsChange TurnOcs(const Affine& m);
    // Puts the entity's coordinates through the change (a transform or a new normal).
    virtual void ChangeOcs(const OcsChange&) {}
    // A new normal (the Normal member): the entity stays where it is, its coordinates go into the new
    // system.
    virtual void ChangeNormal(const Point3& normal);

private:
    static constexpr Point3 WorldNormal{0, 0, 1};
    // What most entities do not have, apart: a drawing holds many entities, and a command adds many.
    struct Extras {
        Point3 normal = WorldNormal;
        bool normalRead = false; // the file gave group 210
        double ltscale = 1;
        double thickness = 0;
        std::vector<XDataRecord> xdata;
        std::unique_ptr<KeptGroups> kept;
    };
    Extras& Ensure();
    void SetLinetypeScale(double scale);
    void SetThickness(double thickness);
    void SetNormal(const Point3& normal);

    QString layer_;
    QString linetype_;
    std::uint64_t handle_ = 0;
    Block* owner_ = nullptr;
    std::unique_ptr<Extras> extras_;
    friend class Block;
    std::size_t slot_ = 0; // its place in its block's list
    std::int32_t color_ = 256;
    std::int32_t lineweight_ = -1;
};

// The end marker (SEQEND) of an entity's followers: the one read, kept with its own groups, or else the
// host's own with a handle of its own, on the entity's layer.
struct DxfEnd {
    Ptr<Entity> read;
    std::uint64_t own = 0;
    void Renumber(const std::function<std::uint64_t(std::uint64_t)>& fix);
    void Attach(Document& doc); // a handle where it has none
    void Write(DxfWriter& out, const Entity& owner) const;
};

// The points where two entities cross: a flat x, y, z array, empty when none; extend is IntersectWith's
// mode. Answered by the geometry of entities (Intersect.cpp).
Variant IntersectEntities(const Entity& a, const Entity& b, std::int32_t extend);

// The line weights the host accepts, in hundredths of a millimetre, and -1 ByLayer, -2 ByBlock, -3 Default.
bool IsLineweight(std::int32_t value);

} // namespace host
