// Texts, attributes and multiline texts: by the host's extent rule, turned, slanted and mirrored in
// their own frame. Each line of glyphs is sized by its transform, which every renderer honours.

#include "host/SvgPainter.h"

#include "host/BlockReference.h"
#include "host/Document.h"
#include "host/Entities.h"
#include "host/MTextLayout.h"

#include <cmath>

namespace host::picture {

namespace {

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
        family.remove(u'\'');
        p.face = "'";
        PutOne(p.face, Esc{family});
        p.face += "',sans-serif";
    } else {
        p.face = "sans-serif";
    }
    return p.face;
}

// The font size that gives capitals the text's height.
double FontSize(double height)
{
    return height * 1.4;
}

// A line of glyphs at the font size of its height, as wide as the extent rule makes it: scaled across
// by its transform (`across`, which every renderer honours) from its length at that font size
// (`natural`, given as textLength to the renderers that honour it, so they draw the measured box
// exactly and the others as near as their font comes).
struct Glyphs {
    double fontSize, natural, across;
};

Glyphs GlyphsOf(const QString& shown, double height, double width)
{
    const double fontSize = FontSize(height);
    const double natural = TextAdvance(shown, fontSize, 1);
    return {fontSize, natural, width > 0 && natural > 0 ? width / natural : 1};
}

void PutGlyphSize(std::string& s, const Glyphs& g)
{
    Put(s, " font-size=\"", g.fontSize, "\"");
    if (g.natural > 0)
        Put(s, " textLength=\"", g.natural, "\" lengthAdjust=\"spacingAndGlyphs\"");
}

// A text's own frame: at the point, turned, mirrored (-1) about (cx, cy) of the turned frame as its
// generation flags say, scaled across, y down the glyphs, slanted by the oblique angle.
struct TextFrame {
    Point3 at;
    double angle = 0, across = 1, oblique = 0;
    double mirrorX = 1, mirrorY = 1, cx = 0, cy = 0;
};

void PutTextFrame(std::string& s, const TextFrame& t)
{
    Put(s, "translate(", t.at.x, ",", t.at.y, ") rotate(", t.angle * DegPerRad, ")");
    if (t.mirrorX != 1 || t.mirrorY != 1)
        Put(s, " translate(", t.cx * (1 - t.mirrorX), ",", t.cy * (1 - t.mirrorY), ")");
    Put(s, " scale(", t.across * t.mirrorX, ",", -t.mirrorY, ")");
    if (t.oblique != 0)
        Put(s, " skewX(", -t.oblique * DegPerRad, ")");
}

// Where a single-line text stands and how large: an aligned or fitted one between its two points (an
// aligned one's height grown with its width by the extent rule), the others at their insertion point;
// backward (flag 2) or upside down (flag 4) about the point its alignment places it by.
struct TextPlace {
    TextFrame frame;
    double width, height;
};

