#include "host/KeptEntity.h"

#include "host/Document.h"
#include "host/Dxf.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>
#include <optional>
#include <limits>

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

double ToNumber(const QString& s) { return s.trimmed().toDouble(); }

QString Text(double v)
{
    return QString::fromStdString(DxfNumber(v));
}

} // namespace

Ptr<Entity> KeptEntity::MakeOther(std::string_view dxfName)
{
    auto e = automation::MakePtr<KeptEntity>(-1);
    e->dxfName_ = std::string(dxfName);
    return e;
}

std::vector<Point3> KeptEntity::Positions() const
{
    std::vector<Point3> points;
    ForEachPoint([&](QString* x, QString* y, QString* z, bool direction) {
        if (!direction)
            points.push_back({ToNumber(*x), ToNumber(*y), z ? ToNumber(*z) : 0.0});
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
    return type != 24 || (flags >= 0 && flags < 65536 && (static_cast<int>(flags) & 1) != 0);
}

double KeptEntity::Value(int code, double otherwise) const
{
    for (const auto& [c, value] : groups_)
        if (c == code)
            return ToNumber(value);
    return otherwise;
}

QString KeptEntity::TextOf(int code) const
{
    for (const auto& [c, value] : groups_)
        if (c == code)
            return value;
    return {};
}

Point3 KeptEntity::Direction() const
{
    Point3 d{1, 0, 0};
    ForEachPoint([&](QString* x, QString* y, QString*, bool direction) {
        if (direction)
            d = {ToNumber(*x), ToNumber(*y), 0};
    });
    return d;
}

QString KeptEntity::Contents() const
{
    QString text;
    for (int code : {3, 1}) // the text runs over groups 3 and ends with group 1
        for (const auto& [c, value] : groups_)
            if (c == code)
                text += value;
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
         {10, Text(Insertion.x)},
         {20, Text(Insertion.y)},
         {30, Text(Insertion.z)},
         {40, Text(Height)},
         {41, Text(0)},
         {71, QString::number(Attachment)},
         {72, QStringLiteral("1")}};
    // Groups hold at most 250 characters: the text runs over groups 3 and ends with group 1. A piece
    // never ends inside a surrogate pair; codes may run across pieces, as the format allows.
    constexpr qsizetype piece = 200;
    qsizetype at = 0;
    while (Contents.size() - at > piece) {
        qsizetype n = piece;
        if (Contents[at + n - 1].isHighSurrogate())
            --n;
        g.emplace_back(3, Contents.mid(at, n));
        at += n;
    }
    g.emplace_back(1, Contents.mid(at));
    g.emplace_back(7, Style);
    g.insert(g.end(), {{11, Text(std::cos(Rotation))}, {21, Text(std::sin(Rotation))}, {31, Text(0)}});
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

const MemberTable& KeptEntity::Members() const
{
    static const MemberTable table = EntityMembers({});
    return table;
}

Variant KeptEntity::InvokeKind(DISPID, std::uint16_t, const Args&) { throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND}; }

void KeptEntity::WriteDxf(DxfWriter& out) const
{
    // Groups read without subclass markers (older files) or made by the host take the kind's marker.
    if (kind_ >= 0 && std::ranges::none_of(groups_, [](const auto& g) { return g.first == 100; }))
        out.Group(100, KeptKinds[kind_].marker);
    for (const auto& [code, value] : groups_)
        out.Group(code, value);
}

bool KeptEntity::ReadDxf(const DxfGroup& group)
{
    if (group.code == 100 && entityName_.empty())
        entityName_ = std::string(group.value);
    groups_.emplace_back(group.code, group.Text());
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
        const int c = groups_[i].first;
        if (c < 10 || c >= 10 + k.pointCodes + k.directionCodes)
            continue;
        const QString* y = nullptr;
        const QString* z = nullptr;
        if (i + 1 < groups_.size() && groups_[i + 1].first == c + 10)
            y = &groups_[i + 1].second;
        if (y && i + 2 < groups_.size() && groups_[i + 2].first == c + 20)
            z = &groups_[i + 2].second;
        if (y)
            f(const_cast<QString*>(&groups_[i].second), const_cast<QString*>(y), const_cast<QString*>(z),
              c >= 10 + k.pointCodes);
    }
}

void KeptEntity::Transform(const Affine& m)
{
    ForEachPoint([&](QString* x, QString* y, QString* z, bool direction) {
        Point3 p{ToNumber(*x), ToNumber(*y), z ? ToNumber(*z) : 0.0};
        if (direction) {
            // Directions turn and scale with the map but do not move: the map applied to the vector.
            const Point3 o = m.Apply({}), q = m.Apply(p);
            p = {q.x - o.x, q.y - o.y, p.z * m.scale};
        } else {
            p = m.Apply(p);
        }
        *x = Text(p.x);
        *y = Text(p.y);
        if (z)
            *z = Text(p.z);
    });
    // Text heights and widths, polyline widths scale with the map; a text's own angle turns with it.
    const std::int32_t type = EntityType();
    if (type != 21 && type != 24)
        return;
    for (auto& [code, value] : groups_) {
        if (m.scale != 1 && (code == 40 || code == 41 || code == 43))
            value = Text(ToNumber(value) * m.scale);
        else if (type == 21 && code == 50 && m.rotation != 0)
            value = Text(ToNumber(value) + m.rotation); // radians, unlike a single-line text's
    }
}

double KeptEntity::DistanceTo(const Point3& p) const
{
    double best = std::numeric_limits<double>::infinity();
    std::optional<Point3> previous, first;
    ForEachPoint([&](QString* x, QString* y, QString*, bool direction) {
        if (direction)
            return;
        const Point3 q{ToNumber(*x), ToNumber(*y), 0};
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
    ForEachPoint([&](QString* x, QString* y, QString* z, bool direction) {
        if (direction)
            return;
        const Point3 q{ToNumber(*x), ToNumber(*y), z ? ToNumber(*z) : 0.0};
        lo = any ? Point3{std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)} : q;
        hi = any ? Point3{std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)} : q;
        any = true;
    });
    if (!any)
        lo = hi = {};
}

} // namespace host
