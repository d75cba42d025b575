#include "host/Dimension.h"

#include "host/Arrowheads.h"
#include "host/BlockReference.h"
#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Entities.h"
#include "host/KeptEntity.h"
#include "host/MTextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace host {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double DegPerRad = 180 / Pi;

enum : DISPID {
    mMeasurement = KindMemberBase,
    mLinearScaleFactor,
    mDecimalSeparator,
    mUnitsFormat,
    mPrimaryUnitsPrecision,
    mTextPrecision,
    mAngleFormat,
    mTextOverride,
    mTextStyle,
    mTextColor,
    mStyleName,
    mTextPosition,
    mRotation,
};

// The dimension variables of a file's override record: those that carry the properties, and those the
// picture reads.
enum DimVar : std::int16_t {
    DIMSCALE = 40,
    DIMASZ = 41,
    DIMEXO = 42,
    DIMEXE = 44,
    DIMTAD = 77,
    DIMTXT = 140,
    DIMTSZ = 142,
    DIMGAP = 147,
    DIMSAH = 173,
    DIMBLK = 342,
    DIMBLK1 = 343,
    DIMBLK2 = 344,
    DIMLFAC = 144,
    DIMCLRT = 178,
    DIMADEC = 179,
    DIMAUNIT = 275,
    DIMLUNIT = 277,
    DIMDSEP = 278,
    DIMDEC = 271,
    DIMTXSTY = 340,
};

struct KindInfo {
    std::int32_t entityType;
    const char* entityName;
    const char* dxfName;
    int dxfType; // group 70 without its flags
};
constexpr KindInfo Kinds[] = {
    {acDimRotated, "AcDbRotatedDimension", "DIMENSION", 0},
    {acDimAligned, "AcDbAlignedDimension", "DIMENSION", 1},
    {acDimAngular, "AcDb2LineAngularDimension", "DIMENSION", 2},
    {acDim3PointAngular, "AcDb3PointAngularDimension", "DIMENSION", 5},
    {acDimDiametric, "AcDbDiametricDimension", "DIMENSION", 3},
    {acDimRadial, "AcDbRadialDimension", "DIMENSION", 4},
    {acDimRadialLarge, "AcDbRadialDimensionLarge", "LARGE_RADIAL_DIMENSION", 9},
    {acDimOrdinate, "AcDbOrdinateDimension", "DIMENSION", 6},
    {acDimArcLength, "AcDbArcDimension", "ARC_DIMENSION", 5},
};

double Angle(const Point3& from, const Point3& to)
{
    return std::atan2(to.y - from.y, to.x - from.x);
}

// The counter-clockwise sweep from direction a to b, or the rest of the turn when the side point
// lies outside it.
double SweepTowards(const Point3& vertex, const Point3& a, const Point3& b, const Point3& side)
{
    const double s = NormalizeAngle(Angle(vertex, b) - Angle(vertex, a));
    if (side == vertex)
        return std::min(s, 2 * Pi - s);
    const double t = NormalizeAngle(Angle(vertex, side) - Angle(vertex, a));
    return t <= s ? s : 2 * Pi - s;
}

Ptr<Dimension> New(Block& space, Dimension::Kind kind)
{
    auto d = automation::MakePtr<Dimension>();
    Document& doc = *space.Doc();
    d->SetCommon(doc.ActiveLayer().Name(), QStringLiteral("ByLayer"), 256, -1, 1, 0);
    d->kind = kind;
    d->styleName = doc.ActiveDimStyle().Name();
    d->textStyle = doc.ActiveTextStyle().Name();
    return d;
}

// The kinds given by a vertex or centre, the ends of their two lines or their arc, and the place of the
// text, which is on the arc as well.
Ptr<Dimension> AroundCentre(Block& space, const Args& args, Dimension::Kind kind, const char* coinciding)
{
    args.Require(4, 4);
    auto d = New(space, kind);
    d->a = d->lineStart1 = d->lineStart2 = ToPoint(args[0]);
    d->b = ToPoint(args[1]);
    d->c = ToPoint(args[2]);
    d->d = d->textPosition = ToPoint(args[3]);
    if (d->a == d->b || d->a == d->c)
        RaiseInvalid(coinciding);
    return d;
}

// The angle turned by half a turn when the text would read upside down.
double Readable(double angle)
{
    angle = NormalizeAngle(angle);
    return angle > Pi / 2 + 1e-9 && angle <= 3 * Pi / 2 + 1e-9 ? NormalizeAngle(angle - Pi) : angle;
}

Point3 Polar(const Point3& from, double angle, double distance)
{
    return {from.x + distance * std::cos(angle), from.y + distance * std::sin(angle), from.z};
}

// The ACAD record's DSTYLE list: the range of its (variable, value) pairs between the braces.
struct DstyleRange {
    std::size_t begin = 0, end = 0; // items[begin, end) are the pairs; end is the closing brace
    bool found = false;
};
DstyleRange FindDstyle(const std::vector<XDataItem>& items)
{
    DstyleRange r;
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i].code == 1000 && items[i].value.ToString().compare(u"DSTYLE", Qt::CaseInsensitive) == 0 &&
            items[i + 1].code == 1002) {
            r.begin = i + 2;
            r.end = r.begin;
            while (r.end < items.size() && items[r.end].code != 1002)
                ++r.end;
            r.found = true;
            break;
        }
    return r;
}

std::int32_t InRange(const Variant& v, std::int32_t lo, std::int32_t hi, const char* what)
{
    const std::int32_t i = ToEnum(v);
    if (i < lo || i > hi)
        RaiseInvalid(what);
    return i;
}

} // namespace

struct Dimension::Sizes {
    double arrow = 2.5, tick = 0, extensionOffset = 0.625, extensionBeyond = 1.25, gap = 0.625, height = 2.5;
    bool above = true; // the text above the dimension line; else in it, the line broken around it
};

struct Dimension::Picture {
    struct Segment {
        Point3 from, to;
        bool dimensionLine = false;
        bool tail = false; // carried on under arrows outside: arrow-sized, not part of the figure's extents
    };
    struct ArcPiece {
        Point3 center;
        double radius = 0, start = 0, sweep = 0; // counter-clockwise from start
    };
    struct Arrow {
        Point3 tip;
        double angle = 0; // the way it points
        int end = 1;      // 1 or 2: which of the style's arrow blocks
    };
    std::vector<Segment> lines;
    std::vector<ArcPiece> arcs;
    std::vector<Arrow> arrows;
    Point3 textAt;
    double textAngle = 0;
    // Whether the text stands on the dimension line (the host's own placing), and the way that
    // leads off the line to the text's side when it is above it.
    bool textOnLine = false;
    double awayAngle = Pi / 2;
    int attachment = 5; // when the text stands off the line: as the kind puts it
};

