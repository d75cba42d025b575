// The parts every kind's picture shares: numbers and escapes, colours, pens and their strokes (line
// types), extents, text faces and object coordinate systems.

#include "host/SvgPainter.h"

#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Entities.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace host::picture {

namespace {

// n's last `count` digits, leading zeros included, written to end at `end`.
void PutDigits(char* end, std::uint32_t n, int count)
{
    static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    for (; count >= 2; count -= 2, n /= 100) {
        end -= 2;
        std::memcpy(end, Pairs + 2 * (n % 100), 2);
    }
    if (count)
        *--end = char('0' + n % 10);
}

} // namespace

// Ten significant digits as std::to_chars gives them (an exact tie rounds to even); the usual
// magnitudes through one scaled integer, as a picture has hundreds of thousands of numbers.
char* NumberText(char* o, double v)
{
    if (v == 0 || !std::isfinite(v)) { // no "-0"; a picture has no place for infinities
        *o = '0';
        return o + 1;
    }
    const double a = std::abs(v);
    if (a >= 1e-4 && a < 1e9) {
        static constexpr std::uint32_t Pow10[] = {1,      10,      100,      1000,      10000,
                                                  100000, 1000000, 10000000, 100000000, 1000000000};
        // Whole numbers, most of a drawing's, digit by digit.
        if (const auto whole = static_cast<std::uint32_t>(a); double(whole) == a) {
            if (v < 0)
                *o++ = '-';
            int count = 1;
            while (count < 10 && whole >= Pow10[count])
                ++count;
            o += count;
            PutDigits(o, whole, count);
            return o;
        }
        static constexpr double Tens[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1,  1e2,  1e3,  1e4,
                                          1e5,  1e6,  1e7,  1e8,  1e9, 1e10, 1e11, 1e12, 1e13};
        // 10^e <= a < 10^(e + 1): from the binary exponent b, floor(b log10 2) is e or e - 1.
        std::uint64_t bits;
        std::memcpy(&bits, &a, sizeof bits);
        int e = ((int(bits >> 52) - 1023) * 78913) >> 18;
        if (a >= Tens[e + 5])
            ++e;
        const double scaled = a * Tens[13 - e];
        const auto whole = static_cast<std::uint64_t>(scaled); // below 2^34: exact
        const double fraction = scaled - double(whole);
        // Near a tie the product's own rounding could pick the other neighbour: the exact way then.
        if (std::abs(fraction - 0.5) > 1e-5) {
            std::uint64_t n = whole + (fraction > 0.5 ? 1 : 0);
            if (n >= 10000000000) { // rounded up to the next power
                n /= 10;
                ++e;
            }
            // Ten digits, the point after the (e + 1)th; trailing zeros after the point go. Copies
            // of a fixed length, the buffers having room for them.
            char digits[32];
            PutDigits(digits + 5, std::uint32_t(n / 100000), 5);
            PutDigits(digits + 10, std::uint32_t(n % 100000), 5);
            int last = 9; // the last digit shown
            while (last > e && last > 0 && digits[last] == '0')
                --last;
            if (v < 0)
                *o++ = '-';
            if (e < 0) {
                std::memcpy(o, "0.000", 5);
                o += 1 - e;
                std::memcpy(o, digits, 16);
                return o + last + 1;
            }
            std::memcpy(o, digits, 10);
            if (last == e)
                return o + e + 1;
            o[e + 1] = '.';
            std::memcpy(o + e + 2, digits + e + 1, 16);
            return o + last + 2;
        }
    }
    return std::to_chars(o, o + NumberRoom, v, std::chars_format::general, 10).ptr;
}

void PutOne(std::string& s, double v)
{
    char buf[NumberRoom];
    s.append(buf, NumberText(buf, v));
}

char* PlainText(char* o, const QString& text)
{
    for (const QChar q : text) {
        const char16_t c = q.unicode();
        if (c < 0x80) {
            if (c < 0x20 || c == u'<' || c == u'>' || c == u'&' || c == u'"')
                return nullptr;
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && (c < 0xE000 || c >= 0xFFFE)) {
            return nullptr;
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    return o;
}

// What XML 1.0 does not allow is left out: control characters (which also mark the width tokens) but
// tabs and line breaks, U+FFFE, U+FFFF and a surrogate without its partner.
void PutOne(std::string& s, const Esc& e)
{
    if (e.text.size() <= 256) {
        char buf[3 * 256];
        if (char* end = PlainText(buf, e.text)) {
            s.append(buf, end);
            return;
        }
    }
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
    // Unturned (most entities), the extremes lie at the quarter turns.
    const bool square = vx == 0 && uy == 0;
    const double ax = square ? std::abs(ux) : std::hypot(ux, vx), ay = square ? std::abs(vy) : std::hypot(uy, vy);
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
char* WidthText(char* o, Width w)
{
    *o++ = '\x01';
    o = std::to_chars(o, o + WidthRoom - 2, w.index).ptr;
    *o++ = '\x02';
    return o;
}

void PutOne(std::string& s, Width w)
{
    char buf[WidthRoom];
    s.append(buf, WidthText(buf, w));
}

std::vector<std::string> WidthTexts(const std::vector<double>& widths, double sheetScale)
{
    std::vector<std::string> texts;
    texts.reserve(widths.size());
    for (const double w : widths) {
        char buf[NumberRoom];
        texts.emplace_back(buf, NumberText(buf, w * sheetScale));
    }
    return texts;
}

void AppendWithWidths(std::string& out, std::string_view body, const std::vector<std::string>& widths)
{
    std::size_t from = 0;
    for (std::size_t at; (at = body.find('\x01', from)) != std::string_view::npos;) {
        out.append(body, from, at - from);
        std::size_t end = at + 1;
        std::uint32_t index = 0;
        for (; end < body.size() && body[end] >= '0' && body[end] <= '9' && index < widths.size(); ++end)
            index = index * 10 + std::uint32_t(body[end] - '0');
        if (end == at + 1 || end >= body.size() || body[end] != '\x02' || index >= widths.size())
            break; // not a token: the body is not the painter's
        out += widths[index];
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

OcsGroup::OcsGroup(std::string& s, const Entity& e, const Frame& f) : s_(s), inside_(f)
{
    // Most planar entities lie in the world's plane, seen from above: no system to build.
    if (const Point3& n = e.Normal(); e.HasOcs() && !(n.x == 0 && n.y == 0 && n.z > 0))
        Open(e.Frame(), e.Elevation(), f);
}

OcsGroup::OcsGroup(std::string& s, const Ocs& o, double el, const Frame& f) : s_(s), inside_(f)
{
    Open(o, el, f);
}

void OcsGroup::Open(const Ocs& o, double el, const Frame& f)
{
    open_ = !o.IsWorld();
    if (!open_)
        return;
    Put(s_, "<g transform=\"matrix(", o.X().x, " ", o.X().y, " ", o.Y().x, " ", o.Y().y, " ", el * o.Z().x, " ",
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
