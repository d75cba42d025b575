// The drawing's picture, as a plotted drawing shows it: one SVG user unit is one drawing unit (a
// millimetre), line types from the drawing's definitions, line weights in millimetres, texts by the
// host's extent rule, hatch patterns as their lines.

#include "host/Arrowheads.h"
#include "host/BlockReference.h"
#include "host/Dimension.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"
#include "host/Entities.h"
#include "host/KeptEntity.h"
#include "host/MTextLayout.h"
#include "host/Spline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace host {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double DegPerRad = 180 / Pi;

// The picture's text: numbers as the DXF writer formats them (ten significant digits), texts escaped.
struct Esc {
    const QString& text;
};
void PutOne(std::string& s, std::string_view v)
{
    s += v;
}
void PutOne(std::string& s, double v)
{
    if (v == 0 || !std::isfinite(v))
        v = 0; // no "-0"; a picture has no place for infinities
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    s.append(buf, r.ptr);
}
void PutOne(std::string& s, const Esc& e)
{
    s += e.text.toHtmlEscaped().toStdString();
}
template <class... A> void Put(std::string& s, const A&... a)
{
    (PutOne(s, a), ...);
}

// The colour index as an SVG colour; the light ones darkened to stay visible on white.
std::string_view ColorOf(std::int32_t aci)
{
    static constexpr std::string_view basic[] = {"#000000", "#ff0000", "#c8c800", "#00a000", "#00a0a0",
                                                 "#0000ff", "#c800c8", "#000000", "#808080", "#a0a0a0"};
    aci = std::abs(aci); // a layer that is off keeps its colour negative
    if (aci < 10)
        return basic[aci];
    return "#404040";
}

// What an entity is drawn with once ByLayer and ByBlock are resolved.
struct Pen {
    std::int32_t aci = 7;
    std::int32_t weight = -3;           // hundredths of a millimetre, or -3 the drawing's default
    const Linetype* linetype = nullptr; // none: continuous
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
};

// How many entities of block definitions one picture draws at most: however their references nest
// and fan out, the picture stays a size people and viewers can take. References beyond it are drawn
// as the outline of their extents.
constexpr std::size_t BlockEntityBudget = 200000;
// Hatch pattern lines and dashes one hatch draws at most; a finer pattern is shown as a tint.
constexpr std::size_t HatchSegmentBudget = 50000;

// Where the picture stands inside the blocks drawn around an entity: the reference's pen for ByBlock
// and the scale the block references put on it (line weights are plotted the same at every scale).
struct Frame {
    Pen byBlock;
    double scale = 1;
    int depth = 0;
};

// The layer and the line type of a name; the last one found is kept, as entities mostly share them.
const Layer* LayerOf(Painter& p, const QString& name)
{
    if (!p.layerFound || name != p.layerName) {
        p.layerName = name;
        p.layer = p.doc.Layers().FindAs<Layer>(name);
        p.layerFound = true;
    }
    return p.layer;
}

const Linetype* LinetypeOf(Painter& p, const QString& name)
{
    if (!p.linetypeFound || name != p.linetypeName) {
        p.linetypeName = name;
        p.linetype = p.doc.Linetypes().FindAs<Linetype>(name);
        p.linetypeFound = true;
    }
    return p.linetype;
}

bool Named(const QString& name, const char* what)
{
    return name.compare(QLatin1StringView(what), Qt::CaseInsensitive) == 0;
}

Pen Resolve(Painter& p, const Entity& e, const Frame& f)
{
    const Layer* layer = LayerOf(p, e.Layer());
    Pen pen;
    pen.aci = e.Color() == 0 ? f.byBlock.aci : e.Color() == 256 ? (layer ? layer->color : 7) : e.Color();
    pen.weight = e.Lineweight() == -2   ? f.byBlock.weight
                 : e.Lineweight() == -1 ? (layer ? layer->lineweight : -3)
                                        : e.Lineweight();
    if (Named(e.Linetype(), "ByBlock"))
        pen.linetype = f.byBlock.linetype;
    else if (Named(e.Linetype(), "ByLayer") || e.Linetype().isEmpty())
        pen.linetype = layer ? LinetypeOf(p, layer->linetype) : nullptr;
    else
        pen.linetype = LinetypeOf(p, e.Linetype());
    return pen;
}

double WeightMm(const Painter& p, std::int32_t weight)
{
    if (weight < 0)
        weight = p.defaultWeight;
    return std::max(weight, 5) / 100.0; // the thinnest plotted line for 0
}

