#include "host/Entities.h"

#include "host/Document.h"
#include "host/Dxf.h"

#include <numbers>

namespace host {

namespace {

enum : DISPID {
    mTextString = KindMemberBase,
    mInsertionPoint,
    mTextAlignmentPoint,
    mAlignment,
    mHeight,
    mRotation,
    mScaleFactor,
    mObliqueAngle,
    mStyleName,
};

constexpr double DegPerRad = 180 / std::numbers::pi;
constexpr double MaxOblique = 85 / DegPerRad;

struct DxfAlignment {
    std::int32_t horizontal, vertical;
};
// Alignment to the DXF pair (72 horizontal, 73 vertical), indexed by the alignment.
constexpr DxfAlignment DxfAlignments[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 3}, {1, 3},
                                          {2, 3}, {0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1}};

std::int32_t AlignmentOf(std::int32_t h, std::int32_t v)
{
    for (std::int32_t i = 0; i < std::int32_t(std::size(DxfAlignments)); ++i)
        if (DxfAlignments[i].horizontal == h && DxfAlignments[i].vertical == v)
            return i;
    return acAlignmentLeft;
}

} // namespace

double TextAdvance(const QString& text, double height, double widthFactor)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++count) {
        if (text[i] == u'%' && i + 2 < text.size() && text[i + 1] == u'%')
            i += 3;
        else if (text[i].isHighSurrogate() && i + 1 < text.size())
            i += 2;
        else
            ++i;
    }
    return static_cast<double>(count) * 0.6 * height * widthFactor;
}

const MemberTable& Text::Members() const
{
    static const MemberTable table = EntityMembers(TextEntries());
    return table;
}

std::span<const MemberTable::Entry> Text::TextEntries()
{
    static constexpr MemberTable::Entry entries[] = {
        {"TextString", mTextString},
        {"InsertionPoint", mInsertionPoint},
        {"TextAlignmentPoint", mTextAlignmentPoint},
        {"Alignment", mAlignment},
        {"Height", mHeight},
        {"Rotation", mRotation},
        {"ScaleFactor", mScaleFactor},
        {"ObliqueAngle", mObliqueAngle},
        {"StyleName", mStyleName},
        NormalEntry,
    };
    return entries;
}

double Text::Width() const { return TextAdvance(textString, height, scaleFactor); }

namespace {
// The alignment's reference point in the text's own frame (origin at the insertion point).
void ReferenceOffset(const Text& t, double& x, double& y)
{
    const DxfAlignment a = DxfAlignments[t.alignment];
    const double w = t.Width();
    x = a.horizontal == 1 || a.horizontal == 4 ? w / 2 : a.horizontal == 2 ? w : 0;
    y = a.horizontal == 4 || a.vertical == 2 ? t.height / 2 : a.vertical == 3 ? t.height : 0;
}
} // namespace

void Text::Realign()
{
    if (alignment == acAlignmentLeft)
        return;
    if (alignment == acAlignmentAligned || alignment == acAlignmentFit) {
        const double d = std::hypot(alignmentPoint.x - insertionPoint.x, alignmentPoint.y - insertionPoint.y);
        const double unit = TextAdvance(textString, 1, 1);
        if (d > 0 && unit > 0) {
            rotation = AngleOf(insertionPoint, alignmentPoint);
            if (alignment == acAlignmentFit)
                scaleFactor = d / (unit * height);
            else
                height = d / (unit * scaleFactor);
        }
        return;
    }
    double x, y;
    ReferenceOffset(*this, x, y);
    const double cs = std::cos(rotation), sn = std::sin(rotation);
    insertionPoint = {alignmentPoint.x - (x * cs - y * sn), alignmentPoint.y - (x * sn + y * cs), alignmentPoint.z};
}

std::int32_t Text::Attachment() const
{
    const DxfAlignment a = DxfAlignments[alignment];
    const int column = a.horizontal == 1 || a.horizontal == 4 ? 1 : a.horizontal == 2 ? 2 : 0;
    const int row = a.vertical == 3 ? 0 : a.vertical == 2 || a.horizontal == 4 ? 1 : 2;
    return row * 3 + column + 1;
}

const Point3& Text::AttachmentPoint() const
{
    return alignment == acAlignmentLeft || alignment == acAlignmentAligned || alignment == acAlignmentFit
               ? insertionPoint
               : alignmentPoint;
}

