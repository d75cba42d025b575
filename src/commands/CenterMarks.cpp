/*
 * Builds the host entities and the dialog pictures for centre marks and hole symbols. AxisCross
 * turns a centre point into two axis segments. AddSectorFill adds one or two solid hatches to a
 * space and deletes any hatch whose boundary fails before passing the error on. The picture
 * functions paint onto transparent pixmaps. HolePicture runs the same HoleSideView template the
 * drawing uses, over a screen plane whose y grows downwards.
 */
#include "commands/CenterMarks.h"

#include "core/VeldorCommon.h"
#include "core/ulxAcadIntf.h"

#include <QPainter>
#include <QPainterPath>

using automation::Variant;

std::array<std::pair<Variant, Variant>, 2> AxisCross(const Variant& C, double L)
{
    // A centre with fewer than two coordinates makes at() throw std::out_of_range, and a 2D centre
    // gets z = 0. For C = (10, 20) and L = 5, the vertical pair is (10, 15)–(10, 25) and the
    // horizontal pair is (5, 20)–(15, 20).
    const std::vector<double> c = C.ToDoubles();
    const double x = c.at(0), y = c.at(1), z = c.size() > 2 ? c[2] : 0;
    return {{{MakePoint(x, y - L, z), MakePoint(x, y + L, z)}, {MakePoint(x - L, y, z), MakePoint(x + L, y, z)}}};
}

void AddSectorFill(const Variant& Space, const Variant& Circle, int Sector, double R, const Variant& C,
                   bool FirstAssociative, const std::function<void(const Variant&)>& Style)
{
    if (!IsFillSector(Sector))
        return;
    // Style runs only after the boundary was appended without throwing. A failed hatch is
    // therefore never styled, and it leaves nothing behind in Space.
    auto hatch = [&](bool associative, int kind) {
        const Variant H = Space.Call(u"AddHatch", 1, u"SOLID", associative, 0);
        try {
            if (kind == 0) {
                H.Call(u"AppendOuterLoop", Variant::Objects({Circle.ToDispatch()}));
                H.Call(u"Evaluate");
            } else {
                AppendSectorLoop(H, static_cast<std::uint8_t>(kind), R, C);
            }
        } catch (...) {
            DeleteEntity(H);
            throw;
        }
        Style(H);
    };
    // Sectors 0 to 8 need a single hatch, so only FirstAssociative applies to them.
    if (Sector <= 8) {
        hatch(FirstAssociative, Sector);
        return;
    }
    // Two opposite quadrants: the upper right and lower left, or the lower right and upper left.
    const int first = Sector == 9 ? 1 : 2;
    hatch(FirstAssociative, first);
    hatch(true, first + 2);
}

// ---- Pictures ------------------------------------------------------------------------------------------