TextPlace PlaceOf(const Text& t)
{
    TextPlace place{{t.insertionPoint, t.rotation, 1, t.obliqueAngle}, t.Width(), t.height};
    Point3 reference = t.AttachmentPoint();
    if (t.alignment == acAlignmentAligned || t.alignment == acAlignmentFit) {
        const Point3& a = t.insertionPoint;
        const Point3& b = t.alignmentPoint;
        const double d = std::hypot(b.x - a.x, b.y - a.y), unit = TextAdvance(t.textString, 1, 1);
        if (d > 0 && unit > 0 && std::isfinite(d)) {
            place.frame.angle = std::atan2(b.y - a.y, b.x - a.x);
            place.width = d;
            if (t.alignment == acAlignmentAligned && t.scaleFactor > 0)
                place.height = d / (unit * t.scaleFactor);
        }
        reference = {(a.x + b.x) / 2, (a.y + b.y) / 2, a.z};
    }
    const auto flags = KeptNumber(t, 71, "AcDbText");
    const int generation = flags && *flags >= 0 && *flags < 8 ? int(*flags) : 0;
    if (generation & 6) {
        const double cs = std::cos(place.frame.angle), sn = std::sin(place.frame.angle);
        const double dx = reference.x - t.insertionPoint.x, dy = reference.y - t.insertionPoint.y;
        place.frame.mirrorX = generation & 2 ? -1 : 1;
        place.frame.mirrorY = generation & 4 ? -1 : 1;
        place.frame.cx = dx * cs + dy * sn;
        place.frame.cy = -dx * sn + dy * cs;
    }
    return place;
}

} // namespace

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
    PutTextFrame(p.out, {at, angle, 1, oblique});
    Put(p.out, "\" font-family=\"", FaceOf(p, styleName), "\" fill=\"", color, "\" stroke=\"none\">\n");
    for (std::size_t l = 0; l < lines.size(); ++l) {
        double x = column == 0 ? 0 : column == 1 ? -widths[l] / 2 : -widths[l];
        const double base = top + box.ascent + pitch * double(l);
        for (const MTextRun& r : lines[l]) {
            const double w = RunWidth(r, height, widthFactor), h = height * r.factor;
            auto text = [&](const QString& t, double y) {
                if (t.isEmpty())
                    return;
                const Glyphs g = GlyphsOf(t, h, TextAdvance(t, h, widthFactor));
                Put(p.out, "<text transform=\"translate(", x, ",", y, ") scale(", g.across, ",1)\"");
                PutGlyphSize(p.out, g);
                Put(p.out, ">", Esc{t}, "</text>\n");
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

void PutText(Painter& p, const Text& t, const Pen& pen, const Frame& f)
{
    std::string& s = p.out;
    const std::string_view color = ColorOf(pen.aci);
    // A multiple-line attribute is its multiline text, placed as the justification says.
    if (const auto* attribute = t.EntityType() != acText ? static_cast<const AttributeBase*>(&t) : nullptr;
        attribute && attribute->Has(acAttributeModeMultipleLine)) {
        const OcsGroup ocs(s, t, f);
        PutMText(p, ocs.Inside(), t.AttachmentPoint(), t.height, t.rotation, t.Attachment(),
                 attribute->mtextContent.isEmpty() ? t.textString : attribute->mtextContent, t.styleName, color);
        return;
    }
    const QString shown = ShownText(t.textString);
    TextPlace place = PlaceOf(t);
    const Glyphs g = GlyphsOf(shown, place.height, place.width);
    place.frame.across = g.across;
    const OcsGroup ocs(s, t, f);
    s += "<text transform=\"";
    PutTextFrame(s, place.frame);
    s += '"';
    PutGlyphSize(s, g);
    Put(s, " font-family=\"", FaceOf(p, t.styleName), "\" fill=\"", color, "\" stroke=\"none\">", Esc{shown},
        "</text>\n");
    const TextFrame& tf = place.frame;
    if (tf.angle == 0 && tf.oblique == 0 && tf.mirrorX == 1 && tf.mirrorY == 1) { // most texts: no turn
        Cover(p, ocs.Inside(), tf.at);
        Cover(p, ocs.Inside(), tf.at.x + place.width, tf.at.y + place.height);
        return;
    }
    // The box's corners in the text's frame (y up), slanted, mirrored and turned.
    const double cs = std::cos(tf.angle), sn = std::sin(tf.angle), slant = std::tan(tf.oblique);
    for (const auto& [u, v] :
         {std::pair{0.0, 0.0}, {place.width, 0.0}, {0.0, place.height}, {place.width, place.height}}) {
        const double x = tf.mirrorX * (u + v * slant) + tf.cx * (1 - tf.mirrorX);
        const double y = tf.mirrorY * v + tf.cy * (1 - tf.mirrorY);
        Cover(p, ocs.Inside(), tf.at.x + x * cs - y * sn, tf.at.y + x * sn + y * cs);
    }
}

} // namespace host::picture
