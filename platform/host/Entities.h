#pragma once
// The entity kinds of the drawing model; each kind's members and DXF live in its own .cpp.

#include "host/Entity.h"

#include <array>

namespace host {

class Line final : public Entity {
public:
    Point3 start, end;
    std::int32_t EntityType() const override { return acLine; }
    const char* EntityName() const override { return "AcDbLine"; }
    const char* DxfName() const override { return "LINE"; }
    void WriteDxf(DxfWriter& out) const override;
    bool ReadDxf(const DxfGroup& group) override;
    void Transform(const Affine& m) override;
    double DistanceTo(const Point3& p) const override;
    void Extents(Point3& min, Point3& max) const override;

protected:
    const MemberTable& Members() const override;
    Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) override;
};

// The circle part that arcs share: the AcDbCircle groups (the normal after them is the entity's).
void WriteCircleDxf(DxfWriter& out, double thickness, const Point3& center, double radius);
bool ReadCircleDxf(const DxfGroup& g, Point3& center, double& radius);
// The distance in x and y from a world point to an arc given in its object coordinate system, counter-
// clockwise from start by sweep (picking), and the world box of that arc.
double DistanceToOcsArc(const Ocs& ocs, const Point3& p, const Point3& center, double radius, double start,
                        double sweep);
void OcsArcExtents(const Ocs& ocs, const Point3& center, double radius, double start, double sweep, Point3& lo,
                   Point3& hi);

// Arcs, circles, texts and block references keep their points and angles in their object coordinate
// system, as the file gives them; their members take and give world points, their angles stay in
// their own plane, and extents, picking and crossings are worked out in the world.

class Circle final : public Entity {
public:
    Point3 center; // in its object coordinate system
    double radius = 1;
    bool HasOcs() const override { return true; }
    double Elevation() const override { return center.z; }
    void ChangeOcs(const OcsChange& change) override;
    std::int32_t EntityType() const override { return acCircle; }
    const char* EntityName() const override { return "AcDbCircle"; }
    const char* DxfName() const override { return "CIRCLE"; }
    void WriteDxf(DxfWriter& out) const override;
    bool ReadDxf(const DxfGroup& group) override;
    void Transform(const Affine& m) override;
    double DistanceTo(const Point3& p) const override;
    void Extents(Point3& min, Point3& max) const override;

protected:
    const MemberTable& Members() const override;
    Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) override;
};

// Angles in radians, counter-clockwise from StartAngle to EndAngle (through 0 when start > end).
class Arc final : public Entity {
public:
    Point3 center; // in its object coordinate system, like the angles
    double radius = 1, startAngle = 0, endAngle = 0;
    Point3 PointAt(double angle) const; // in its object coordinate system
    Point3 StartPoint() const;          // in the world
    Point3 EndPoint() const;
    bool HasOcs() const override { return true; }
    double Elevation() const override { return center.z; }
    void ChangeOcs(const OcsChange& change) override;
    double TotalAngle() const;
    std::int32_t EntityType() const override { return acArc; }
    const char* EntityName() const override { return "AcDbArc"; }
    const char* DxfName() const override { return "ARC"; }
    void WriteDxf(DxfWriter& out) const override;
    bool ReadDxf(const DxfGroup& group) override;
    void Transform(const Affine& m) override;
    double DistanceTo(const Point3& p) const override;
    void Extents(Point3& min, Point3& max) const override;

protected:
    const MemberTable& Members() const override;
    Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) override;
};

// The host's text alignments (Alignment).
enum TextAlignment : std::int32_t {
    acAlignmentLeft = 0,
    acAlignmentCenter = 1,
    acAlignmentRight = 2,
    acAlignmentAligned = 3,
    acAlignmentMiddle = 4,
    acAlignmentFit = 5,
    acAlignmentTopLeft = 6,
    acAlignmentTopCenter = 7,
    acAlignmentTopRight = 8,
    acAlignmentMiddleLeft = 9,
    acAlignmentMiddleCenter = 10,
    acAlignmentMiddleRight = 11,
    acAlignmentBottomLeft = 12,
    acAlignmentBottomCenter = 13,
    acAlignmentBottomRight = 14,
};

// A single-line text. The insertion point is the left end of the baseline; for every alignment
// but left, aligned and fit the alignment point places the text and the insertion point follows from
// the extent rule (a file's group 10 is written back as read while the text stays where it is).
class Text : public Entity {
public:
    QString textString;
    Point3 insertionPoint, alignmentPoint; // in its object coordinate system, like the rotation
    double height = 2.5, rotation = 0, scaleFactor = 1, obliqueAngle = 0;
    QString styleName;
    std::int32_t alignment = acAlignmentLeft;

