#include "ShxWriter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

enum : char { EndOfShape = 0, PenDown = 1, PenUp = 2, Offset = 8, Offsets = 9 };

constexpr int MaxStep = 127;

void PutWord(QByteArray& Out, int Value)
{
    Out.append(char(Value & 0xFF));
    Out.append(char((Value >> 8) & 0xFF));
}

// A displacement as steps that each fit two signed bytes, none of them (0, 0).
std::vector<QPoint> Steps(QPoint D)
{
    std::vector<QPoint> out;
    const int n = std::max((std::abs(D.x()) + MaxStep - 1) / MaxStep, (std::abs(D.y()) + MaxStep - 1) / MaxStep);
    QPoint done;
    for (int i = 1; i <= n; ++i) {
        const QPoint to(D.x() * i / n, D.y() * i / n);
        if (to != done)
            out.push_back(to - done);
        done = to;
    }
    return out;
}

void PutStep(QByteArray& Out, QPoint Step)
{
    Out.append(char(std::int8_t(Step.x())));
    Out.append(char(std::int8_t(Step.y())));
}

// A pen-up move: one offset command per step.
void MoveTo(QByteArray& Out, QPoint& At, QPoint To)
{
    for (const QPoint& s : Steps(To - At)) {
        Out.append(Offset);
        PutStep(Out, s);
    }
    At = To;
}

} // namespace

QByteArray ShxShapeCode(const ShxOutline& Outline)
{
    QByteArray code;
    QPoint at;
    code.append(PenUp);
    for (const std::vector<QPoint>& stroke : Outline.Strokes) {
        if (stroke.size() < 2)
            continue;
        MoveTo(code, at, stroke.front());
        code.append(PenDown);
        code.append(Offsets);
        for (std::size_t i = 1; i < stroke.size(); ++i) {
            for (const QPoint& s : Steps(stroke[i] - at))
                PutStep(code, s);
            at = stroke[i];
        }
        PutStep(code, {});
        code.append(PenUp);
    }
    MoveTo(code, at, Outline.End);
    code.append(EndOfShape);
    return code;
}

QByteArray ShxUniFontFile(const ShxFontInfo& Info, std::vector<ShxOutline> Outlines)
{
    std::stable_sort(Outlines.begin(), Outlines.end(),
                     [](const ShxOutline& A, const ShxOutline& B) { return A.Number < B.Number; });
    for (std::size_t i = 0; i < Outlines.size(); ++i) {
        if (Outlines[i].Number == 0)
            throw EShxWriteError("shape 0 is the font information, not a character");
        if (i > 0 && Outlines[i].Number == Outlines[i - 1].Number)
            throw EShxWriteError("two shapes numbered " + std::to_string(Outlines[i].Number));
    }
    if (Outlines.size() + 1 > std::numeric_limits<std::uint16_t>::max())
        throw EShxWriteError("more shapes than the count can hold");

    QByteArray out("AutoCAD-86 unifont 1.0\r\n\x1A");
    PutWord(out, int(Outlines.size()) + 1);
    const auto record = [&out](int Number, const QByteArray& Name, const QByteArray& Code) {
        const qsizetype length = Name.size() + 1 + Code.size();
        if (length > std::numeric_limits<std::uint16_t>::max())
            throw EShxWriteError("the definition of shape " + std::to_string(Number) + " is too long");
        PutWord(out, Number);
        PutWord(out, int(length));
        out.append(Name);
        out.append('\0');
        out.append(Code);
    };
    QByteArray info;
    for (std::uint8_t b : {Info.Above, Info.Below, Info.Modes, Info.Encoding, Info.Type})
        info.append(char(b));
    info.append(EndOfShape);
    record(0, Info.Name, info);
    for (const ShxOutline& o : Outlines)
        record(o.Number, {}, ShxShapeCode(o));
    return out;
}
