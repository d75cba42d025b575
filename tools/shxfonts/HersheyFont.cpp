#include "HersheyFont.h"

#include <string>

namespace {

// A glyph's count of pairs is three digits, so a record holds at most 8 + 2 * 999 characters.
constexpr int MaxPairs = 999;

[[noreturn]] void Fail(int Record, const char* What)
{
    throw EHersheyError("record " + std::to_string(Record) + ": " + What);
}

int Coordinate(char C)
{
    return int(C) - int('R');
}

bool IsCoordinate(char C)
{
    return C >= ' ' && C <= '~';
}

} // namespace

std::vector<HersheyGlyph> ReadJhf(QByteArrayView Data)
{
    std::vector<HersheyGlyph> glyphs;
    qsizetype at = 0;
    const qsizetype size = Data.size();
    while (at < size) {
        if (Data[at] == '\n' || Data[at] == '\r') {
            ++at;
            continue;
        }
        const int record = int(glyphs.size()) + 1;
        // The record's characters without the line breaks that wrap it.
        std::string text;
        qsizetype need = 8;
        while (qsizetype(text.size()) < need) {
            if (at >= size)
                Fail(record, "the file ends inside the record");
            const char c = Data[at++];
            if (c == '\n' || c == '\r')
                continue;
            text.push_back(c);
            if (text.size() == 8) {
                int pairs = 0;
                for (int i = 5; i < 8; ++i) {
                    const char d = text[std::size_t(i)];
                    if (d == ' ' && pairs == 0)
                        continue;
                    if (d < '0' || d > '9')
                        Fail(record, "the count of pairs is not a number");
                    pairs = pairs * 10 + (d - '0');
                }
                if (pairs < 1 || pairs > MaxPairs)
                    Fail(record, "the count of pairs is out of range");
                need = 8 + 2 * qsizetype(pairs);
            }
        }
        HersheyGlyph g;
        std::vector<QPoint> stroke;
        for (std::size_t i = 8; i < text.size(); i += 2) {
            const char x = text[i], y = text[i + 1];
            if (!IsCoordinate(x) || !IsCoordinate(y))
                Fail(record, "a coordinate is not a printable character");
            if (i == 8) {
                g.Left = Coordinate(x);
                g.Right = Coordinate(y);
            } else if (x == ' ' && y == 'R') {
                if (!stroke.empty())
                    g.Strokes.push_back(std::move(stroke));
                stroke.clear();
            } else {
                stroke.emplace_back(Coordinate(x), Coordinate(y));
            }
        }
        if (!stroke.empty())
            g.Strokes.push_back(std::move(stroke));
        if (g.Right < g.Left)
            Fail(record, "the right bound lies left of the left one");
        glyphs.push_back(std::move(g));
        // The rest of the line after a complete record is not part of the next one.
        while (at < size && Data[at] != '\n' && Data[at] != '\r')
            ++at;
    }
    return glyphs;
}