// The stroke attributes of a line of the pen: colour, width in millimetres, and the dash pattern of
// its line type at the drawing's and the entity's line-type scale.
void PutStroke(Painter& p, const Pen& pen, const Entity& e, const Frame& f)
{
    Put(p.out, " stroke=\"", ColorOf(pen.aci), "\" stroke-width=\"", WeightMm(p, pen.weight) / f.scale, "\"");
    const Linetype* type = pen.linetype;
    if (!type || type->pattern.size() < 2)
        return;
    const double k = p.ltscale * e.LinetypeScale();
    // Dashes and gaps alternating, a dash first: neighbours of one kind merged, a leading gap moved
    // to the end and a trailing dash joined to the first, the offset keeping where the pattern starts.
    std::vector<std::pair<bool, double>> items;
    for (double v : type->pattern) {
        const bool dash = v >= 0;
        if (!items.empty() && items.back().first == dash)
            items.back().second += std::abs(v) * k;
        else
            items.emplace_back(dash, std::abs(v) * k);
    }
    double total = 0;
    for (const auto& i : items)
        total += i.second;
    if (items.size() < 2 || !(total > 0))
        return;
    double offset = 0;
    if (items.front().first == items.back().first) {
        offset = items.back().second;
        items.front().second += items.back().second;
        items.pop_back();
    }
    if (!items.front().first) {
        offset = total - items.front().second;
        std::rotate(items.begin(), items.begin() + 1, items.end());
    }
    bool dots = false;
    p.out += " stroke-dasharray=\"";
    for (std::size_t i = 0; i < items.size(); ++i) {
        Put(p.out, i ? "," : "", items[i].second);
        dots = dots || (items[i].first && items[i].second == 0);
    }
    p.out += '"';
    if (offset != 0)
        Put(p.out, " stroke-dashoffset=\"", offset, "\"");
    if (!dots)
        p.out += " stroke-linecap=\"butt\""; // dashes as long as defined; dots need the round caps
}

// The face a text style names: a TrueType font by its family, a shape font by a plain sans face.
std::string FaceOf(Painter& p, const QString& styleName)
{
    const auto* style = p.doc.TextStyles().FindAs<TextStyle>(styleName);
    const QString file = style ? style->fontFile : QString();
    if (file.endsWith(QStringLiteral(".ttf"), Qt::CaseInsensitive) ||
        file.endsWith(QStringLiteral(".otf"), Qt::CaseInsensitive)) {
        QString family = file.section(u'/', -1).chopped(4);
        if (!family.isEmpty())
            family[0] = family[0].toUpper();
        return "'" + family.remove(u'\'').toHtmlEscaped().toStdString() + "',sans-serif";
    }
    return "sans-serif";
}

// The transform of a text's own frame: at the point, turned, y down the glyphs, slanted by the
// oblique angle.
void PutTextFrame(std::string& s, const Point3& at, double angle, double across, double oblique)
{
    Put(s, "translate(", at.x, ",", at.y, ") rotate(", angle * DegPerRad, ") scale(", across, ",-1)");
    if (oblique != 0)
        Put(s, " skewX(", -oblique * DegPerRad, ")");
}

// The font size that gives capitals the text's height.
double FontSize(double height)
{
    return height * 1.4;
}