    double Width() const; // by the extent rule
    // The four corners of the text's box in its object coordinate system: lower left, lower right,
    // upper right, upper left.
    std::array<Point3, 4> Corners() const;
    // A multiline text standing for it (a multiple-line attribute) stands where its justification
    // says: at this attachment (1 top left .. 9 bottom right, the baseline ones at the bottom) of the
    // insertion point (left, aligned and fitted texts) or the alignment point, in its own system.
    std::int32_t Attachment() const;
    const Point3& AttachmentPoint() const;
    bool HasOcs() const override { return true; }
    double Elevation() const override { return insertionPoint.z; }
    void ChangeOcs(const OcsChange& change) override;
    void Realign(); // the insertion point from the alignment point
    std::int32_t EntityType() const override { return acText; }
    const char* EntityName() const override { return "AcDbText"; }
    const char* DxfName() const override { return "TEXT"; }
    void WriteDxf(DxfWriter& out) const override;
    bool ReadDxf(const DxfGroup& group) override;
    void EndReadDxf() override;
    void Transform(const Affine& m) override;
    double DistanceTo(const Point3& p) const override;
    void Extents(Point3& min, Point3& max) const override;

protected:
    const MemberTable& Members() const override;
    Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) override;
    // The text members for kinds built on a text (attributes): ids 100 to 119.
    static std::span<const MemberTable::Entry> TextEntries();
    Variant InvokeText(DISPID id, std::uint16_t flags, const Args& args);
    void WriteTextDxf(DxfWriter& out, const char* secondMarker) const;

private:
    std::int32_t dxfHorizontal_ = 0, dxfVertical_ = 0;
    bool hasAlignmentPoint_ = false, hasInsertionPoint_ = false;
    ReadPoint readInsertion_; // group 10 of a text the file places by its alignment point
};

class Leader final : public Entity {
public:
    std::vector<Point3> vertices;
    std::int32_t type = 2; // 0 lines, 1 spline, 2 lines with arrow, 3 spline with arrow
    std::int32_t arrowheadType = 0;
    double arrowheadSize = 2.5;
    // The annotation (a multiline text, a tolerance or a block reference) by its handle; 0 for none.
    std::uint64_t annotation = 0;
    // The kind of annotation as DXF group 73 keeps it: 0 multiline text, 1 tolerance, 2 block, 3 none.
    std::int32_t annotationType = 3;
    QString dimStyle; // as a file names it; empty: the drawing's current one
    std::int32_t hookDirection = 1, hookline = 0;
    double textHeight = 0, textWidth = 0;
    // A file's leader: its ACAD override record (DIMCLRD, DIMSCALE, DIMGAP ...) as read, written back
    // with what a command changed of the arrowhead; which of groups 75, 40 and 41 the file had.
    struct FileForm {
        std::optional<XDataRecord> style;
        double arrowheadSize = 2.5;
        std::int32_t arrowheadType = 0;
        bool hookline = false, textHeight = false, textWidth = false;
        bool arrowFlag = false, pathType = false, hookDirection = false; // groups 71, 72, 74
    };
    std::unique_ptr<FileForm> file;
    // Takes the annotation argument of AddLeader: nothing, or an entity of the three kinds.
    void SetAnnotation(const Variant& annotation);
    Entity* AnnotationEntity() const; // null when none or erased
    std::int32_t EntityType() const override { return acLeader; }
    const char* EntityName() const override { return "AcDbLeader"; }
    const char* DxfName() const override { return "LEADER"; }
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
    std::int32_t ArrowTypeOf(const QString& blockHandle) const;
    void WriteFileStyle(DxfWriter& out) const;
};

// One edge of a hatch boundary: a line (start, end) or an arc (centre, radius, angles in radians,
// counter-clockwise unless reversed).
struct HatchEdge {
    enum Kind { LineEdge, ArcEdge } kind = LineEdge;
    Point3 start, end;
    Point3 center;
    double radius = 0, startAngle = 0, endAngle = 0;
    bool counterClockwise = true;
};
struct HatchLoop {
    bool outer = true;
    std::vector<HatchEdge> edges;
};
// A line of a hatch pattern as a file defines it, in drawing units: its angle (radians), a point it
// passes through, the offset to the next line and its dashes (positive dash, negative gap, 0 dot).
struct HatchPatternLine {
    double angle = 0;
    Point3 base, offset;
    std::vector<double> dashes;
};

class Hatch final : public Entity {
public:
    std::int32_t patternType = 1; // 0 user defined, 1 predefined, 2 custom
    QString patternName = QStringLiteral("SOLID");
    double patternScale = 1, patternAngle = 0;
    double elevation = 0; // the plane of its boundary, as the first loop brings it
    bool associative = false;
    bool evaluated = false;
    std::vector<HatchLoop> loops;
    std::int32_t style = 0; // 0 odd parity, 1 outermost, 2 ignore
    bool doubled = false;   // a user-defined pattern crossed by itself
    std::vector<HatchPatternLine> patternLines;
    bool IsSolid() const;
    std::int32_t EntityType() const override { return acHatch; }
    const char* EntityName() const override { return "AcDbHatch"; }
    const char* DxfName() const override { return "HATCH"; }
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
    void ScalePattern(double factor); // the pattern lines about the origin
    void TurnPattern(double angle);
    RawGroups file_; // a file's hatch as read, written back while it is unchanged
};

// The hatch boundary members, answered by the geometry of hatch loops (HatchLoops.cpp):
// AppendOuterLoop / AppendInnerLoop with an array of boundary entities, and Evaluate.
void AppendHatchLoop(Hatch& hatch, const Variant& objects, bool outer);
void EvaluateHatch(Hatch& hatch);
double HatchArea(const Hatch& hatch);

} // namespace host