Ptr<Entity> Dimension::Make()
{
    auto d = automation::MakePtr<Dimension>();
    d->had2_ = d->had3_ = d->had40_ = false; // until the file gives them
    return d;
}

Ptr<Entity> Dimension::MakeArc()
{
    auto d = Make();
    static_cast<Dimension&>(*d).kind = ArcLength;
    return d;
}

Ptr<Entity> Dimension::MakeRadialLarge()
{
    auto d = Make();
    static_cast<Dimension&>(*d).kind = RadialLarge;
    return d;
}

// ---- Creation -----------------------------------------------------------------------------------

Ptr<Entity> Dimension::CreateRotated(Block& space, const Args& args)
{
    args.Require(4, 4);
    auto d = New(space, Rotated);
    d->a = ToPoint(args[0]);
    d->b = ToPoint(args[1]);
    d->c = d->textPosition = ToPoint(args[2]);
    d->rotation = NormalizeAngle(ToFinite(args[3]));
    d->Created(*space.Doc());
    return d;
}

Ptr<Entity> Dimension::CreateAligned(Block& space, const Args& args)
{
    args.Require(3, 3);
    auto d = New(space, Aligned);
    d->a = ToPoint(args[0]);
    d->b = ToPoint(args[1]);
    d->c = d->textPosition = ToPoint(args[2]);
    if (d->a == d->b)
        RaiseInvalid("Invalid input: the extension line origins coincide");
    d->Created(*space.Doc());
    return d;
}

Ptr<Entity> Dimension::CreateAngular(Block& space, const Args& args)
{
    auto d = AroundCentre(space, args, Angular, "Invalid input: an end point lies on the vertex");
    d->Created(*space.Doc());
    return d;
}

Ptr<Entity> Dimension::CreateAngular3Point(Block& space, const Args& args)
{
    auto d = AroundCentre(space, args, Angular3Point, "Invalid input: an end point lies on the vertex");
    d->Created(*space.Doc());
    return d;
}

Ptr<Entity> Dimension::CreateDiametric(Block& space, const Args& args)
{
    args.Require(3, 3);
    auto d = New(space, Diametric);
    d->a = ToPoint(args[0]);
    d->b = ToPoint(args[1]);
    d->leaderLength = ToFinite(args[2]);
    if (d->a == d->b)
        RaiseInvalid("Invalid input: the chord points coincide");
    d->textPosition = {(d->a.x + d->b.x) / 2, (d->a.y + d->b.y) / 2, (d->a.z + d->b.z) / 2};
    d->Created(*space.Doc());
    return d;
}

Ptr<Entity> Dimension::CreateRadial(Block& space, const Args& args)
{
    args.Require(3, 3);
    auto d = New(space, Radial);
    d->a = ToPoint(args[0]);
    d->b = d->textPosition = ToPoint(args[1]);
    d->leaderLength = ToFinite(args[2]);
    if (d->a == d->b)
        RaiseInvalid("Invalid input: the chord point lies on the centre");
    d->Created(*space.Doc());
    return d;
}

Ptr<Entity> Dimension::CreateRadialLarge(Block& space, const Args& args)
{
    args.Require(5, 5);
    auto d = New(space, RadialLarge);
    d->a = ToPoint(args[0]);
    d->b = d->textPosition = ToPoint(args[1]);
    d->c = ToPoint(args[2]);
    d->d = ToPoint(args[3]);
    d->rotation = NormalizeAngle(ToFinite(args[4]));
    if (d->a == d->b)
        RaiseInvalid("Invalid input: the chord point lies on the centre");
    d->Created(*space.Doc());
    return d;
}

Ptr<Entity> Dimension::CreateOrdinate(Block& space, const Args& args)
{
    args.Require(3, 3);
    auto d = New(space, Ordinate);
    d->a = ToPoint(args[0]);
    d->b = d->textPosition = ToPoint(args[1]);
    d->useXAxis = args[2].ToBool();
    d->Created(*space.Doc());
    return d;
}

Ptr<Entity> Dimension::CreateArc(Block& space, const Args& args)
{
    auto d = AroundCentre(space, args, ArcLength, "Invalid input: an arc end lies on the centre");
    d->Created(*space.Doc());
    return d;
}

// ---- Values -------------------------------------------------------------------------------------

double Dimension::Measurement() const
{
    switch (kind) {
    case Rotated:
        return std::fabs((b.x - a.x) * std::cos(rotation) + (b.y - a.y) * std::sin(rotation));
    case Aligned:
    case Diametric:
    case Radial:
    case RadialLarge:
        return Distance(a, b);
    case Angular:
    case Angular3Point:
        return SweepTowards(a, b, c, textPosition);
    case Ordinate:
        return std::fabs(useXAxis ? a.x : a.y);
    case ArcLength:
        return Distance(a, b) * SweepTowards(a, b, c, textPosition);
    }
    return 0;
}

QString Dimension::DisplayText() const
{
    QString value;
    if (IsAngle()) {
        const double m = Measurement();
        const int precision = TextPrecision();
        switch (AngleFormat()) {
        case 2:
            value = QString::number(m * 200 / Pi, 'f', precision) + QLatin1Char('g');
            break;
        case 3:
            value = QString::number(m, 'f', precision) + QLatin1Char('r');
            break;
        default:
            value = QString::number(m * DegPerRad, 'f', precision) + QStringLiteral("%%d");
            break;
        }
    } else {
        value = QString::number(Measurement() * LinearScaleFactor(), 'f', PrimaryUnitsPrecision());
        if (kind == Diametric)
            value.prepend(QStringLiteral("%%c"));
        else if (kind == Radial || kind == RadialLarge)
            value.prepend(QLatin1Char('R'));
    }
    value.replace(QLatin1Char('.'), DecimalSeparator());
    if (textOverride.isEmpty())
        return value;
    // Only the first "<>" stands for the value; any later one is text.
    QString text = textOverride;
    if (const qsizetype at = text.indexOf(QStringLiteral("<>")); at >= 0)
        text.replace(at, 2, value);
    return text;
}