// A multiline text at its insertion point: runs at the extent rule's widths, the box placed by the
// attachment (1 top left .. 9 bottom right), stacks with the upper part raised and the lower part lowered.
void PutMText(Painter& p, const Point3& at, double height, double angle, int attachment, const QString& contents,
              const QString& styleName, std::string_view color)
{
    const auto* style = p.doc.TextStyles().FindAs<TextStyle>(styleName);
    const double widthFactor = style && style->width > 0 ? style->width : 1;
    const double oblique = style ? style->obliqueAngle : 0;
    const double pitch = MTextLinePitch(height);
    const std::vector<MTextLine> lines = LayOutMText(contents);
    std::vector<double> widths;
    for (const MTextLine& line : lines) {
        double w = 0;
        for (const MTextRun& r : line)
            w += RunWidth(r, height, widthFactor);
        widths.push_back(w);
    }
    if (attachment < 1 || attachment > 9)
        attachment = 1;
    const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
    // Down the page (the picture's y turned): the box with its stacks placed by the attachment, the
    // first baseline its ascent below the top.
    const MTextBox box = MeasureMText(lines, height, widthFactor);
    const double top = row == 0 ? 0 : row == 1 ? -box.height / 2 : -box.height;
    p.out += "<g transform=\"";
    PutTextFrame(p.out, at, angle, 1, oblique);
    Put(p.out, "\" font-family=\"", FaceOf(p, styleName), "\" fill=\"", color, "\" stroke=\"none\">\n");
    for (std::size_t l = 0; l < lines.size(); ++l) {
        double x = column == 0 ? 0 : column == 1 ? -widths[l] / 2 : -widths[l];
        const double base = top + box.ascent + pitch * double(l);
        for (const MTextRun& r : lines[l]) {
            const double w = RunWidth(r, height, widthFactor), h = height * r.factor;
            auto text = [&](const QString& t, double y) {
                if (t.isEmpty())
                    return;
                Put(p.out, "<text x=\"", x, "\" y=\"", y, "\" font-size=\"", FontSize(h), "\" textLength=\"",
                    TextAdvance(t, h, widthFactor), "\" lengthAdjust=\"spacingAndGlyphs\">", Esc{t}, "</text>\n");
            };
            if (!r.stack) {
                text(r.text, base);
            } else {
                text(r.text, base - StackUpperBase(height));
                text(r.lower, base - StackLowerBase(height, r.factor));
                if (r.bar)
                    Put(p.out, "<line x1=\"", x, "\" y1=\"", base - StackBar(height), "\" x2=\"", x + w, "\" y2=\"",
                        base - StackBar(height), "\" stroke=\"", color, "\" stroke-width=\"", height / 15, "\"/>\n");
            }
            x += w;
        }
    }
    p.out += "</g>\n";
}

// A leader's arrowhead by its arrow block, the tip at the leader's first point and the body along the
// leader, the shape's unit the arrow size.
void PutArrowhead(Painter& p, std::int32_t type, const Point3& tip, const Point3& back, double size,
                  std::string_view color, double strokeWidth)
{
    const std::vector<ArrowPart>* shape = ArrowShape(ArrowBlockName(type));
    if (!shape)
        shape = ArrowShape(QString());
    const double ang = std::atan2(tip.y - back.y, tip.x - back.x);
    const double ux = std::cos(ang) * size, uy = std::sin(ang) * size;
    auto points = [&](const std::vector<std::pair<double, double>>& uv) {
        for (std::size_t i = 0; i < uv.size(); ++i)
            Put(p.out, i ? " " : "", tip.x + uv[i].first * ux - uv[i].second * uy, ",",
                tip.y + uv[i].first * uy + uv[i].second * ux);
        p.out += '"';
    };
    for (const ArrowPart& part : *shape) {
        switch (part.kind) {
        case ArrowPart::Lines:
        case ArrowPart::Outline:
            p.out += part.kind == ArrowPart::Lines ? "<polyline points=\"" : "<polygon points=\"";
            points(part.points);
            Put(p.out, " stroke=\"", color, "\" stroke-width=\"", strokeWidth, "\"/>\n");
            break;
        case ArrowPart::Filled:
            p.out += "<polygon points=\"";
            points(part.points);
            Put(p.out, " fill=\"", color, "\" stroke=\"none\"/>\n");
            break;
        case ArrowPart::Circle:
        case ArrowPart::Disc:
            Put(p.out, "<circle cx=\"", tip.x + part.cx * ux, "\" cy=\"", tip.y + part.cx * uy, "\" r=\"",
                part.radius * size, "\"");
            if (part.kind == ArrowPart::Disc)
                Put(p.out, " fill=\"", color, "\" stroke=\"none\"/>\n");
            else
                Put(p.out, " stroke=\"", color, "\" stroke-width=\"", strokeWidth, "\"/>\n");
            break;
        }
    }
}

// ---- Hatches ------------------------------------------------------------------------------------

// A family of parallel pattern lines: angle in degrees, origin, shift along and offset across between
// lines, dashes (positive dash, negative gap, 0 dot); all in millimetres at scale 1.
struct PatternLine {
    double angle, x, y, dx, dy;
    std::vector<double> dashes;
};
struct Pattern {
    const char* name;
    std::vector<PatternLine> lines;
};

