// The drawing's picture, as a plotted drawing shows it: one SVG user unit is one drawing unit (a
// millimetre), line types from the drawing's definitions, line weights in millimetres, texts by the
// host's extent rule, hatch patterns as their lines.

#include "automation/SafeFile.h"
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
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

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
// Ten significant digits as printf's %.10g gives them; the usual magnitudes through one scaled
// integer, as a picture has hundreds of thousands of numbers.
void PutOne(std::string& s, double v)
{
    if (v == 0 || !std::isfinite(v))
        v = 0; // no "-0"; a picture has no place for infinities
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};
    static constexpr double Bounds[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double a = std::abs(v);
    int e = -4; // 10^e <= a < 10^(e + 1)
    while (e < 8 && a >= Bounds[e + 5])
        ++e;
    const double scaled = a * Powers[9 - e];
    // Near a tie the product's own rounding could pick the other neighbour: the exact way then.
    if (a >= 1e-4 && a < 1e9 && std::abs(scaled - std::floor(scaled) - 0.5) > 1e-5) {
        auto n = static_cast<std::uint64_t>(std::llround(scaled));
        if (n >= 10000000000ULL) { // rounded up to the next power
            n /= 10;
            ++e;
        }
        char digits[10];
        for (int i = 9; i >= 0; --i, n /= 10)
            digits[i] = char('0' + n % 10);
        int last = 9; // the last digit shown: trailing zeros after the point go
        while (last > e && last > 0 && digits[last] == '0')
            --last;
        char buf[32];
        char* o = buf;
        if (v < 0)
            *o++ = '-';
        if (e < 0) {
            *o++ = '0';
            *o++ = '.';
            for (int i = -1; i > e; --i)
                *o++ = '0';
            for (int i = 0; i <= last; ++i)
                *o++ = digits[i];
        } else {
            for (int i = 0; i <= last; ++i) {
                if (i == e + 1)
                    *o++ = '.';
                *o++ = digits[i];
            }
        }
        s.append(buf, o);
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    s.append(buf, r.ptr);
}
void PutOne(std::string& s, const Esc& e)
{
    const bool plain = std::ranges::none_of(e.text, [](QChar c) { return c == u'<' || c == u'>' || c == u'&' || c == u'"'; });
    s += plain ? e.text.toStdString() : e.text.toHtmlEscaped().toStdString();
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
    // The extents of what is drawn, in world coordinates.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};

// How many entities of block definitions one picture draws at most: however their references nest
// and fan out, the picture stays a size people and viewers can take. References beyond it are drawn
// as the outline of their extents.
constexpr std::size_t BlockEntityBudget = 200000;
// Hatch pattern lines and dashes one hatch draws at most; a finer pattern is shown as a tint.
constexpr std::size_t HatchSegmentBudget = 50000;

// Where the picture stands inside the blocks drawn around an entity: the reference's pen for ByBlock
// (and its layer for layer 0), the scale the block references put on it (line weights are plotted the
// same at every scale) and the map of the block's coordinates to the world's.
struct Frame {
    Pen byBlock;
    double scale = 1;
    int depth = 0;
    Affine world;
};

// ---- Extents ------------------------------------------------------------------------------------

void Cover(Painter& p, const Frame& f, double x, double y)
{
    const Affine& m = f.world;
    const double wx = m.a * x + m.b * y + m.c, wy = m.d * x + m.e * y + m.f;
    p.x0 = std::min(p.x0, wx);
    p.y0 = std::min(p.y0, wy);
    p.x1 = std::max(p.x1, wx);
    p.y1 = std::max(p.y1, wy);
}
void Cover(Painter& p, const Frame& f, const Point3& q)
{
    Cover(p, f, q.x, q.y);
}

// The points c + u cos t + v sin t for t from t0 through the sweep (either way): its ends and the
// extremes of each world coordinate it passes. Circles, arcs, bulges and ellipses under any block map.
void CoverEllipse(Painter& p, const Frame& f, const Point3& c, const Point3& u, const Point3& v, double t0,
                  double sweep, const std::array<Point3, 2>* ends = nullptr)
{
    if (!std::isfinite(t0) || !std::isfinite(sweep))
        return;
    if (sweep < 0) {
        t0 += sweep;
        sweep = -sweep;
    }
    auto at = [&](double t) {
        Cover(p, f, c.x + u.x * std::cos(t) + v.x * std::sin(t), c.y + u.y * std::cos(t) + v.y * std::sin(t));
    };
    const Affine& m = f.world;
    // In the world, x = cx + U cos t + V sin t = cx + A cos(t - turn) with A = |(U, V)|: its extremes
    // cx ± A where t is turn or turn + pi (likewise y).
    const double ux = m.a * u.x + m.b * u.y, vx = m.a * v.x + m.b * v.y;
    const double uy = m.d * u.x + m.e * u.y, vy = m.d * v.x + m.e * v.y;
    const double cx = m.a * c.x + m.b * c.y + m.c, cy = m.d * c.x + m.e * c.y + m.f;
    const double ax = std::hypot(ux, vx), ay = std::hypot(uy, vy);
    if (sweep >= 2 * Pi) {
        p.x0 = std::min(p.x0, cx - ax);
        p.x1 = std::max(p.x1, cx + ax);
        p.y0 = std::min(p.y0, cy - ay);
        p.y1 = std::max(p.y1, cy + ay);
        return;
    }
    if (ends) {
        Cover(p, f, (*ends)[0]);
        Cover(p, f, (*ends)[1]);
    } else {
        at(t0);
        at(t0 + sweep);
    }
    auto within = [&](double t) { return NormalizeAngle(t - t0) <= sweep; };
    // Unturned (most entities), the extremes lie at the quarter turns.
    const bool square = vx == 0 && uy == 0;
    const double tx = square ? (ux >= 0 ? 0 : Pi) : std::atan2(vx, ux);
    const double ty = square ? (vy >= 0 ? Pi / 2 : -Pi / 2) : std::atan2(vy, uy);
    if (within(tx))
        p.x1 = std::max(p.x1, cx + ax);
    if (within(tx + Pi))
        p.x0 = std::min(p.x0, cx - ax);
    if (within(ty))
        p.y1 = std::max(p.y1, cy + ay);
    if (within(ty + Pi))
        p.y0 = std::min(p.y0, cy - ay);
}

void CoverArc(Painter& p, const Frame& f, const Point3& c, double r, double t0, double sweep,
              const std::array<Point3, 2>* ends = nullptr)
{
    CoverEllipse(p, f, c, {r, 0, 0}, {0, r, 0}, t0, sweep, ends);
}

// The map of a block reference: its block's coordinates to its owner's.
Affine BlockMap(const BlockReference& r, const Point3& origin)
{
    const double cs = std::cos(r.rotation), sn = std::sin(r.rotation);
    Affine m;
    m.a = cs * r.xScale;
    m.b = -sn * r.yScale;
    m.d = sn * r.xScale;
    m.e = cs * r.yScale;
    m.c = r.insertionPoint.x - (m.a * origin.x + m.b * origin.y);
    m.f = r.insertionPoint.y - (m.d * origin.x + m.e * origin.y);
    return m;
}

// outer after inner.
Affine Then(const Affine& outer, const Affine& inner)
{
    Affine m;
    m.a = outer.a * inner.a + outer.b * inner.d;
    m.b = outer.a * inner.b + outer.b * inner.e;
    m.c = outer.a * inner.c + outer.b * inner.f + outer.c;
    m.d = outer.d * inner.a + outer.e * inner.d;
    m.e = outer.d * inner.b + outer.e * inner.e;
    m.f = outer.d * inner.c + outer.e * inner.f + outer.f;
    return m;
}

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
    // Inside a block, what is on layer 0 is on the reference's layer, as plotted.
    const QString& layerName = f.depth > 0 && f.byBlock.layer && e.Layer() == u"0" ? *f.byBlock.layer : e.Layer();
    const Layer* layer = LayerOf(p, layerName);
    Pen pen;
    pen.layer = &layerName;
    pen.aci = e.Color() == 0 ? f.byBlock.aci : e.Color() == 256 ? (layer ? layer->color : 7) : e.Color();
    pen.weight = e.Lineweight() == -2   ? f.byBlock.weight
                 : e.Lineweight() == -1 ? (layer ? layer->lineweight : -3)
                                        : e.Lineweight();
    // The kind of the last line type name is kept: neighbours mostly share it.
    if (!p.kindFound || e.Linetype() != p.kindName) {
        p.kindName = e.Linetype();
        p.kindFound = true;
        p.kind = Named(e.Linetype(), "ByBlock")                                   ? Painter::ByBlock
                 : Named(e.Linetype(), "ByLayer") || e.Linetype().isEmpty() ? Painter::ByLayer
                                                                              : Painter::Own;
    }
    if (p.kind == Painter::ByBlock)
        pen.linetype = f.byBlock.linetype;
    else if (p.kind == Painter::ByLayer)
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
void PutStrokeText(Painter& p, std::string& out, const Pen& pen, double k, double scale);

// The last stroke's attributes are kept: neighbours mostly share their pen.
void PutStroke(Painter& p, const Pen& pen, const Entity& e, const Frame& f)
{
    const double k = p.ltscale * e.LinetypeScale();
    StrokeKey key{pen.aci, pen.weight, pen.linetype, pen.linetype && pen.linetype->pattern.size() >= 2 ? k : 0, f.scale};
    if (!p.strokeFound || !(key == p.strokeKey)) {
        p.stroke.clear();
        PutStrokeText(p, p.stroke, pen, k, f.scale);
        p.strokeKey = key;
        p.strokeFound = true;
    }
    p.out += p.stroke;
}

void PutStrokeText(Painter& p, std::string& out, const Pen& pen, double k, double scale)
{
    Put(out, " stroke=\"", ColorOf(pen.aci), "\" stroke-width=\"", WeightMm(p, pen.weight) / scale, "\"");
    const Linetype* type = pen.linetype;
    if (!type || type->pattern.size() < 2)
        return;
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
        // The line's start moves back by the gap that goes to the end.
        offset = std::fmod(offset + total - items.front().second, total);
        std::rotate(items.begin(), items.begin() + 1, items.end());
    }
    bool dots = false;
    out += " stroke-dasharray=\"";
    for (std::size_t i = 0; i < items.size(); ++i) {
        Put(out, i ? "," : "", items[i].second);
        dots = dots || (items[i].first && items[i].second == 0);
    }
    out += '"';
    if (offset != 0)
        Put(out, " stroke-dashoffset=\"", offset, "\"");
    if (!dots)
        out += " stroke-linecap=\"butt\""; // dashes as long as defined; dots need the round caps
}

// The face a text style names: a TrueType font by its family, a shape font by a plain sans face.
// The last style's face is kept, as texts mostly share their style.
const std::string& FaceOf(Painter& p, const QString& styleName)
{
    if (p.faceFound && styleName == p.faceStyle)
        return p.face;
    p.faceStyle = styleName;
    p.faceFound = true;
    const auto* style = p.doc.TextStyles().FindAs<TextStyle>(styleName);
    const QString file = style ? style->fontFile : QString();
    if (file.endsWith(QStringLiteral(".ttf"), Qt::CaseInsensitive) ||
        file.endsWith(QStringLiteral(".otf"), Qt::CaseInsensitive)) {
        QString family = file.section(u'/', -1).chopped(4);
        if (!family.isEmpty())
            family[0] = family[0].toUpper();
        p.face = "'" + family.remove(u'\'').toHtmlEscaped().toStdString() + "',sans-serif";
    } else {
        p.face = "sans-serif";
    }
    return p.face;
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
void PutMText(Painter& p, const Frame& f, const Point3& at, double height, double angle, int attachment,
              const QString& contents, const QString& styleName, std::string_view color)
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
    const double left = column == 0 ? 0 : column == 1 ? -box.width / 2 : -box.width;
    const double cs = std::cos(angle), sn = std::sin(angle);
    for (const double x : {left, left + box.width})
        for (const double y : {-top, -top - box.height})
            Cover(p, f, at.x + x * cs - y * sn, at.y + x * sn + y * cs);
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
void PutArrowhead(Painter& p, const Frame& f, std::int32_t type, const Point3& tip, const Point3& back, double size,
                  std::string_view color, double strokeWidth)
{
    const std::vector<ArrowPart>* shape = ArrowShape(ArrowBlockName(type));
    if (!shape)
        shape = ArrowShape(QString());
    const double ang = std::atan2(tip.y - back.y, tip.x - back.x);
    const double ux = std::cos(ang) * size, uy = std::sin(ang) * size;
    auto points = [&](const std::vector<std::pair<double, double>>& uv) {
        for (std::size_t i = 0; i < uv.size(); ++i) {
            const double x = tip.x + uv[i].first * ux - uv[i].second * uy, y = tip.y + uv[i].first * uy + uv[i].second * ux;
            Put(p.out, i ? " " : "", x, ",", y);
            Cover(p, f, x, y);
        }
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
            CoverArc(p, f, {tip.x + part.cx * ux, tip.y + part.cx * uy, 0}, part.radius * size, 0, 2 * Pi);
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

// One edge of a hatch boundary as its loop walks it: from s to t, straight or round the centre from
// the angle a0 through the sweep (negative: clockwise).
struct BoundaryPiece {
    bool arc = false;
    Point3 s, t, center;
    double radius = 0, a0 = 0, sweep = 0;
};

double Apart(const Point3& a, const Point3& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A loop's edges in the order and the direction the loop walks them. An edge may be stored either way
// round (a clockwise bulge is kept as the counter-clockwise arc from its end to its start): each is
// walked from the end nearer where the one before stopped, the first one towards the second.
std::vector<BoundaryPiece> LoopPieces(const HatchLoop& loop)
{
    std::vector<BoundaryPiece> pieces;
    pieces.reserve(loop.edges.size());
    for (const HatchEdge& edge : loop.edges) {
        BoundaryPiece q;
        if (edge.kind != HatchEdge::ArcEdge) {
            q.s = edge.start;
            q.t = edge.end;
        } else {
            if (!std::isfinite(edge.radius) || !std::isfinite(edge.startAngle) || !std::isfinite(edge.endAngle))
                continue;
            const bool whole = std::abs(edge.endAngle - edge.startAngle) >= 2 * Pi - 1e-9;
            // A clockwise edge keeps its angles mirrored, as the file stores them.
            const double a0 = edge.counterClockwise ? edge.startAngle : -edge.startAngle;
            const double a1 = edge.counterClockwise ? edge.endAngle : -edge.endAngle;
            q.arc = true;
            q.center = edge.center;
            q.radius = edge.radius;
            q.a0 = a0;
            q.sweep = edge.counterClockwise ? (whole ? 2 * Pi : NormalizeAngle(a1 - a0))
                                            : (whole ? -2 * Pi : -NormalizeAngle(a0 - a1));
            q.s = {edge.center.x + edge.radius * std::cos(a0), edge.center.y + edge.radius * std::sin(a0), 0};
            q.t = {edge.center.x + edge.radius * std::cos(a0 + q.sweep),
                   edge.center.y + edge.radius * std::sin(a0 + q.sweep), 0};
        }
        pieces.push_back(q);
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        BoundaryPiece& q = pieces[k];
        bool reverse = false;
        if (k > 0) {
            reverse = Apart(pieces[k - 1].t, q.t) < Apart(pieces[k - 1].t, q.s);
        } else if (pieces.size() > 1) {
            const BoundaryPiece& next = pieces[1];
            reverse = std::min(Apart(q.s, next.s), Apart(q.s, next.t)) < std::min(Apart(q.t, next.s), Apart(q.t, next.t));
        }
        if (reverse) {
            std::swap(q.s, q.t);
            q.a0 += q.sweep;
            q.sweep = -q.sweep;
        }
    }
    return pieces;
}

// The hatch's boundary as closed polygons, arcs in steps of at most five degrees.
std::vector<std::vector<Point3>> BoundaryPolygons(const std::vector<std::vector<BoundaryPiece>>& loops)
{
    std::vector<std::vector<Point3>> polygons;
    for (const auto& loop : loops) {
        std::vector<Point3> poly;
        for (const BoundaryPiece& q : loop) {
            if (!q.arc) {
                poly.push_back(q.s);
                continue;
            }
            const int steps = std::clamp(int(std::ceil(std::abs(q.sweep) / (5 / DegPerRad))), 1, 720);
            for (int i = 0; i < steps; ++i) {
                const double a = q.a0 + q.sweep * i / steps;
                poly.push_back({q.center.x + q.radius * std::cos(a), q.center.y + q.radius * std::sin(a), 0});
            }
        }
        if (poly.size() >= 3)
            polygons.push_back(std::move(poly));
    }
    return polygons;
}

// The pattern's lines inside the boundary (even-odd: islands stay empty) as one path's "M x y L x y"
// pieces; false when the pattern is too fine to draw as lines.
bool PatternPath(const Hatch& h, const std::vector<std::vector<BoundaryPiece>>& loops, std::string& d)
{
    const auto polygons = BoundaryPolygons(loops);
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
void BoundaryPath(const std::vector<std::vector<BoundaryPiece>>& loops, std::string& d)
{
    for (const auto& loop : loops) {
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const BoundaryPiece& q = loop[k];
            if (k == 0)
                Put(d, "M ", q.s.x, " ", q.s.y, " ");
            else if (Apart(loop[k - 1].t, q.s) > 1e-9 * std::max({1.0, std::abs(q.s.x), std::abs(q.s.y)}))
                Put(d, "L ", q.s.x, " ", q.s.y, " "); // a gap in the loop closed by a line
            if (!q.arc) {
                Put(d, "L ", q.t.x, " ", q.t.y, " ");
                continue;
            }
            const std::string_view sweep = q.sweep > 0 ? "1" : "0";
            if (std::abs(q.sweep) >= 2 * Pi)
                Put(d, "A ", q.radius, " ", q.radius, " 0 0 ", sweep, " ", 2 * q.center.x - q.s.x, " ",
                    2 * q.center.y - q.s.y, " ");
            Put(d, "A ", q.radius, " ", q.radius, " 0 ", std::abs(q.sweep) > Pi && std::abs(q.sweep) < 2 * Pi ? "1" : "0",
                " ", sweep, " ", q.t.x, " ", q.t.y, " ");
        }
        if (!loop.empty())
            d += "Z ";
    }
}

void PutHatch(Painter& p, const Hatch& hatch, const Pen& pen, const Frame& f)
{
    std::vector<std::vector<BoundaryPiece>> loops;
    loops.reserve(hatch.loops.size());
    for (const HatchLoop& loop : hatch.loops)
        loops.push_back(LoopPieces(loop));
    // The pattern's lines lie within the boundary: the boundary's extents hold the picture.
    for (const auto& loop : loops)
        for (const BoundaryPiece& q : loop) {
            Cover(p, f, q.s);
            Cover(p, f, q.t);
            if (q.arc)
                CoverArc(p, f, q.center, q.radius, q.a0, q.sweep);
        }
    // The picture is a plan view: an elevation is kept as an attribute of the hatch.
    std::string elevation;
    if (hatch.elevation != 0)
        Put(elevation, " data-elevation=\"", hatch.elevation, "\"");
    std::string d;
    if (!hatch.IsSolid() && PatternPath(hatch, loops, d)) {
        if (d.empty())
            return;
        d.pop_back();
        Put(p.out, "<path d=\"", d, "\" stroke=\"", ColorOf(pen.aci), "\" stroke-width=\"",
            WeightMm(p, pen.weight) / f.scale, "\"", elevation, "/>\n");
        return;
    }
    d.clear();
    BoundaryPath(loops, d);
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
    const Frame inner{pen, f.scale, f.depth + 1, f.world};
    for (const Ptr<Entity>& x : def.Entities())
        if (attributes || !dynamic_cast<const Attribute*>(x.get()))
            PutEntity(p, *x, inner);
}

// The arc from a to b of a polyline's bulge (the tangent of a quarter of its included angle, positive
// counter-clockwise) as a path's arc to b; its centre and angles for the extents.
void PutBulge(Painter& p, const Frame& f, const Point3& a, const Point3& b, double bulge)
{
    const auto arc = KeptEntity::ArcOf(a, b, bulge);
    if (!arc) {
        Put(p.out, " L ", b.x, " ", b.y);
        return;
    }
    Put(p.out, " A ", arc->radius, " ", arc->radius, " 0 ", std::abs(bulge) > 1 ? "1" : "0", " ", bulge > 0 ? "1" : "0",
        " ", b.x, " ", b.y);
    CoverArc(p, f, arc->center, arc->radius, arc->start, arc->sweep);
}

// A light polyline or a polyline through its vertices: points when no segment bulges, else a path of
// lines and arcs.
void PutPolyline(Painter& p, const Frame& f, const std::vector<KeptEntity::Vertex>& vertices, bool closed,
                 const std::function<void()>& stroke)
{
    std::string& s = p.out;
    const std::size_t n = vertices.size();
    const std::size_t segments = closed ? n : n - 1;
    bool bulges = false;
    for (std::size_t i = 0; i < segments; ++i)
        bulges = bulges || vertices[i].bulge != 0;
    for (const KeptEntity::Vertex& v : vertices)
        Cover(p, f, v.point);
    if (!bulges) {
        s += closed ? "<polygon points=\"" : "<polyline points=\"";
        for (std::size_t i = 0; i < n; ++i)
            Put(s, i ? " " : "", vertices[i].point.x, ",", vertices[i].point.y);
    } else {
        Put(s, "<path d=\"M ", vertices[0].point.x, " ", vertices[0].point.y);
        for (std::size_t i = 0; i < segments; ++i)
            PutBulge(p, f, vertices[i].point, vertices[(i + 1) % n].point, vertices[i].bulge);
        if (closed)
            s += " Z";
    }
    s += "\"";
    stroke();
    s += "/>\n";
}

// An ellipse or its arc from the start to the end parameter (groups 41 and 42) as the plan view shows
// it: its points c + u cos t + v sin t, u the major axis and v the minor one, square to the axis and
// the extrusion (group 210), so that the parameter runs clockwise on a mirrored one.
void PutEllipse(Painter& p, const Frame& f, const KeptEntity& k, const Point3& c, const std::function<void()>& stroke)
{
    const Point3 u = k.Direction();
    Point3 n{k.Value(210, 0), k.Value(220, 0), k.Value(230, 1)};
    const double nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = nl > 0 ? Point3{n.x / nl, n.y / nl, n.z / nl} : Point3{0, 0, 1};
    const double ratio = k.Value(40, 1);
    const Point3 v{ratio * (n.y * u.z - n.z * u.y), ratio * (n.z * u.x - n.x * u.z), 0};
    // The axes of the drawn ellipse: where the derivative stands square to the radius.
    const double t = std::atan2(2 * (u.x * v.x + u.y * v.y), u.x * u.x + u.y * u.y - v.x * v.x - v.y * v.y) / 2;
    const Point3 a{u.x * std::cos(t) + v.x * std::sin(t), u.y * std::cos(t) + v.y * std::sin(t), 0};
    const Point3 b{v.x * std::cos(t) - u.x * std::sin(t), v.y * std::cos(t) - u.y * std::sin(t), 0};
    const double rx = std::hypot(a.x, a.y), ry = std::hypot(b.x, b.y), turn = std::atan2(a.y, a.x) * DegPerRad;
    const double t0 = k.Value(41, 0), t1 = k.Value(42, 2 * Pi);
    const double sweep = std::abs(t1 - t0) >= 2 * Pi - 1e-9 ? 2 * Pi : NormalizeAngle(t1 - t0);
    std::string& s = p.out;
    if (sweep >= 2 * Pi || sweep == 0) {
        Put(s, "<ellipse cx=\"0\" cy=\"0\" rx=\"", rx, "\" ry=\"", ry, "\" transform=\"translate(", c.x, ",", c.y,
            ") rotate(", turn, ")\"");
        CoverEllipse(p, f, c, u, v, 0, 2 * Pi);
    } else {
        auto at = [&](double w) {
            return Point3{c.x + u.x * std::cos(w) + v.x * std::sin(w), c.y + u.y * std::cos(w) + v.y * std::sin(w), 0};
        };
        const Point3 from = at(t0), to = at(t0 + sweep);
        Put(s, "<path d=\"M ", from.x, " ", from.y, " A ", rx, " ", ry, " ", turn, " ", sweep > Pi ? "1" : "0", " ",
            u.x * v.y - u.y * v.x >= 0 ? "1" : "0", " ", to.x, " ", to.y, "\"");
        CoverEllipse(p, f, c, u, v, t0, sweep);
    }
    stroke();
    s += "/>\n";
}

// An entity that keeps its coordinates in an object coordinate system other than the world's is
// drawn in it, inside a group that lays that system's plane into the world, as seen from above; its
// extents are taken through the same map.
class OcsGroup {
public:
    OcsGroup(std::string& s, const Entity& e, const Frame& f)
        : OcsGroup(s, e.HasOcs() ? e.Frame() : Ocs(), e.HasOcs() ? e.Elevation() : 0, f)
    {
    }
    OcsGroup(std::string& s, const Ocs& o, double el, const Frame& f) : s_(s), open_(!o.IsWorld()), inside_(f)
    {
        if (!open_)
            return;
        Put(s, "<g transform=\"matrix(", o.X().x, " ", o.X().y, " ", o.Y().x, " ", o.Y().y, " ", el * o.Z().x, " ",
            el * o.Z().y, ")\">\n");
        Affine m;
        m.a = o.X().x;
        m.b = o.Y().x;
        m.c = el * o.Z().x;
        m.d = o.X().y;
        m.e = o.Y().y;
        m.f = el * o.Z().y;
        inside_.world = Then(f.world, m);
    }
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
    std::string& s_;
    bool open_;
    Frame inside_;
};

void PutEntity(Painter& p, const Entity& e, const Frame& f)
{
    const Pen pen = Resolve(p, e, f);
    const std::string_view color = ColorOf(pen.aci);
    std::string& s = p.out;
    auto stroke = [&] { PutStroke(p, pen, e, f); };
    // The common kinds by their type, the others by their class.
    const std::int32_t type = e.EntityType();
    if (auto* l = type == acLine ? static_cast<const Line*>(&e) : nullptr) {
        Put(s, "<line x1=\"", l->start.x, "\" y1=\"", l->start.y, "\" x2=\"", l->end.x, "\" y2=\"", l->end.y, "\"");
        stroke();
        s += "/>\n";
        Cover(p, f, l->start);
        Cover(p, f, l->end);
    } else if (auto* c = type == acCircle ? static_cast<const Circle*>(&e) : nullptr) {
        const OcsGroup ocs(s, e, f);
        Put(s, "<circle cx=\"", c->center.x, "\" cy=\"", c->center.y, "\" r=\"", c->radius, "\"");
        stroke();
        s += "/>\n";
        CoverArc(p, ocs.Inside(), c->center, c->radius, 0, 2 * Pi);
    } else if (auto* a = type == acArc ? static_cast<const Arc*>(&e) : nullptr) {
        const OcsGroup ocs(s, e, f);
        const Point3 from = a->PointAt(a->startAngle), to = a->PointAt(a->endAngle);
        Put(s, "<path d=\"M ", from.x, " ", from.y, " A ", a->radius, " ", a->radius, " 0 ",
            a->TotalAngle() > Pi ? "1" : "0", " 1 ", to.x, " ", to.y, "\"");
        stroke();
        s += "/>\n";
        const std::array<Point3, 2> ends{from, to};
        CoverArc(p, ocs.Inside(), a->center, a->radius, a->startAngle, a->TotalAngle(), &ends);
    } else if (auto* t = type == acText || type == acAttribute || type == acAttributeReference
                             ? static_cast<const Text*>(&e)
                             : nullptr) {
        // A multiple-line attribute is its multiline text, placed as the justification says.
        if (const auto* attribute = type != acText ? static_cast<const AttributeBase*>(t) : nullptr;
            attribute && attribute->Has(acAttributeModeMultipleLine)) {
            const OcsGroup ocs(s, e, f);
            PutMText(p, ocs.Inside(), t->AttachmentPoint(), t->height, t->rotation, t->Attachment(),
                     attribute->mtextContent.isEmpty() ? t->textString : attribute->mtextContent, t->styleName, color);
            return;
        }
        const QString shown = ShownText(t->textString);
        // The glyphs fill the width of the extent rule: every viewer that honours textLength draws the
        // measured box; the others get as near as the scale across makes them.
        const double fontSize = FontSize(t->height);
        const double natural = TextAdvance(shown, fontSize, 1);
        const double width = t->Width();
        const double across = width > 0 && natural > 0 ? width / natural : 1;
        const OcsGroup ocs(s, e, f);
        s += "<text transform=\"";
        PutTextFrame(s, t->insertionPoint, t->rotation, across, t->obliqueAngle);
        Put(s, "\" font-size=\"", fontSize, "\"");
        if (natural > 0)
            Put(s, " textLength=\"", natural, "\" lengthAdjust=\"spacingAndGlyphs\"");
        Put(s, " font-family=\"", FaceOf(p, t->styleName), "\" fill=\"", color, "\" stroke=\"none\">", Esc{shown},
            "</text>\n");
        if (t->rotation == 0 && t->obliqueAngle == 0) { // most texts: no turn to work out
            Cover(p, ocs.Inside(), t->insertionPoint);
            Cover(p, ocs.Inside(), t->insertionPoint.x + width, t->insertionPoint.y + t->height);
        } else {
            for (const Point3& q : t->Corners())
                Cover(p, ocs.Inside(), q);
        }
    } else if (auto* ld = dynamic_cast<const Leader*>(&e)) {
        s += "<polyline points=\"";
        for (std::size_t i = 0; i < ld->vertices.size(); ++i) {
            Put(s, i ? " " : "", ld->vertices[i].x, ",", ld->vertices[i].y);
            Cover(p, f, ld->vertices[i]);
        }
        s += "\"";
        stroke();
        s += "/>\n";
        if (ld->type >= 2 && ld->vertices.size() >= 2)
            PutArrowhead(p, f, ld->arrowheadType, ld->vertices[0], ld->vertices[1], ld->arrowheadSize, color,
                         WeightMm(p, pen.weight) / f.scale);
    } else if (auto* k = dynamic_cast<const KeptEntity*>(&e)) {
        // Polylines, solids and traces in their own system; the others' is the world's.
        const OcsGroup ocs(s, e, f);
        const Frame& inside = ocs.Inside();
        if (type == acPolylineLight || std::string_view(k->DxfName()) == "POLYLINE") {
            std::vector<KeptEntity::Vertex>& vertices = p.vertices;
            k->Vertices(vertices);
            if (vertices.size() == 1) {
                Put(s, "<circle cx=\"", vertices[0].point.x, "\" cy=\"", vertices[0].point.y, "\" r=\"",
                    WeightMm(p, pen.weight) / f.scale, "\" fill=\"", color, "\" stroke=\"none\"/>\n");
                Cover(p, inside, vertices[0].point);
            } else if (vertices.size() > 1) {
                PutPolyline(p, inside, vertices, k->Closed(), stroke);
            }
            return;
        }
        const std::vector<Point3> points = k->Positions();
        if (type == acMtext && !points.empty()) {
            const double attachment = k->Value(71, 1);
            PutMText(p, f, points[0], k->Value(40, 2.5), k->MTextAngle(),
                     attachment >= 1 && attachment <= 9 ? int(attachment) : 1, k->Contents(), k->TextOf(7), color);
        } else if (type == 16 && !points.empty()) {
            PutEllipse(p, f, *k, points[0], stroke);
        } else if (points.size() == 1) {
            Put(s, "<circle cx=\"", points[0].x, "\" cy=\"", points[0].y, "\" r=\"", WeightMm(p, pen.weight) / f.scale,
                "\" fill=\"", color, "\" stroke=\"none\"/>\n");
            Cover(p, f, points[0]);
        } else if (points.size() > 1 && type != 36 && type != 26) {
            const bool filled = type == 29 || type == 34;
            s += k->Closed() ? "<polygon points=\"" : "<polyline points=\"";
            for (std::size_t i = 0; i < points.size(); ++i) {
                Put(s, i ? " " : "", points[i].x, ",", points[i].y);
                Cover(p, inside, points[i]);
            }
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
        for (const geom::Bezier& b : sp->curve.Pieces()) {
            Put(s, " C ", b.p[1].x, " ", b.p[1].y, " ", b.p[2].x, " ", b.p[2].y, " ", b.p[3].x, " ", b.p[3].y);
            // The tight box of the piece as the world sees it (a block's map keeps it a cubic piece).
            geom::Bezier world = b;
            for (geom::Vec3& q : world.p)
                q = {f.world.a * q.x + f.world.b * q.y + f.world.c, f.world.d * q.x + f.world.e * q.y + f.world.f, 0};
            const geom::Box box = world.Bounds();
            const Frame plain{};
            Cover(p, plain, box.min.x, box.min.y);
            Cover(p, plain, box.max.x, box.max.y);
        }
        s += "\"";
        stroke();
        s += "/>\n";
    } else if (auto* r = dynamic_cast<const BlockReference*>(&e)) {
        const Block* def = r->Definition();
        if (def && f.depth < 8 && def->Entities().size() <= p.budget) {
            const OcsGroup ocs(s, e, f);
            Put(s, "<g transform=\"translate(", r->insertionPoint.x, ",", r->insertionPoint.y, ") rotate(",
                r->rotation * DegPerRad, ") scale(", r->xScale, ",", r->yScale, ") translate(", -def->origin.x, ",",
                -def->origin.y, ")\">\n");
            Frame scaled = f;
            scaled.scale *= std::sqrt(std::abs(r->xScale * r->yScale));
            if (!(scaled.scale > 0))
                scaled.scale = f.scale;
            scaled.world = Then(ocs.Inside().world, BlockMap(*r, def->origin));
            PutBlock(p, *def, pen, scaled, false);
            s += "</g>\n";
        } else if (def && f.depth < 8) {
            Point3 lo, hi;
            r->Extents(lo, hi);
            Put(s, "<rect x=\"", lo.x, "\" y=\"", lo.y, "\" width=\"", hi.x - lo.x, "\" height=\"", hi.y - lo.y,
                "\" stroke=\"", color, "\" stroke-width=\"", WeightMm(p, pen.weight) / f.scale,
                "\" stroke-dasharray=\"", std::max(hi.x - lo.x, hi.y - lo.y) / 20, "\"/>\n");
            Cover(p, f, lo);
            Cover(p, f, hi);
            Cover(p, f, lo.x, hi.y);
            Cover(p, f, hi.x, lo.y);
        }
        const Frame inner{pen, f.scale, f.depth + 1, f.world};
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

// The picture as its head (which holds the extents) and its body, each written as it stands.
struct SvgParts {
    std::string head, body;
};

SvgParts SvgText(Document& doc)
{
    const ExtentsScope scope;
    Painter p{doc, {}, 1, 25, BlockEntityBudget};
    if (const Variant* v = doc.Variable(u"LTSCALE"); v && v->ToDouble() > 0)
        p.ltscale = v->ToDouble();
    if (const Variant* v = doc.Variable(u"LWDEFAULT"); v && v->ToInt() >= 0)
        p.defaultWeight = v->ToInt();
    // The entities first: the picture's box is what they drew.
    p.out.reserve(std::size_t(128) * doc.ModelSpace().Entities().size() + 512);
    // Ends and joins round, as plotted lines have them.
    p.out += "<g transform=\"scale(1,-1)\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    const Frame top;
    for (const Ptr<Entity>& e : doc.ModelSpace().Entities())
        PutEntity(p, *e, top);
    p.out += "</g>\n</svg>\n";
    Point3 lo{0, 0, 0}, hi{1, 1, 0};
    if (p.x0 <= p.x1 && std::isfinite(p.x0) && std::isfinite(p.x1) && std::isfinite(p.y0) && std::isfinite(p.y1)) {
        lo = {p.x0, p.y0, 0};
        hi = {p.x1, p.y1, 0};
    }
    const double margin = std::max({hi.x - lo.x, hi.y - lo.y, 1.0}) * 0.05;
    const double w = hi.x - lo.x + 2 * margin, h = hi.y - lo.y + 2 * margin;
    std::string head;
    Put(head, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"",
        lo.x - margin, " ", -hi.y - margin, " ", w, " ", h, "\" width=\"", w, "mm\" height=\"", h, "mm\">\n");
    return {std::move(head), std::move(p.out)};
}

} // namespace

QString SvgOf(Document& doc)
{
    const SvgParts svg = SvgText(doc);
    return QString::fromStdString(svg.head) + QString::fromStdString(svg.body);
}

bool SaveSvg(const Ptr<automation::IDispatch>& document, const QString& path, QString* error)
{
    auto* doc = dynamic_cast<Document*>(document.get());
    if (!doc) {
        if (error)
            *error = QStringLiteral("not a drawing of this host");
        return false;
    }
    const SvgParts svg = SvgText(*doc);
    safefile::Writer file(path);
    file.Append(QByteArrayView(svg.head.data(), qsizetype(svg.head.size())));
    file.Append(QByteArrayView(svg.body.data(), qsizetype(svg.body.size())));
    if (const QString why = file.Commit(); !why.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace host
