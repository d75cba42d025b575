#include "host/KeptEntity.h"

#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Entities.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace host {

namespace {

struct KeptKind {
    const char* dxfName;
    const char* entityName;
    const char* marker; // its subclass marker
    std::int32_t entityType;
    int pointCodes;     // x groups 10 .. 10 + pointCodes - 1 hold positions
    int directionCodes; // the x groups after those hold directions (turned, never moved)
    bool polyline;      // its positions repeat (vertices), joined by segments
    bool ocs;           // its positions are in its object coordinate system
};

// The kinds kept; KeptEntity::Make<index> makes one (EntityKinds.cpp lists them by DXF name).
constexpr KeptKind KeptKinds[] = {
    {"LWPOLYLINE", "AcDbPolyline", "AcDbPolyline", 24, 1, 0, true, true},
    {"MTEXT", "AcDbMText", "AcDbMText", 21, 1, 1, false, false},
    {"POINT", "AcDbPoint", "AcDbPoint", 22, 1, 0, false, false},
    {"SOLID", "AcDbSolid", "AcDbTrace", 29, 4, 0, true, true},
    {"TRACE", "AcDbTrace", "AcDbTrace", 34, 4, 0, true, true},
    {"3DFACE", "AcDbFace", "AcDbFace", 1, 4, 0, true, false},
    {"ELLIPSE", "AcDbEllipse", "AcDbEllipse", 16, 1, 1, false, false},
    {"XLINE", "AcDbXline", "AcDbXline", 36, 1, 1, false, false},
    {"RAY", "AcDbRay", "AcDbRay", 26, 1, 1, false, false},
};

constexpr double DegPerRad = 180 / std::numbers::pi;

// The groups of numbers (reals, integers): their values are parsed when read.
bool HoldsNumber(int code)
{
    return (code >= 10 && code < 100) || (code >= 110 && code < 150) || (code >= 160 && code < 180) ||
           (code >= 210 && code < 240) || (code >= 270 && code < 290) || (code >= 370 && code < 390) ||
           (code >= 400 && code < 410) || (code >= 420 && code < 430) || (code >= 440 && code < 460) ||
           (code >= 1010 && code < 1072);
}

// A plain decimal ("-12.375") of at most 15 digits, as std::from_chars reads it: its digits as an
// integer and a power of ten are both exact, so their quotient is the correctly rounded value. The
// picture asks for millions of polyline vertices.
std::optional<double> PlainDecimal(std::string_view v)
{
    static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = v.data();
    const char* const end = p + v.size();
    const bool minus = p != end && *p == '-';
    p += minus;
    std::uint64_t digits = 0;
    const char* const first = p;
    for (; p != end && unsigned(*p - '0') < 10; ++p)
        digits = digits * 10 + unsigned(*p - '0');
    const char* const point = p;
    if (p != end && *p == '.')
        for (++p; p != end && unsigned(*p - '0') < 10; ++p)
            digits = digits * 10 + unsigned(*p - '0');
    const auto places = p - point - 1; // -1: no point
    if (p != end || point == first || places == 0 || (point - first) + std::max<std::ptrdiff_t>(places, 0) > 15)
        return std::nullopt;
    const double d = double(digits) / Powers[std::max<std::ptrdiff_t>(places, 0)];
    return minus ? -d : d;
}

// A group's value as a number, as the reader takes it: blanks around it and a leading plus allowed;
// anything else, or a value out of range, counts 0.
double NumberOf(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.remove_suffix(1);
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (const auto quick = PlainDecimal(v))
        return *quick;
    double d = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && std::isfinite(d) ? d : 0;
}

// Printable ASCII without a backslash: every page reads it alike and writes it back alike.
bool Plain(std::string_view v)
{
    return std::ranges::all_of(v, [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
}

} // namespace

Ptr<Entity> KeptEntity::MakeOther(std::string_view dxfName)
{
    auto e = automation::MakePtr<KeptEntity>(-1);
    e->dxfName_ = std::string(dxfName);
    return e;
}

KeptEntity::Group KeptEntity::PlainGroup(int code, std::string_view text)
{
    const Group g{code, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size())};
    if (text.size() >= Wide || text_.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
        Raise(ErrFile, QStringLiteral("DXF: an entity's groups are too long"));
    text_ += text;
    return g;
}

KeptEntity::Group KeptEntity::TextGroup(int code, const QString& text, double number)
{
    const std::size_t units = static_cast<std::size_t>(text.size()) * sizeof(char16_t);
    if (units + sizeof number >= Wide || text_.size() + units + sizeof number > std::numeric_limits<std::uint32_t>::max())
        Raise(ErrFile, QStringLiteral("DXF: an entity's groups are too long"));
    const Group g{code, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(units + sizeof number) | Wide};
    text_.append(reinterpret_cast<const char*>(&number), sizeof number);
    text_.append(reinterpret_cast<const char*>(text.utf16()), units);
    return g;
}

KeptEntity::Group KeptEntity::NumberGroup(int code, double v)
{
    std::string text;
    AppendDxfNumber(text, v);
    return PlainGroup(code, text);
}

double KeptEntity::Number(const Group& g) const
{
    if (g.size & Wide) {
        double v;
        std::memcpy(&v, text_.data() + g.at, sizeof v);
        return v;
    }
    return HoldsNumber(g.code) ? NumberOf(std::string_view(text_).substr(g.at, g.size)) : 0.0;
}

QString KeptEntity::Text(const Group& g) const
{
    if (!(g.size & Wide))
        return QString::fromLatin1(text_.data() + g.at, static_cast<qsizetype>(g.size));
    const std::size_t units = ((g.size & ~Wide) - sizeof(double)) / sizeof(char16_t);
    QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
    std::memcpy(text.data(), text_.data() + g.at + sizeof(double), units * sizeof(char16_t));
    return text;
}

// The new text goes at the end; the old one stays until the dead bytes outweigh the live ones.
void KeptEntity::Set(Group& g, double v)
{
    garbage_ += g.size & ~Wide;
    g = NumberGroup(g.code, v);
    if (garbage_ < 256 || garbage_ < text_.size() / 2)
        return;
    std::string live;
    live.reserve(text_.size() - garbage_);
    for (Group& k : groups_) {
        const std::uint32_t at = static_cast<std::uint32_t>(live.size());
        live.append(text_, k.at, k.size & ~Wide);
        k.at = at;
    }
    text_ = std::move(live);
    garbage_ = 0;
}

std::vector<Point3> KeptEntity::Positions() const
{
    std::vector<Point3> points;
    ForEachPoint([&](Group* x, Group* y, Group* z, bool direction) {
        if (!direction)
            points.push_back({Number(*x), Number(*y), z ? Number(*z) : 0.0});
    });
    // The third and fourth corners of a solid or a trace run crosswise: in drawing order they swap.
    if (kind_ >= 0 && (KeptKinds[kind_].entityType == 29 || KeptKinds[kind_].entityType == 34) && points.size() == 4)
        std::swap(points[2], points[3]);
    return points;
}

bool KeptEntity::Closed() const
{
    const std::int32_t type = EntityType();
    // The flags are a 16-bit group; a file's value beyond it closes nothing.
    const double flags = Value(70);
    return (type != 24 && !IsPolyline()) || (flags >= 0 && flags < 65536 && (static_cast<int>(flags) & 1) != 0);
}

void KeptEntity::Vertices(std::vector<Vertex>& vertices) const
{
    vertices.clear();
    if (kind_ == 0) {
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            const Group& g = groups_[i];
            if (g.code == 10 && i + 1 < groups_.size() && groups_[i + 1].code == 20)
                vertices.push_back({{Number(g), Number(groups_[i + 1]), 0}, 0});
            else if (g.code == 42 && !vertices.empty())
                vertices.back().bulge = Number(g);
        }
    } else if (IsPolyline()) {
        // Meshes are not a line through their vertices; a spline-fit polyline shows its fit, not its frame.
        if (PolylineFlags() & (16 | 64))
            return;
        for (const Ptr<Entity>& f : followers_) {
            const auto* v = static_cast<const KeptEntity*>(f.get()); // only vertices are adopted
            if (static_cast<int>(std::clamp(v->Value(70), 0.0, 65535.0)) & 16)
                continue;
            vertices.push_back({{v->Value(10), v->Value(20), v->Value(30)}, v->Value(42)});
        }
    }
}

int KeptEntity::PolylineFlags() const
{
    return static_cast<int>(std::clamp(Value(70), 0.0, 65535.0));
}

bool KeptEntity::HasOcs() const
{
    // 3D polylines and meshes have world coordinates.
    return kind_ >= 0 ? KeptKinds[kind_].ocs : IsPolyline() && !(PolylineFlags() & (8 | 16 | 64));
}

double KeptEntity::Elevation() const
{
    // A light polyline's group 38; a polyline's z of its point 10, whose x and y are 0; a solid's first
    // corner, or group 38 of an older file that gave the corners no z.
    if (kind_ == 0)
        return Value(38);
    return IsPolyline() ? Value(30) : Value(30, Value(38));
}

std::optional<KeptEntity::BulgeArc> KeptEntity::ArcOf(const Point3& a, const Point3& b, double bulge)
{
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    if (bulge == 0 || !std::isfinite(bulge) || !(chord > 0))
        return std::nullopt;
    // The bulge is the tangent of a quarter of the included angle, positive counter-clockwise; the
    // centre lies off the chord's middle along its left normal (right for a negative bulge).
    const double included = 4 * std::atan(bulge);
    const double along = chord / 2 * (1 - bulge * bulge) / (2 * bulge);
    BulgeArc arc;
    arc.center = {(a.x + b.x) / 2 - along * (b.y - a.y) / chord, (a.y + b.y) / 2 + along * (b.x - a.x) / chord, 0};
    arc.radius = chord / (2 * std::sin(std::abs(included) / 2));
    const Point3& from = bulge > 0 ? a : b;
    arc.start = std::atan2(from.y - arc.center.y, from.x - arc.center.x);
    arc.sweep = std::abs(included);
    return arc;
}

double KeptEntity::MTextAngle() const
{
    // The text's own groups: its embedded object's (after group 101) has its insertion point in 11.
    const auto own = std::ranges::find(groups_, 101, &Group::code);
    if (std::any_of(groups_.begin(), own, [](const Group& g) { return g.code == 11; })) {
        const Point3 d = Direction();
        return std::atan2(d.y, d.x);
    }
    return Value(50) / DegPerRad;
}

double KeptEntity::Value(int code, double otherwise) const
{
    for (const Group& g : groups_)
        if (g.code == code)
            return Number(g);
    return otherwise;
}

QString KeptEntity::TextOf(int code) const
{
    for (const Group& g : groups_)
        if (g.code == code)
            return Text(g);
    return {};
}

Point3 KeptEntity::Direction() const
{
    std::optional<Point3> d;
    ForEachPoint([&](Group* x, Group* y, Group* z, bool direction) {
        if (direction && !d)
            d = {Number(*x), Number(*y), z ? Number(*z) : 0.0};
    });
    return d.value_or(Point3{1, 0, 0});
}

QString KeptEntity::Contents() const
{
    QString text;
    for (int code : {3, 1}) // the text runs over groups 3 and ends with group 1
        for (const Group& g : groups_)
            if (g.code == code)
                text += Text(g);
    return text;
}

QString KeptEntity::PlainText() const
{
    QString text = Contents();
    // Paragraph breaks to blanks, format codes and braces out: enough for a picture.
    text.replace(QStringLiteral("\\P"), QStringLiteral(" "));
    text.remove(QRegularExpression(QStringLiteral("\\\\[A-Za-z][^;\\\\]*;")));
    text.remove(u'{');
    text.remove(u'}');
    return text;
}

Ptr<KeptEntity> KeptEntity::MakeMText(const Point3& Insertion, double Height, double Rotation, std::int32_t Attachment,
                                      const QString& Style, const QString& Contents)
{
    auto m = automation::MakePtr<KeptEntity>(1);
    auto& g = m->groups_;
    g = {m->PlainGroup(100, "AcDbMText"),
         m->NumberGroup(10, Insertion.x),
         m->NumberGroup(20, Insertion.y),
         m->NumberGroup(30, Insertion.z),
         m->NumberGroup(40, Height),
         m->NumberGroup(41, 0),
         m->PlainGroup(71, std::to_string(Attachment)),
         m->PlainGroup(72, "1")};
    // The texts as given: TextOf gives them back whatever they hold.
    const auto text = [&](int code, const QString& t) { return m->TextGroup(code, t, 0); };
    // Groups hold at most 250 characters: the text runs over groups 3 and ends with group 1. A piece
    // never ends inside a surrogate pair; codes may run across pieces, as the format allows.
    constexpr qsizetype piece = 200;
    qsizetype at = 0;
    while (Contents.size() - at > piece) {
        qsizetype n = piece;
        if (Contents[at + n - 1].isHighSurrogate())
            --n;
        g.push_back(text(3, Contents.mid(at, n)));
        at += n;
    }
    g.push_back(text(1, Contents.mid(at)));
    g.push_back(text(7, Style));
    g.insert(g.end(),
             {m->NumberGroup(11, std::cos(Rotation)), m->NumberGroup(21, std::sin(Rotation)), m->NumberGroup(31, 0)});
    return m;
}

std::int32_t KeptEntity::EntityType() const
{
    return kind_ >= 0 ? KeptKinds[kind_].entityType : 0;
}
const char* KeptEntity::EntityName() const
{
    return kind_ >= 0 ? KeptKinds[kind_].entityName : entityName_.empty() ? "AcDbEntity" : entityName_.c_str();
}
const char* KeptEntity::DxfName() const
{
    return kind_ >= 0 ? KeptKinds[kind_].dxfName : dxfName_.c_str();
}

namespace {
enum : DISPID { mRotation = KindMemberBase };
} // namespace

const MemberTable& KeptEntity::Members() const
{
    static const MemberTable table = EntityMembers({});
    static const MemberTable mtext = EntityMembers({{"Rotation", mRotation}});
    return kind_ == 1 ? mtext : table;
}

Variant KeptEntity::InvokeKind(DISPID id, std::uint16_t flags, const Args& args)
{
    if (kind_ != 1 || id != mRotation)
        throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
    // In radians, as the automation model has it; the file's group 50 holds degrees.
    if (!IsPut(flags))
        return Variant(MTextAngle());
    const double angle = NormalizeAngle(ToFinite(PutValue(args)));
    bool direction = false, degrees = false, embedded = false;
    for (Group& g : groups_) {
        embedded = embedded || g.code == 101;
        // The embedded object (columns) keeps its direction in 10 and 20.
        if ((g.code == 11 || g.code == 21) && !embedded) {
            Set(g, g.code == 11 ? std::cos(angle) : std::sin(angle));
            direction = true;
        } else if ((g.code == 10 || g.code == 20) && embedded) {
            Set(g, g.code == 10 ? std::cos(angle) : std::sin(angle));
        } else if (g.code == 50) {
            Set(g, angle * DegPerRad);
            degrees = true;
        }
    }
    if (!direction && !degrees)
        groups_.push_back(NumberGroup(50, angle * DegPerRad));
    return {};
}

void KeptEntity::WriteDxf(DxfWriter& out) const
{
    // Groups read without subclass markers (older files) or made by the host take the kind's marker.
    if (kind_ >= 0 && std::ranges::none_of(groups_, [](const Group& g) { return g.code == 100; }))
        out.Group(100, KeptKinds[kind_].marker);
    for (const Group& g : groups_)
        if (g.size & Wide)
            out.Group(g.code, Text(g));
        else
            out.Group(g.code, std::string_view(text_).substr(g.at, g.size));
}

bool KeptEntity::ReadDxf(const DxfGroup& group)
{
    if (group.code == 100 && entityName_.empty())
        entityName_ = std::string(group.value);
    // The extrusion is modelled by the entity and kept as read too, for writing back as it came.
    if ((kind_ >= 0 ? KeptKinds[kind_].ocs : IsPolyline()) && group.code >= 210 && group.code <= 230)
        ReadNormalDxf(group);
    if (groups_.empty()) { // room for a light polyline of four vertices
        groups_.reserve(12);
        text_.reserve(56);
    }
    groups_.push_back(Plain(group.value) ? PlainGroup(group.code, group.value)
                                         : TextGroup(group.code, group.Text(),
                                                     HoldsNumber(group.code) ? NumberOf(group.value) : 0.0));
    return true;
}

void KeptEntity::EndReadDxf()
{
    // Release 12 gives a solid's or a trace's plane by group 38, which later versions, ours among them,
    // no longer read: the corners take it as their z.
    if ((kind_ == 3 || kind_ == 4) && std::ranges::any_of(groups_, [](const Group& g) { return g.code == 38; }))
        GiveCornersZ();
}

void KeptEntity::GiveCornersZ()
{
    const double z = Elevation();
    std::erase_if(groups_, [&](const Group& g) {
        if (g.code == 38)
            garbage_ += g.size & ~Wide;
        return g.code == 38;
    });
    for (std::size_t i = 0; i + 1 < groups_.size(); ++i) {
        const int c = groups_[i].code;
        if (c >= 10 && c < 14 && groups_[i + 1].code == c + 10 &&
            (i + 2 == groups_.size() || groups_[i + 2].code != c + 20))
            groups_.insert(groups_.begin() + std::ptrdiff_t(i + 2), NumberGroup(c + 20, z));
    }
}

void KeptEntity::WriteDxfFollowers(DxfWriter& out) const
{
    const bool paper = Owner() && Owner()->IsPaperSpace();
    for (const Ptr<Entity>& f : followers_)
        WriteEntityDxf(out, *f, Handle(), paper);
    if (Ends())
        end_.Write(out, *this);
}

bool KeptEntity::AdoptDxfFollower(Ptr<Entity> follower)
{
    if (!IsPolyline() || hasEnd_)
        return false;
    auto* vertex = dynamic_cast<KeptEntity*>(follower.get());
    if (!vertex || vertex->dxfName_ != "VERTEX")
        return false;
    followers_.push_back(std::move(follower));
    return true;
}

bool KeptEntity::AdoptDxfEnd(Ptr<Entity> end)
{
    if (!IsPolyline() || hasEnd_)
        return false;
    hasEnd_ = true;
    end_.read = std::move(end);
    return true;
}

void KeptEntity::RenumberFollowers(const std::function<std::uint64_t(std::uint64_t)>& fix)
{
    for (const Ptr<Entity>& f : followers_)
        f->SetHandle(fix(f->Handle()));
    if (Ends())
        end_.Renumber(fix);
}

void KeptEntity::AttachFollowers()
{
    Document* doc = Doc();
    if (!doc)
        return;
    for (const Ptr<Entity>& f : followers_)
        if (!f->Handle())
            f->SetHandle(doc->NewHandle());
    if (Ends())
        end_.Attach(*doc);
}

std::pair<int, int> KeptEntity::PointCodes() const
{
    if (kind_ >= 0)
        return {KeptKinds[kind_].pointCodes, KeptKinds[kind_].directionCodes};
    return {dxfName_ == "VERTEX" ? 1 : 0, 0};
}

// Calls f(x, y, z, direction) with pointers to the value strings of every point the groups hold.
template <class F> void KeptEntity::ForEachPoint(F&& f) const
{
    const auto [positions, directions] = PointCodes();
    // A multiline text's embedded object (columns, after group 101) holds its direction in group 10
    // and its insertion point in 11: the other way round.
    bool swapped = false;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        const int c = groups_[i].code;
        swapped = swapped || (c == 101 && kind_ == 1);
        if (c < 10 || c >= 10 + positions + directions)
            continue;
        const Group* y = nullptr;
        const Group* z = nullptr;
        if (i + 1 < groups_.size() && groups_[i + 1].code == c + 10)
            y = &groups_[i + 1];
        if (y && i + 2 < groups_.size() && groups_[i + 2].code == c + 20)
            z = &groups_[i + 2];
        if (y)
            f(const_cast<Group*>(&groups_[i]), const_cast<Group*>(y), const_cast<Group*>(z),
              (c >= 10 + positions) != swapped);
    }
}