std::array<Point3, 4> Text::Corners() const
{
    const double w = Width(), h = height, slant = h * std::tan(obliqueAngle);
    const double cs = std::cos(rotation), sn = std::sin(rotation);
    auto at = [&](double x, double y) {
        return Point3{insertionPoint.x + x * cs - y * sn, insertionPoint.y + x * sn + y * cs, insertionPoint.z};
    };
    return {at(0, 0), at(w, 0), at(w + slant, h), at(slant, h)};
}

Variant Text::InvokeKind(DISPID id, std::uint16_t flags, const Args& args) { return InvokeText(id, flags, args); }

Variant Text::InvokeText(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    switch (id) {
    case mTextString:
        if (!put)
            return Variant(textString);
        textString = ToText(PutValue(args));
        break;
    case mInsertionPoint:
        if (!put)
            return PointVariant(Frame().ToWorld(insertionPoint));
        {
            const Point3 p = Frame().FromWorld(ToPoint(PutValue(args)));
            alignmentPoint = {alignmentPoint.x + p.x - insertionPoint.x, alignmentPoint.y + p.y - insertionPoint.y,
                              alignmentPoint.z + p.z - insertionPoint.z};
            insertionPoint = p;
        }
        return {};
    case mTextAlignmentPoint:
        if (!put)
            return PointVariant(alignment == acAlignmentLeft ? Point3{} : Frame().ToWorld(alignmentPoint));
        if (alignment == acAlignmentLeft)
            Raise(ErrInvalidInput, QStringLiteral("Not applicable: a left-aligned text has no alignment point"));
        alignmentPoint = Frame().FromWorld(ToPoint(PutValue(args)));
        break;
    case mAlignment:
        if (!put)
            return Variant(alignment);
        {
            const std::int32_t a = ToEnum(PutValue(args));
            if (a < 0 || a >= std::int32_t(std::size(DxfAlignments)))
                RaiseInvalid("Invalid argument: text alignment");
            if (a == alignment)
                return {};
            if (a == acAlignmentAligned || a == acAlignmentFit) {
                const double w = Width();
                alignmentPoint = {insertionPoint.x + w * std::cos(rotation), insertionPoint.y + w * std::sin(rotation),
                                  insertionPoint.z};
            } else {
                // The text stays where it is: the new alignment point is its reference point now.
                alignment = a;
                double x, y;
                ReferenceOffset(*this, x, y);
                const double cs = std::cos(rotation), sn = std::sin(rotation);
                alignmentPoint = {insertionPoint.x + x * cs - y * sn, insertionPoint.y + x * sn + y * cs,
                                  insertionPoint.z};
            }
            alignment = a;
        }
        break;
    case mHeight:
        if (!put)
            return Variant(height);
        if (const double h = ToFinite(PutValue(args)); h > 0)
            height = h;
        else
            RaiseInvalid("Invalid argument: text height must be positive");
        break;
    case mRotation:
        if (!put)
            return Variant(rotation);
        rotation = NormalizeAngle(ToFinite(PutValue(args)));
        break;
    case mScaleFactor:
        if (!put)
            return Variant(scaleFactor);
        if (const double f = ToFinite(PutValue(args)); f > 0 && f <= 100)
            scaleFactor = f;
        else
            RaiseInvalid("Invalid argument: width factor out of range");
        break;
    case mObliqueAngle:
        if (!put)
            return Variant(obliqueAngle);
        {
            double a = ToFinite(PutValue(args));
            if (a > std::numbers::pi)
                a -= 2 * std::numbers::pi;
            if (std::abs(a) > MaxOblique + 1e-12)
                RaiseInvalid("Invalid argument: oblique angle out of range");
            obliqueAngle = a;
        }
        break;
    case mStyleName:
        if (!put)
            return Variant(styleName);
        {
            const QString name = ToText(PutValue(args));
            styleName = Doc()->TextStyles().Get(name).Name();
        }
        break;
    default:
        throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
    }
    Realign();
    return {};
}