double Dimension::LinearScaleFactor() const
{
    return OverrideOr(DIMLFAC, 1);
}

QString Dimension::DecimalSeparator() const
{
    const Variant* v = Override(DIMDSEP);
    const int c = v ? v->ToInt() : 0;
    return c > 0 && c < 0xD800 ? QString(QChar(char16_t(c))) : QStringLiteral(".");
}

namespace {
// A whole-number override within the range the host's members accept, else the default.
std::int32_t Whole(double v, std::int32_t lo, std::int32_t hi, std::int32_t otherwise)
{
    return v >= lo && v <= hi ? std::int32_t(v) : otherwise;
}
} // namespace

std::int32_t Dimension::UnitsFormat() const
{
    return Whole(OverrideOr(DIMLUNIT, 2), 1, 6, 2);
}

std::int32_t Dimension::PrimaryUnitsPrecision() const
{
    return Whole(OverrideOr(DIMDEC, 4), 0, 8, 4);
}

std::int32_t Dimension::TextPrecision() const
{
    return Whole(OverrideOr(DIMADEC, 0), 0, 8, 0);
}

std::int32_t Dimension::AngleFormat() const
{
    return Whole(OverrideOr(DIMAUNIT, 0), 0, 4, 0);
}

std::int32_t Dimension::TextColor() const
{
    return Whole(OverrideOr(DIMCLRT, 0), 0, 256, 0);
}

QString Dimension::TextStyleName() const
{
    const Document* doc = Doc();
    if (const Variant* v = Override(DIMTXSTY); v && doc) {
        bool ok = false;
        const std::uint64_t h = v->ToString().toULongLong(&ok, 16);
        for (const Ptr<Record>& s : const_cast<Document*>(doc)->TextStyles().Items())
            if (ok && h && s->Handle() == h)
                return s->Name();
    }
    if (!textStyle.isEmpty() || !doc)
        return textStyle;
    return doc->ActiveTextStyle().Name();
}

std::int32_t Dimension::EntityType() const
{
    return Kinds[kind].entityType;
}
const char* Dimension::EntityName() const
{
    return Kinds[kind].entityName;
}
const char* Dimension::DxfName() const
{
    return Kinds[kind].dxfName;
}

// ---- Members ------------------------------------------------------------------------------------

const MemberTable& Dimension::Members() const
{
    static const MemberTable table = EntityMembers({
        {"Measurement", mMeasurement},
        {"LinearScaleFactor", mLinearScaleFactor},
        {"DecimalSeparator", mDecimalSeparator},
        {"UnitsFormat", mUnitsFormat},
        {"PrimaryUnitsPrecision", mPrimaryUnitsPrecision},
        {"TextPrecision", mTextPrecision},
        {"AngleFormat", mAngleFormat},
        {"TextOverride", mTextOverride},
        {"TextStyle", mTextStyle},
        {"TextColor", mTextColor},
        {"StyleName", mStyleName},
        {"TextPosition", mTextPosition},
        {"Rotation", mRotation},
    });
    return table;
}

Variant Dimension::InvokeKind(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    if (put || id == mMeasurement || id == mTextPosition)
        CheckNumbers(); // every change redraws it
    if (!put) {
        switch (id) {
        case mMeasurement:
            return Variant(Measurement());
        case mLinearScaleFactor:
            return Variant(LinearScaleFactor());
        case mDecimalSeparator:
            return Variant(DecimalSeparator());
        case mUnitsFormat:
            return Variant(UnitsFormat());
        case mPrimaryUnitsPrecision:
            return Variant(PrimaryUnitsPrecision());
        case mTextPrecision:
            return Variant(TextPrecision());
        case mAngleFormat:
            return Variant(AngleFormat());
        case mTextOverride:
            return Variant(textOverride);
        case mTextStyle:
            return Variant(TextStyleName());
        case mTextColor:
            return Variant(TextColor());
        case mStyleName:
            return Variant(styleName);
        case mTextPosition:
            return PointVariant(Frame().ToWorld(textPosition));
        case mRotation:
            return Variant(rotation);
        default:
            throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
        }
    }
    const Variant& v = PutValue(args);
    Document& doc = *Doc();
    switch (id) {
    case mMeasurement:
        Raise(ErrInvalidInput, QStringLiteral("Measurement is read-only"));
    case mLinearScaleFactor:
        if (ToFinite(v) == 0)
            RaiseInvalid("Invalid argument: linear scale factor of 0");
        SetOverride(DIMLFAC, 1040, Variant(ToFinite(v)));
        break;
    case mDecimalSeparator: {
        const QString s = ToText(v);
        if (s.size() != 1)
            RaiseInvalid("Invalid argument: the decimal separator is one character");
        SetOverride(DIMDSEP, 1070, Variant::I2(std::int16_t(s[0].unicode())));
        break;
    }
    case mUnitsFormat:
        SetOverride(DIMLUNIT, 1070, Variant::I2(std::int16_t(InRange(v, 1, 6, "Invalid argument: units format"))));
        break;
    case mPrimaryUnitsPrecision:
        SetOverride(DIMDEC, 1070, Variant::I2(std::int16_t(InRange(v, 0, 8, "Invalid argument: precision"))));
        break;
    case mTextPrecision:
        SetOverride(DIMADEC, 1070, Variant::I2(std::int16_t(InRange(v, 0, 8, "Invalid argument: precision"))));
        break;
    case mAngleFormat:
        SetOverride(DIMAUNIT, 1070, Variant::I2(std::int16_t(InRange(v, 0, 4, "Invalid argument: angle format"))));
        break;
    case mTextOverride:
        textOverride = ToText(v);
        break;
    case mTextStyle: {
        const QString name = ToText(v);
        if (!doc.TextStyles().Find(name))
            Raise(ErrKeyNotFound, QStringLiteral("Key not found: no text style named %1").arg(name));
        textStyle = doc.TextStyles().Find(name)->Name();
        SetOverride(DIMTXSTY, 1005, Variant(QString::number(doc.TextStyles().Find(name)->Handle(), 16).toUpper()));
        break;
    }
    case mTextColor:
        SetOverride(DIMCLRT, 1070, Variant::I2(std::int16_t(InRange(v, 0, 256, "Invalid argument: colour index"))));
        // The colour is the text's pen alone: the picture need not be drawn again.
        if (RecolourText(doc))
            return {};
        break;
    case mStyleName: {
        const QString name = ToText(v);
        if (!doc.DimStyles().Find(name))
            Raise(ErrKeyNotFound, QStringLiteral("Key not found: no dimension style named %1").arg(name));
        styleName = doc.DimStyles().Find(name)->Name();
        break;
    }
    case mTextPosition:
        textPosition = Frame().FromWorld(ToPoint(v));
        flags |= 128;
        break;
    case mRotation:
        if (kind != Rotated)
            Raise(ErrInvalidInput, QStringLiteral("Not applicable: only a rotated dimension has a rotation"));
        rotation = NormalizeAngle(ToFinite(v));
        break;
    default:
        throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
    }
    Redraw(doc);
    return {};
}

