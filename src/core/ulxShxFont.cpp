#include "core/ulxShxFont.h"

#include "core/ulxShxCanvas.h"

#include "automation/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TShxFont* ShxFont = nullptr;
TPositionStack* PositionStack = nullptr;
QStringList* ShpLines = nullptr;

namespace {

constexpr int HeaderSize = 32;
// A subshape chain deeper than this is a loop in the font (a shape has no conditions to end one).
constexpr int MaxRunDepth = 16;
// Commands and points one outermost shape may run and plot, subshapes included: bounds the time a
// crafted font can take. A real character uses a few hundred at most.
constexpr int MaxRunSteps = 1 << 16;
constexpr int MaxRunPoints = 1 << 18;
// Logical coordinates beyond this are not drawn (nothing of a character is that far out).
constexpr double DrawLimit = 1 << 24;
// Shape code offsets are 32-bit.
constexpr qint64 MaxData = 0xFFFF0000LL;

// The direction table of vector bytes.
constexpr double DirX[16] = {1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5, 0, 0.5, 1, 1};
constexpr double DirY[16] = {0, 0.5, 1, 1, 1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5};

constexpr double DegToRad = std::numbers::pi / 180.0;

// The sweep of a bulge arc for each bulge 0..128 in radians, 4 arctan(bulge / 127): 127 is a half-turn, and
// the byte -128 a little more.
const std::array<double, 129> BulgeSweep = [] {
    std::array<double, 129> sweep{};
    for (int q = 0; q < 129; ++q)
        sweep[size_t(q)] = 4 * std::atan(q / 127.0);
    return sweep;
}();

// The fonts' names and shape-font character numbers are in the Cyrillic ANSI code page.
using textfiles::FromCp1251;
using textfiles::ToCp1251;

QByteArrayView HeaderText(QByteArrayView Bytes)
{
    const qsizetype zero = Bytes.indexOf('\0');
    return zero < 0 ? Bytes : Bytes.first(zero);
}

int Word(const char* P)
{
    return std::uint8_t(P[0]) | std::uint8_t(P[1]) << 8;
}

int RoundToInt(double V)
{
    return int(std::lround(std::clamp(V, -DrawLimit, DrawLimit)));
}

[[noreturn]] void Raise(int Id, std::vector<long long> Args = {})
{
    throw EShxError(Id, std::move(Args));
}

// The length of the command at Index, or -1 when its bytes would reach the last byte (the end code).
int CommandLength(const std::uint8_t* G, int Index, int High, bool UniFont)
{
    int len = 1;
    switch (G[Index]) {
    case 3:
    case 4:
        len = 2;
        break;
    case 7:
        len = UniFont ? 3 : 2;
        break;
    case 8:
    case 10:
        len = 3;
        break;
    case 11:
        len = 6;
        break;
    case 12:
        len = 4;
        break;
    case 9:
    case 13: {
        const int step = G[Index] == 9 ? 2 : 3;
        for (int p = Index + 1;; p += step) {
            if (p + 1 >= High)
                return -1;
            if (G[p] == 0 && G[p + 1] == 0)
                return p + 2 - Index;
            if (p + step - 1 >= High)
                return -1;
        }
    }
    default:
        break;
    }
    return Index + len - 1 < High ? len : -1;
}

struct DepthGuard {
    int& Depth;
    explicit DepthGuard(int& D) : Depth(D) { ++Depth; }
    ~DepthGuard() { --Depth; }
};

// Reads a whole file into a buffer: first the header, then, for a font, the rest at once.
class FileReader {
public:
    explicit FileReader(QByteArray& Data) : FData(Data) {}
    ~FileReader()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    // 0 or the system error code.
    int Open(const QString& FileName)
    {
        const QByteArray name = QFile::encodeName(FileName);
        do
            FFd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        while (FFd < 0 && errno == EINTR);
        if (FFd < 0)
            return errno ? errno : ENOENT;
        struct stat st {};
        if (::fstat(FFd, &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return EISDIR;
            FSize = st.st_size;
        }
        FData.clear();
        return 0;
    }
    // Reads until the buffer holds End bytes or the file ends; how many it holds.
    qint64 ReadTo(qint64 End)
    {
        End = std::min(End, MaxData);
        while (FData.size() < End && !FEof) {
            const qint64 old = FData.size();
            const qint64 want = End - old;
            FData.resize(qsizetype(old + want));
            ssize_t n;
            do
                n = ::read(FFd, FData.data() + old, size_t(want));
            while (n < 0 && errno == EINTR);
            FData.resize(qsizetype(old + std::max<ssize_t>(n, 0)));
            if (n <= 0)
                FEof = true;
        }
        return FData.size();
    }
    // The rest of the file: as much as it says it holds at once, then whatever it may have grown by.
    void ReadAll()
    {
        FData.reserve(qsizetype(std::min(FSize, MaxData)));
        ReadTo(std::max<qint64>(FSize, FData.size()));
        char more[4096];
        while (!FEof) {
            ssize_t n;
            do
                n = ::read(FFd, more, sizeof more);
            while (n < 0 && errno == EINTR);
            if (n <= 0 || FData.size() + n > MaxData)
                FEof = true;
            else
                FData.append(more, qsizetype(n));
        }
    }

private:
    QByteArray& FData;
    int FFd = -1;
    qint64 FSize = 0;
    bool FEof = false;
};

} // namespace

// ---- errors -------------------------------------------------------------------------------------------

QString ShxErrorText(int Id)
{
    switch (Id) {
    case ShxErrShapeEnd:
        return QStringLiteral("Неожиданный конец описания формы: [%d, %d]!");
    case ShxErrOpen:
        return QStringLiteral("Ошибка открытия файла [%u]!");
    case ShxErrSeek:
        return QStringLiteral("Ошибка установления позиции в файле [%d, %d]!");
    case ShxErrHeader:
        return QStringLiteral("Ошибка чтения файла [%d, %d]!");
    case ShxErrKind:
        return QStringLiteral("Ошибка типа файла [%d]!");
    case ShxErrBigFont:
        return QStringLiteral("Большие шрифты (BigFont) не поддерживаются!");
    case ShxErrCount:
        return QStringLiteral("Ошибка чтения количества форм [%d, %d]!");
    case ShxErrShapeHeader:
        return QStringLiteral("Ошибка чтения данных формы [%d, %d]!");
    case ShxErrShapeData:
        return QStringLiteral("Ошибка чтения формы [%d, %d, %d]!");
    case ShxErrNoShapes:
        return QStringLiteral("Ошибка количества форм [%d]!");
    case ShxErrFontInfo:
        return QStringLiteral("Форма 0 повреждена [%d, %d]!");
    case ShxErrSpecialCode:
        return QStringLiteral("Неожиданный спецкод (Special Code): [%d, %d, %d]!");
    default:
        return {};
    }
}

static QString FormatShxError(int Id, const std::vector<long long>& Args)
{
    const QString format = ShxErrorText(Id);
    QString out;
    size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u'd' || format[i + 1] == u'u')) {
            out += next < Args.size() ? QString::number(Args[next++]) : QString();
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

EShxError::EShxError(int Id, std::vector<long long> Args)
    : automation::Exception(FormatShxError(Id, Args)), id_(Id), args_(std::move(Args))
{
}

// ---- kind test ----------------------------------------------------------------------------------------

TShxFontKind GetShxFontKind(QByteArrayView Header)
{
    static constexpr struct {
        const char* Signature;
        TShxFontKind Kind;
    } Signatures[] = {
        {"AutoCAD-86 shapes 1.0", fkShpFont},
        {"AutoCAD-86 shapes 1.1", fkShpFont},
        {"AutoCAD-86 unifont 1.0", fkUniFont},
        {"AutoCAD-86 bigfont 1.0", fkBigFont},
    };
    for (const auto& s : Signatures)
        if (Header.contains(QByteArrayView(s.Signature)))
            return s.Kind;
    return fkUnknown;
}

bool IsShxFontFileAt(int Folder, const char* Name)
{
    // Open, read, close and nothing more: the font list runs this over every SHX file of the support paths.
    int fd;
    do
        fd = ::openat(Folder, Name, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    char header[HeaderSize];
    qsizetype got = 0;
    while (got < HeaderSize) {
        const ssize_t n = ::read(fd, header + got, size_t(HeaderSize - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got < HeaderSize)
        return false;
    const TShxFontKind kind = GetShxFontKind(HeaderText(QByteArrayView(header, HeaderSize)));
    return kind == fkShpFont || kind == fkUniFont;
}

bool IsShxFontFile(const QString& FileName)
{
    return !FileName.isEmpty() && IsShxFontFileAt(AT_FDCWD, QFile::encodeName(FileName).constData());
}

// ---- position stack -----------------------------------------------------------------------------------

bool TPositionStack::Push(const TPosition& P)
{
    if (int(FItems.size()) >= MaxDepth)
        return false;
    FItems.push_back(P);
    return true;
}

bool TPositionStack::Pop(TPosition& P)
{
    if (FItems.empty())
        return false;
    P = FItems.back();
    FItems.pop_back();
    return true;
}

static_assert(sizeof(TShxShape) == 24);

// ---- shape ----------------------------------------------------------------------------------------------

TShxShape::TShxShape(TShxFont* AFont, std::uint16_t ANumber, std::uint16_t ABytesCount)
    : FFont(AFont), Number(ANumber), BytesCount(ABytesCount)
{
}

QString TShxShape::Name() const
{
    if (!FFont || qsizetype(FNameOff) + FNameLen > FFont->FData.size())
        return {};
    return FromCp1251(QByteArrayView(FFont->FData.constData() + FNameOff, FNameLen));
}

void TShxShape::SetName(const QString& AName)
{
    if (!FFont)
        return;
    const QByteArray bytes = ToCp1251(AName).left(0xFFFF);
    FNameOff = FFont->Append(bytes);
    FNameLen = std::uint16_t(bytes.size());
}

QByteArrayView TShxShape::Glyph() const
{
    if (!FFont || qsizetype(FGlyphOff) + FGlyphLen > FFont->FData.size())
        return {};
    return QByteArrayView(FFont->FData.constData() + FGlyphOff, FGlyphLen);
}

void TShxShape::SetGlyphLength(int ALength)
{
    if (!FFont)
        return;
    QByteArray bytes = Glyph().toByteArray();
    bytes.resize(std::clamp(ALength, 0, 0xFFFF), '\0');
    FGlyphOff = FFont->Append(bytes);
    FGlyphLen = std::uint16_t(bytes.size());
    FFont->Changed();
}

std::uint8_t TShxShape::GetGlyph(int Index) const
{
    const QByteArrayView g = Glyph();
    return Index >= 0 && Index < g.size() ? std::uint8_t(g[Index]) : 0;
}

void TShxShape::SetGlyph(int Index, std::uint8_t Value)
{
    if (Index >= 0 && Index < Glyph().size()) {
        FFont->FData[qsizetype(FGlyphOff) + Index] = char(Value);
        FFont->Changed();
    }
}

void TShxShape::GetBounds(double& AXmin, double& AXmax, double& AYmin, double& AYmax) const
{
    const TShxBounds b = FFont ? FFont->BoundsOf(*this) : TShxBounds();
    AXmin = b.FXmin;
    AXmax = b.FXmax;
    AYmin = b.FYmin;
    AYmax = b.FYmax;
}

TShxRun& TShxShape::Current() const
{
    return *FFont->FRun;
}

bool TShxShape::Measuring(const TShxCanvas* ACanvas) const
{
    return !ACanvas || !FFont->FEnableDraw;
}

QPointF TShxShape::TakeIn(double X, double Y)
{
    const TShxFont& f = *FFont;
    double x = X * f.FWidthFactor + Y * f.FSlope;
    double y = Y;
    if (f.FBackwards)
        x = -x;
    if (f.FUpsideDown)
        y = -y;
    TShxBounds& b = f.FRun->FBounds;
    b.FXmin = std::min(b.FXmin, x);
    b.FXmax = std::max(b.FXmax, x);
    b.FYmin = std::min(b.FYmin, y);
    b.FYmax = std::max(b.FYmax, y);
    return {x, y};
}

void TShxShape::Plot(TShxCanvas* ACanvas)
{
    TShxFont& f = *FFont;
    TShxRun& r = *f.FRun;
    const QPointF p = TakeIn(r.FX, r.FY);
    ++f.FPoints;
    if (Measuring(ACanvas))
        return;
    const double x = p.x(), y = p.y();
    // An infinite, undefined or far-off point is not drawn; the next drawn point starts afresh.
    if (!(std::abs(x) <= DrawLimit && std::abs(y) <= DrawLimit)) {
        f.FCanvasAtPen = false;
        return;
    }
    // Halves away from zero, as lround does.
    const int ix = int(x < 0 ? x - 0.5 : x + 0.5), iy = int(y < 0 ? y - 0.5 : y + 0.5);
    if (r.FPenDown && f.FCanvasAtPen) {
        ACanvas->LineTo(ix, iy);
        // The line leaves out its end pixel; set it so that end points show.
        ACanvas->SetPixel(ix, iy);
    } else {
        ACanvas->MoveTo(ix, iy);
        f.FCanvasAtPen = true;
    }
}

void TShxShape::MoveBy(double DX, double DY, TShxCanvas* ACanvas)
{
    Current().FX += DX;
    Current().FY += DY;
    Plot(ACanvas);
}

void TShxShape::DrawToCanvas(TShxCanvas* ACanvas, double& AX, double& AY, double AScale)
{
    if (!FFont)
        return;
    TShxFont& f = *FFont;
    if (f.FDepth == 0) {
        // Each character starts with a clean stack and a fresh budget.
        f.FSteps = 0;
        f.FPoints = 0;
        f.FCanvasAtPen = false;
        if (PositionStack)
            PositionStack->Clear();
    }
    DepthGuard depth(f.FDepth);
    TShxRun r;
    struct RunScope {
        TShxRun*& Run;
        TShxRun* Outer;
        ~RunScope() { Run = Outer; }
    } scope{f.FRun, std::exchange(f.FRun, &r)};

    r.FGlyphScale = AScale;
    r.FX = AX;
    r.FY = AY;
    Plot(ACanvas);
    r.FPenDown = true;

    const int length = int(Glyph().size());
    r.FGlyphHighIndex = length - 1;
    int index = 0;
    while (index < r.FGlyphHighIndex)
        ExecCode(ACanvas, index);
    if (length == 0 || index != r.FGlyphHighIndex || GetGlyph(r.FGlyphHighIndex) != 0)
        Raise(ShxErrShapeEnd, {index, r.FGlyphHighIndex});

    // Only a whole character advances; a subshape leaves the caller where it ended.
    const bool outermost = f.FDepth == 1;
    if (outermost && Number == 10)
        r.FX = -f.FSlope * r.FY;
    else if (outermost)
        r.FX = AX + std::abs(r.FX - AX) * f.FCharSpace;
    AX = r.FX;
    AY = r.FY;
    TShxBounds& b = r.FBounds;
    // A shape without height (a dash) counts as a line high, from its own level up; lowering the
    // bottom instead would turn the box over and push the shape out of a fitted cell.
    if (std::abs(b.FYmax - b.FYmin) <= 1e-12)
        b.FYmax = b.FYmin + f.FAbove * r.FGlyphScale;
    f.TakeInBounds(b.FXmin, b.FYmin, b.FXmax, b.FYmax);
    // A shape's bounds are those of its own run, not of a call from another shape.
    if (outermost)
        f.BoundsOf(*this) = {f.FXmin, f.FXmax, f.FYmin, f.FYmax};
}

void TShxShape::ExecCode(TShxCanvas* ACanvas, int& Index)
{
    TShxFont& f = *FFont;
    const QByteArrayView glyph = Glyph();
    const auto* g = reinterpret_cast<const std::uint8_t*>(glyph.data());
    const int runHigh = f.FRun ? f.FRun->FGlyphHighIndex : -1;
    const int high = std::min(runHigh, int(glyph.size()) - 1);
    if (Index < 0 || Index >= high)
        Raise(ShxErrSpecialCode, {Index, Index >= 0 && Index < glyph.size() ? g[Index] : 0, runHigh});
    TShxRun& r = *f.FRun;
    const int at = Index;
    const std::uint8_t b0 = g[at];
    const int length = CommandLength(g, at, high, f.FFontKind == fkUniFont);
    if (length < 0 || ++f.FSteps > MaxRunSteps || f.FPoints > MaxRunPoints)
        Raise(ShxErrSpecialCode, {at, b0, r.FGlyphHighIndex});
    Index += length;
    // Pen codes take effect even after code 14; any other command after it is skipped.
    if (b0 > 2 && std::exchange(r.FVert, false))
        return;
    Run(ACanvas, g, at, Index);
}

void TShxShape::Run(TShxCanvas* ACanvas, const std::uint8_t* g, int at, int Index)
{
    TShxFont& f = *FFont;
    TShxRun& r = *f.FRun;
    const std::uint8_t b0 = g[at];
    const auto checkPoints = [&] {
        if (f.FPoints > MaxRunPoints)
            Raise(ShxErrSpecialCode, {at, b0, r.FGlyphHighIndex});
    };

    const auto s8 = [g](int i) { return double(std::int8_t(g[i])); };
    switch (b0) {
    case 0:
        break;
    case 1:
        r.FPenDown = true;
        break;
    case 2:
        r.FPenDown = false;
        break;
    case 3:
        // A divisor of 0 would make every later point infinite: the command is ignored.
        if (g[at + 1])
            r.FGlyphScale /= g[at + 1];
        break;
    case 4:
        r.FGlyphScale *= g[at + 1];
        break;
    case 5:
        if (PositionStack)
            PositionStack->Push({r.FX, r.FY});
        break;
    case 6: {
        TPosition p;
        if (PositionStack && PositionStack->Pop(p)) {
            r.FX = p.FX;
            r.FY = p.FY;
            const bool down = std::exchange(r.FPenDown, false);
            Plot(ACanvas);
            r.FPenDown = down;
        }
        break;
    }
    case 7:
        SubShape(ACanvas, at, f.FFontKind == fkUniFont ? g[at + 1] * 256 + g[at + 2] : g[at + 1]);
        break;
    case 8:
        MoveBy(s8(at + 1) * r.FGlyphScale, s8(at + 2) * r.FGlyphScale, ACanvas);
        break;
    case 9:
        for (int p = at + 1; p + 2 < Index; p += 2) {
            MoveBy(s8(p) * r.FGlyphScale, s8(p + 1) * r.FGlyphScale, ACanvas);
            checkPoints();
        }
        break;
    case 10:
        OctantArc(ACanvas, g[at + 1], g[at + 2]);
        break;
    case 11:
        FractionalArc(ACanvas, g + at + 1);
        break;
    case 12:
        BulgeArc(ACanvas, std::int8_t(g[at + 1]), std::int8_t(g[at + 2]), std::int8_t(g[at + 3]));
        break;
    case 13:
        for (int p = at + 1; p + 2 < Index; p += 3) {
            BulgeArc(ACanvas, std::int8_t(g[p]), std::int8_t(g[p + 1]), std::int8_t(g[p + 2]));
            checkPoints();
        }
        break;
    case 14:
        r.FVert = true;
        break;
    default: {
        const int steps = b0 >> 4, dir = b0 & 0x0F;
        MoveBy(DirX[dir] * steps * r.FGlyphScale, DirY[dir] * steps * r.FGlyphScale, ACanvas);
        break;
    }
    }
}

void TShxShape::SubShape(TShxCanvas* ACanvas, int Index, int ShapeNumber)
{
    TShxFont& f = *FFont;
    TShxRun& r = *f.FRun;
    // A subshape the font lacks is left out, as a missing character is.
    const int sub = f.GetShapeIndex(std::uint16_t(ShapeNumber));
    if (sub < 0)
        return;
    if (f.FDepth >= MaxRunDepth)
        Raise(ShxErrSpecialCode, {Index, 7, r.FGlyphHighIndex});
    double x = r.FX, y = r.FY;
    f.FList[size_t(sub)].DrawToCanvas(ACanvas, x, y, r.FGlyphScale);
    r.FX = x;
    r.FY = y;
    r.FPenDown = false;
}

int TShxShape::ArcSegments(double W) const
{
    const double segments = std::ceil(std::max(3.0, FFont->FArcSmoothness * W / 360.0));
    return segments <= 20000 ? int(segments) : 20000;
}

void TShxShape::TakeInExtremes(double CX, double CY, double R, double SX, double SY, double EX, double EY, double W)
{
    // A fractional arc may sweep back: the same arc swept forward from its end.
    if (W < 0) {
        std::swap(SX, EX);
        std::swap(SY, EY);
        W = -W;
    }
    if (!(W > 0))
        return;
    const TShxFont& f = *FFont;
    // The drawing's x is largest where the circle's tangent runs along the slant: in the direction
    // (width factor, slope) from the centre. Its y is largest and smallest straight up and down. Mirrors
    // swap largest and smallest, not the points.
    double ux = 1, uy = 0;
    if (f.FSlope != 0) {
        const double length = std::sqrt(f.FWidthFactor * f.FWidthFactor + f.FSlope * f.FSlope);
        ux = f.FWidthFactor / length;
        uy = f.FSlope / length;
    }
    // Whether a direction lies on the arc, by the sides of the end directions it falls on: within both
    // half-turns from the ends when the arc is at most a half-turn, else outside the arc left out.
    const auto onArc = [&](double X, double Y) {
        if (W >= 360)
            return true;
        if (W <= 180)
            return SX * Y - SY * X >= 0 && X * EY - Y * EX >= 0;
        return !(EX * Y - EY * X > 0 && X * SY - Y * SX > 0);
    };
    const double directions[4][2] = {{ux, uy}, {-ux, -uy}, {0, 1}, {0, -1}};
    for (const auto& d : directions)
        if (onArc(d[0], d[1]))
            TakeIn(CX + R * d[0], CY + R * d[1]);
}

void TShxShape::DrawArc(TShxCanvas* ACanvas, double CX, double CY, double R, double A, double W, bool Clockwise)
{
    const int n = ArcSegments(W);
    if (Measuring(ACanvas)) {
        // The bounds of the arc itself, not of its points: its ends and the extremes it sweeps. The pen
        // ends where drawing leaves it, and the points drawing would plot are counted all the same.
        TShxFont& f = *FFont;
        TShxRun& r = Current();
        const double from = Clockwise ? 360 - (A + W) : A;
        // The end angle worked out as drawing works out its last point, to the last bit.
        const TShxFont::TCosSin s = f.CosSin(from), e = f.CosSin(from + W * n / n);
        TakeIn(CX + R * s.Cos, CY + R * s.Sin);
        TakeInExtremes(CX, CY, R, s.Cos, s.Sin, e.Cos, e.Sin, W);
        const TShxFont::TCosSin end = Clockwise ? s : e;
        r.FX = CX + R * end.Cos;
        r.FY = CY + R * end.Sin;
        TakeIn(r.FX, r.FY);
        f.FPoints += Clockwise ? n + 2 : n;
        return;
    }
    const auto plotAt = [&](double Angle) {
        const TShxFont::TCosSin a = FFont->CosSin(Angle);
        Current().FX = CX + R * a.Cos;
        Current().FY = CY + R * a.Sin;
        Plot(ACanvas);
    };
    if (!Clockwise) {
        for (int k = 1; k <= n; ++k)
            plotAt(A + W * k / n);
        return;
    }
    // Drawn counter-clockwise from its end back to its start, then the pen goes to the end.
    const double start = 360 - (A + W);
    const bool down = Current().FPenDown;
    Current().FPenDown = false;
    plotAt(start);
    Current().FPenDown = down;
    for (int k = 1; k <= n; ++k)
        plotAt(start + W * k / n);
    Current().FPenDown = false;
    plotAt(start);
    Current().FPenDown = down;
}

void TShxShape::OctantArc(TShxCanvas* ACanvas, int Radius, std::uint8_t Octant)
{
    const double r = Radius * Current().FGlyphScale;
    const bool clockwise = Octant & 0x80;
    const int s = (Octant >> 4) & 7, c = Octant & 7;
    double a = s * 45.0;
    const TShxFont::TCosSin start = FFont->CosSin(a);
    const double cx = Current().FX - r * start.Cos, cy = Current().FY - r * start.Sin;
    const double w = c ? c * 45.0 : 360.0;
    if (clockwise)
        a = 360 - a;
    DrawArc(ACanvas, cx, cy, r, a, w, clockwise);
}

void TShxShape::FractionalArc(TShxCanvas* ACanvas, const std::uint8_t* Args)
{
    const int startOffset = Args[0], endOffset = Args[1];
    const double r = (Args[2] * 256 + Args[3]) * Current().FGlyphScale;
    const std::uint8_t octant = Args[4];
    const bool clockwise = octant & 0x80;
    const int s = (octant >> 4) & 7, c = octant & 7;
    const double a = startOffset * 45.0 / 256, b = endOffset * 45.0 / 256;
    double start, w, t;
    if (!clockwise) {
        start = s * 45 + a;
        if (c == 0) {
            w = b - a + 315;
        } else {
            const int e = endOffset == 0 ? s + c : s + c - 1;
            w = e * 45 + b - start;
        }
        t = start;
    } else {
        const int s2 = (8 - s) % 8;
        start = s2 * 45 + a;
        double end = c == 0 ? s2 * 45 - 45 + b : endOffset == 0 ? s2 * 45 + c * 45 + b : s2 * 45 + (c - 1) * 45 + b;
        if (end > 360)
            end -= 360;
        w = end - start;
        if (start > end)
            w += 360;
        t = 360 - start;
    }
    w = std::min(w, 360.0);
    const TShxFont::TCosSin at = FFont->CosSin(t);
    const double cx = Current().FX - r * at.Cos, cy = Current().FY - r * at.Sin;
    DrawArc(ACanvas, cx, cy, r, start, w, clockwise);
}

void TShxShape::BulgeArc(TShxCanvas* ACanvas, std::int8_t DX, std::int8_t DY, std::int8_t Bulge)
{
    const double dx = DX * Current().FGlyphScale, dy = DY * Current().FGlyphScale;
    if (Bulge == 0) {
        MoveBy(dx, dy, ACanvas);
        return;
    }
    if (Measuring(ACanvas)) {
        MeasureBulgeArc(DX, DY, Bulge);
        return;
    }
    const double d = std::hypot(dx, dy);
    // A bulge over no chord has no circle: nothing is drawn.
    if (!(d > 0) || !std::isfinite(d))
        return;
    const bool clockwise = Bulge < 0;
    const int q = std::abs(int(Bulge));
    const double half = d / 2;
    const double h = q * d / 2 / 127;
    const double r = (half * half + h * h) / (2 * h);
    const double w = BulgeSweep[q];
    const double s = (!clockwise && w < std::numbers::pi) || (clockwise && w >= std::numbers::pi) ? 1 : -1;
    const double x0 = Current().FX, y0 = Current().FY, x1 = Current().FX + dx, y1 = Current().FY + dy;
    const double k = s * std::sqrt(std::max(0.0, r * r - half * half)) / d;
    const double cx = (x0 + x1) / 2 + k * (y0 - y1), cy = (y0 + y1) / 2 + k * (x1 - x0);
    double a = std::atan2(y0 - cy, x0 - cx);
    if (a < 0)
        a += 2 * std::numbers::pi;
    if (clockwise)
        a = 2 * std::numbers::pi - a;
    DrawArc(ACanvas, cx, cy, r, a / DegToRad, w / DegToRad, clockwise);
}

void TShxShape::MeasureBulgeArc(std::int8_t DX, std::int8_t DY, std::int8_t Bulge)
{
    TShxRun& run = Current();
    // The chord's length from the bytes themselves, which cannot overflow.
    const double d = std::sqrt(double(DX * DX + DY * DY)) * std::abs(run.FGlyphScale);
    if (!(d > 0) || !std::isfinite(d))
        return;
    const double dx = DX * run.FGlyphScale, dy = DY * run.FGlyphScale;
    const double x0 = run.FX, y0 = run.FY, x1 = x0 + dx, y1 = y0 + dy;
    // The bulge b is the tangent of a quarter of the sweep, negative clockwise. The centre lies off the
    // chord's middle along its left normal (-dy, dx) by (1 - b²) / 4b of it, and the radius is
    // d (1 + b²) / 4|b|: no angle is needed.
    const double b = Bulge / 127.0;
    const double m = (1 - b * b) / (4 * b);
    const double cx = (x0 + x1) / 2 - m * dy, cy = (y0 + y1) / 2 + m * dx;
    const double r = d * (1 + b * b) / (4 * std::abs(b));
    // Counter-clockwise from the start to the end, or from the end to the start when clockwise.
    const double w = BulgeSweep[std::abs(int(Bulge))] / DegToRad;
    if (Bulge < 0)
        TakeInExtremes(cx, cy, r, x1 - cx, y1 - cy, x0 - cx, y0 - cy, w);
    else
        TakeInExtremes(cx, cy, r, x0 - cx, y0 - cy, x1 - cx, y1 - cy, w);
    run.FX = x1;
    run.FY = y1;
    TakeIn(x1, y1);
    const int n = ArcSegments(w);
    FFont->FPoints += Bulge < 0 ? n + 2 : n;
}

static QString ShpByte(int Code, int Pos, int Value)
{
    // Displacements and bulges are signed; octant bytes are hexadecimal with a minus for clockwise.
    const bool octant = (Code == 10 && Pos == 2) || (Code == 11 && Pos == 5);
    if (octant) {
        const QString hex = QStringLiteral("0%1").arg(Value & 0x7F, 2, 16, QLatin1Char('0')).toUpper();
        return Value & 0x80 ? u'-' + hex : hex;
    }
    const bool isSigned = Code == 8 || Code == 9 || Code == 12 || Code == 13;
    return QString::number(isSigned ? int(std::int8_t(Value)) : Value);
}

QString TShxShape::GetGlyphDefinition(int AMaxStrLen) const
{
    const QByteArrayView glyph = Glyph();
    const auto* g = reinterpret_cast<const std::uint8_t*>(glyph.data());
    const int size = int(glyph.size());
    const bool uni = FFont && FFont->FFontKind == fkUniFont;
    QStringList items;
    int i = 0;
    while (i < size) {
        const int b0 = g[i];
        const int length = i < size - 1 ? CommandLength(g, i, size - 1, uni) : 1;
        if (length < 0)
            break;
        if (b0 > 14)
            items << QStringLiteral("0%1").arg(b0, 2, 16, QLatin1Char('0')).toUpper();
        else
            items << QString::number(b0);
        for (int p = 1; p < length; ++p) {
            QString item = ShpByte(b0, b0 == 9 || b0 == 13 ? 1 : p, g[i + p]);
            if (p == 1)
                item.prepend(u'(');
            if (p == length - 1)
                item.append(u')');
            items << item;
        }
        i += length;
    }
    for (; i < size; ++i)
        items << QString::number(g[i]);
    const int perLine = std::max(1, AMaxStrLen);
    QStringList lines;
    for (qsizetype k = 0; k < items.size(); k += perLine)
        lines << items.mid(k, perLine).join(u',');
    return lines.join(QStringLiteral(",\r\n"));
}

void TShxShape::GetIncludedCodes(PCodeArray ACodes) const
{
    if (!ACodes)
        return;
    const QByteArrayView glyph = Glyph();
    const auto* g = reinterpret_cast<const std::uint8_t*>(glyph.data());
    const int size = int(glyph.size());
    const bool uni = FFont && FFont->FFontKind == fkUniFont;
    for (int i = 0; i < size;) {
        (*ACodes)[std::min<int>(g[i], 15)] = true;
        const int length = i < size - 1 ? CommandLength(g, i, size - 1, uni) : 1;
        if (length < 0)
            break;
        i += length;
    }
}

// ---- font -----------------------------------------------------------------------------------------------

TShxFont::TShxFont()
{
    EmptyBounds();
    Changed();
}

TShxFont::~TShxFont() = default;

void TShxFont::SetMaxStrLen(int Value)
{
    FMaxStrLen = std::uint8_t(std::clamp(Value, 8, 128));
}

// Settings keep their range; an undefined number leaves the setting as it was.
static void SetInRange(double& Field, double Value, double Min, double Max)
{
    if (!std::isnan(Value))
        Field = std::clamp(Value, Min, Max);
}

void TShxFont::SetHeight(double Value)
{
    if (std::isfinite(Value))
        FHeight = Value;
}

void TShxFont::SetObliqueAngle(double Value)
{
    SetInRange(FObliqueAngle, Value, -85, 85);
    FSlope = std::tan(FObliqueAngle * DegToRad);
}

void TShxFont::SetCharSpace(double Value)
{
    SetInRange(FCharSpace, Value, 0.75, 4.0);
}

void TShxFont::SetLineWeight(double Value)
{
    SetInRange(FLineWeight, Value, 0, 5.0);
}

void TShxFont::SetWidthFactor(double Value)
{
    SetInRange(FWidthFactor, Value, 0.1, 10.0);
}

void TShxFont::SetArcSmoothness(int Value)
{
    FArcSmoothness = std::clamp(Value, 8, 20000);
}

void TShxFont::ResetInfo()
{
    FIsFont = false;
    FAbove = 10;
    FBelow = 3;
    FModes = 0;
    FUniEncoding = 2;
    FUniType = 0;
    FFontName.clear();
}

void TShxFont::EmptyBounds()
{
    FXmin = FYmin = std::numeric_limits<double>::max();
    FXmax = FYmax = -std::numeric_limits<double>::max();
}

void TShxFont::TakeInBounds(double XMin, double YMin, double XMax, double YMax)
{
    FXmin = std::min(FXmin, XMin);
    FYmin = std::min(FYmin, YMin);
    FXmax = std::max(FXmax, XMax);
    FYmax = std::max(FYmax, YMax);
}

void TShxFont::GetBounds(double& AXmin, double& AXmax, double& AYmin, double& AYmax) const
{
    AXmin = FXmin;
    AXmax = FXmax;
    AYmin = FYmin;
    AYmax = FYmax;
}

TShxBounds& TShxFont::BoundsOf(const TShxShape& AShape)
{
    const auto at = reinterpret_cast<std::uintptr_t>(&AShape), first = reinterpret_cast<std::uintptr_t>(FList.data());
    if (FList.empty() || at < first || at >= first + FList.size() * sizeof(TShxShape))
        return FLooseBounds;
    const size_t index = (at - first) / sizeof(TShxShape);
    if (FShapeBounds.size() != FList.size())
        FShapeBounds.resize(FList.size());
    return FShapeBounds[index];
}

TShxFont::TCosSin TShxFont::CosSin(double Degrees)
{
    const double x = Degrees * DegToRad;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    // Zero bits are the angle 0, whose cosine and sine a new entry holds.
    if (FCosSin.empty())
        FCosSin.resize(256);
    TCosSin& e = FCosSin[(bits * 0x9E3779B97F4A7C15ULL) >> 56];
    if (e.Bits != bits)
        e = {bits, std::cos(x), std::sin(x)};
    return e;
}

void TShxFont::Changed()
{
    FUnion.reset();
}

std::uint32_t TShxFont::Append(QByteArrayView Bytes)
{
    const auto offset = std::uint32_t(FData.size());
    FData.append(Bytes);
    return offset;
}

void TShxFont::Adopt(TShxShape& AShape) const
{
    if (AShape.FFont == this)
        return;
    const QByteArrayView name =
        AShape.FFont && qsizetype(AShape.FNameOff) + AShape.FNameLen <= AShape.FFont->FData.size()
            ? QByteArrayView(AShape.FFont->FData.constData() + AShape.FNameOff, AShape.FNameLen)
            : QByteArrayView();
    const QByteArrayView glyph = AShape.Glyph();
    auto* self = const_cast<TShxFont*>(this);
    AShape.FNameOff = self->Append(name);
    AShape.FNameLen = std::uint16_t(name.size());
    AShape.FGlyphOff = self->Append(glyph);
    AShape.FGlyphLen = std::uint16_t(glyph.size());
    AShape.FFont = self;
}

void TShxFont::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw automation::Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

TShxShape* TShxFont::GetShape(int Index)
{
    CheckIndex(Index);
    return &FList[size_t(Index)];
}

const TShxShape* TShxFont::GetShape(int Index) const
{
    CheckIndex(Index);
    return &FList[size_t(Index)];
}

int TShxFont::GetShapeIndex(std::uint16_t ShapeNumber) const
{
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int n = FList[size_t(mid)].Number;
        if (n == ShapeNumber)
            return mid;
        if (n < ShapeNumber)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int TShxFont::Add(const TShxShape& AShape)
{
    Changed();
    TShxShape shape = AShape;
    Adopt(shape);
    FList.push_back(shape);
    if (!FShapeBounds.empty())
        FShapeBounds.emplace_back();
    return Count() - 1;
}

void TShxFont::Insert(int Index, const TShxShape& AShape)
{
    Changed();
    if (Index != Count())
        CheckIndex(Index);
    TShxShape shape = AShape;
    Adopt(shape);
    FList.insert(FList.begin() + Index, shape);
    if (!FShapeBounds.empty())
        FShapeBounds.insert(FShapeBounds.begin() + Index, TShxBounds());
}

void TShxFont::SetShape(int Index, const TShxShape& AShape)
{
    Changed();
    CheckIndex(Index);
    TShxShape shape = AShape;
    Adopt(shape);
    FList[size_t(Index)] = shape;
    if (!FShapeBounds.empty())
        FShapeBounds[size_t(Index)] = {};
}

void TShxFont::Delete(int Index)
{
    Changed();
    CheckIndex(Index);
    FList.erase(FList.begin() + Index);
    if (!FShapeBounds.empty())
        FShapeBounds.erase(FShapeBounds.begin() + Index);
}

void TShxFont::Clear()
{
    Changed();
    FList.clear();
    FShapeBounds.clear();
    FData.clear();
}

void TShxFont::ParseShapes(TShxFontKind Kind, const QString& AFileName)
{
    const char* const base = FData.constData();
    const qint64 size = FData.size();
    const bool uni = Kind == fkUniFont;
    // What a read of Count bytes at Pos would get.
    const auto got = [size](qint64 Pos, qint64 Count) { return std::clamp<qint64>(size - Pos, 0, Count); };
    qint64 pos = uni ? 25 : 28;
    if (pos + 2 > size)
        Raise(ShxErrCount, {got(pos, 2), 2});
    const int count = Word(base + pos);
    pos += 2;

    // The first shape, number 0, is the font information and does not go into the list.
    TShxShape info(this, 0, 0);
    bool hasInfo = false;
    const auto keep = [&](int I, const TShxShape& Shape) __attribute__((always_inline))
    {
        if (I == 0 && Shape.Number == 0) {
            hasInfo = true;
            info = Shape;
        } else {
            FList.push_back(Shape);
        }
    };
    const auto header = [&]() __attribute__((always_inline))
    {
        if (pos + 4 > size)
            Raise(ShxErrShapeHeader, {got(pos, 4), 4});
        const TShxShape shape(this, qFromLittleEndian<quint16>(base + pos), qFromLittleEndian<quint16>(base + pos + 2));
        pos += 4;
        return shape;
    };
    // Places the shape's definition, BytesCount long, at pos; I is its list index for messages.
    const auto definition = [&](int I, TShxShape& Shape) __attribute__((always_inline))
    {
        const int length = Shape.BytesCount;
        if (pos + length > size)
            Raise(ShxErrShapeData, {I, got(pos, length), length});
        // Without the zero that ends the name the definition is damaged (an empty one included). Most
        // shapes have no name.
        const char* p = base + pos;
        int name = 0;
        if (length == 0 || p[0]) [[unlikely]] {
            while (name < length && p[name])
                ++name;
            if (name == length)
                Raise(ShxErrShapeData, {I, length, length});
        }
        Shape.FNameOff = std::uint32_t(pos);
        Shape.FNameLen = std::uint16_t(name);
        Shape.FGlyphOff = std::uint32_t(pos + name + 1);
        Shape.FGlyphLen = std::uint16_t(length - name - 1);
        pos += length;
    };
    FList.reserve(size_t(count));
    if (uni) {
        // Each record's definition follows its header: one pass, the hot loop of loading a large font.
        // Every step waits for the length before it; the rest of the step is kept small enough to run
        // beside that wait.
        const auto record = [&](int I) __attribute__((always_inline))
        {
            TShxShape shape = header();
            definition(I, shape);
            return shape;
        };
        if (count > 0)
            keep(0, record(0));
        for (int i = 1; i < count; ++i)
            FList.push_back(record(i));
    } else {
        // A shape font's definitions come after the whole index.
        for (int i = 0; i < count; ++i)
            keep(i, header());
        for (int i = 0; i < count; ++i)
            definition(i, hasInfo ? (i == 0 ? info : FList[size_t(i - 1)]) : FList[size_t(i)]);
    }
    if (count == 0)
        Raise(ShxErrNoShapes, {0});
    if (!hasInfo)
        return;
    const int minimum = uni ? 5 : 3;
    if (info.GlyphLength() < minimum)
        Raise(ShxErrFontInfo, {info.GlyphLength(), minimum});
    FIsFont = true;
    FAbove = info.GetGlyph(0);
    FBelow = info.GetGlyph(1);
    FModes = info.GetGlyph(2);
    if (uni) {
        FUniEncoding = info.GetGlyph(3);
        FUniType = info.GetGlyph(4);
    }
    FFontName = info.Name();
    if (FFontName.isEmpty())
        FFontName = QFileInfo(AFileName).completeBaseName();
}

bool TShxFont::LoadFromFile(const QString& AFileName)
{
    if (!FFontFileName.isEmpty() && AFileName.compare(FFontFileName, Qt::CaseInsensitive) == 0)
        return true;
    Clear();
    ResetInfo();
    FFontFileName.clear();
    FFontKind = fkUnknown;
    try {
        FileReader file(FData);
        if (const int error = file.Open(AFileName))
            Raise(ShxErrOpen, {error});
        if (const qint64 got = file.ReadTo(HeaderSize); got < HeaderSize)
            Raise(ShxErrHeader, {got, HeaderSize});
        const TShxFontKind kind = GetShxFontKind(HeaderText(QByteArrayView(FData.constData(), HeaderSize)));
        if (kind == fkUnknown)
            Raise(ShxErrKind, {kind});
        if (kind == fkBigFont)
            Raise(ShxErrBigFont);
        file.ReadAll();
        ParseShapes(kind, AFileName);
        FFontKind = kind;
    } catch (...) {
        // A failed load leaves an empty font, never some of the new shapes under the old name.
        Clear();
        ResetInfo();
        FFontKind = fkUnknown;
        throw;
    }
    FFontFileName = AFileName;
    Changed();
    return true;
}

// ---- drawing --------------------------------------------------------------------------------------------

namespace {
// The font's canvas for the length of one drawing call.
struct CanvasScope {
    TShxCanvas*& Canvas;
    CanvasScope(TShxCanvas*& C, TShxCanvas* Value) : Canvas(C) { Canvas = Value; }
    ~CanvasScope() { Canvas = nullptr; }
};
} // namespace

void TShxFont::SetUpScale(const TShxCanvas* ACanvas, bool WithPen)
{
    if (!ACanvas) {
        FScale = 1.0;
        if (WithPen)
            FPenWidth = 1;
        return;
    }
    // A font that gives no height above the baseline is drawn as if it gave one unit.
    FScale = FHeight / std::max<int>(FAbove, 1) * ACanvas->PixelsPerInchY() / 25.4;
    if (WithPen)
        FPenWidth = std::max(1, RoundToInt(FLineWeight * ACanvas->PixelsPerInchX() / 25.4));
}

void TShxFont::PrepareCanvas(TShxCanvas* ACanvas, const TMapInfo* AMapInfo)
{
    if (ACanvas && AMapInfo)
        ApplyMapInfo(*ACanvas, *AMapInfo);
    SetUpScale(ACanvas, true);
    if (ACanvas)
        ACanvas->SetPenWidth(FPenWidth);
}

void TShxFont::DrawShape(TShxCanvas* ACanvas, int Index, double AX, double AY, const TMapInfo& AMapInfo)
{
    CheckIndex(Index);
    CanvasScope scope(FCanvas, ACanvas);
    PrepareCanvas(ACanvas, &AMapInfo);
    EmptyBounds();
    FList[size_t(Index)].DrawToCanvas(ACanvas, AX, AY, FScale);
}

void TShxFont::CalcBounds(bool SkipLineFeed)
{
    // Bounds at the scale of a screen; the shapes run without a canvas, as nothing is drawn.
    const TShxNullCanvas screen;
    SetUpScale(&screen, false);
    for (TShxShape& shape : FList) {
        if (SkipLineFeed && shape.Number == 10)
            continue;
        EmptyBounds();
        double x = 0, y = 0;
        shape.DrawToCanvas(nullptr, x, y, FScale);
    }
}

TShxBounds TShxFont::ShapesUnion()
{
    if (FUnion && FUnion->Height == FHeight && FUnion->WidthFactor == FWidthFactor && FUnion->Slope == FSlope &&
        FUnion->Backwards == FBackwards && FUnion->UpsideDown == FUpsideDown)
        return FUnion->Bounds;
    CalcBounds(true);
    TShxBounds u;
    for (const TShxShape& shape : FList) {
        if (shape.Number == 10)
            continue;
        const TShxBounds& b = BoundsOf(shape);
        u = {std::min(u.FXmin, b.FXmin), std::max(u.FXmax, b.FXmax), std::min(u.FYmin, b.FYmin),
             std::max(u.FYmax, b.FYmax)};
    }
    FUnion = TKeptUnion{FHeight, FWidthFactor, FSlope, FBackwards, FUpsideDown, u};
    return u;
}

void TShxFont::CalcBounds(int Index, bool SkipLineFeed)
{
    CheckIndex(Index);
    TShxShape& shape = FList[size_t(Index)];
    const TShxNullCanvas screen;
    SetUpScale(&screen, false);
    if (SkipLineFeed && shape.Number == 10) {
        FXmin = FYmin = 0;
        FXmax = FYmax = FHeight;
        return;
    }
    EmptyBounds();
    double x = 0, y = 0;
    shape.DrawToCanvas(nullptr, x, y, FScale);
}

void TShxFont::DoDrawChar(TShxCanvas* ACanvas, std::uint16_t ACharCode, double& AX, double AY, double AScale,
                          const TMapInfo& AMapInfo)
{
    const int index = GetShapeIndex(ACharCode);
    if (index < 0)
        return;
    if (ACanvas)
        ApplyMapInfo(*ACanvas, AMapInfo);
    FList[size_t(index)].DrawToCanvas(ACanvas, AX, AY, AScale);
}

void TShxFont::DrawChar(TShxCanvas* ACanvas, std::uint16_t ACharCode, double AX, double AY, const TMapInfo& AMapInfo)
{
    CanvasScope scope(FCanvas, ACanvas);
    PrepareCanvas(ACanvas, nullptr);
    EmptyBounds();
    DoDrawChar(ACanvas, ACharCode, AX, AY, FScale, AMapInfo);
}

std::uint16_t TShxFont::CharCode(QChar C) const
{
    return FFontKind == fkUniFont ? C.unicode() : std::uint8_t(ToCp1251(C));
}

void TShxFont::RunText(TShxCanvas* ACanvas, const QString& AText, double AX, double AY)
{
    double x = AX, y = AY;
    for (QChar c : AText) {
        if (c == u'\n') {
            // The next line starts under the first, 5/3 of the height lower.
            y -= FAbove * FScale * 5 / 3;
            x = AX + (AY - y) * FSlope / FWidthFactor;
            continue;
        }
        const int index = GetShapeIndex(CharCode(c));
        if (index >= 0)
            FList[size_t(index)].DrawToCanvas(ACanvas, x, y, FScale);
    }
}

void TShxFont::TextOut(TShxCanvas* ACanvas, const QString& AText, double AX, double AY, const TMapInfo& AMapInfo)
{
    CanvasScope scope(FCanvas, ACanvas);
    PrepareCanvas(ACanvas, &AMapInfo);
    EmptyBounds();
    RunText(ACanvas, AText, AX, AY);
}

void TShxFont::TextOut(TShxCanvas* ACanvas, const QString& AText, double AX, double AY, TTxtAlign AAlign)
{
    if (!ACanvas)
        return;
    // The canvas's own y runs down; the text is drawn with y upwards around the anchor.
    const QSize extent = TextExtent(ACanvas, AText, {});
    SetUpScale(ACanvas, true);
    const int column = AAlign % 3, row = AAlign / 3;
    const double x = AX - extent.width() * column / 2.0;
    const double above = FAbove * FScale;
    const double baseline = row == 0 ? -AY - above : row == 1 ? -AY - above / 2 : -AY;
    const TShxMapping previous = ACanvas->Mapping();
    TextOut(ACanvas, AText, x, baseline, TMapInfo{1, 1, 1, -1, 0, 0});
    ACanvas->SetMapping(previous);
}

QSize TShxFont::TextExtent(TShxCanvas* ACanvas, const QString& AText, const TMapInfo& AMapInfo)
{
    // Measured at the canvas's scale and given in its pixels under the mapping; the canvas is not changed.
    const double savedScale = FScale;
    SetUpScale(ACanvas, false);
    EmptyBounds();
    RunText(nullptr, AText, 0, 0);
    FScale = savedScale;
    if (FXmax < FXmin || FYmax < FYmin)
        return {};
    const double k = IsotropicScale(AMapInfo);
    return {RoundToInt(std::ceil((FXmax - FXmin) * k)), RoundToInt(std::ceil((FYmax - FYmin) * k))};
}

QSize TShxFont::TextExtent(const QString& AText)
{
    return TextExtent(nullptr, AText, {});
}

double TShxFont::TextWidth(const QString& AText)
{
    const double savedScale = FScale;
    FScale = FHeight / std::max<int>(FAbove, 1);
    EmptyBounds();
    RunText(nullptr, AText, 0, 0);
    FScale = savedScale;
    return FXmax >= FXmin ? FXmax - FXmin : 0;
}

QSize TShxFont::CharExtent(std::uint16_t ACharCode)
{
    const int index = GetShapeIndex(ACharCode);
    if (index < 0)
        return {};
    EmptyBounds();
    double x = 0, y = 0;
    FList[size_t(index)].DrawToCanvas(nullptr, x, y, 1.0);
    return {RoundToInt(std::ceil(FXmax - FXmin)), RoundToInt(std::ceil(FYmax - FYmin))};
}

void TShxFont::DrawGridChars(TShxCanvas* ACanvas, int ACols, double AX, double AY, double dX, double dY,
                             const TMapInfo& AMapInfo)
{
    CanvasScope scope(FCanvas, ACanvas);
    PrepareCanvas(ACanvas, &AMapInfo);
    const int cols = std::max(1, ACols);
    for (int i = 0; i < Count(); ++i) {
        double x = AX + (i % cols) * dX, y = AY + (i / cols) * dY;
        EmptyBounds();
        FList[size_t(i)].DrawToCanvas(ACanvas, x, y, FScale);
    }
}

bool TShxFont::GetMetrics(TMmMetric& AMetric)
{
    if (Count() == 0)
        return false;
    const double unit = FHeight / std::max<int>(FAbove, 1);
    const auto top = [&](std::uint16_t Code, double Fallback) {
        const int index = GetShapeIndex(Code);
        if (index < 0)
            return Fallback;
        EmptyBounds();
        double x = 0, y = 0;
        FList[size_t(index)].DrawToCanvas(nullptr, x, y, unit);
        return FYmax > -std::numeric_limits<double>::max() ? FYmax : Fallback;
    };
    AMetric.mmAscent = FAbove * unit;
    AMetric.mmDescent = FBelow * unit;
    AMetric.mmHeight = AMetric.mmAscent + AMetric.mmDescent;
    AMetric.mmCapHeight = top('H', AMetric.mmAscent);
    AMetric.mmxHeight = top('x', AMetric.mmAscent * 2 / 3);
    AMetric.mmInternalLeading = 0;
    // Lines of text are 5/3 of the height apart.
    AMetric.mmExternalLeading = std::max(0.0, FHeight * 5 / 3 - AMetric.mmHeight);
    AMetric.mmUnderline = AMetric.mmDescent / 2;
    return true;
}

void TShxFont::ExportToShpFile(const QString& AFileName)
{
    QStringList local;
    QStringList& lines = ShpLines ? *ShpLines : local;
    lines.clear();
    const auto number = [](int N) { return QStringLiteral("0%1").arg(N, 4, 16, QLatin1Char('0')).toUpper(); };
    if (FIsFont) {
        if (FFontKind == fkUniFont) {
            lines << QStringLiteral("*UNIFONT,6,%1").arg(FFontName);
            lines << QStringLiteral("%1,%2,%3,%4,%5,0")
                         .arg(FAbove)
                         .arg(FBelow)
                         .arg(FModes)
                         .arg(FUniEncoding)
                         .arg(FUniType);
        } else {
            lines << QStringLiteral("*0,4,%1").arg(FFontName);
            lines << QStringLiteral("%1,%2,%3,0").arg(FAbove).arg(FBelow).arg(FModes);
        }
    }
    for (const TShxShape& shape : FList) {
        lines << QStringLiteral("*%1,%2,%3").arg(number(shape.Number)).arg(shape.GlyphLength()).arg(shape.Name());
        lines << shape.GetGlyphDefinition(FMaxStrLen);
    }
    QFile file(AFileName);
    const QByteArray text = ToCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    lines.clear();
    if (!written)
        Raise(ShxErrOpen, {EIO});
}

// ---- module ---------------------------------------------------------------------------------------------

void ulxShxFont_Start()
{
    ShxFont = new TShxFont;
    PositionStack = new TPositionStack;
    ShpLines = new QStringList;
}

void ulxShxFont_Stop()
{
    delete ShpLines;
    ShpLines = nullptr;
    delete PositionStack;
    PositionStack = nullptr;
    delete ShxFont;
    ShxFont = nullptr;
}