void KeptEntity::SetGroup(int code, double value, int before)
{
    const auto at = std::ranges::find_if(groups_, [&](const Group& g) { return g.code == code; });
    if (at != groups_.end())
        Set(*at, value);
    else
        groups_.insert(std::ranges::find_if(groups_, [&](const Group& g) { return g.code == before; }),
                       NumberGroup(code, value));
}

void KeptEntity::Transform(const Affine& m)
{
    ChangeOcs(HasOcs() ? TurnOcs(m) : OcsChange{Ocs(), Ocs(), m, m.rotation, std::nullopt});
    // Text heights and widths, polyline widths scale with the map; a text's own angle turns with it.
    if (IsPolyline()) {
        // Its default widths and each vertex's.
        auto widths = [&](KeptEntity& k) {
            for (Group& g : k.groups_)
                if (m.scale != 1 && (g.code == 40 || g.code == 41))
                    k.Set(g, k.Number(g) * m.scale);
        };
        widths(*this);
        for (const Ptr<Entity>& f : followers_)
            widths(*static_cast<KeptEntity*>(f.get()));
        return;
    }
    // A multiline text's, an ellipse's or a point's extrusion is a world direction, which turns with the
    // map; a text's angle is given in the system of it, which turns by what the map does to its x axis.
    double turn = m.rotation;
    if (kind_ >= 0 && !KeptKinds[kind_].ocs) {
        Point3 n = Extrusion();
        turn = TurnedOcs(n, m).turn;
        for (Group& g : groups_)
            if (g.code == 210 || g.code == 220 || g.code == 230)
                Set(g, g.code == 210 ? n.x : g.code == 220 ? n.y : n.z);
    }
    const std::int32_t type = EntityType();
    if (type != 21 && type != 24)
        return;
    for (Group& g : groups_) {
        if (m.scale != 1 && (g.code == 40 || g.code == 41 || g.code == 43))
            Set(g, Number(g) * m.scale);
        else if (type == 21 && g.code == 50 && turn != 0)
            Set(g, NormalizeAngle(Number(g) / DegPerRad + turn) * DegPerRad); // in degrees, as written
    }
    // A text that gave neither its direction nor its angle ran along its system's x axis: it gains the angle.
    const auto own = std::ranges::find(groups_, 101, &Group::code);
    if (type == 21 && turn != 0 &&
        std::none_of(groups_.begin(), own, [](const Group& g) { return g.code == 11 || g.code == 50; }))
        SetGroup(50, NormalizeAngle(turn) * DegPerRad, 101);
}

