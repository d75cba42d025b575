#pragma once
// Dimensions: one entity class for the kinds the host draws (rotated, aligned, angular from two
// lines or three points, diametric, radial, large radial, ordinate, arc length), each with its
// definition points, its measurement and the text properties the dimension tools read and write.

#include "host/Entity.h"

#include <string>
#include <vector>

namespace host {

class Document;

inline constexpr std::int32_t acDim3PointAngular = 11;

// The host's unit formats (UnitsFormat) and angle formats (AngleFormat) run 1..6 and 0..4.
class Dimension final : public Entity {
public:
    enum Kind { Rotated, Aligned, Angular, Angular3Point, Diametric, Radial, RadialLarge, Ordinate, ArcLength };
    Kind kind = Rotated;
    // The definition points, by kind:
    //   Rotated, Aligned: a, b the extension line origins; c the dimension line location.
    //   Angular: a the vertex, b and c the ends of the two lines; Angular3Point: likewise.
    //   Diametric: a, b the two chord points. Radial: a the centre, b the chord point.
    //   RadialLarge: a the centre, b the chord point, c the override centre, d the jog point.
    //   Ordinate: a the feature, b the leader end. ArcLength: a the centre, b, c the arc's ends.
    //   Angular, Angular3Point, ArcLength: d a point of the dimension arc; Ordinate: d the origin.
    //   Angular: lineStart1, lineStart2 the starts of the two lines that end in b and c (the vertex for
    //   the host's own).
    // textPosition is where the text stands (and for angles and arcs, on which side they run).
    // All in the dimension's object coordinate system (its plane, as the picture block's entities are
    // given); the members take and give world points.
    Point3 a, b, c, d, textPosition, lineStart1, lineStart2;
    double rotation = 0;     // Rotated: the direction measured along; RadialLarge: the jog angle
    double leaderLength = 0; // Diametric, Radial
    bool useXAxis = true;    // Ordinate

    QString styleName;
    QString textOverride;
    QString textStyle; // when no override names one
    QString blockName; // the anonymous block holding its picture ("*D1")
    // Group 70 beside the kind: 32 the block is its own, 64 an ordinate along x, 128 the text moved.
    std::int32_t flags = 32;

    // The creating members of a space: AddDimRotated, AddDimAligned, AddDimAngular,
    // AddDim3PointAngular, AddDimDiametric, AddDimRadial, AddDimRadialLarge, AddDimOrdinate, AddDimArc.
    static Ptr<Entity> CreateRotated(Block& space, const Args& args);
    static Ptr<Entity> CreateAligned(Block& space, const Args& args);
    static Ptr<Entity> CreateAngular(Block& space, const Args& args);
    static Ptr<Entity> CreateAngular3Point(Block& space, const Args& args);
    static Ptr<Entity> CreateDiametric(Block& space, const Args& args);
    static Ptr<Entity> CreateRadial(Block& space, const Args& args);
    static Ptr<Entity> CreateRadialLarge(Block& space, const Args& args);
    static Ptr<Entity> CreateOrdinate(Block& space, const Args& args);
    static Ptr<Entity> CreateArc(Block& space, const Args& args);
    // A file's DIMENSION, ARC_DIMENSION, LARGE_RADIAL_DIMENSION.
    static Ptr<Entity> Make();
    static Ptr<Entity> MakeArc();
    static Ptr<Entity> MakeRadialLarge();