// The predefined patterns a hatch names, as the standard metric pattern file defines them; a name not
// among them is drawn as ANSI31.
const std::vector<PatternLine>& PatternLines(const QString& name)
{
    static const std::vector<Pattern> patterns = {
        {"ANSI31", {{45, 0, 0, 0, 3.175, {}}}},
        {"ANSI32", {{45, 0, 0, 0, 9.525, {}}, {45, 4.49013, 0, 0, 9.525, {}}}},
        {"ANSI33", {{45, 0, 0, 0, 6.35, {}}, {45, 4.49013, 0, 4.49013, 6.35, {3.175, -1.5875}}}},
        {"ANSI34",
         {{45, 0, 0, 0, 19.05, {}},
          {45, 4.49013, 0, 0, 19.05, {}},
          {45, 8.98026, 0, 0, 19.05, {}},
          {45, 13.4704, 0, 0, 19.05, {}}}},
        {"ANSI35", {{45, 0, 0, 0, 6.35, {}}, {45, 4.49013, 0, 4.49013, 6.35, {7.9375, -1.5875, 0, -1.5875}}}},
        {"ANSI36", {{45, 0, 0, 5.55625, 3.175, {7.9375, -1.5875, 0, -1.5875}}}},
        {"ANSI37", {{45, 0, 0, 0, 3.175, {}}, {135, 0, 0, 0, 3.175, {}}}},
        {"ANSI38", {{45, 0, 0, 0, 3.175, {}}, {135, 0, 0, 6.35, 3.175, {7.9375, -4.7625}}}},
        {"LINE", {{0, 0, 0, 0, 3.175, {}}}},
        {"NET", {{0, 0, 0, 0, 3.175, {}}, {90, 0, 0, 0, 3.175, {}}}},
        {"DASH", {{0, 0, 0, 3.175, 3.175, {3.175, -3.175}}}},
    };
    for (const Pattern& pattern : patterns)
        if (SameName(name, QString::fromLatin1(pattern.name)))
            return pattern.lines;
    return patterns.front().lines;
}

// The hatch's boundary as closed polygons, arcs in steps of at most five degrees.
std::vector<std::vector<Point3>> BoundaryPolygons(const Hatch& h)
{
    std::vector<std::vector<Point3>> polygons;
    for (const HatchLoop& loop : h.loops) {
        std::vector<Point3> poly;
        for (const HatchEdge& edge : loop.edges) {
            if (edge.kind != HatchEdge::ArcEdge) {
                poly.push_back(edge.start);
                continue;
            }
            const double a0 = edge.counterClockwise ? edge.startAngle : -edge.startAngle;
            const double a1 = edge.counterClockwise ? edge.endAngle : -edge.endAngle;
            double sweep =
                std::abs(edge.endAngle - edge.startAngle) >= 2 * Pi - 1e-9 ? 2 * Pi : NormalizeAngle(a1 - a0);
            if (!edge.counterClockwise)
                sweep = sweep == 2 * Pi ? -sweep : -NormalizeAngle(a0 - a1);
            if (!std::isfinite(sweep) || !std::isfinite(edge.radius))
                continue;
            const int steps = std::clamp(int(std::ceil(std::abs(sweep) / (5 / DegPerRad))), 1, 720);
            for (int i = 0; i < steps; ++i) {
                const double a = a0 + sweep * i / steps;
                poly.push_back(
                    {edge.center.x + edge.radius * std::cos(a), edge.center.y + edge.radius * std::sin(a), 0});
            }
        }
        if (poly.size() >= 3)
            polygons.push_back(std::move(poly));
    }
    return polygons;
}