Point3 KeptEntity::Extrusion() const
{
    return {Value(210, 0), Value(220, 0), Value(230, 1)};
}

std::pair<Point3, Point3> KeptEntity::EllipseAxes() const
{
    // The minor axis stands square to the major one and the extrusion, ratio times as long.
    const Point3 u = Direction(), n = Extrusion();
    const Point3 w{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
    const double wl = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    const double k = wl > 0 && std::isfinite(wl) ? Value(40, 1) * std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z) / wl : 0;
    return {u, {w.x * k, w.y * k, w.z * k}};
}

void KeptEntity::ChangeOcs(const OcsChange& c)
{
    // Points in the entity's own system go through the world and back into the (turned) system; a
    // polyline's vertices lie at its elevation, whatever z they carry.
    const bool plane = HasOcs();
    if (plane && !IsPolyline() && kind_ != 0)
        GiveCornersZ(); // a solid's corners carry the plane's new height, which the file may have left out
    const double elevation = plane ? Elevation() : 0;
    double newElevation = elevation;
    auto change = [&](KeptEntity& k) {
        k.ForEachPoint([&](Group* x, Group* y, Group* z, bool direction) {
            Point3 p{k.Number(*x), k.Number(*y), z ? k.Number(*z) : elevation};
            if (direction) {
                // Directions turn and scale with the map but do not move: the map applied to the vector.
                const Point3 o = c.m.Apply({}), q = c.m.Apply(p);
                p = {q.x - o.x, q.y - o.y, p.z * c.m.scale};
            } else {
                if (plane && (IsPolyline() || !z))
                    p.z = elevation;
                p = c.Apply(p);
                newElevation = p.z;
            }
            k.Set(*x, p.x);
            k.Set(*y, p.y);
            if (z)
                k.Set(*z, p.z);
        });
    };
    change(*this);
    for (const Ptr<Entity>& f : followers_)
        change(*static_cast<KeptEntity*>(f.get())); // only vertices are adopted
    if (!plane)
        return;
    if (c.from.Z() != c.to.Z())
        for (int code : {210, 220, 230})
            SetGroup(code, code == 210 ? Normal().x : code == 220 ? Normal().y : Normal().z, -1);
    if (newElevation == elevation || (!IsPolyline() && kind_ != 0))
        return;
    if (kind_ == 0) {
        SetGroup(38, newElevation, 10);
        return;
    }
    // A polyline's elevation is the z of its point 10; one that left the z out, or the point, gains it.
    auto find = [&](int code) { return std::ranges::find_if(groups_, [&](const Group& g) { return g.code == code; }); };
    if (const auto z = find(30); z != groups_.end())
        Set(*z, newElevation);
    else if (const auto y = find(20); y != groups_.end())
        groups_.insert(std::next(y), NumberGroup(30, newElevation));
    else
        groups_.insert(find(70), {NumberGroup(10, 0), NumberGroup(20, 0), NumberGroup(30, newElevation)});
}