// ---- Overrides ----------------------------------------------------------------------------------

const Variant* Dimension::Override(std::int16_t var) const
{
    for (const XDataRecord& r : XData()) {
        if (!SameName(r.app, QStringLiteral("ACAD")))
            continue;
        const DstyleRange range = FindDstyle(r.items);
        for (std::size_t i = range.begin; range.found && i + 1 < range.end; i += 2)
            if (r.items[i].code == 1070 && r.items[i].value.ToInt() == var)
                return &r.items[i + 1].value;
    }
    return nullptr;
}

double Dimension::OverrideOr(std::int16_t var, double otherwise) const
{
    const Variant* v = Override(var);
    if (!v)
        return otherwise;
    const double d = v->ToDouble();
    return std::isfinite(d) ? d : otherwise;
}

void Dimension::SetOverride(std::int16_t var, std::int16_t code, const Variant& value)
{
    XDataRecord record{QStringLiteral("ACAD"), {}};
    for (const XDataRecord& r : XData())
        if (SameName(r.app, record.app))
            record = r;
    DstyleRange range = FindDstyle(record.items);
    if (!range.found) {
        record.items.push_back({1000, Variant(QStringLiteral("DSTYLE"))});
        record.items.push_back({1002, Variant(QStringLiteral("{"))});
        record.items.push_back({1002, Variant(QStringLiteral("}"))});
        range = FindDstyle(record.items);
    }
    auto& items = record.items;
    bool set = false;
    for (std::size_t i = range.begin; i + 1 < range.end; i += 2)
        if (items[i].code == 1070 && items[i].value.ToInt() == var) {
            items[i + 1] = {code, value};
            set = true;
        }
    if (!set) {
        const auto at = items.begin() + std::ptrdiff_t(range.end);
        items.insert(at, {{1070, Variant::I2(var)}, {code, value}});
    }
    SetXDataRecord(std::move(record));
}

void Dimension::Created(Document& doc)
{
    // The host's own dimensions carry every property as an override, as the host writes them.
    SetOverride(DIMLFAC, 1040, Variant(1.0));
    SetOverride(DIMDEC, 1070, Variant::I2(4));
    SetOverride(DIMADEC, 1070, Variant::I2(0));
    SetOverride(DIMLUNIT, 1070, Variant::I2(2));
    SetOverride(DIMAUNIT, 1070, Variant::I2(0));
    SetOverride(DIMDSEP, 1070, Variant::I2(46));
    SetOverride(DIMCLRT, 1070, Variant::I2(0));
    if (const Record* style = doc.TextStyles().Find(textStyle))
        SetOverride(DIMTXSTY, 1005, Variant(QString::number(style->Handle(), 16).toUpper()));
    Redraw(doc);
}

Dimension::Sizes Dimension::SizesOf(const Document* doc) const
{
    double scale = 1;
    if (const Variant* v = doc ? doc->Variable(u"DIMSCALE") : nullptr)
        scale = v->ToDouble();
    scale = OverrideOr(DIMSCALE, scale);
    if (!(scale > 0) || scale > 1e6)
        scale = 1;
    auto size = [&](DimVar var, double otherwise) {
        const double v = OverrideOr(var, otherwise);
        return (v >= 0 && v < 1e6 ? v : otherwise) * scale;
    };
    Sizes s;
    s.arrow = size(DIMASZ, 2.5);
    s.tick = size(DIMTSZ, 0);
    s.extensionOffset = size(DIMEXO, 0.625);
    s.extensionBeyond = size(DIMEXE, 1.25);
    s.gap = std::abs(size(DIMGAP, 0.625));
    s.height = size(DIMTXT, 2.5);
    if (!(s.height > 0))
        s.height = 2.5 * scale;
    s.above = OverrideOr(DIMTAD, 1) != 0;
    return s;
}

// ---- Picture ------------------------------------------------------------------------------------

