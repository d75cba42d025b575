#pragma once
// Writes SHX shape fonts and unifonts from a table of shapes, so each test makes the exact file it needs.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

struct ShxShapeDef {
    std::uint16_t Number = 0;
    QByteArray Name;
    // The byte code as it goes into the file; a well-formed one ends with the end code 0.
    QByteArray Code;
    // The definition length written into the file; -1 writes the true length (name, its zero, code).
    int Length = -1;
};

// Byte codes from a list of small numbers: Bytes({1, 0x18, 0}).
QByteArray Bytes(std::initializer_list<int> Values);

class ShxFontBuilder {
public:
    // The font information shape 0: above, below, modes and, in a unifont, encoding and type.
    static ShxShapeDef FontInfo(QByteArray Name, int Above, int Below, int Modes = 0);
    static ShxShapeDef UniFontInfo(QByteArray Name, int Above, int Below, int Modes = 0, int Encoding = 2,
                                   int Type = 0);

    // Signature, first and last number, count at 28, the index of (number, length), then the definitions.
    static QByteArray ShapeFont(const std::vector<ShxShapeDef>& Shapes, QByteArray Signature = "AutoCAD-86 shapes 1.0");
    // Signature, count at 25, then records of number, length and definition.
    static QByteArray UniFont(const std::vector<ShxShapeDef>& Shapes, QByteArray Signature = "AutoCAD-86 unifont 1.0");
    // A big font's header alone.
    static QByteArray BigFontHeader();
    // The benchmarks' large unifont "BENCH": Count shapes numbered from 0x21, each a dozen strokes and
    // one arc, varied by its number.
    static QByteArray BenchUniFont(int Count);
    // The same number of shapes, each with two octant arcs and four bulge arcs whose radii, octants,
    // directions, chords and bulges all differ from shape to shape, as in a font drawn by hand.
    static QByteArray VariedArcUniFont(int Count);

    static QByteArray Definition(const ShxShapeDef& Shape);
    // Writes the bytes to a file; false when it cannot.
    static bool Write(const QString& FileName, const QByteArray& Data);
};