template <class F> void KeptEntity::ForEachPosition(F&& f) const
{
    const bool plane = HasOcs();
    const Ocs ocs = plane ? Frame() : Ocs();
    const double elevation = plane ? Elevation() : 0;
    auto each = [&](const KeptEntity& k) {
        k.ForEachPoint([&](Group* x, Group* y, Group* z, bool direction) {
            if (!direction)
                f(ocs.ToWorld({k.Number(*x), k.Number(*y), z && !(plane && IsPolyline()) ? k.Number(*z) : elevation}));
        });
    };
    each(*this);
    for (const Ptr<Entity>& vertex : followers_)
        each(*static_cast<const KeptEntity*>(vertex.get()));
}

template <class Line, class Round> void KeptEntity::ForEachSegment(Line&& line, Round&& round) const
{
    const Ocs ocs = HasOcs() ? Frame() : Ocs();
    const double elevation = HasOcs() ? Elevation() : 0;
    std::vector<Vertex> v;
    Vertices(v);
    const std::size_t n = v.size();
    for (std::size_t i = 0; n > 1 && i < (Closed() ? n : n - 1); ++i) {
        Point3 a = v[i].point, b = v[(i + 1) % n].point;
        if (HasOcs())
            a.z = b.z = elevation;
        if (const auto arc = ArcOf(a, b, v[i].bulge))
            round(ocs, Point3{arc->center.x, arc->center.y, a.z}, *arc);
        else
            line(ocs.ToWorld(a), ocs.ToWorld(b));
    }
}