// The pattern's lines inside the boundary (even-odd: islands stay empty) as one path's "M x y L x y"
// pieces; false when the pattern is too fine to draw as lines.
bool PatternPath(const Hatch& h, std::string& d)
{
    const auto polygons = BoundaryPolygons(h);
    if (polygons.empty())
        return true;
    std::size_t segments = 0;
    // The families in drawing units: the hatch's own pattern lines as its file defines them, else the
    // predefined pattern of its name at its scale and angle.
    struct Family {
        double angle;
        Point3 origin;
        double dx, dy; // to the next line: along it and across it
        std::vector<double> dashes;
    };
    std::vector<Family> families;
    for (const HatchPatternLine& line : h.patternLines) {
        const double ux = std::cos(line.angle), uy = std::sin(line.angle);
        families.push_back({line.angle, line.base, line.offset.x * ux + line.offset.y * uy,
                            -line.offset.x * uy + line.offset.y * ux, line.dashes});
    }
    if (families.empty()) {
        const double k = h.patternScale > 0 ? h.patternScale : 1;
        const double ca = std::cos(h.patternAngle), sa = std::sin(h.patternAngle);
        for (const PatternLine& line : PatternLines(h.patternName)) {
            Family f{line.angle / DegPerRad + h.patternAngle,
                     {k * (line.x * ca - line.y * sa), k * (line.x * sa + line.y * ca), 0},
                     k * line.dx,
                     k * line.dy,
                     line.dashes};
            for (double& v : f.dashes)
                v *= k;
            families.push_back(std::move(f));
        }
    }
    std::vector<double> cuts;
    for (const Family& line : families) {
        const double ux = std::cos(line.angle), uy = std::sin(line.angle), nx = -uy, ny = ux;
        const Point3& origin = line.origin;
        const double dx = line.dx, dy = line.dy;
        if (!(std::abs(dy) >= 1e-9))
            continue;
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& poly : polygons)
            for (const Point3& q : poly) {
                lo = std::min(lo, q.x * nx + q.y * ny);
                hi = std::max(hi, q.x * nx + q.y * ny);
            }
        const double o0 = origin.x * nx + origin.y * ny, t0 = origin.x * ux + origin.y * uy;
        double k0 = (lo - o0) / dy, k1 = (hi - o0) / dy;
        if (k0 > k1)
            std::swap(k0, k1);
        if (k1 - k0 > double(HatchSegmentBudget))
            return false;
        double period = 0;
        for (double v : line.dashes)
            period += std::abs(v);
        // Counted in whole steps: far from the origin a real k would no longer move by one.
        const double first = std::ceil(k0);
        const auto rows = static_cast<std::int64_t>(std::max(0.0, std::floor(k1) - first + 1));
        for (std::int64_t row = 0; row < rows; ++row) {
            const double k = first + double(row);
            const double offset = o0 + k * dy, phase = t0 + k * dx;
            cuts.clear();
            for (const auto& poly : polygons)
                for (std::size_t i = 0; i < poly.size(); ++i) {
                    const Point3& a = poly[i];
                    const Point3& b = poly[(i + 1) % poly.size()];
                    const double da = a.x * nx + a.y * ny - offset, db = b.x * nx + b.y * ny - offset;
                    if ((da > 0) == (db > 0))
                        continue;
                    const double ta = a.x * ux + a.y * uy, tb = b.x * ux + b.y * uy;
                    cuts.push_back(ta + (tb - ta) * da / (da - db));
                }
            std::sort(cuts.begin(), cuts.end());
            auto piece = [&](double from, double to) {
                Put(d, "M ", offset * nx + from * ux, " ", offset * ny + from * uy, " L ", offset * nx + to * ux, " ",
                    offset * ny + to * uy, " ");
                ++segments;
            };
            for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
                const double from = cuts[i], to = cuts[i + 1];
                if (!(period > 0) || (to - from) / period > 1000) {
                    piece(from, to);
                } else {
                    // The dashes run from the line's own origin, repeating every period.
                    // At most the periods the piece holds (a thousand), however far it lies.
                    double pos = phase + std::floor((from - phase) / period) * period;
                    for (int n = 0; n < 1002 && pos < to && segments <= HatchSegmentBudget; ++n)
                        for (double v : line.dashes) {
                            const double len = std::abs(v);
                            if (v >= 0 && pos + len >= from && pos <= to)
                                piece(std::max(pos, from), std::min(pos + len, to));
                            pos += len;
                        }
                }
                if (segments > HatchSegmentBudget)
                    return false;
            }
        }
    }
    return true;
}

// The boundary as a path: lines and arcs, each loop closed; a whole circle as two halves, since a
// path's arc cannot end where it starts.
void BoundaryPath(const Hatch& hatch, std::string& d)
{
    for (const HatchLoop& loop : hatch.loops) {
        for (std::size_t k = 0; k < loop.edges.size(); ++k) {
            const HatchEdge& edge = loop.edges[k];
            Point3 s = edge.start, t = edge.end;
            if (edge.kind == HatchEdge::ArcEdge) {
                const double a0 = edge.counterClockwise ? edge.startAngle : -edge.startAngle;
                const double a1 = edge.counterClockwise ? edge.endAngle : -edge.endAngle;
                s = {edge.center.x + edge.radius * std::cos(a0), edge.center.y + edge.radius * std::sin(a0), 0};
                t = {edge.center.x + edge.radius * std::cos(a1), edge.center.y + edge.radius * std::sin(a1), 0};
            }
            if (k == 0)
                Put(d, "M ", s.x, " ", s.y, " ");
            if (edge.kind != HatchEdge::ArcEdge) {
                Put(d, "L ", t.x, " ", t.y, " ");
                continue;
            }
            const std::string_view sweep = edge.counterClockwise ? "1" : "0";
            if (std::abs(edge.endAngle - edge.startAngle) >= 2 * Pi - 1e-9)
                Put(d, "A ", edge.radius, " ", edge.radius, " 0 0 ", sweep, " ", 2 * edge.center.x - s.x, " ",
                    2 * edge.center.y - s.y, " ");
            Put(d, "A ", edge.radius, " ", edge.radius, " 0 ",
                NormalizeAngle(edge.endAngle - edge.startAngle) > Pi ? "1" : "0", " ", sweep, " ", t.x, " ", t.y, " ");
        }
        if (!loop.edges.empty())
            d += "Z ";
    }
}

