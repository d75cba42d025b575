#include "ShxFontBuilder.h"

#include <QFile>

namespace {

void PutWord(QByteArray& Out, int Value)
{
    Out.append(char(Value & 0xFF));
    Out.append(char((Value >> 8) & 0xFF));
}

// A compiled font's signature line ends with CR, LF and the DOS end-of-file mark.
QByteArray SignatureLine(const QByteArray& Signature)
{
    return Signature + "\r\n\x1A";
}

} // namespace

QByteArray Bytes(std::initializer_list<int> Values)
{
    QByteArray out;
    out.reserve(qsizetype(Values.size()));
    for (int v : Values)
        out.append(char(v & 0xFF));
    return out;
}

ShxShapeDef ShxFontBuilder::FontInfo(QByteArray Name, int Above, int Below, int Modes)
{
    return {0, std::move(Name), Bytes({Above, Below, Modes, 0})};
}

ShxShapeDef ShxFontBuilder::UniFontInfo(QByteArray Name, int Above, int Below, int Modes, int Encoding, int Type)
{
    return {0, std::move(Name), Bytes({Above, Below, Modes, Encoding, Type, 0})};
}

QByteArray ShxFontBuilder::Definition(const ShxShapeDef& Shape)
{
    QByteArray def = Shape.Name;
    def.append('\0');
    def.append(Shape.Code);
    return def;
}

static int DefinitionLength(const ShxShapeDef& Shape)
{
    return Shape.Length >= 0 ? Shape.Length : int(ShxFontBuilder::Definition(Shape).size());
}

QByteArray ShxFontBuilder::ShapeFont(const std::vector<ShxShapeDef>& Shapes, QByteArray Signature)
{
    QByteArray out = SignatureLine(Signature);
    out.resize(24, '\0');
    PutWord(out, Shapes.empty() ? 0 : Shapes.front().Number);
    PutWord(out, Shapes.empty() ? 0 : Shapes.back().Number);
    PutWord(out, int(Shapes.size()));
    for (const ShxShapeDef& s : Shapes) {
        PutWord(out, s.Number);
        PutWord(out, DefinitionLength(s));
    }
    for (const ShxShapeDef& s : Shapes)
        out.append(Definition(s));
    return out;
}

QByteArray ShxFontBuilder::UniFont(const std::vector<ShxShapeDef>& Shapes, QByteArray Signature)
{
    QByteArray out = SignatureLine(Signature);
    out.resize(25, '\0');
    PutWord(out, int(Shapes.size()));
    for (const ShxShapeDef& s : Shapes) {
        PutWord(out, s.Number);
        PutWord(out, DefinitionLength(s));
        out.append(Definition(s));
    }
    return out;
}

QByteArray ShxFontBuilder::BenchUniFont(int Count)
{
    std::vector<ShxShapeDef> shapes{UniFontInfo("BENCH", 8, 2)};
    shapes.reserve(std::size_t(Count) + 1);
    for (int n = 0; n < Count; ++n) {
        const int a = n % 7, b = (n / 7) % 5;
        shapes.push_back({std::uint16_t(0x21 + n), "",
                          Bytes({2,    8, a - 3,    0,         1,    0x40 + a, 0x24, 0x2C + (b & 1), 0x38, 2,
                                 0x14, 1, 0x20 + b, 0x12,      0x1E, 10,       2,    0x14 + b,       0x4C, 0x18,
                                 2,    8, 6 + b,    -4 & 0xFF, 0})});
    }
    return UniFont(shapes);
}

QByteArray ShxFontBuilder::VariedArcUniFont(int Count)
{
    std::vector<ShxShapeDef> shapes{UniFontInfo("ARCS", 8, 2)};
    shapes.reserve(std::size_t(Count) + 1);
    // A fixed sequence, so that every run builds the same font.
    std::uint32_t seed = 0x2545F491;
    const auto next = [&seed](int Range) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return int(seed % std::uint32_t(Range));
    };
    // An octant byte: direction, start octant and count (0 a full circle).
    const auto octant = [&] {
        const int clockwise = next(2), start = next(8);
        return clockwise << 7 | start << 4 | next(8);
    };
    // A chord that never ends a bulge run (never 0, 0).
    const auto chord = [&] {
        const int length = 1 + next(9);
        return next(2) ? length : -length;
    };
    const auto bulge = [&] { return next(255) - 127; };
    // Braced lists take their values in order, so each shape draws its values in the order written.
    for (int n = 0; n < Count; ++n) {
        QByteArray code = Bytes({2, 8, next(5), 0, 1, 0x40 + next(3) * 0x10, 10, 1 + next(12), octant(), 0x24});
        code += Bytes({12, chord(), next(19) - 9, bulge(), 13});
        for (int t = 0; t < 3; ++t)
            code += Bytes({chord(), next(19) - 9, bulge()});
        code += Bytes({0, 0, 0x1C, 10, 1 + next(6), octant(), 2, 8, 10, -4, 0});
        shapes.push_back({std::uint16_t(0x21 + n), "", code});
    }
    return UniFont(shapes);
}

QByteArray ShxFontBuilder::BigFontHeader()
{
    QByteArray out = SignatureLine("AutoCAD-86 bigfont 1.0");
    out.resize(32, '\0');
    return out;
}

bool ShxFontBuilder::Write(const QString& FileName, const QByteArray& Data)
{
    QFile file(FileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Data) == Data.size();
}
