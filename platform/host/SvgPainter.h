#pragma once
// What every kind's picture shares: the writer's text (numbers, escapes), the pen an entity is drawn
// with (colour, width, line type), the frame of the blocks around it and the extents of what is drawn.
// One SVG user unit is one drawing unit (a millimetre); each kind family draws itself in its own unit
// (SvgCurves, SvgTexts, SvgHatch, SvgComposites) through these.

#include "host/Entity.h"
#include "host/KeptEntity.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {

class Arc;
class Block;
class BlockReference;
class Circle;
class Dimension;
class Document;
class Hatch;
class Layer;
class Leader;
class Line;
class Linetype;
class Spline;
class Text;

namespace picture {

inline constexpr double Pi = std::numbers::pi;
inline constexpr double DegPerRad = 180 / Pi;

// How many entities of block definitions one picture draws at most: however their references nest
// and fan out, the picture stays a size people and viewers can take. References beyond it are drawn
// as the outline of their extents.
inline constexpr std::size_t BlockEntityBudget = 200000;

// The picture's text: numbers as the DXF writer formats them (ten significant digits), texts escaped.
struct Esc {
    const QString& text;
};
inline void PutOne(std::string& s, std::string_view v)
{
    s += v;
}
void PutOne(std::string& s, double v);
void PutOne(std::string& s, const Esc& e);
// The text as UTF-8 at `o`, which has room for three bytes a UTF-16 unit, when it holds nothing to
// escape or leave out (the usual text); else none.
char* PlainText(char* o, const QString& text);

// A number's text at `o`, which has room for NumberRoom characters; gives its end.
inline constexpr std::size_t NumberRoom = 32;
char* NumberText(char* o, double v);

// A line's width in the body: a token for its place in the painter's table of widths, written out
// at the sheet's scale once the picture's extents are known (AppendWithWidths).
struct Width {
    std::uint32_t index;
};
void PutOne(std::string& s, Width w);
inline constexpr std::size_t WidthRoom = 12;
char* WidthText(char* o, Width w);

// The parts of a Put, written into a buffer first and appended at once (a picture has millions of
// them); a literal is a string literal, written without its terminating zero.
namespace parts {
template <std::size_t N> constexpr std::size_t Room(const char (&)[N])
{
    return N - 1; // a literal, without its terminating zero
}
inline std::size_t Room(std::string_view v)
{
    return v.size();
}
inline std::size_t Room(double)
{
    return NumberRoom;
}
inline std::size_t Room(Width)
{
    return WidthRoom;
}
template <std::size_t N> char* Write(char* o, const char (&v)[N])
{
    return std::copy(v, v + N - 1, o);
}
inline char* Write(char* o, std::string_view v)
{
    return std::copy(v.begin(), v.end(), o);
}
inline char* Write(char* o, double v)
{
    return NumberText(o, v);
}
inline char* Write(char* o, Width w)
{
    return WidthText(o, w);
}
inline std::size_t Room(const Esc& e)
{
    return 3 * std::size_t(e.text.size());
}
inline char* Write(char* o, const Esc& e)
{
    return PlainText(o, e.text);
}
} // namespace parts

template <class... A> void Put(std::string& s, const A&... a)
{
    char buf[512];
    if ((parts::Room(a) + ...) <= sizeof buf) {
        char* o = buf;
        ((o = o ? parts::Write(o, a) : nullptr), ...); // none: a text to escape
        if (o) {
            s.append(buf, o);
            return;
        }
    }
    (PutOne(s, a), ...);
}

// The colour index as an SVG colour; the light ones darkened to stay visible on white.
std::string_view ColorOf(std::int32_t aci);

// What an entity is drawn with once ByLayer and ByBlock are resolved.
struct Pen {
    std::int32_t aci = 7;
    std::int32_t weight = -3;           // hundredths of a millimetre, or -3 the drawing's default
    const Linetype* linetype = nullptr; // none: continuous
    const QString* layer = nullptr;     // the layer it is on, layer 0 taking its block reference's
};

// What a stroke's attributes depend on.
struct StrokeKey {
    std::int32_t aci, weight;
    const Linetype* linetype;
    double linetypeScale, scale;
    bool operator==(const StrokeKey&) const = default;
};

// The drawing-wide things every entity's picture needs, and the budget of block entities.
struct Painter {
    Document& doc;
    std::string out;
    double ltscale = 1;
    std::int32_t defaultWeight = 25;
    std::size_t budget;
    QString layerName, linetypeName;
    const Layer* layer = nullptr;
    const Linetype* linetype = nullptr;
    bool layerFound = false, linetypeFound = false;
    QString faceStyle;
    std::string face;
    bool faceFound = false;
    QString kindName;
    enum { ByBlock, ByLayer, Own } kind = Own;
    bool kindFound = false;
    std::vector<KeptEntity::Vertex> vertices; // a polyline's, the room kept from one to the next
    StrokeKey strokeKey{};
    std::string stroke;
    bool strokeFound = false;
    std::vector<double> widths; // in millimetres on the sheet, each once
    std::unordered_map<double, std::uint32_t> widthIndex;
    // The extents of what is drawn, in world coordinates.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};

// Where the picture stands inside the blocks drawn around an entity: the reference's pen for ByBlock
// (and its layer for layer 0), the scale the block references put on it (line weights are plotted the
// same at every scale) and the map of the block's coordinates to the world's.
struct Frame {
    Pen byBlock;
    double scale = 1;
    int depth = 0;
    Affine world;
};

// ---- Extents: what is drawn, taken into the world through the frame's map.
void Cover(Painter& p, const Frame& f, double x, double y);
inline void Cover(Painter& p, const Frame& f, const Point3& q)
{
    Cover(p, f, q.x, q.y);
}
// The points c + u cos t + v sin t for t from t0 through the sweep (either way): its ends and the
// extremes of each world coordinate it passes. Circles, arcs, bulges and ellipses under any block map.
void CoverEllipse(Painter& p, const Frame& f, const Point3& c, const Point3& u, const Point3& v, double t0,
                  double sweep, const std::array<Point3, 2>* ends = nullptr);
void CoverArc(Painter& p, const Frame& f, const Point3& c, double r, double t0, double sweep,
              const std::array<Point3, 2>* ends = nullptr);

// outer after inner.
Affine Then(const Affine& outer, const Affine& inner);

// ---- Pens and strokes.
Pen Resolve(Painter& p, const Entity& e, const Frame& f);
// The width of a line of the weight (the drawing's default for -3, the thinnest plotted line for 0)
// inside blocks that scale it by `scale`: as plotted, whatever the blocks' scale.
Width WidthOf(Painter& p, std::int32_t weight, double scale);
// The texts of the widths at the sheet's scale, by their tokens' index.
std::vector<std::string> WidthTexts(const std::vector<double>& widths, double sheetScale);
// A piece of the body appended to `out` with its width tokens replaced by those texts; the body is
// cut into pieces between entities, never inside a token.
void AppendWithWidths(std::string& out, std::string_view body, const std::vector<std::string>& widths);
// The stroke attributes of the entity's line drawn with the pen: colour, width in millimetres, and
// the dash pattern of its line type at the drawing's and the entity's line-type scale.
void PutStroke(Painter& p, const Pen& pen, const Entity& e, const Frame& f);
// A point drawn as a dot of the pen's width.
void PutDot(Painter& p, const Frame& f, const Point3& at, const Pen& pen);

// The number of a group the entity's kind does not model, kept as its file gave it in the subclass of
// the marker (or in a file without subclasses); none when it is not there or no number.
std::optional<double> KeptNumber(const Entity& e, int code, std::string_view marker);

// An entity that keeps its coordinates in an object coordinate system other than the world's is
// drawn in it, inside a group that lays that system's plane into the world, as seen from above; its
// extents are taken through the same map.
class OcsGroup {
public:
    OcsGroup(std::string& s, const Entity& e, const Frame& f);
    OcsGroup(std::string& s, const Ocs& o, double el, const Frame& f);
    ~OcsGroup()
    {
        if (open_)
            s_ += "</g>\n";
    }
    OcsGroup(const OcsGroup&) = delete;
    OcsGroup& operator=(const OcsGroup&) = delete;
    // The frame of what is drawn inside the group.
    const Frame& Inside() const { return inside_; }

private:
    void Open(const Ocs& o, double el, const Frame& f);