    // The entities of its picture, in its own system, as its block holds them: what a command makes
    // its block of, and what the drawing's picture draws of a dimension without one. Only a command
    // adds the arrow blocks the style names and the drawing lacks.
    std::vector<Ptr<Entity>> PictureEntities(Document& doc, bool addArrowBlocks) const;
    // Whether every number the file gave it is one (its picture and measurement can be worked out).
    bool Numeric() const { return unread_.empty(); }
    // Lengths in drawing units, angles in radians (the scale factor is not applied).
    double Measurement() const;
    // The text the picture shows: the override, with "<>" standing for the measured value.
    QString DisplayText() const;
    // The properties the dimension tools read and write, kept as overrides of the dimension's style
    // (the ACAD XData record that files carry, so a copy and a file keep them); one the record does not
    // hold is the host's default.
    double LinearScaleFactor() const;
    QString DecimalSeparator() const;
    std::int32_t UnitsFormat() const;
    std::int32_t PrimaryUnitsPrecision() const;
    std::int32_t TextPrecision() const;
    std::int32_t AngleFormat() const;
    std::int32_t TextColor() const;
    QString TextStyleName() const;

    std::int32_t EntityType() const override;
    const char* EntityName() const override;
    const char* DxfName() const override;
    void WriteDxf(DxfWriter& out) const override;
    bool ReadDxf(const DxfGroup& group) override;
    void EndReadDxf() override;
    void Transform(const Affine& m) override;
    bool HasOcs() const override { return true; }
    void ChangeOcs(const OcsChange& change) override;
    double DistanceTo(const Point3& p) const override;
    void Extents(Point3& min, Point3& max) const override;

protected:
    const MemberTable& Members() const override;
    Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) override;

private:
    bool IsAngle() const { return kind == Angular || kind == Angular3Point; }
    // The dimension variables the drawing's override record sets for it (the ACAD XData's DSTYLE list).
    const Variant* Override(std::int16_t var) const;
    double OverrideOr(std::int16_t var, double otherwise) const;
    void SetOverride(std::int16_t var, std::int16_t code, const Variant& value);
    // The picture's sizes, from the overrides and the drawing's defaults.
    struct Sizes;
    Sizes SizesOf(const Document* doc) const;
    // The lines, arcs and arrows of the picture and where its text stands, in drawing coordinates.
    struct Picture;
    Picture Draw(const Sizes& sizes) const;
    // Makes or refreshes the anonymous block of the picture.
    void Redraw(Document& doc);
    // Gives the text of the picture drawn last the text colour, the rest left as drawn; false when the
    // block no longer holds just that picture (a file's own, or one another dimension drew there).
    bool RecolourText(Document& doc);
    // The picture drawn last: its text (the block's last entity) and how many entities it has.
    Ptr<Entity> drawnText_;
    std::size_t drawnCount_ = 0;
    // A new dimension: its properties as overrides of its style, and its picture.
    void Created(Document& doc);
    int dxfType_ = 0;
    // The groups of the dimension the model does not use, kept as the file had them.
    std::vector<std::pair<int, QString>> kept_;
    // A file's arc length dimension: its type as read, whether its own subclass began (group 13), and
    // that subclass's angles, flags and leader points as read, written while it does not move.
    int arcType_ = -1;
    bool arcStarted_ = false;
    std::vector<std::pair<int, QString>> arcOwn_;
    // The file's world points (groups 10, 13, 14, 15) of a dimension in a system of its own.
    ReadPoint world_[4];
    // Groups a file may leave out, written only when it had them (or a command set them): the block's
    // name (2), the style's (3), the leader length (40).
    bool had2_ = true, had3_ = true, had40_ = true;
    // The points 13 to 16 a file gave that its kind does not use, as read, and all of them while reading.
    std::vector<std::pair<int, QString>> otherPoints_;
    // The groups of a file that hold no number where one belongs (one writer puts "-nan" there): the
    // model holds NaN for them and writes the file's text back while it does; what needs the number
    // refuses, naming the dimension.
    std::vector<std::pair<int, std::string>> unread_;
    double Number(const DxfGroup& g);
    void WriteNumber(DxfWriter& out, int code, double v) const;
    void WritePoint(DxfWriter& out, int code, const Point3& p) const;
    void CheckNumbers() const;
    Point3 WorldPoint(int group, const Point3& own) const;
};

} // namespace host
