#include "core/ulxShxUtils.h"

#include "core/ulxShxCanvas.h"
#include "core/ulxShxFont.h"

#include <QPainter>

#include <cmath>
#include <cstdint>
#include <limits>

int ShxCellOffsetX = 0;
int ShxCellOffsetY = 0;

namespace {

constexpr int CellMargin = 2;
constexpr double ShapeFill = 0.9;
// The height at which the whole font's bounds are taken.
constexpr double FontFitHeight = 20;

struct Bounds {
    double XMin, XMax, YMin, YMax;
};

void PrepareFont(double Height)
{
    ShxFont->SetHeight(Height);
    ShxFont->SetWidthFactor(1);
    ShxFont->SetObliqueAngle(0);
    ShxFont->SetLineWeight(0);
    ShxFont->SetBackwards(false);
    ShxFont->SetUpsideDown(false);
}

int Offset(double V)
{
    return std::isfinite(V) ? int(std::lround(std::min(std::abs(V), 1e6))) : 0;
}

// Scales the font so that bounds B fill Fill of the cell less its margin. A shape with no extent keeps
// the height it has and sits at the cell's corner.
void Fit(const Bounds& B, int CellWidth, int CellHeight, double Fill, int ExtraY)
{
    const double extent = std::max(B.XMax - B.XMin, B.YMax - B.YMin);
    const double k = Fill * (std::min(CellWidth, CellHeight) - CellMargin) / extent;
    if (!(extent > 0) || !std::isfinite(extent) || !(k > 0) || !std::isfinite(k)) {
        ShxCellOffsetX = 0;
        ShxCellOffsetY = ExtraY;
        return;
    }
    ShxFont->SetHeight(ShxFont->Height() * k);
    ShxCellOffsetX = Offset(B.XMin * k);
    ShxCellOffsetY = Offset(B.YMin * k) + ExtraY;
}

// The cell's picture: y upwards, the origin at the cell offsets inside the margin.
TMapInfo CellMapping(int Width, int Height)
{
    return {Width, Height, Width, -Height, ShxCellOffsetX + 1, Height - ShxCellOffsetY - 1};
}

void DrawCell(TShxCanvas& Canvas, int Index, int Width, int Height)
{
    Canvas.Clear(QRect(0, 0, Width, Height));
    const TMapInfo mapping = CellMapping(Width, Height);
    const TShxMapping previous = ApplyMapInfo(Canvas, mapping);
    ShxFont->DrawShape(&Canvas, Index, 0, 0, mapping);
    Canvas.SetMapping(previous);
}

} // namespace

void FitShxFontToCell(int CellWidth, int CellHeight)
{
    PrepareFont(FontFitHeight);
    // The font keeps the union at these settings: the character map asks for it at every opening and
    // click, and a large font runs thousands of shapes.
    const TShxBounds u = ShxFont->ShapesUnion();
    Fit({u.FXmin, u.FXmax, u.FYmin, u.FYmax}, CellWidth, CellHeight, 1.0, 1);
}

void FitShxShapeToCell(int Index, int CellWidth, int CellHeight)
{
    PrepareFont(10);
    ShxFont->CalcBounds(Index, true);
    Bounds b{};
    ShxFont->GetBounds(b.XMin, b.XMax, b.YMin, b.YMax);
    Fit(b, CellWidth, CellHeight, ShapeFill, 0);
}

void DrawShxShapeToBitmap(TShxCanvas& ACanvas, const QRect& ARect, int Index, int CellWidth, int CellHeight)
{
    const int width = CellWidth - CellMargin, height = CellHeight - CellMargin;
    if (width <= 0 || height <= 0)
        return;
    QImage bitmap(width, height, QImage::Format_RGB32);
    // Dots per metre of the screen resolution: the font's scale follows the canvas's resolution.
    bitmap.setDotsPerMeterX(qRound(ShxScreenPpi / 0.0254));
    bitmap.setDotsPerMeterY(qRound(ShxScreenPpi / 0.0254));
    {
        QPainter painter(&bitmap);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::black);
        TShxPainterCanvas canvas(painter, ShxScreenPpi, ShxScreenPpi);
        DrawCell(canvas, Index, width, height);
    }
    ACanvas.DrawImage(ARect.left() + 1, ARect.top() + 1, bitmap);
}

void DrawShxShapeToMetafile(TShxCanvas& ACanvas, const QRect& ARect, int Index, int CellWidth, int CellHeight)
{
    const int width = CellWidth - CellMargin, height = CellHeight - CellMargin;
    if (width <= 0 || height <= 0)
        return;
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::black);
        TShxPainterCanvas canvas(painter, ShxScreenPpi, ShxScreenPpi);
        DrawCell(canvas, Index, width, height);
    }
    picture.setBoundingRect(QRect(0, 0, width, height));
    ACanvas.StretchDraw(ARect, picture, QSize(width, height));
}
