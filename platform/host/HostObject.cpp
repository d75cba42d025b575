#include "host/HostObject.h"

#include <numbers>

namespace host {

using namespace automation;

namespace {

struct Fault {
    QString member;
    int remaining; // calls left before the failing one
    HRESULT code;
};
std::vector<Fault> faults;
bool recording = false;
QStringList recorded;

} // namespace

void FailCall(const QString& member, int nth, HRESULT code) { faults.push_back({member, nth - 1, code}); }
void ClearFaults() { faults.clear(); }

void RecordCalls(bool on)
{
    recording = on;
    recorded.clear();
}

QStringList RecordedCalls() { return recorded; }

HRESULT HostObject::Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result,
                           ExcepInfo* excep)
{
    if (recording) [[unlikely]] {
        const char* name = Members().NameOf(id);
        recorded.append(name ? QString::fromLatin1(name) : QStringLiteral("#%1").arg(id));
    }
    if (!faults.empty()) [[unlikely]] {
        const char* name = Members().NameOf(id);
        for (auto it = faults.begin(); name && it != faults.end(); ++it) {
            if (it->member.compare(QLatin1StringView(name), Qt::CaseInsensitive) != 0)
                continue;
            if (it->remaining-- > 0)
                continue;
            const HRESULT code = it->code;
            faults.erase(it);
            if (excep) {
                excep->scode = code;
                excep->source = SourceName();
                excep->description = QStringLiteral("%1 failed (injected)").arg(QLatin1StringView(name));
            }
            return DISP_E_EXCEPTION;
        }
    }
    return Object::Invoke(id, flags, args, result, excep);
}

void Raise(HRESULT code, const QString& message)
{
    throw EOleException(message, code, QStringLiteral("AutoCAD.Application"));
}

void RaiseInvalid(const char* what) { Raise(ErrInvalidInput, QString::fromUtf8(what)); }

const Variant& PutValue(const Args& args)
{
    if (args.Count() == 0)
        throw InvokeFailure{DISP_E_BADPARAMCOUNT};
    return args[args.Count() - 1];
}

Variant PointVariant(const Point3& p) { return Variant::Doubles({p.x, p.y, p.z}); }

namespace {
void CheckFinite(const std::vector<double>& values)
{
    for (double d : values)
        if (!std::isfinite(d))
            RaiseInvalid("Invalid argument: a coordinate is not a finite number");
}
} // namespace

std::vector<double> ToDoubles(const Variant& v)
{
    if (!v.IsArray())
        RaiseInvalid("Invalid argument: an array of numbers is required");
    std::vector<double> values = v.ToDoubles();
    CheckFinite(values);
    return values;
}

Point3 ToPoint(const Variant& v)
{
    // An array of doubles, as points nearly always come, is read where it lies.
    const auto* held = v.IsArray() ? std::get_if<automation::SafeArray::Doubles>(&v.Deref().ArrayData().data) : nullptr;
    std::vector<double> copied;
    if (held)
        CheckFinite(*held);
    else
        copied = ToDoubles(v);
    const std::vector<double>& c = held ? *held : copied;
    if (c.size() != 2 && c.size() != 3)
        RaiseInvalid("Invalid argument: a point is two or three numbers");
    return {c[0], c[1], c.size() == 3 ? c[2] : 0.0};
}

double ToFinite(const Variant& v)
{
    const double d = v.ToDouble();
    if (!std::isfinite(d))
        RaiseInvalid("Invalid argument: not a finite number");
    return d;
}

std::int32_t ToEnum(const Variant& v)
{
    const Variant& d = v.Deref();
    if (d.Type() == VT_UI4)
        return static_cast<std::int32_t>(d.ToUInt());
    return d.ToInt();
}

QString ToText(const Variant& v) { return v.ToString(); }

double Distance(const Point3& a, const Point3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

double DistanceToSegment(const Point3& p, const Point3& a, const Point3& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double AngleOf(const Point3& from, const Point3& to) { return NormalizeAngle(std::atan2(to.y - from.y, to.x - from.x)); }

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

Affine Affine::Move(const Point3& from, const Point3& to)
{
    Affine m;
    m.c = to.x - from.x;
    m.f = to.y - from.y;
    m.dz = to.z - from.z;
    return m;
}

Affine Affine::Rotate(const Point3& base, double angle)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    Affine m;
    m.a = cs;
    m.b = -sn;
    m.d = sn;
    m.e = cs;
    m.c = base.x - cs * base.x + sn * base.y;
    m.f = base.y - sn * base.x - cs * base.y;
    m.rotation = angle;
    return m;
}

Affine Affine::Scale(const Point3& base, double factor)
{
    Affine m;
    m.a = m.e = factor;
    m.c = base.x * (1 - factor);
    m.f = base.y * (1 - factor);
    m.dz = base.z * (1 - factor);
    m.scale = factor;
    return m;
}

} // namespace host
