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
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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
    if (auto* k = dynamic_cast<const KeptEntity*>(&e))
        PutKept(p, *k, pen, f);
    else if (auto* ld = dynamic_cast<const Leader*>(&e))
        PutLeader(p, *ld, pen, f);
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

constexpr std::size_t Piece = std::size_t(1) << 20;

// The body's pieces while the head waits for the extents. A save puts them in a file held in memory
// (memfd): in a fresh process each page the process maps anew costs a fault, which on a virtual
// machine takes tens of microseconds, while the kernel fills its own pages without one; so the save
// maps no more than a piece or two whatever the picture's size. Without such a file, and from the
// first write to it that fails, the pieces stay in the process.
class SvgBody {
public:
    explicit SvgBody(bool Spill) : fd_(Spill ? ::memfd_create("veldor-svg-body", MFD_CLOEXEC) : -1) {}
    ~SvgBody()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SvgBody(SvgBody&& o) noexcept
        : fd_(std::exchange(o.fd_, -1)), sizes_(std::move(o.sizes_)), kept_(std::move(o.kept_))
    {
    }
    SvgBody& operator=(SvgBody&&) = delete;

    // Takes the text made so far; `out` is left empty with room for the next piece.
    void Take(std::string& out)
    {
        if (fd_ >= 0 && kept_.empty() && WriteAll(out)) {
            sizes_.push_back(out.size());
            out.clear();
            return;
        }
        kept_.push_back(std::move(out));
        out = std::string();
        out.reserve(Piece + Piece / 16);
    }

    // Each piece in order, given to Put and then let go; those in the file read into `piece`. False
    // when one cannot be read back.
    template <class F> bool ForEach(std::string& piece, F&& Put)
    {
        off_t at = 0;
        for (const std::size_t size : sizes_) {
            if (piece.size() < size) // grown only: the bytes are read over
                piece.resize(size);
            if (!ReadAll(piece.data(), size, at))
                return false;
            // Let go as it is read, as the pieces kept in the process are.
            ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, off_t(size));
            at += off_t(size);
            if (!Put(std::string_view(piece.data(), size)))
                return true;
        }
        for (std::string& k : kept_) {
            const bool more = Put(std::string_view(k));
            std::string().swap(k);
            if (!more)
                return true;
        }
        return true;
    }

private:
    bool WriteAll(const std::string& text)
    {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n <= 0 && !(n < 0 && errno == EINTR))
                return false;
            done += n > 0 ? std::size_t(n) : 0;
        }
        return true;
    }
    bool ReadAll(char* to, std::size_t size, off_t at)
    {
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pread(fd_, to + done, size - done, at + off_t(done));
            if (n <= 0 && !(n < 0 && errno == EINTR))
                return false;
            done += n > 0 ? std::size_t(n) : 0;
        }
        return true;
    }

    int fd_;
    std::vector<std::size_t> sizes_; // of the pieces in the file, in order
    std::vector<std::string> kept_;  // those after them
};

// The picture as its head (which holds the extents) and its body, in pieces cut between entities
// whose line widths wait for the sheet's scale: the head can only be written once the whole body is
// drawn, and the pieces go out one by one, so that a large picture is never copied whole.
struct SvgParts {
    explicit SvgParts(bool Spill) : body(Spill) {}
    std::string head;
    SvgBody body;
    std::string room; // the painter's, kept for reading the body back
    std::vector<double> widths;
    double sheet = 1;

    // The body with its widths, given to Put in parts of about Part bytes, each cut where no token
    // is open; false when the body could not be read back.
    template <class F> bool PutBody(F&& Put)
    {
        constexpr std::size_t Part = 64 * 1024;
        const std::vector<std::string> texts = WidthTexts(widths, sheet);
        std::string part;
        return body.ForEach(room, [&](const std::string_view all) {
            for (std::size_t from = 0; from < all.size();) {
                std::size_t to = std::min(all.size(), from + Part);
                if (to < all.size()) {
                    const std::size_t open = all.rfind('\x01', to - 1);
                    if (open != std::string_view::npos && open > from && all.find('\x02', open) >= to)
                        to = open;
                }
                part.clear();
                AppendWithWidths(part, all.substr(from, to - from), texts);
                if (!Put(part))
                    return false;
                from = to;
            }
            return true;
        });
    }
};

// With Spill, the body waits in a file held in memory (SvgBody).
SvgParts SvgText(Document& doc, bool Spill)
{
    const ExtentsScope scope;
    Painter p{doc, {}, 1, 25, BlockEntityBudget};
    if (const Variant* v = doc.Variable(u"LTSCALE"); v && v->ToDouble() > 0)
        p.ltscale = v->ToDouble();
    if (const Variant* v = doc.Variable(u"LWDEFAULT"); v && v->ToInt() >= 0)
        p.defaultWeight = v->ToInt();
    SvgParts svg(Spill);
    // The entities first: the picture's box is what they drew.
    p.out.reserve(Piece + Piece / 16);
    // Ends and joins round, as plotted lines have them.
    p.out += "<g transform=\"scale(1,-1)\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    const Frame top;
    for (const Ptr<Entity>& e : doc.ModelSpace().Entities()) {
        PutEntity(p, *e, top);
        if (p.out.size() >= Piece)
            svg.body.Take(p.out);
    }
    p.out += "</g>\n</svg>\n";
    svg.body.Take(p.out);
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
    svg.room = std::move(p.out);
    return svg;
}

} // namespace

QString SvgOf(Document& doc)
{
    SvgParts svg = SvgText(doc, false);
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
    SvgParts svg = SvgText(*doc, true);
    safefile::Writer file(path);
    const bool read = !file.Append(QByteArrayView(svg.head.data(), qsizetype(svg.head.size()))) ||
                      svg.PutBody([&](const std::string& piece) {
                          return file.Append(QByteArrayView(piece.data(), qsizetype(piece.size())));
                      });
    if (!read) { // the copy goes with the writer
        if (error)
            *error = QStringLiteral("Cannot write %1: the picture could not be read back from memory (%2)")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (const QString why = file.Commit(); !why.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace host