void PutHatch(Painter& p, const Hatch& hatch, const Pen& pen, const Frame& f)
{
    // The picture is a plan view: an elevation is kept as an attribute of the hatch.
    std::string elevation;
    if (hatch.elevation != 0)
        Put(elevation, " data-elevation=\"", hatch.elevation, "\"");
    std::string d;
    if (!hatch.IsSolid() && PatternPath(hatch, d)) {
        if (d.empty())
            return;
        d.pop_back();
        Put(p.out, "<path d=\"", d, "\" stroke=\"", ColorOf(pen.aci), "\" stroke-width=\"",
            WeightMm(p, pen.weight) / f.scale, "\"", elevation, "/>\n");
        return;
    }
    d.clear();
    BoundaryPath(hatch, d);
    if (d.empty())
        return;
    d.pop_back();
    // A solid fills its boundary; a pattern too fine for lines tints it.
    Put(p.out, "<path d=\"", d, "\" fill=\"", ColorOf(pen.aci), "\" fill-rule=\"evenodd\" stroke=\"none\"",
        hatch.IsSolid() ? "" : " fill-opacity=\"0.3\"", elevation, "/>\n");
}

// ---- Entities -----------------------------------------------------------------------------------

void PutEntity(Painter& p, const Entity& e, const Frame& f);

void PutBlock(Painter& p, const Block& def, const Pen& pen, const Frame& f, bool attributes)
{
    p.budget -= def.Entities().size();
    const Frame inner{pen, f.scale, f.depth + 1};
    for (const Ptr<Entity>& x : def.Entities())
        if (attributes || !dynamic_cast<const Attribute*>(x.get()))
            PutEntity(p, *x, inner);
}

// An entity that keeps its coordinates in an object coordinate system other than the world's is
// drawn in it, inside a group that lays that system's plane into the world, as seen from above.
class OcsGroup {
public:
    OcsGroup(std::string& s, const Entity& e) : s_(s), open_(e.HasOcs() && !e.Frame().IsWorld())
    {
        if (!open_)
            return;
        const Ocs o = e.Frame();
        const double el = e.Elevation();
        Put(s, "<g transform=\"matrix(", o.X().x, " ", o.X().y, " ", o.Y().x, " ", o.Y().y, " ", el * o.Z().x, " ",
            el * o.Z().y, ")\">\n");
    }
    ~OcsGroup()
    {
        if (open_)
            s_ += "</g>\n";
    }
    OcsGroup(const OcsGroup&) = delete;
    OcsGroup& operator=(const OcsGroup&) = delete;

private:
    std::string& s_;
    bool open_;
};