    std::string& s_;
    bool open_ = false;
    Frame inside_;
};

// ---- The kinds, each family in its unit; PutEntity picks one by the entity's kind.
void PutEntity(Painter& p, const Entity& e, const Frame& f);
// Lines, circles, arcs, ellipses, polylines, splines, points, solids and traces.
void PutLine(Painter& p, const Line& l, const Pen& pen, const Frame& f);
void PutCircle(Painter& p, const Circle& c, const Pen& pen, const Frame& f);
void PutArc(Painter& p, const Arc& a, const Pen& pen, const Frame& f);
void PutSpline(Painter& p, const Spline& sp, const Pen& pen, const Frame& f);
void PutKept(Painter& p, const KeptEntity& k, const Pen& pen, const Frame& f);
// Texts, attributes and multiline texts.
void PutText(Painter& p, const Text& t, const Pen& pen, const Frame& f);
void PutMText(Painter& p, const Frame& f, const Point3& at, double height, double angle, int attachment,
              const QString& contents, const QString& styleName, std::string_view color);
// Hatches.
void PutHatch(Painter& p, const Hatch& hatch, const Pen& pen, const Frame& f);
// Block references, dimensions and leaders: composites drawn through their blocks and arrowheads.
void PutBlockReference(Painter& p, const BlockReference& r, const Pen& pen, const Frame& f);
void PutDimension(Painter& p, const Dimension& dim, const Pen& pen, const Frame& f);
void PutLeader(Painter& p, const Leader& ld, const Pen& pen, const Frame& f);

} // namespace picture

} // namespace host
