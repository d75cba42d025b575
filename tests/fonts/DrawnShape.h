#pragma once
// What one character of a loaded SHX font draws at scale 1: its lines in font units (y upwards), each run
// of collinear pieces joined into one line, and where the pen stands afterwards.

#include "core/ulxShxCanvas.h"
#include "core/ulxShxFont.h"

#include <QLine>

#include <vector>

struct DrawnShape {
    std::vector<QLine> Lines;
    double Advance = 0;
};

inline DrawnShape Draw(TShxFont& Font, std::uint16_t Code)
{
    TShxRecordingCanvas canvas;
    DrawnShape out;
    Font.DoDrawChar(&canvas, Code, out.Advance, 0, 1.0, TMapInfo{});
    for (const QLine& l : canvas.Segments()) {
        if (l.p1() == l.p2())
            continue;
        if (!out.Lines.empty()) {
            QLine& last = out.Lines.back();
            const QPoint a = last.p2() - last.p1(), b = l.p2() - l.p1();
            if (last.p2() == l.p1() && a.x() * b.y() == a.y() * b.x() && QPoint::dotProduct(a, b) > 0) {
                last.setP2(l.p2());
                continue;
            }
        }
        out.Lines.push_back(l);
    }
    return out;
}