void PutEntity(Painter& p, const Entity& e, const Frame& f)
{
    const Pen pen = Resolve(p, e, f);
    const std::string_view color = ColorOf(pen.aci);
    std::string& s = p.out;
    auto stroke = [&] { PutStroke(p, pen, e, f); };
    if (auto* l = dynamic_cast<const Line*>(&e)) {
        Put(s, "<line x1=\"", l->start.x, "\" y1=\"", l->start.y, "\" x2=\"", l->end.x, "\" y2=\"", l->end.y, "\"");
        stroke();
        s += "/>\n";
    } else if (auto* c = dynamic_cast<const Circle*>(&e)) {
        const OcsGroup ocs(s, e);
        Put(s, "<circle cx=\"", c->center.x, "\" cy=\"", c->center.y, "\" r=\"", c->radius, "\"");
        stroke();
        s += "/>\n";
    } else if (auto* a = dynamic_cast<const Arc*>(&e)) {
        const OcsGroup ocs(s, e);
        const Point3 from = a->PointAt(a->startAngle), to = a->PointAt(a->endAngle);
        Put(s, "<path d=\"M ", from.x, " ", from.y, " A ", a->radius, " ", a->radius, " 0 ",
            a->TotalAngle() > Pi ? "1" : "0", " 1 ", to.x, " ", to.y, "\"");
        stroke();
        s += "/>\n";
    } else if (auto* t = dynamic_cast<const Text*>(&e)) {
        const QString shown = ShownText(t->textString);
        // The glyphs fill the width of the extent rule: every viewer that honours textLength draws the
        // measured box; the others get as near as the scale across makes them.
        const double fontSize = FontSize(t->height);
        const double natural = TextAdvance(shown, fontSize, 1);
        const double width = t->Width();
        const double across = width > 0 && natural > 0 ? width / natural : 1;
        const OcsGroup ocs(s, e);
        s += "<text transform=\"";
        PutTextFrame(s, t->insertionPoint, t->rotation, across, t->obliqueAngle);
        Put(s, "\" font-size=\"", fontSize, "\"");
        if (natural > 0)
            Put(s, " textLength=\"", natural, "\" lengthAdjust=\"spacingAndGlyphs\"");
        Put(s, " font-family=\"", FaceOf(p, t->styleName), "\" fill=\"", color, "\" stroke=\"none\">", Esc{shown},
            "</text>\n");
    } else if (auto* ld = dynamic_cast<const Leader*>(&e)) {
        s += "<polyline points=\"";
        for (std::size_t i = 0; i < ld->vertices.size(); ++i)
            Put(s, i ? " " : "", ld->vertices[i].x, ",", ld->vertices[i].y);
        s += "\"";
        stroke();
        s += "/>\n";
        if (ld->type >= 2 && ld->vertices.size() >= 2)
            PutArrowhead(p, ld->arrowheadType, ld->vertices[0], ld->vertices[1], ld->arrowheadSize, color,
                         WeightMm(p, pen.weight) / f.scale);
    } else if (auto* k = dynamic_cast<const KeptEntity*>(&e)) {
        const std::vector<Point3> points = k->Positions();
        if (k->EntityType() == acMtext && !points.empty()) {
            // The direction, when the text has one, holds its angle; else group 50 does (in radians).
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const Point3 d = k->Direction();
            const double angle = !std::isnan(k->Value(11, nan)) ? std::atan2(d.y, d.x) : k->Value(50, 0);
            const double attachment = k->Value(71, 1);
            PutMText(p, points[0], k->Value(40, 2.5), angle, attachment >= 1 && attachment <= 9 ? int(attachment) : 1,
                     k->Contents(), k->TextOf(7), color);
        } else if (k->EntityType() == 16 && !points.empty()) { // an ellipse, drawn whole
            const Point3 d = k->Direction();
            const double rx = std::hypot(d.x, d.y);
            Put(s, "<ellipse cx=\"0\" cy=\"0\" rx=\"", rx, "\" ry=\"", rx * k->Value(40, 1),
                "\" transform=\"translate(", points[0].x, ",", points[0].y, ") rotate(",
                std::atan2(d.y, d.x) * DegPerRad, ")\"");
            stroke();
            s += "/>\n";
        } else if (points.size() == 1) {
            Put(s, "<circle cx=\"", points[0].x, "\" cy=\"", points[0].y, "\" r=\"", WeightMm(p, pen.weight) / f.scale,
                "\" fill=\"", color, "\" stroke=\"none\"/>\n");
        } else if (points.size() > 1 && k->EntityType() != 36 && k->EntityType() != 26) {
            const bool filled = k->EntityType() == 29;
            s += k->Closed() ? "<polygon points=\"" : "<polyline points=\"";
            for (std::size_t i = 0; i < points.size(); ++i)
                Put(s, i ? " " : "", points[i].x, ",", points[i].y);
            s += "\"";
            if (filled)
                Put(s, " fill=\"", color, "\" stroke=\"none\"");
            else
                stroke();
            s += "/>\n";
        }
    } else if (auto* hatch = dynamic_cast<const Hatch*>(&e)) {
        PutHatch(p, *hatch, pen, f);
    } else if (auto* sp = dynamic_cast<const Spline*>(&e)) {
        Put(s, "<path d=\"M ", sp->curve.StartPoint().x, " ", sp->curve.StartPoint().y);
        for (const geom::Bezier& b : sp->curve.Pieces())
            Put(s, " C ", b.p[1].x, " ", b.p[1].y, " ", b.p[2].x, " ", b.p[2].y, " ", b.p[3].x, " ", b.p[3].y);
        s += "\"";
        stroke();
        s += "/>\n";
    } else if (auto* r = dynamic_cast<const BlockReference*>(&e)) {
        const Block* def = r->Definition();
        if (def && f.depth < 8 && def->Entities().size() <= p.budget) {
            const OcsGroup ocs(s, e);
            Put(s, "<g transform=\"translate(", r->insertionPoint.x, ",", r->insertionPoint.y, ") rotate(",
                r->rotation * DegPerRad, ") scale(", r->xScale, ",", r->yScale, ") translate(", -def->origin.x, ",",
                -def->origin.y, ")\">\n");
            Frame scaled = f;
            scaled.scale *= std::sqrt(std::abs(r->xScale * r->yScale));
            if (!(scaled.scale > 0))
                scaled.scale = f.scale;
            PutBlock(p, *def, pen, scaled, false);
            s += "</g>\n";
        } else if (def && f.depth < 8) {
            Point3 lo, hi;
            r->Extents(lo, hi);
            Put(s, "<rect x=\"", lo.x, "\" y=\"", lo.y, "\" width=\"", hi.x - lo.x, "\" height=\"", hi.y - lo.y,
                "\" stroke=\"", color, "\" stroke-width=\"", WeightMm(p, pen.weight) / f.scale,
                "\" stroke-dasharray=\"", std::max(hi.x - lo.x, hi.y - lo.y) / 20, "\"/>\n");
        }
        const Frame inner{pen, f.scale, f.depth + 1};
        for (const Ptr<AttributeReference>& at : r->attributes)
            if (!at->Has(acAttributeModeInvisible))
                PutEntity(p, *at, inner);
    } else if (auto* dim = dynamic_cast<const Dimension*>(&e)) {
        const Block* pic = p.doc.Blocks().FindAs<Block>(dim->blockName);
        if (pic && f.depth < 8 && pic->Entities().size() <= p.budget)
            PutBlock(p, *pic, pen, f, true);
    }
}

} // namespace