double KeptEntity::DistanceTo(const Point3& world) const
{
    double best = std::numeric_limits<double>::infinity();
    ForEachPosition([&](const Point3& q) { best = std::min(best, std::hypot(world.x - q.x, world.y - q.y)); });
    if (kind_ == 0 || IsPolyline()) {
        ForEachSegment([&](const Point3& a, const Point3& b) { best = std::min(best, DistanceToSegment(world, a, b)); },
                       [&](const Ocs& ocs, const Point3& center, const BulgeArc& arc) {
                           best =
                               std::min(best, DistanceToOcsArc(ocs, world, center, arc.radius, arc.start, arc.sweep));
                       });
    } else if (kind_ >= 0 && KeptKinds[kind_].polyline) {
        // The corners in drawing order, the last joined to the first.
        const Ocs ocs = HasOcs() ? Frame() : Ocs();
        std::vector<Point3> corners = Positions();
        for (Point3& q : corners)
            q = ocs.ToWorld(q);
        for (std::size_t i = 0; i + 1 < corners.size(); ++i)
            best = std::min(best, DistanceToSegment(world, corners[i], corners[i + 1]));
        if (corners.size() > 2)
            best = std::min(best, DistanceToSegment(world, corners.back(), corners.front()));
    }
    return best;
}