void Text::WriteTextDxf(DxfWriter& out, const char* secondMarker) const
{
    out.Group(100, "AcDbText");
    if (Thickness() != 0)
        out.Group(39, Thickness());
    out.Point(10, readInsertion_.Or(insertionPoint));
    out.Group(40, height);
    out.Group(1, textString);
    if (rotation != 0)
        out.Group(50, rotation * DegPerRad);
    if (scaleFactor != 1)
        out.Group(41, scaleFactor);
    if (obliqueAngle != 0)
        out.Group(51, obliqueAngle * DegPerRad);
    out.Group(7, styleName);
    const DxfAlignment a = DxfAlignments[alignment];
    if (a.horizontal != 0)
        out.Int(72, a.horizontal);
    if (alignment != acAlignmentLeft || hasAlignmentPoint_)
        out.Point(11, alignmentPoint);
    WriteNormalDxf(out);
    out.Group(100, secondMarker);
}

void Text::WriteDxf(DxfWriter& out) const
{
    WriteTextDxf(out, "AcDbText");
    if (const std::int32_t v = DxfAlignments[alignment].vertical; v != 0)
        out.Int(73, v);
}

bool Text::ReadDxf(const DxfGroup& g)
{
    switch (g.code) {
    case 10: insertionPoint.x = g.Double(); hasInsertionPoint_ = true; return true;
    case 20: insertionPoint.y = g.Double(); return true;
    case 30: insertionPoint.z = g.Double(); return true;
    case 11: alignmentPoint.x = g.Double(); hasAlignmentPoint_ = true; return true;
    case 21: alignmentPoint.y = g.Double(); return true;
    case 31: alignmentPoint.z = g.Double(); return true;
    case 40: height = g.Double(); return true;
    case 1: textString = g.Text(); return true;
    case 50: rotation = NormalizeAngle(g.Double() / DegPerRad); return true;
    case 41: scaleFactor = g.Double(); return true;
    case 51: obliqueAngle = g.Double() / DegPerRad; return true;
    case 7: styleName = g.Text(); return true;
    case 72: dxfHorizontal_ = g.Int(); return true;
    case 73: dxfVertical_ = g.Int(); return true;
    default: return ReadNormalDxf(g);
    }
}

void Text::EndReadDxf()
{
    // A text without its style group is on the standard style, the group's default.
    if (styleName.isEmpty())
        styleName = QStringLiteral("Standard");
    alignment = AlignmentOf(dxfHorizontal_, dxfVertical_);
    if (alignment != acAlignmentLeft && !hasAlignmentPoint_)
        alignmentPoint = insertionPoint;
    // A text placed by its alignment point stands there whatever its writer put in group 10 (some copy
    // the alignment point there); an aligned or fitted text's placement stands as the file gives it,
    // its writer measured it with the real fonts. Only such a text without one is placed here.
    const bool byAlignmentPoint =
        alignment != acAlignmentLeft && alignment != acAlignmentAligned && alignment != acAlignmentFit;
    if (byAlignmentPoint && hasAlignmentPoint_ && hasInsertionPoint_) {
        const Point3 read = insertionPoint;
        Realign();
        readInsertion_.Keep(insertionPoint, read);
    } else if (!hasInsertionPoint_) {
        Realign();
    }
}

void Text::Transform(const Affine& m) { ChangeOcs(TurnOcs(m)); }

void Text::ChangeOcs(const OcsChange& c)
{
    insertionPoint = c.Apply(insertionPoint);
    alignmentPoint = c.Apply(alignmentPoint);
    rotation = NormalizeAngle(rotation + c.turn);
    height *= c.m.scale;
}

double Text::DistanceTo(const Point3& world) const
{
    // In its own plane; a tilted text's plane seen from above is taken as it is.
    const Point3 p = Frame().FromWorld(world);
    const double cs = std::cos(rotation), sn = std::sin(rotation);
    const double dx = p.x - insertionPoint.x, dy = p.y - insertionPoint.y;
    const double x = dx * cs + dy * sn, y = -dx * sn + dy * cs;
    const double ox = std::max({0.0 - x, 0.0, x - Width()});
    const double oy = std::max({0.0 - y, 0.0, y - height});
    return std::hypot(ox, oy);
}

void Text::Extents(Point3& lo, Point3& hi) const
{
    const Ocs ocs = Frame();
    auto c = Corners();
    for (Point3& p : c)
        p = ocs.ToWorld(p);
    lo = hi = c[0];
    for (const Point3& p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

} // namespace host