namespace {

std::string SvgText(Document& doc)
{
    const ExtentsScope scope;
    Point3 lo{0, 0, 0}, hi{1, 1, 0};
    bool first = true;
    for (const Ptr<Entity>& e : doc.ModelSpace().Entities()) {
        Point3 a, b;
        e->Extents(a, b);
        if (first) {
            lo = a;
            hi = b;
            first = false;
        }
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), 0};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), 0};
    }
    const double margin = std::max({hi.x - lo.x, hi.y - lo.y, 1.0}) * 0.05;
    const double w = hi.x - lo.x + 2 * margin, h = hi.y - lo.y + 2 * margin;
    Painter p{doc, {}, 1, 25, BlockEntityBudget};
    if (const Variant* v = doc.Variable(u"LTSCALE"); v && v->ToDouble() > 0)
        p.ltscale = v->ToDouble();
    if (const Variant* v = doc.Variable(u"LWDEFAULT"); v && v->ToInt() >= 0)
        p.defaultWeight = v->ToInt();
    p.out.reserve(std::size_t(64) * doc.ModelSpace().Entities().size() + 512);
    Put(p.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"",
        lo.x - margin, " ", -hi.y - margin, " ", w, " ", h, "\" width=\"", w, "mm\" height=\"", h, "mm\">\n");
    // Ends and joins round, as plotted lines have them.
    p.out += "<g transform=\"scale(1,-1)\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    const Frame top;
    for (const Ptr<Entity>& e : doc.ModelSpace().Entities())
        PutEntity(p, *e, top);
    p.out += "</g>\n</svg>\n";
    return std::move(p.out);
}

} // namespace

QString SvgOf(Document& doc)
{
    return QString::fromStdString(SvgText(doc));
}

bool SaveSvg(const Ptr<automation::IDispatch>& document, const QString& path, QString* error)
{
    auto* doc = dynamic_cast<Document*>(document.get());
    if (!doc) {
        if (error)
            *error = QStringLiteral("not a drawing of this host");
        return false;
    }
    try {
        drawingfile::WriteWhole(path, SvgText(*doc));
    } catch (const automation::Exception& e) {
        if (error)
            *error = e.Message();
        return false;
    }
    return true;
}

} // namespace host
