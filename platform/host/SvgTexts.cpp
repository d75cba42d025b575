// Texts, attributes and multiline texts: by the host's extent rule, turned and slanted in their own
// frame.

#include "host/SvgPainter.h"

#include "host/BlockReference.h"
#include "host/Document.h"
#include "host/Entities.h"
#include "host/MTextLayout.h"

#include <cmath>

namespace host::picture {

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

void PutText(Painter& p, const Text& t, const Pen& pen, const Frame& f)
{
    std::string& s = p.out;
    const std::string_view color = ColorOf(pen.aci);
    const std::int32_t type = t.EntityType();
    // A multiple-line attribute is its multiline text, placed as the justification says.
    if (const auto* attribute = type != acText ? static_cast<const AttributeBase*>(&t) : nullptr;
        attribute && attribute->Has(acAttributeModeMultipleLine)) {
        const OcsGroup ocs(s, t, f);
        PutMText(p, ocs.Inside(), t.AttachmentPoint(), t.height, t.rotation, t.Attachment(),
                 attribute->mtextContent.isEmpty() ? t.textString : attribute->mtextContent, t.styleName, color);
        return;
    }
    const QString shown = ShownText(t.textString);
    // The glyphs fill the width of the extent rule: every viewer that honours textLength draws the
    // measured box; the others get as near as the scale across makes them.
    const double fontSize = FontSize(t.height);
    const double natural = TextAdvance(shown, fontSize, 1);
    const double width = t.Width();
    const double across = width > 0 && natural > 0 ? width / natural : 1;
    const OcsGroup ocs(s, t, f);
    s += "<text transform=\"";
    PutTextFrame(s, t.insertionPoint, t.rotation, across, t.obliqueAngle);
    Put(s, "\" font-size=\"", fontSize, "\"");
    if (natural > 0)
        Put(s, " textLength=\"", natural, "\" lengthAdjust=\"spacingAndGlyphs\"");
    Put(s, " font-family=\"", FaceOf(p, t.styleName), "\" fill=\"", color, "\" stroke=\"none\">", Esc{shown},
        "</text>\n");
    if (t.rotation == 0 && t.obliqueAngle == 0) { // most texts: no turn to work out
        Cover(p, ocs.Inside(), t.insertionPoint);
        Cover(p, ocs.Inside(), t.insertionPoint.x + width, t.insertionPoint.y + t.height);
    } else {
        for (const Point3& q : t.Corners())
            Cover(p, ocs.Inside(), q);
    }
}

} // namespace host::picture
