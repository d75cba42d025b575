#include "host/KeptEntity.h"

#include "host/Document.h"
#include "host/Dxf.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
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
};

// The kinds kept; KeptEntity::Make<index> makes one (EntityKinds.cpp lists them by DXF name).
constexpr KeptKind KeptKinds[] = {
    {"LWPOLYLINE", "AcDbPolyline", "AcDbPolyline", 24, 1, 0, true},
    {"MTEXT", "AcDbMText", "AcDbMText", 21, 1, 1, false},
    {"POINT", "AcDbPoint", "AcDbPoint", 22, 1, 0, false},
    {"SOLID", "AcDbSolid", "AcDbTrace", 29, 4, 0, true},
    {"TRACE", "AcDbTrace", "AcDbTrace", 34, 4, 0, true},
    {"3DFACE", "AcDbFace", "AcDbFace", 1, 4, 0, true},
    {"ELLIPSE", "AcDbEllipse", "AcDbEllipse", 16, 1, 1, false},
    {"XLINE", "AcDbXline", "AcDbXline", 36, 1, 1, false},
    {"RAY", "AcDbRay", "AcDbRay", 26, 1, 1, false},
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
    double d = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && std::isfinite(d) ? d : 0;
}


} // namespace

Ptr<Entity> KeptEntity::MakeOther(std::string_view dxfName)
{
    auto e = automation::MakePtr<KeptEntity>(-1);
    e->dxfName_ = std::string(dxfName);
    return e;
}

KeptEntity::Group KeptEntity::NumberGroup(int code, double v)
{
    return {code, QString::fromStdString(DxfNumber(v)), std::isfinite(v) ? v : 0.0};
}

void KeptEntity::Set(Group& g, double v)
{
    g = NumberGroup(g.code, v);
}

std::vector<Point3> KeptEntity::Positions() const
{
    std::vector<Point3> points;
    ForEachPoint([&](Group* x, Group* y, Group* z, bool direction) {
        if (!direction)
            points.push_back({x->number, y->number, z ? z->number : 0.0});
    });
    // A solid's third and fourth corners run crosswise: in drawing order they swap.
    if (kind_ >= 0 && KeptKinds[kind_].entityType == 29 && points.size() == 4)
        std::swap(points[2], points[3]);
    return points;
}

bool KeptEntity::Closed() const
{
    const std::int32_t type = EntityType();
    // The flags are a 16-bit group; a file's value beyond it closes nothing.
    const double flags = Value(70);
    return (type != 24 && dxfName_ != "POLYLINE") || (flags >= 0 && flags < 65536 && (static_cast<int>(flags) & 1) != 0);
}

void KeptEntity::Vertices(std::vector<Vertex>& vertices) const
{
    vertices.clear();
    if (kind_ == 0) {
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            const Group& g = groups_[i];
            if (g.code == 10 && i + 1 < groups_.size() && groups_[i + 1].code == 20)
                vertices.push_back({{g.number, groups_[i + 1].number, 0}, 0});
            else if (g.code == 42 && !vertices.empty())
                vertices.back().bulge = g.number;
        }
    } else if (dxfName_ == "POLYLINE") {
        // Meshes are not a line through their vertices; a spline-fit polyline shows its fit, not its frame.
        const int flags = static_cast<int>(std::clamp(Value(70), 0.0, 65535.0));
        if (flags & (16 | 64))
            return;
        for (const Ptr<Entity>& f : followers_) {
            const auto* v = static_cast<const KeptEntity*>(f.get()); // only vertices are adopted
            if (static_cast<int>(std::clamp(v->Value(70), 0.0, 65535.0)) & 16)
                continue;
            vertices.push_back({{v->Value(10), v->Value(20), v->Value(30)}, v->Value(42)});
        }
    }
}

Ocs KeptEntity::PlaneOf(double& elevation) const
{
    elevation = 0;
    const bool light = kind_ == 0, polyline = dxfName_ == "POLYLINE";
    if (!light && !polyline)
        return Ocs();
    if (polyline && (static_cast<int>(std::clamp(Value(70), 0.0, 65535.0)) & (8 | 16 | 64)))
        return Ocs(); // 3D polylines and meshes have world coordinates
    elevation = light ? Value(38) : Value(30);
    return Ocs({Value(210, 0), Value(220, 0), Value(230, 1)});
}

double KeptEntity::MTextAngle() const
{
    if (std::ranges::any_of(groups_, [](const Group& g) { return g.code == 11; })) {
        const Point3 d = Direction();
        return std::atan2(d.y, d.x);
    }
    return Value(50) / DegPerRad;
}

