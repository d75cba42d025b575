#pragma once
// The Hershey fonts as the public-domain ".jhf" files hold them: one glyph a record of a five-digit
// number, a three-digit count of coordinate pairs, the left and right bounds as the first pair, then
// the strokes; each coordinate is a letter counted from 'R', y grows downwards and " R" lifts the pen.

#include <QByteArrayView>
#include <QPoint>
#include <QString>

#include <stdexcept>
#include <vector>

struct HersheyGlyph {
    int Left = 0, Right = 0;
    // Pen-down runs of points, in the file's units (y downwards).
    std::vector<std::vector<QPoint>> Strokes;
};

// A record that is not a glyph; the message names the record (from 1) and what is wrong with it.
struct EHersheyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The glyphs of a file in their order (the first one is the space, code 32, in the ASCII sets). A record
// may be wrapped over several lines; blank lines between records are skipped.
std::vector<HersheyGlyph> ReadJhf(QByteArrayView Data);