Dimension::Picture Dimension::Draw(const Sizes& z) const
{
    Picture p;
    p.textAt = textPosition;
    auto line = [&](const Point3& x, const Point3& y, bool dimensionLine, bool tail = false) {
        p.lines.push_back({x, y, dimensionLine, tail});
    };
    // The extension line from a measured point out to a point of the dimension line: a little off the
    // object and a little beyond the line.
    auto extension = [&](const Point3& from, const Point3& to) {
        const double length = Distance(from, to);
        if (length <= z.extensionOffset)
            return;
        const double angle = Angle(from, to);
        line(Polar(from, angle, z.extensionOffset), Polar(to, angle, z.extensionBeyond), false);
    };
    // Arrows at both ends of a straight dimension line, inside when they fit, else outside pointing in
    // with the line carried on under them.
    auto arrowsOn = [&](const Point3& e1, const Point3& e2) {
        const double angle = Angle(e1, e2);
        if (Distance(e1, e2) >= 2 * z.arrow || z.tick > 0) {
            p.arrows.push_back({e1, angle + Pi, 1});
            p.arrows.push_back({e2, angle, 2});
        } else {
            p.arrows.push_back({e1, angle, 1});
            p.arrows.push_back({e2, angle + Pi, 2});
            line(e1, Polar(e1, angle + Pi, 2 * z.arrow), true, true);
            line(e2, Polar(e2, angle, 2 * z.arrow), true, true);
        }
    };
    // The arc of an angle or an arc's length: centre, its ends' directions, the side the text is on.
    auto arcOf = [&](const Point3& centre, const Point3& e1, const Point3& e2, const Point3& location) {
        const double t1 = Angle(centre, e1), t2 = Angle(centre, e2);
        const double sweep = SweepTowards(centre, e1, e2, textPosition);
        const double start = std::abs(NormalizeAngle(t2 - t1) - sweep) < 1e-9 ? t1 : t2;
        double radius = Distance(centre, location);
        if (!(radius > 0))
            radius = std::max(Distance(centre, e1), Distance(centre, e2));
        p.arcs.push_back({centre, radius, start, sweep});
        for (const Point3& e : {e1, e2})
            if (Distance(centre, e) < radius)
                extension(e, Polar(centre, Angle(centre, e), radius));
        const Point3 s = Polar(centre, start, radius), t = Polar(centre, start + sweep, radius);
        p.arrows.push_back({s, start - Pi / 2, 1});
        p.arrows.push_back({t, start + sweep + Pi / 2, 2});
        const double middle = start + sweep / 2;
        p.textAngle = Readable(middle + Pi / 2);
        p.awayAngle = middle;
        p.textOnLine = std::abs(Distance(centre, textPosition) - radius) < 1e-9 * std::max(1.0, radius);
    };
    switch (kind) {
    case Rotated:
    case Aligned: {
        // The dimension line through c, along the rotation or the origins' direction.
        const double dir = kind == Rotated ? rotation : Angle(a, b);
        const double ux = std::cos(dir), uy = std::sin(dir);
        auto onLine = [&](const Point3& q) {
            const double t = (q.x - c.x) * ux + (q.y - c.y) * uy;
            return Point3{c.x + t * ux, c.y + t * uy, c.z};
        };
        const Point3 e1 = onLine(a), e2 = onLine(b);
        extension(a, e1);
        extension(b, e2);
        line(e1, e2, true);
        arrowsOn(e1, e2);
        p.textAngle = Readable(dir);
        p.awayAngle = p.textAngle + Pi / 2;
        p.textOnLine = Distance(onLine(textPosition), textPosition) < 1e-9 * std::max(1.0, Distance(a, b));
        break;
    }
    case Angular:
    case Angular3Point:
        arcOf(a, b, c, d == a ? textPosition : d);
        break;
    case ArcLength:
        arcOf(a, b, c, d == a ? textPosition : d);
        break;
    case Diametric:
        line(a, b, true);
        arrowsOn(a, b);
        p.textAngle = Readable(Angle(a, b));
        p.awayAngle = p.textAngle + Pi / 2;
        p.textOnLine = DistanceToSegment(textPosition, a, b) < 1e-9 * std::max(1.0, Distance(a, b));
        break;
    case Radial:
    case RadialLarge: {
        // The line from the centre (a large radius's from its jog) to the arrow on the chord point.
        const Point3 from = kind == Radial ? a : d;
        if (kind == RadialLarge) {
            line(c, d, true);
        }
        line(from, b, true);
        p.arrows.push_back({b, Angle(from, b), 2});
        p.textAngle = Readable(Angle(from, b));
        p.awayAngle = p.textAngle + Pi / 2;
        // The host's own stands its text at the chord point: the text then goes half way along.
        if (textPosition == b)
            p.textAt = {(from.x + b.x) / 2, (from.y + b.y) / 2, b.z};
        p.textOnLine = DistanceToSegment(p.textAt, from, b) < 1e-9 * std::max(1.0, Distance(from, b));
        break;
    }
    case Ordinate: {
        // No arrows: the leader from the feature, the text at its end reading along it.
        line(a, b, false);
        const double along = Angle(a, b);
        p.textAngle = useXAxis ? Pi / 2 : 0;
        const bool forward = std::cos(along - p.textAngle) >= 0;
        p.textAt = Polar(b, along, z.gap);
        p.attachment = forward ? 4 : 6;
        break;
    }
    }
    return p;
}

