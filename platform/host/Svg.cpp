// The drawing's picture, as a plotted drawing shows it: one SVG user unit is one drawing unit (a
// millimetre), line types from the drawing's definitions, line weights in millimetres, texts by the
// host's extent rule, hatch patterns as their lines. Each kind family is drawn by its own unit; here
// an entity finds its family and the drawing its head.

#include "automation/SafeFile.h"
#include "host/BlockReference.h"
#include "host/Dimension.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"
#include "host/Entities.h"
#include "host/Spline.h"
#include "host/SvgPainter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace host {

namespace picture {

void PutEntity(Painter& p, const Entity& e, const Frame& f)
{
    const Pen pen = Resolve(p, e, f);
    // The common kinds by their type, the others by their class.
    switch (e.EntityType()) {
    case acLine:
        return PutLine(p, static_cast<const Line&>(e), pen, f);
    case acCircle:
        return PutCircle(p, static_cast<const Circle&>(e), pen, f);
    case acArc:
        return PutArc(p, static_cast<const Arc&>(e), pen, f);
    case acText:
    case acAttribute:
    case acAttributeReference:
        return PutText(p, static_cast<const Text&>(e), pen, f);
    default:
        break;
    }
    if (auto* ld = dynamic_cast<const Leader*>(&e))
        PutLeader(p, *ld, pen, f);
    else if (auto* k = dynamic_cast<const KeptEntity*>(&e))
        PutKept(p, *k, pen, f);
    else if (auto* hatch = dynamic_cast<const Hatch*>(&e))
        PutHatch(p, *hatch, pen, f);
    else if (auto* sp = dynamic_cast<const Spline*>(&e))
        PutSpline(p, *sp, pen, f);
    else if (auto* r = dynamic_cast<const BlockReference*>(&e))
        PutBlockReference(p, *r, pen, f);
    else if (auto* dim = dynamic_cast<const Dimension*>(&e))
        PutDimension(p, *dim, pen, f);
}

} // namespace picture

namespace {

using namespace picture;

// The scale the drawing is plotted at on the largest sheet (A0, either way round): 1 while it fits
// there, else the reduction that fits it, so that at the picture's size its lines are as wide as
// plotted ones and a large drawing does not come out blank.
double SheetScale(double w, double h)
{
    constexpr double Long = 1189, Short = 841;
    return std::max(1.0, std::min(std::max(w / Long, h / Short), std::max(w / Short, h / Long)));
}

// The picture as its head (which holds the extents) and its body, in pieces cut between entities
// whose line widths wait for the sheet's scale: the head can only be written once the whole body is
// drawn, and the pieces go out one by one, so that a large picture is never copied whole.
struct SvgParts {
    std::string head;
    std::vector<std::string> body;
    std::vector<double> widths;
    double sheet = 1;

    // Each piece of the body with its widths, given to Put as it is made and then let go.
    template <class F> void PutBody(F&& Put)
    {
        std::string piece;
        for (std::string& b : body) {
            piece.clear();
            AppendWithWidths(piece, b, widths, sheet);
            std::string().swap(b);
            if (!Put(piece))
                return;
        }
    }
};

constexpr std::size_t Piece = std::size_t(1) << 20;

SvgParts SvgText(Document& doc)
{
    const ExtentsScope scope;
    Painter p{doc, {}, 1, 25, BlockEntityBudget};
    if (const Variant* v = doc.Variable(u"LTSCALE"); v && v->ToDouble() > 0)
        p.ltscale = v->ToDouble();
    if (const Variant* v = doc.Variable(u"LWDEFAULT"); v && v->ToInt() >= 0)
        p.defaultWeight = v->ToInt();
    SvgParts svg;
    // The entities first: the picture's box is what they drew.
    p.out.reserve(Piece + Piece / 16);
    // Ends and joins round, as plotted lines have them.
    p.out += "<g transform=\"scale(1,-1)\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    const Frame top;
    for (const Ptr<Entity>& e : doc.ModelSpace().Entities()) {
        PutEntity(p, *e, top);
        if (p.out.size() >= Piece) {
            svg.body.push_back(std::move(p.out));
            p.out = std::string();
            p.out.reserve(Piece + Piece / 16);
        }
    }
    p.out += "</g>\n</svg>\n";
    svg.body.push_back(std::move(p.out));
    Point3 lo{0, 0, 0}, hi{1, 1, 0};
    if (p.x0 <= p.x1 && std::isfinite(p.x0) && std::isfinite(p.x1) && std::isfinite(p.y0) && std::isfinite(p.y1)) {
        // Within bounds whose span and margins are still numbers: a box of what lies near the
        // ends of the range holds as much of it as a box can.
        constexpr double Far = 1e300;
        lo = {std::clamp(p.x0, -Far, Far), std::clamp(p.y0, -Far, Far), 0};
        hi = {std::clamp(p.x1, -Far, Far), std::clamp(p.y1, -Far, Far), 0};
    }
    const double margin = std::max({hi.x - lo.x, hi.y - lo.y, 1.0}) * 0.05;
    const double w = hi.x - lo.x + 2 * margin, h = hi.y - lo.y + 2 * margin;
    svg.sheet = SheetScale(w, h);
    // Spaces in texts are the text's own: kept as they stand.
    Put(svg.head,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xml:space=\"preserve\" viewBox=\"",
        lo.x - margin, " ", -hi.y - margin, " ", w, " ", h, "\" width=\"", w / svg.sheet, "mm\" height=\"",
        h / svg.sheet, "mm\">\n");
    svg.widths = std::move(p.widths);
    return svg;
}

} // namespace

QString SvgOf(Document& doc)
{
    SvgParts svg = SvgText(doc);
    std::string text = std::move(svg.head);
    svg.PutBody([&](const std::string& piece) {
        text += piece;
        return true;
    });
    return QString::fromStdString(text);
}

bool SaveSvg(const Ptr<automation::IDispatch>& document, const QString& path, QString* error)
{
    auto* doc = dynamic_cast<Document*>(document.get());
    if (!doc) {
        if (error)
            *error = QStringLiteral("not a drawing of this host");
        return false;
    }
    SvgParts svg = SvgText(*doc);
    safefile::Writer file(path);
    if (file.Append(QByteArrayView(svg.head.data(), qsizetype(svg.head.size()))))
        svg.PutBody([&](const std::string& piece) {
            return file.Append(QByteArrayView(piece.data(), qsizetype(piece.size())));
        });
    if (const QString why = file.Commit(); !why.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace host
