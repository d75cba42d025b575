// The parts every kind's picture shares: numbers and escapes, colours, pens and their strokes (line
// types), extents, text faces and object coordinate systems.

#include "host/SvgPainter.h"

#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Entities.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace host::picture {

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
// What XML 1.0 does not allow is left out: control characters (which also mark the width tokens) but
// tabs and line breaks, U+FFFE, U+FFFF and a surrogate without its partner.
void PutOne(std::string& s, const Esc& e)
{
    auto odd = [](QChar c) {
        return c == u'<' || c == u'>' || c == u'&' || c == u'"' || c.unicode() < 0x20 ||
               (c.unicode() >= 0xD800 && (c.isSurrogate() || c.unicode() >= 0xFFFE));
    };
    if (std::ranges::none_of(e.text, odd)) {
        s += e.text.toStdString();
        return;
    }
    QString kept;
    kept.reserve(e.text.size());
    const qsizetype n = e.text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = e.text[i];
        if (c.isHighSurrogate() && i + 1 < n && e.text[i + 1].isLowSurrogate()) {
            kept += c;
            kept += e.text[++i];
        } else if ((c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && !c.isSurrogate() &&
                   c.unicode() < 0xFFFE) {
            kept += c;
        }
    }
    s += kept.toHtmlEscaped().toStdString();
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

void CoverEllipse(Painter& p, const Frame& f, const Point3& c, const Point3& u, const Point3& v, double t0,
                  double sweep, const std::array<Point3, 2>* ends)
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
              const std::array<Point3, 2>* ends)
{
    CoverEllipse(p, f, c, {r, 0, 0}, {0, r, 0}, t0, sweep, ends);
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

// ---- Pens and strokes ---------------------------------------------------------------------------

namespace {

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

} // namespace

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
        p.kind = Named(e.Linetype(), "ByBlock")                             ? Painter::ByBlock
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

Width WidthOf(Painter& p, std::int32_t weight, double scale)
{
    if (weight < 0)
        weight = p.defaultWeight;
    const double mm = std::max(weight, 5) / 100.0 / scale; // the thinnest plotted line for 0
    const auto [at, added] = p.widthIndex.try_emplace(mm, std::uint32_t(p.widths.size()));
    if (added)
        p.widths.push_back(mm);
    return {at->second};
}

// A token is the index between the two control characters no text of the picture holds.
void PutOne(std::string& s, Width w)
{
    char buf[16];
    buf[0] = '\x01';
    const auto r = std::to_chars(buf + 1, buf + sizeof buf - 1, w.index);
    *r.ptr = '\x02';
    s.append(buf, r.ptr + 1);
}

void AppendWithWidths(std::string& out, std::string_view body, const std::vector<double>& widths, double sheetScale)
{
    std::size_t from = 0;
    for (std::size_t at; (at = body.find('\x01', from)) != std::string_view::npos;) {
        out.append(body, from, at - from);
        const std::size_t end = body.find('\x02', at);
        std::uint32_t index = 0;
        if (end == std::string_view::npos ||
            std::from_chars(body.data() + at + 1, body.data() + end, index).ptr != body.data() + end ||
            index >= widths.size())
            break; // not a token: the body is not the painter's
        PutOne(out, widths[index] * sheetScale);
        from = end + 1;
    }
    out.append(body, from);
}

namespace {

void PutStrokeText(Painter& p, std::string& out, const Pen& pen, double k, double scale)
{
    Put(out, " stroke=\"", ColorOf(pen.aci), "\" stroke-width=\"", WidthOf(p, pen.weight, scale), "\"");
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

} // namespace

// The last stroke's attributes are kept: neighbours mostly share their pen.
void PutStroke(Painter& p, const Pen& pen, const Entity& e, const Frame& f)
{
    const double k = p.ltscale * e.LinetypeScale();
    StrokeKey key{pen.aci, pen.weight, pen.linetype, pen.linetype && pen.linetype->pattern.size() >= 2 ? k : 0,
                  f.scale};
    if (!p.strokeFound || !(key == p.strokeKey)) {
        p.stroke.clear();
        PutStrokeText(p, p.stroke, pen, k, f.scale);
        p.strokeKey = key;
        p.strokeFound = true;
    }
    p.out += p.stroke;
}

void PutDot(Painter& p, const Frame& f, const Point3& at, const Pen& pen)
{
    Put(p.out, "<circle cx=\"", at.x, "\" cy=\"", at.y, "\" r=\"", WidthOf(p, pen.weight, f.scale), "\" fill=\"",
        ColorOf(pen.aci), "\" stroke=\"none\"/>\n");
    Cover(p, f, at);
}

std::optional<double> KeptNumber(const Entity& e, int code, std::string_view marker)
{
    const KeptGroups* k = e.Kept();
    if (!k)
        return std::nullopt;
    for (const auto& [subclass, g] : k->groups)
        if (g.code == code && (subclass == marker || subclass.empty())) {
            try {
                return DxfGroup{code, g.value}.Double();
            } catch (const automation::Exception&) {
                return std::nullopt;
            }
        }
    return std::nullopt;
}

// ---- Object coordinate systems ------------------------------------------------------------------

OcsGroup::OcsGroup(std::string& s, const Entity& e, const Frame& f)
    : OcsGroup(s, e.HasOcs() ? e.Frame() : Ocs(), e.HasOcs() ? e.Elevation() : 0, f)
{
}

OcsGroup::OcsGroup(std::string& s, const Ocs& o, double el, const Frame& f) : s_(s), open_(!o.IsWorld()), inside_(f)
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

} // namespace host::picture
