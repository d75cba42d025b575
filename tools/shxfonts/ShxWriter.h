#pragma once
// Writes unifonts ("AutoCAD-86 unifont 1.0") from outlines: each character a shape numbered by its
// Unicode code point, drawn as pen-up moves and pen-down offsets in the font's own units.

#include <QByteArray>
#include <QPoint>

#include <cstdint>
#include <stdexcept>
#include <vector>

struct ShxOutline {
    // The character's code point.
    std::uint16_t Number = 0;
    // Pen-down runs of points, in font units with y upwards and the start of the baseline at (0, 0).
    std::vector<std::vector<QPoint>> Strokes;
    // Where the pen stands after the character: the advance along the baseline, or a line feed's drop.
    QPoint End;
};

struct ShxFontInfo {
    QByteArray Name;
    // Height above and depth below the baseline in font units: the text height maps to Above.
    std::uint8_t Above = 21, Below = 7;
    std::uint8_t Modes = 0;
    // 0: the shape numbers are Unicode code points.
    std::uint8_t Encoding = 0;
    std::uint8_t Type = 0;
};

// An outline that does not fit the format (a definition or a font past its 16-bit sizes, two shapes of
// one number).
struct EShxWriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The byte code of one character, ending with the end code 0.
QByteArray ShxShapeCode(const ShxOutline& Outline);

// The whole file: the signature line, the count, the font information as shape 0, then the characters
// in ascending order of their numbers, whatever order they are given in.
QByteArray ShxUniFontFile(const ShxFontInfo& Info, std::vector<ShxOutline> Outlines);