namespace {

// The parts of the segment outside the text's box (its frame at the anchor, x along the angle).
std::vector<std::pair<Point3, Point3>> OutsideBox(const Point3& from, const Point3& to, const Point3& anchor,
                                                  double angle, double halfWidth, double halfHeight)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    auto local = [&](const Point3& q) {
        const double x = q.x - anchor.x, y = q.y - anchor.y;
        return std::pair{x * cs + y * sn, -x * sn + y * cs};
    };
    const auto [x0, y0] = local(from);
    const auto [x1, y1] = local(to);
    double t0 = 0, t1 = 1;
    // Liang-Barsky: the part of the segment inside the box.
    for (const auto& [pv, qv] : {std::pair{-(x1 - x0), x0 + halfWidth}, std::pair{x1 - x0, halfWidth - x0},
                                 std::pair{-(y1 - y0), y0 + halfHeight}, std::pair{y1 - y0, halfHeight - y0}}) {
        if (pv == 0) {
            if (qv < 0)
                return {{from, to}};
            continue;
        }
        const double r = qv / pv;
        if (pv < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 >= t1)
        return {{from, to}};
    auto at = [&](double t) {
        return Point3{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
    };
    std::vector<std::pair<Point3, Point3>> out;
    if (t0 > 1e-12)
        out.emplace_back(from, at(t0));
    if (t1 < 1 - 1e-12)
        out.emplace_back(at(t1), to);
    return out;
}

} // namespace

void Dimension::Redraw(Document& doc)
{
    auto* block = blockName.isEmpty() ? nullptr : doc.Blocks().FindAs<Block>(blockName);
    // Only an anonymous dimension definition ("*D") is the picture's own: a file that names another
    // block there must not have that block emptied.
    if (block && !block->Name().startsWith(QStringLiteral("*D"), Qt::CaseInsensitive))
        block = nullptr;
    if (!block) {
        block = &NewAnonymousBlock(doc, QLatin1Char('D'));
        blockName = block->Name();
    }
    while (!block->Entities().empty())
        block->Remove(block->Entities().back().get());
    for (Ptr<Entity>& e : PictureEntities(doc, true))
        block->Append(std::move(e));
    drawnCount_ = block->Entities().size();
    drawnText_ = block->Entities().empty() ? nullptr : block->Entities().back();
}

bool Dimension::RecolourText(Document& doc)
{
    if (!drawnText_ || blockName.isEmpty())
        return false;
    const auto* block = doc.Blocks().FindAs<Block>(blockName);
    if (!block || block->Entities().size() != drawnCount_ || block->Entities().back() != drawnText_)
        return false;
    const Entity& t = *drawnText_;
    drawnText_->SetCommon(t.Layer(), t.Linetype(), TextColor(), t.Lineweight(), t.LinetypeScale(), t.Thickness());
    return true;
}

std::vector<Ptr<Entity>> Dimension::PictureEntities(Document& drawing, bool addArrowBlocks) const
{
    Document* doc = &drawing;
    std::vector<Ptr<Entity>> block;
    const Sizes z = SizesOf(doc);
    Picture pic = Draw(z);
    auto common = [](Entity& e) { e.SetCommon(QStringLiteral("0"), QStringLiteral("ByBlock"), 0, -2, 1, 0); };

    // The text: a multiline text keeping the override's codes (stacks, signs, fonts). On the line the
    // style puts it above, by the gap; a part under the line (\X) puts it across; in the line breaks it.
    const QString shown = DisplayText();
    const auto* style = doc->TextStyles().FindAs<TextStyle>(TextStyleName());
    const MTextBox box = MeasureMText(LayOutMText(shown), z.height, style && style->width > 0 ? style->width : 1);
    std::int32_t attachment = 5;
    bool breakLine = false;
    if (kind == Ordinate) {
        attachment = pic.attachment;
    } else if (pic.textOnLine && shown.contains(QStringLiteral("\\X"))) {
        attachment = 5;
    } else if (pic.textOnLine && z.above) {
        // Above: the box's lower middle a gap off the line, on the text's upper side.
        const double up = pic.textAngle + Pi / 2;
        const bool upward = std::cos(up - pic.awayAngle) >= 0;
        attachment = upward ? 8 : 2;
        pic.textAt = Polar(pic.textAt, upward ? up : up + Pi, z.gap);
    } else {
        breakLine = pic.textOnLine;
    }
    const double halfWidth = box.width / 2 + z.gap, halfHeight = box.height / 2 + z.gap;

    for (const Picture::Segment& s : pic.lines) {
        std::vector<std::pair<Point3, Point3>> pieces{{s.from, s.to}};
        if (breakLine && s.dimensionLine)
            pieces = OutsideBox(s.from, s.to, pic.textAt, pic.textAngle, halfWidth, halfHeight);
        for (const auto& [from, to] : pieces) {
            auto l = automation::MakePtr<Line>();
            common(*l);
            l->start = from;
            l->end = to;
            block.push_back(l);
        }
    }
    for (const Picture::ArcPiece& arc : pic.arcs) {
        std::vector<std::pair<double, double>> pieces{{arc.start, arc.sweep}};
        if (breakLine && arc.radius > halfWidth) {
            // The text's width as an angle at the arc's radius, cut out around the text's direction.
            const double half = std::asin(std::min(1.0, halfWidth / arc.radius));
            const double at = NormalizeAngle(Angle(arc.center, pic.textAt) - arc.start);
            if (at - half > 0 && at + half < arc.sweep)
                pieces = {{arc.start, at - half}, {arc.start + at + half, arc.sweep - at - half}};
        }
        for (const auto& [start, sweep] : pieces) {
            auto e = automation::MakePtr<Arc>();
            common(*e);
            e->center = arc.center;
            e->radius = arc.radius;
            e->startAngle = NormalizeAngle(start);
            e->endAngle = NormalizeAngle(start + sweep);
            block.push_back(e);
        }
    }

    // Arrowheads: the style's or the override's arrow blocks (each end its own when DIMSAH is set),
    // ticks when the override gives a tick size; the default closed filled one drawn as a solid.
    auto arrowName = [&](int end) {
        const std::int16_t var = OverrideOr(DIMSAH, 0) != 0 ? (end == 1 ? DIMBLK1 : DIMBLK2) : DIMBLK;
        const Variant* v = Override(var);
        if (!v)
            return QString();
        bool ok = false;
        const std::uint64_t h = v->ToString().toULongLong(&ok, 16);
        for (const Ptr<Record>& r : doc->Blocks().Items())
            if (ok && h && r->Handle() == h)
                return r->Name();
        return QString();
    };
    for (const Picture::Arrow& arrow : pic.arrows) {
        if (z.tick > 0) {
            auto l = automation::MakePtr<Line>();
            common(*l);
            l->start = Polar(arrow.tip, arrow.angle + Pi / 4, -z.tick / 2);
            l->end = Polar(arrow.tip, arrow.angle + Pi / 4, z.tick / 2);
            block.push_back(l);
            continue;
        }
        const QString name = arrowName(arrow.end);
        // A picture that may not add to the drawing draws an arrow block it lacks as the default one.
        if (name.isEmpty() || SameName(name, QStringLiteral("_ClosedFilled")) ||
            (!addArrowBlocks && !doc->Blocks().Find(name))) {
            // A solid's corners: the tip, the back corners crosswise (the third repeated).
            const Point3 back = Polar(arrow.tip, arrow.angle + Pi, z.arrow);
            const Point3 left = Polar(back, arrow.angle + Pi / 2, z.arrow / 6);
            const Point3 right = Polar(back, arrow.angle - Pi / 2, z.arrow / 6);
            const Point3 corners[] = {arrow.tip, left, right};
            Ptr<Entity> solid = MakeSolid(corners);
            common(*solid);
            block.push_back(solid);
            continue;
        }
        if (addArrowBlocks)
            EnsureArrowBlock(*doc, name);
        auto r = automation::MakePtr<BlockReference>();
        common(*r);
        r->name = name;
        r->insertionPoint = arrow.tip;
        r->xScale = r->yScale = r->zScale = z.arrow;
        r->rotation = NormalizeAngle(arrow.angle);
        block.push_back(r);
    }

    auto t =
        KeptEntity::MakeMText(pic.textAt, z.height, NormalizeAngle(pic.textAngle), attachment, TextStyleName(), shown);
    t->SetCommon(QStringLiteral("0"), QStringLiteral("ByBlock"), TextColor(), -2, 1, 0);
    block.push_back(t);
    return block;
}

// ---- File ---------------------------------------------------------------------------------------

void Dimension::WriteDxf(DxfWriter& out) const
{
    const KindInfo& k = Kinds[kind];
    auto writeOthers = [&] {
        for (const auto& [code, value] : otherPoints_)
            out.Group(code, value);
    };
    out.Group(100, "AcDbDimension");
    if (had2_ || !blockName.isEmpty())
        out.Group(2, blockName);
    const Point3 def = kind == Rotated || kind == Aligned || kind == Angular ? c
                       : kind == Angular3Point || kind == ArcLength          ? d
                       : kind == Diametric                                   ? b
                       : kind == Ordinate                                    ? d
                                                                             : a; // radial kinds: the centre
    WritePoint(out, 10, WorldPoint(10, def));
    WritePoint(out, 11, textPosition);
    const int type = kind == RadialLarge ? 4 : kind == ArcLength && arcType_ >= 0 ? arcType_ : k.dxfType;
    out.Int(70, type | (flags & ~(0x0F | 64)) | (kind == Ordinate && useXAxis ? 64 : 0));
    if (!textOverride.isEmpty())
        out.Group(1, textOverride);
    if (had3_ || !styleName.isEmpty())
        out.Group(3, styleName);
    for (const auto& [code, value] : kept_)
        out.Group(code, value);
    WriteNormalDxf(out);
    switch (kind) {
    case Rotated:
    case Aligned:
        out.Group(100, "AcDbAlignedDimension");
        WritePoint(out, 13, WorldPoint(13, a));
        WritePoint(out, 14, WorldPoint(14, b));
        writeOthers();
        if (kind == Rotated) {
            WriteNumber(out, 50, rotation * DegPerRad);
            out.Group(100, "AcDbRotatedDimension");
        }
        break;
    case Angular:
        out.Group(100, "AcDb2LineAngularDimension");
        WritePoint(out, 13, WorldPoint(13, lineStart1));
        WritePoint(out, 14, WorldPoint(14, b));
        WritePoint(out, 15, WorldPoint(15, lineStart2));
        WritePoint(out, 16, d);
        break;
    case Angular3Point:
        out.Group(100, "AcDb3PointAngularDimension");
        WritePoint(out, 13, WorldPoint(13, b));
        WritePoint(out, 14, WorldPoint(14, c));
        WritePoint(out, 15, WorldPoint(15, a));
        writeOthers();
        break;
    case Diametric:
        out.Group(100, "AcDbDiametricDimension");
        WritePoint(out, 15, WorldPoint(15, a));
        writeOthers();
        if (had40_)
            WriteNumber(out, 40, leaderLength);
        break;
    case Radial:
        out.Group(100, "AcDbRadialDimension");
        WritePoint(out, 15, WorldPoint(15, b));
        writeOthers();
        if (had40_)
            WriteNumber(out, 40, leaderLength);
        break;
    case RadialLarge:
        out.Group(100, "AcDbRadialDimensionLarge");
        WritePoint(out, 13, WorldPoint(13, b));
        WritePoint(out, 14, WorldPoint(14, c));
        WritePoint(out, 15, WorldPoint(15, d));
        writeOthers();
        WriteNumber(out, 40, rotation);
        break;
    case Ordinate:
        out.Group(100, "AcDbOrdinateDimension");
        WritePoint(out, 13, WorldPoint(13, a));
        WritePoint(out, 14, WorldPoint(14, b));
        writeOthers();
        break;
    case ArcLength: {
        out.Group(100, "AcDbArcDimension");
        WritePoint(out, 13, WorldPoint(13, b));
        WritePoint(out, 14, WorldPoint(14, c));
        WritePoint(out, 15, WorldPoint(15, a));
        writeOthers();
        if (!arcOwn_.empty()) {
            for (const auto& [code, value] : arcOwn_)
                out.Group(code, value);
            break;
        }
        out.Group(40, NormalizeAngle(Angle(a, b)));
        out.Group(41, NormalizeAngle(Angle(a, c)));
        out.Int(70, 0);
        out.Int(71, 0);
        WritePoint(out, 16, {});
        WritePoint(out, 17, {});
        break;
    }
    }
    // The properties travel as the drawing's overrides of its dimension style: the ACAD XData record,
    // written with the rest of its XData.
}

bool Dimension::ReadDxf(const DxfGroup& g)
{
    // Points first land in the slots of the file's meaning; EndReadDxf sorts them by kind.
    auto set = [&](Point3& p, int axis) {
        (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = Number(g);
        return true;
    };
    const int axis = g.code / 10 - 1;
    if (kind == ArcLength && arcStarted_) {
        static constexpr int Own[] = {40, 41, 70, 71, 16, 26, 36, 17, 27, 37};
        if (std::ranges::find(Own, g.code) != std::end(Own)) {
            arcOwn_.emplace_back(g.code, g.Text());
            return true;
        }
    }
    if (kind == ArcLength && g.code == 13)
        arcStarted_ = true;
    if (g.code % 10 >= 3 && g.code % 10 <= 6 && g.code >= 13 && g.code <= 36)
        otherPoints_.emplace_back(g.code, g.Text());
    switch (g.code) {
    case 2:
        blockName = g.Text();
        had2_ = true;
        return true;
    case 3:
        styleName = g.Text();
        had3_ = true;
        return true;
    case 1:
        textOverride = g.Text();
        return true;
    case 70:
        if (!dxfType_)
            dxfType_ = g.Int() | 0x10000; // the first 70 is the dimension's; an arc's own comes later
        return true;
    case 50:
        rotation = NormalizeAngle(Number(g) / DegPerRad);
        return true;
    case 40:
        leaderLength = Number(g);
        had40_ = true;
        return true;
    case 10:
    case 20:
    case 30:
        return set(d, axis);
    case 11:
    case 21:
    case 31:
        return set(textPosition, g.code == 11 ? 0 : g.code == 21 ? 1 : 2);
    case 13:
    case 23:
    case 33:
        return set(a, (g.code - 13) / 10);
    case 14:
    case 24:
    case 34:
        return set(b, (g.code - 14) / 10);
    case 15:
    case 25:
    case 35:
        return set(c, (g.code - 15) / 10);
    case 16:
    case 26:
    case 36:
        return set(lineStart2, (g.code - 16) / 10);
    case 17:
    case 27:
    case 37:
        return kind == ArcLength;
    case 41:
    case 71: // the text's line spacing and attachment, before an arc's own subclass
    case 12:
    case 22:
    case 32:
    case 42:
    case 51:
    case 52:
    case 53:
    case 72:
        kept_.emplace_back(g.code, g.Text());
        return true;
    default:
        return ReadNormalDxf(g);
    }
}

double Dimension::Number(const DxfGroup& g)
{
    try {
        return g.Double();
    } catch (const automation::Exception&) {
        unread_.emplace_back(g.code, std::string(g.value));
        return std::numeric_limits<double>::quiet_NaN();
    }
}

void Dimension::WriteNumber(DxfWriter& out, int code, double v) const
{
    if (std::isnan(v))
        if (const auto read = std::ranges::find(unread_, code, &std::pair<int, std::string>::first);
            read != unread_.end())
            return out.Group(code, std::string_view(read->second));
    out.Group(code, v);
}

void Dimension::WritePoint(DxfWriter& out, int code, const Point3& p) const
{
    if (unread_.empty())
        return out.Point(code, p);
    WriteNumber(out, code, p.x);
    WriteNumber(out, code + 10, p.y);
    WriteNumber(out, code + 20, p.z);
}

void Dimension::CheckNumbers() const
{
    if (unread_.empty())
        return;
    Raise(ErrInvalidInput, QStringLiteral("DIMENSION %1: group %2 holds no number: %3")
                               .arg(QString::number(Handle(), 16).toUpper())
                               .arg(unread_.front().first)
                               .arg(QString::fromStdString(unread_.front().second)));
}

Point3 Dimension::WorldPoint(int group, const Point3& own) const
{
    const ReadPoint& read = world_[group == 10 ? 0 : group - 12];
    return read.set && own == read.made ? read.read : Frame().ToWorld(own);
}

void Dimension::EndReadDxf()
{
    // The file's slots: d = group 10, a = 13, b = 14, c = 15 (the world's), lineStart2 = 16 (the
    // dimension's own, like the text's place).
    if (const Ocs ocs = Frame(); !ocs.IsWorld()) {
        int i = 0;
        for (Point3* p : {&d, &a, &b, &c}) {
            const Point3 read = *p;
            *p = ocs.FromWorld(read);
            world_[i++].Keep(*p, read);
        }
    }
    const Point3 g10 = d, g13 = a, g14 = b, g15 = c, g16 = lineStart2;
    const int type = dxfType_ & 0x0F;
    flags = (dxfType_ & 0xFFF0) & ~64;
    if (kind == ArcLength) {
        a = g15, b = g13, c = g14;
        arcType_ = type;
    } else if (kind == RadialLarge) {
        a = g10, b = g13, c = g14, d = g15;
        rotation = leaderLength;
        leaderLength = 0;
    } else {
        switch (type) {
        case 0:
            kind = Rotated;
            a = g13, b = g14, c = g10;
            break;
        case 1:
            kind = Aligned;
            a = g13, b = g14, c = g10;
            break;
        case 2: {
            // Two lines, from 13 to 14 and from 15 to 10, the vertex where they meet; 16 on the arc.
            kind = Angular;
            lineStart1 = g13, b = g14, lineStart2 = g15, c = g10, d = g16;
            const double ax = b.x - lineStart1.x, ay = b.y - lineStart1.y, bx = c.x - lineStart2.x,
                         by = c.y - lineStart2.y;
            const double cross = ax * by - ay * bx;
            a = lineStart2;
            if (std::abs(cross) > 1e-12) {
                const double t = ((lineStart2.x - lineStart1.x) * by - (lineStart2.y - lineStart1.y) * bx) / cross;
                a = {lineStart1.x + t * ax, lineStart1.y + t * ay, lineStart1.z};
            }
            break;
        }
        case 5:
            kind = Angular3Point;
            a = g15, b = g13, c = g14;
            break;
        case 3:
            kind = Diametric;
            a = g15, b = g10;
            break;
        case 4:
            kind = Radial;
            a = g10, b = g15;
            break;
        case 6:
            kind = Ordinate;
            a = g13, b = g14, useXAxis = (dxfType_ & 64) != 0;
            break;
        default:
            Raise(ErrFile, QStringLiteral("DIMENSION of an unknown type %1").arg(type));
        }
    }
    // The points the kind does not use stay as they came.
    const std::vector<int> used = kind == Rotated || kind == Aligned || kind == Ordinate ? std::vector{13, 14}
                                  : kind == Angular                                      ? std::vector{13, 14, 15, 16}
                                  : kind == Diametric || kind == Radial                  ? std::vector{15}
                                                                                         : std::vector{13, 14, 15};
    std::erase_if(otherPoints_,
                  [&](const auto& g) { return std::ranges::find(used, g.first % 10 + 10) != used.end(); });
    // The properties stay in the override record as it came.
}

void Dimension::Transform(const Affine& m)
{
    CheckNumbers();
    ChangeOcs(TurnOcs(m));
    if (Document* doc = Doc())
        Redraw(*doc);
}

void Dimension::ChangeOcs(const OcsChange& change)
{
    arcOwn_.clear(); // an arc's angles and leader points follow its geometry
    for (Point3* p : {&a, &b, &c, &d, &textPosition, &lineStart1, &lineStart2})
        *p = change.Apply(*p);
    if (kind == Rotated)
        rotation = NormalizeAngle(rotation + change.turn);
    leaderLength *= change.m.scale;
}

double Dimension::DistanceTo(const Point3& world) const
{
    // In its own plane, as the text's.
    const Point3 p = Frame().FromWorld(world);
    double best = Distance(p, textPosition);
    const Picture pic = Draw(SizesOf(Doc()));
    for (const Picture::Segment& s : pic.lines)
        best = std::min(best, DistanceToSegment(p, s.from, s.to));
    for (const Picture::ArcPiece& arc : pic.arcs) {
        const double at = NormalizeAngle(Angle(arc.center, p) - arc.start);
        best = std::min(best, at <= arc.sweep
                                  ? std::abs(Distance(arc.center, p) - arc.radius)
                                  : std::min(Distance(p, Polar(arc.center, arc.start, arc.radius)),
                                             Distance(p, Polar(arc.center, arc.start + arc.sweep, arc.radius))));
    }
    return best;
}

void Dimension::Extents(Point3& lo, Point3& hi) const
{
    const Ocs ocs = Frame();
    lo = hi = ocs.ToWorld(textPosition);
    auto take = [&](const Point3& own) {
        const Point3 q = ocs.ToWorld(own);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    };
    const Picture pic = Draw(SizesOf(Doc()));
    for (const Picture::Segment& s : pic.lines) {
        if (s.tail)
            continue;
        take(s.from);
        take(s.to);
    }
    for (const Picture::ArcPiece& arc : pic.arcs)
        for (int i = 0; i <= 8; ++i)
            take(Polar(arc.center, arc.start + arc.sweep * i / 8, arc.radius));
}

} // namespace host