void KeptEntity::Extents(Point3& lo, Point3& hi) const
{
    bool any = false;
    auto add = [&](const Point3& q) {
        lo = any ? Point3{std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)} : q;
        hi = any ? Point3{std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)} : q;
        any = true;
    };
    if (kind_ == 6) {
        EllipseExtents(add);
        return;
    }
    ForEachPosition(add);
    if (!any) {
        lo = hi = {};
        return;
    }
    // The arcs of bulged segments reach beyond their vertices.
    if (kind_ == 0 || IsPolyline())
        ForEachSegment([](const Point3&, const Point3&) {},
                       [&](const Ocs& ocs, const Point3& center, const BulgeArc& arc) {
                           Point3 a, b;
                           OcsArcExtents(ocs, center, arc.radius, arc.start, arc.sweep, a, b);
                           add(a);
                           add(b);
                       });
}

template <class F> void KeptEntity::EllipseExtents(F&& add) const
{
    // The ends and, for each world coordinate, the parameters where c + u cos t + v sin t turns.
    Point3 c;
    ForEachPosition([&](const Point3& q) { c = q; });
    const auto [u, v] = EllipseAxes();
    const double t0 = Value(41, 0), t1 = Value(42, 2 * std::numbers::pi);
    const double sweep = !std::isfinite(t1 - t0) || std::abs(t1 - t0) >= 2 * std::numbers::pi - 1e-9
                             ? 2 * std::numbers::pi
                             : NormalizeAngle(t1 - t0);
    auto at = [&](double t) {
        const double cs = std::cos(t), sn = std::sin(t);
        add(Point3{c.x + u.x * cs + v.x * sn, c.y + u.y * cs + v.y * sn, c.z + u.z * cs + v.z * sn});
    };
    const bool full = sweep == 0 || sweep >= 2 * std::numbers::pi;
    at(t0);
    if (!full)
        at(t0 + sweep);
    for (const auto& [a, b] : {std::pair{u.x, v.x}, std::pair{u.y, v.y}, std::pair{u.z, v.z}})
        for (double t : {std::atan2(b, a), std::atan2(b, a) + std::numbers::pi})
            if (full || NormalizeAngle(t - t0) <= sweep)
                at(t);
}

} // namespace host
