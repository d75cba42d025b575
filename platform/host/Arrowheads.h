#pragma once
// The host's arrowheads: the arrow blocks by name ("_Dot", "_Open30"; an empty name is the default
// closed filled arrow) and their shapes, one drawing unit long, the tip at the origin and pointing
// along +x (the body toward -x). A dimension's picture inserts the blocks; the drawing's picture
// draws a leader's arrowhead from the same shapes.

#include "host/Entity.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace host {

class Block;
class Document;

struct ArrowPart {
    enum Kind { Lines, Outline, Filled, Circle, Disc } kind;
    std::vector<std::pair<double, double>> points; // Lines, Outline (closed), Filled (closed)
    double cx = 0, radius = 0;                     // Circle, Disc: the centre on the x axis
};

// The block name of the host's arrowhead types 1 to 19 (ArrowheadType); empty for 0, the default, and
// for anything else.
QString ArrowBlockName(std::int32_t type);
// The shape of an arrow block by its name; an unknown name has none (a block of the user's draws itself).
const std::vector<ArrowPart>* ArrowShape(const QString& blockName);
// The arrow block of the name, with its shape drawn in when the drawing lacks it or holds it empty.
Block* EnsureArrowBlock(Document& doc, const QString& blockName);
// A filled triangle or quadrilateral (a SOLID) with its corners in order round it.
Ptr<Entity> MakeSolid(std::span<const Point3> corners);

} // namespace host