double KeptEntity::Value(int code, double otherwise) const
{
    for (const Group& g : groups_)
        if (g.code == code)
            return g.number;
    return otherwise;
}

QString KeptEntity::TextOf(int code) const
{
    for (const Group& g : groups_)
        if (g.code == code)
            return g.text;
    return {};
}

Point3 KeptEntity::Direction() const
{
    Point3 d{1, 0, 0};
    ForEachPoint([&](Group* x, Group* y, Group*, bool direction) {
        if (direction)
            d = {x->number, y->number, 0};
    });
    return d;
}

QString KeptEntity::Contents() const
{
    QString text;
    for (int code : {3, 1}) // the text runs over groups 3 and ends with group 1
        for (const Group& g : groups_)
            if (g.code == code)
                text += g.text;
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
    g = {{100, QStringLiteral("AcDbMText")},
         NumberGroup(10, Insertion.x),
         NumberGroup(20, Insertion.y),
         NumberGroup(30, Insertion.z),
         NumberGroup(40, Height),
         NumberGroup(41, 0),
         {71, QString::number(Attachment), double(Attachment)},
         {72, QStringLiteral("1"), 1}};
    // Groups hold at most 250 characters: the text runs over groups 3 and ends with group 1. A piece
    // never ends inside a surrogate pair; codes may run across pieces, as the format allows.
    constexpr qsizetype piece = 200;
    qsizetype at = 0;
    while (Contents.size() - at > piece) {
        qsizetype n = piece;
        if (Contents[at + n - 1].isHighSurrogate())
            --n;
        g.push_back({3, Contents.mid(at, n)});
        at += n;
    }
    g.push_back({1, Contents.mid(at)});
    g.push_back({7, Style});
    g.insert(g.end(), {NumberGroup(11, std::cos(Rotation)), NumberGroup(21, std::sin(Rotation)), NumberGroup(31, 0)});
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
    bool direction = false, degrees = false;
    for (Group& g : groups_) {
        if (g.code == 11 || g.code == 21) {
            Set(g, g.code == 11 ? std::cos(angle) : std::sin(angle));
            direction = true;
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
        out.Group(g.code, g.text);
}

bool KeptEntity::ReadDxf(const DxfGroup& group)
{
    if (group.code == 100 && entityName_.empty())
        entityName_ = std::string(group.value);
    groups_.push_back({group.code, group.Text(), HoldsNumber(group.code) ? NumberOf(group.value) : 0.0});
    return true;
}

void KeptEntity::WriteDxfFollowers(DxfWriter& out) const
{
    const bool paper = Owner() && Owner()->IsPaperSpace();
    for (const Ptr<Entity>& f : followers_)
        WriteEntityDxf(out, *f, Handle(), paper);
    if (!Ends())
        return;
    out.Group(0, "SEQEND");
    out.Hex(5, end_);
    out.Hex(330, Handle());
    out.Group(100, "AcDbEntity");
    if (paper)
        out.Int(67, 1);
    out.Group(8, Layer());
}

bool KeptEntity::AdoptDxfFollower(Ptr<Entity> follower)
{
    auto* vertex = dynamic_cast<KeptEntity*>(follower.get());
    if (dxfName_ != "POLYLINE" || hasEnd_ || !vertex || vertex->dxfName_ != "VERTEX")
        return false;
    followers_.push_back(std::move(follower));
    return true;
}

bool KeptEntity::AdoptDxfEnd(std::uint64_t handle)
{
    if (dxfName_ != "POLYLINE" || hasEnd_)
        return false;
    hasEnd_ = true;
    end_ = handle;
    return true;
}

void KeptEntity::RenumberFollowers(const std::function<std::uint64_t(std::uint64_t)>& fix)
{
    for (const Ptr<Entity>& f : followers_)
        f->SetHandle(fix(f->Handle()));
    if (Ends())
        end_ = fix(end_);
}

void KeptEntity::AttachFollowers()
{
    Document* doc = Doc();
    if (!doc)
        return;
    for (const Ptr<Entity>& f : followers_)
        if (!f->Handle())
            f->SetHandle(doc->NewHandle());
    if (Ends() && !end_)
        end_ = doc->NewHandle();
}

// Calls f(x, y, z, direction) with pointers to the value strings of every point the groups hold.
template <class F> void KeptEntity::ForEachPoint(F&& f) const
{
    if (kind_ < 0)
        return;
    const KeptKind& k = KeptKinds[kind_];
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        const int c = groups_[i].code;
        if (c < 10 || c >= 10 + k.pointCodes + k.directionCodes)
            continue;
        const Group* y = nullptr;
        const Group* z = nullptr;
        if (i + 1 < groups_.size() && groups_[i + 1].code == c + 10)
            y = &groups_[i + 1];
        if (y && i + 2 < groups_.size() && groups_[i + 2].code == c + 20)
            z = &groups_[i + 2];
        if (y)
            f(const_cast<Group*>(&groups_[i]), const_cast<Group*>(y), const_cast<Group*>(z), c >= 10 + k.pointCodes);
    }
}

void KeptEntity::Transform(const Affine& m)
{
    // A polyline's vertices lie in its own plane: through the world and back into the plane, which a
    // turn about the world's Z turns when it is tilted.
    double elevation = 0;
    const Ocs plane = kind_ == 0 ? PlaneOf(elevation) : Ocs();
    Ocs turned = plane;
    if (!plane.IsWorld()) {
        Point3 n{Value(210, 0), Value(220, 0), Value(230, 1)};
        if (m.rotation != 0 && (n.x != 0 || n.y != 0)) {
            const double c = std::cos(m.rotation), s = std::sin(m.rotation);
            n = {n.x * c - n.y * s, n.x * s + n.y * c, n.z};
            for (Group& g : groups_)
                if (g.code == 210 || g.code == 220)
                    Set(g, g.code == 210 ? n.x : n.y);
        }
        turned = Ocs(n);
    }
    double newElevation = elevation;
    ForEachPoint([&](Group* x, Group* y, Group* z, bool direction) {
        Point3 p{x->number, y->number, z ? z->number : 0.0};
        if (direction) {
            // Directions turn and scale with the map but do not move: the map applied to the vector.
            const Point3 o = m.Apply({}), q = m.Apply(p);
            p = {q.x - o.x, q.y - o.y, p.z * m.scale};
        } else if (!plane.IsWorld()) {
            p = turned.FromWorld(m.Apply(plane.ToWorld({p.x, p.y, elevation})));
            newElevation = p.z;
        } else {
            p = m.Apply(p);
        }
        Set(*x, p.x);
        Set(*y, p.y);
        if (z)
            Set(*z, p.z);
    });
    if (newElevation != elevation) {
        const auto at = std::ranges::find_if(groups_, [](const Group& g) { return g.code == 38; });
        if (at != groups_.end())
            Set(*at, newElevation);
        else
            groups_.insert(std::ranges::find_if(groups_, [](const Group& g) { return g.code == 10; }),
                           NumberGroup(38, newElevation));
    }
    // Text heights and widths, polyline widths scale with the map; a text's own angle turns with it.
    const std::int32_t type = EntityType();
    if (type != 21 && type != 24)
        return;
    for (Group& g : groups_) {
        if (m.scale != 1 && (g.code == 40 || g.code == 41 || g.code == 43))
            Set(g, g.number * m.scale);
        else if (type == 21 && g.code == 50 && m.rotation != 0)
            Set(g, NormalizeAngle(g.number / DegPerRad + m.rotation) * DegPerRad); // in degrees, as written
    }
}

double KeptEntity::DistanceTo(const Point3& world) const
{
    // In a polyline's own plane (a tilted one seen from above is taken as it is).
    double elevation = 0;
    const Point3 p = kind_ == 0 ? PlaneOf(elevation).FromWorld(world) : world;
    double best = std::numeric_limits<double>::infinity();
    std::optional<Point3> previous, first;
    ForEachPoint([&](Group* x, Group* y, Group*, bool direction) {
        if (direction)
            return;
        const Point3 q{x->number, y->number, 0};
        best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
        if (KeptKinds[kind_].polyline && previous) // only kinds of the table have points
            best = std::min(best, DistanceToSegment(p, *previous, q));
        if (!first)
            first = q;
        previous = q;
    });
    return best;
}

void KeptEntity::Extents(Point3& lo, Point3& hi) const
{
    bool any = false;
    double elevation = 0;
    const Ocs plane = kind_ == 0 ? PlaneOf(elevation) : Ocs();
    ForEachPoint([&](Group* x, Group* y, Group* z, bool direction) {
        if (direction)
            return;
        const Point3 q = plane.ToWorld({x->number, y->number, z ? z->number : elevation});
        lo = any ? Point3{std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)} : q;
        hi = any ? Point3{std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)} : q;
        any = true;
    });
    if (!any)
        lo = hi = {};
}

} // namespace host