namespace {

constexpr double pi = std::numbers::pi;

// The drawing plane on a picture: angles counter-clockwise with y growing downwards on the screen.
struct TPicturePlane {
    using Point = QPointF;
    // The sine is negated because screen y grows downwards, so a positive angle points up. From
    // (5, 5), angle pi/2 at distance 10 gives (5, -5).
    Point Polar(const Point& P, double Angle, double Distance) const
    {
        return P + QPointF(std::cos(Angle), -std::sin(Angle)) * Distance;
    }
    // The y difference is reversed to match Polar. From (10, 1.5) to (10, 38.5), atan2(-37, 0)
    // gives -pi/2, which points down the screen.
    double Angle(const Point& P, const Point& Q) const { return std::atan2(P.y() - Q.y(), Q.x() - P.x()); }
};

QPixmap Blank(int Width, int Height)
{
    QPixmap pixmap(Width, Height);
    // A new QPixmap's pixels are undefined until it is filled. Filling with transparent leaves
    // unpainted parts showing the button's background.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPen AxisPen(const QColor& Color)
{
    QPen pen(Color, 1);
    pen.setStyle(Qt::DashDotLine);
    return pen;
}

} // namespace

QPixmap FillSectorPicture(int Sector, int Size, const QColor& Color)
{
    QPixmap pixmap = Blank(Size, Size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1.5 keeps the 1-pixel antialiased outline inside the pixmap.
    const QRectF disk(1.5, 1.5, Size - 3, Size - 3);
    // Each sector as the Qt pies it is made of: start and span in degrees, counter-clockwise from +x.
    struct Pie {
        int start, span;
    };
    std::vector<Pie> pies;
    switch (Sector) {
    case 0:
        pies = {{0, 360}};
        break;
    case 1:
        pies = {{0, 90}};
        break;
    case 2:
        pies = {{270, 90}};
        break;
    case 3:
        pies = {{180, 90}};
        break;
    case 4:
        pies = {{90, 90}};
        break;
    case 5:
        pies = {{270, 180}};
        break;
    case 6:
        pies = {{180, 180}};
        break;
    case 7:
        pies = {{90, 180}};
        break;
    case 8:
        pies = {{0, 180}};
        break;
    case 9:
        pies = {{0, 90}, {180, 90}};
        break;
    case 10:
        pies = {{270, 90}, {90, 90}};
        break;
    // Any other sector leaves pies empty, so only the circle's outline is drawn.
    default:
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Color);
    for (const Pie& pie : pies)
        p.drawPie(disk, pie.start * 16, pie.span * 16);
    // The outline is drawn after the fills so that it stays visible on top of them.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Color, 1));
    p.drawEllipse(disk);
    return pixmap;
}

QPixmap AxesModePicture(bool Circles, int Size, const QColor& Color)
{
    QPixmap pixmap = Blank(Size, Size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double c = Size / 2.0;
    if (Circles) {
        const double r = Size * 0.3;
        p.setPen(QPen(Color, 1.5));
        p.drawEllipse(QPointF(c, c), r, r);
        p.setPen(AxisPen(Color));
        p.drawLine(QPointF(c, 1), QPointF(c, Size - 1));
        p.drawLine(QPointF(1, c), QPointF(Size - 1, c));
        return pixmap;
    }
    // The dashed axis runs past each point by 0.4 of the gap between them. For Size 24, a = (6,
    // 18) and b = (18, 6), so the line spans (1.2, 22.8) to (22.8, 1.2).
    const QPointF a(Size * 0.25, Size * 0.75), b(Size * 0.75, Size * 0.25);
    p.setPen(AxisPen(Color));
    p.drawLine(a + (a - b) * 0.4, b + (b - a) * 0.4);
    p.setPen(QPen(Color, 1));
    for (const QPointF& x : {a, b}) {
        p.drawLine(x + QPointF(-2.5, -2.5), x + QPointF(2.5, 2.5));
        p.drawLine(x + QPointF(-2.5, 2.5), x + QPointF(2.5, -2.5));
    }
    return pixmap;
}

QPixmap HolePicture(THolePicture Kind, int Width, int Height, const QColor& Color)
{
    QPixmap pixmap = Blank(Width, Height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(Color, 1.2), thin(Color, 1);
    if (Kind == THolePicture::TopView) {
        const QPointF c(Width / 2.0, Height / 2.0);
        const double r = Height * 0.3;
        p.setPen(outline);
        p.drawEllipse(c, r, r);
        p.setPen(AxisPen(Color));
        p.drawLine(QPointF(c.x(), 1), QPointF(c.x(), Height - 1));
        // The horizontal axis ends 4 pixels beyond the circle, while the vertical one spans the
        // whole height.
        p.drawLine(QPointF(c.x() - r - 4, c.y()), QPointF(c.x() + r + 4, c.y()));
        return pixmap;
    }
    // A hole drilled downwards into a plate whose faces are the top and bottom rows.
    const double top = 1.5, bottom = Height - 1.5;
    // Every size is a proportion of the pixmap. At 40×40 pixels, the plate is 37 thick, the hole
    // diameter is 11.2, the groove diameter is 20, the groove depth is 11.1 and the hole depth is
    // 22.94.
    THoleProfile H;
    H.HoleDia = Width * 0.28;
    H.GrooveDia = Width * 0.5;
    H.GrooveDep = (bottom - top) * 0.3;
    H.HoleDep = (bottom - top) * 0.62;
    H.GrooveAng = 90;
    H.HoleAng = 120;
    H.Extension = 2;
    H.Through = Kind == THolePicture::Through;
    H.Shape = Kind == THolePicture::Chamfer ? hsChamfer : Kind == THolePicture::Stepped ? hsStepped : hsSimple;
    H.UseAxes = Kind == THolePicture::SideView;
    const QPointF P1(Width / 2.0, top), Pick2(Width / 2.0, bottom);
    // Pick2 lies on the bottom face. A through hole ends there, while a blind hole takes from it
    // only the downward direction.
    const auto lines = HoleSideView(TPicturePlane{}, H, P1, Pick2);
    // The plate's faces, broken where the hole opens.
    const double opening = (H.Shape == hsSimple ? H.HoleDia : H.GrooveDia) / 2;
    p.setPen(thin);
    p.drawLine(QPointF(0, top), QPointF(P1.x() - opening, top));
    p.drawLine(QPointF(P1.x() + opening, top), QPointF(Width, top));
    // The bottom face is broken only where a through hole comes out.
    const double under = H.Through ? H.HoleDia / 2 : 0;
    p.drawLine(QPointF(0, bottom), QPointF(P1.x() - under, bottom));
    p.drawLine(QPointF(P1.x() + under, bottom), QPointF(Width, bottom));
    for (const auto& l : lines) {
        // Lines of Thread style get the outline pen here, just like Outline lines.
        p.setPen(l.Style == TProfileStyle::Axis ? AxisPen(Color) : outline);
        p.drawLine(l.A, l.B);
    }
    return pixmap;
}
