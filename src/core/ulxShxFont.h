#pragma once
// The host's compiled SHX fonts: shape fonts and unifonts read into memory, their shapes run as small
// programs of pen moves and drawn on a canvas. Big fonts are recognised and refused.

#include "automation/Automation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

class TShxCanvas;
class TShxFont;

enum TShxFontKind { fkShpFont, fkUniFont, fkBigFont, fkUnknown };

enum TTxtAlign {
    alTopLeft,
    alTopCenter,
    alTopRight,
    alMiddleLeft,
    alMiddleCenter,
    alMiddleRight,
    alBotLeft,
    alBotCenter,
    alBotRight
};

// The window and viewport of an isotropic mapping from font drawing units to device pixels.
struct TMapInfo {
    int WinExtX = 0, WinExtY = 0;
    int VptExtX = 0, VptExtY = 0;
    int VptOrgX = 0, VptOrgY = 0;
};

struct TMmMetric {
    double mmHeight = 0, mmAscent = 0, mmDescent = 0, mmCapHeight = 0, mmxHeight = 0;
    double mmInternalLeading = 0, mmExternalLeading = 0, mmUnderline = 0;
};

// Which special codes 0..15 a shape uses (15 stands for every vector byte).
using TCodeArray = std::array<bool, 16>;
using PCodeArray = TCodeArray*;

// The message ids of a damaged or unreadable font or shape.
enum TShxErrorId : int {
    ShxErrShapeEnd = 65088,
    ShxErrOpen = 65109,
    ShxErrSeek = 65110,
    ShxErrHeader = 65111,
    ShxErrKind = 65112,
    ShxErrBigFont = 65113,
    ShxErrCount = 65114,
    ShxErrShapeHeader = 65115,
    ShxErrShapeData = 65116,
    ShxErrNoShapes = 65117,
    ShxErrFontInfo = 65118,
    ShxErrSpecialCode = 65119,
};

// The Russian message text of an id, with its printf-style argument marks.
QString ShxErrorText(int Id);

// A damaged or unreadable font or shape: the message is the id's text formatted with the arguments.
class EShxError : public automation::Exception {
public:
    EShxError(int Id, std::vector<long long> Args);
    int Id() const noexcept { return id_; }
    const std::vector<long long>& Args() const noexcept { return args_; }

private:
    int id_;
    std::vector<long long> args_;
};

// One saved pen position of shape code 5.
struct TPosition {
    double FX = 0, FY = 0;
};

// The positions saved by code 5 and taken back by code 6; bounded, so a runaway shape cannot grow it.
class TPositionStack {
public:
    static constexpr int MaxDepth = 64;
    // False when the stack is full and the position was not kept.
    bool Push(const TPosition& P);
    // False when the stack is empty.
    bool Pop(TPosition& P);
    const TPosition* Peek() const { return FItems.empty() ? nullptr : &FItems.back(); }
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TPosition> FItems;
};

// Bounds of a run, minimum to maximum; empty when a minimum is above its maximum.
struct TShxBounds {
    double FXmin = std::numeric_limits<double>::max(), FXmax = -std::numeric_limits<double>::max();
    double FYmin = std::numeric_limits<double>::max(), FYmax = -std::numeric_limits<double>::max();
};

// The interpreter's state while a shape runs: pen, running scale, the vertical-only flag, the last
// byte's index and the bounds so far. It lives on the stack of the run, so a nested run has its own.
struct TShxRun {
    bool FPenDown = false;
    bool FVert = false;
    int FGlyphHighIndex = -1;
    double FGlyphScale = 1.0;
    double FX = 0, FY = 0;
    TShxBounds FBounds;
};

// One character of a font: its number and the place of its name and byte code in the font's data.
// A small value, so that a font of tens of thousands of shapes loads at the speed of reading its file.
class TShxShape {
public:
    TShxShape(TShxFont* AFont, std::uint16_t ANumber, std::uint16_t ABytesCount);

    TShxFont* Font() const { return FFont; }
    QString Name() const;
    void SetName(const QString& AName);

    int GlyphLength() const { return FGlyphLen; }
    // Resizes the byte code; new bytes are 0.
    void SetGlyphLength(int ALength);
    // The byte at Index, 0 outside the code.
    std::uint8_t GetGlyph(int Index) const;
    void SetGlyph(int Index, std::uint8_t Value);
    QByteArrayView Glyph() const;

    // The bounds recorded by the shape's last run.
    void GetBounds(double& AXmin, double& AXmax, double& AYmin, double& AYmax) const;

    // Runs the whole shape from (AX, AY) at AScale; returns the advanced position.
    void DrawToCanvas(TShxCanvas* ACanvas, double& AX, double& AY, double AScale);
    // Runs the command at Index of the running shape and moves Index past it; outside a run it raises
    // the special code error.
    void ExecCode(TShxCanvas* ACanvas, int& Index);

    // The byte code as SHP source text, lines of at most AMaxStrLen items.
    QString GetGlyphDefinition(int AMaxStrLen) const;
    void GetIncludedCodes(PCodeArray ACodes) const;

private:
    friend class TShxFont;
    // The effect of the command at At whose bytes end before End.
    void Run(TShxCanvas* ACanvas, const std::uint8_t* G, int At, int End);
    // The state of the run in progress.
    TShxRun& Current() const;
    void Plot(TShxCanvas* ACanvas);
    // The bounds take in a point of the shape's own plane; returns it as drawn: widened, slanted, mirrored.
    QPointF TakeIn(double X, double Y);
    void MoveBy(double DX, double DY, TShxCanvas* ACanvas);
    // True when the run only measures: no point of an arc needs working out but its ends.
    bool Measuring(const TShxCanvas* ACanvas) const;
    // The number of points an arc of W degrees is drawn with.
    int ArcSegments(double W) const;
    void DrawArc(TShxCanvas* ACanvas, double CX, double CY, double R, double A, double W, bool Clockwise);
    // The bounds take in the points of the circle (CX, CY, R) where the drawing's x or y is largest or
    // smallest and that lie on its arc swept counter-clockwise by W degrees from direction (SX, SY) to
    // direction (EX, EY), both taken from the centre at any length.
    void TakeInExtremes(double CX, double CY, double R, double SX, double SY, double EX, double EY, double W);
    void OctantArc(TShxCanvas* ACanvas, int Radius, std::uint8_t Octant);
    void FractionalArc(TShxCanvas* ACanvas, const std::uint8_t* Args);
    void BulgeArc(TShxCanvas* ACanvas, std::int8_t DX, std::int8_t DY, std::int8_t Bulge);
    void MeasureBulgeArc(std::int8_t DX, std::int8_t DY, std::int8_t Bulge);
    void SubShape(TShxCanvas* ACanvas, int Index, int ShapeNumber);

    TShxFont* FFont = nullptr;
    std::uint32_t FNameOff = 0, FGlyphOff = 0;
    std::uint16_t FNameLen = 0, FGlyphLen = 0;

public:
    // Last, so that the shape packs into 24 bytes.
    std::uint16_t Number = 0;
    // The definition's length in the file, name included.
    std::uint16_t BytesCount = 0;
};

class TShxFont {
public:
    TShxFont();
    TShxFont(const TShxFont&) = delete;
    TShxFont& operator=(const TShxFont&) = delete;
    ~TShxFont();

    int Count() const { return int(FList.size()); }
    const QString& FontFileName() const { return FFontFileName; }
    const QString& FontName() const { return FFontName; }
    TShxFontKind FontKind() const { return FFontKind; }
    bool IsFont() const { return FIsFont; }
    std::uint8_t Above() const { return FAbove; }
    std::uint8_t Below() const { return FBelow; }
    std::uint8_t Modes() const { return FModes; }
    std::uint8_t UniEncoding() const { return FUniEncoding; }
    std::uint8_t UniType() const { return FUniType; }

    // The drawing settings; setters keep each value within its range.
    std::uint8_t MaxStrLen() const { return FMaxStrLen; }
    void SetMaxStrLen(int Value);
    double Height() const { return FHeight; }
    void SetHeight(double Value);
    double ObliqueAngle() const { return FObliqueAngle; }
    void SetObliqueAngle(double Value);
    double Slope() const { return FSlope; }
    double CharSpace() const { return FCharSpace; }
    void SetCharSpace(double Value);
    double LineWeight() const { return FLineWeight; }
    void SetLineWeight(double Value);
    double WidthFactor() const { return FWidthFactor; }
    void SetWidthFactor(double Value);
    bool Backwards() const { return FBackwards; }
    void SetBackwards(bool Value) { FBackwards = Value; }
    bool UpsideDown() const { return FUpsideDown; }
    void SetUpsideDown(bool Value) { FUpsideDown = Value; }
    int ArcSmoothness() const { return FArcSmoothness; }
    void SetArcSmoothness(int Value);
    bool EnableDraw() const { return FEnableDraw; }
    void SetEnableDraw(bool Value) { FEnableDraw = Value; }
    double Scale() const { return FScale; }
    int PenWidth() const { return FPenWidth; }

    // True when loaded or already loaded; a failure raises EShxError and leaves the font empty.
    bool LoadFromFile(const QString& AFileName);

    TShxShape* GetShape(int Index);
    const TShxShape* GetShape(int Index) const;
    // Binary search by shape number; -1 when absent.
    int GetShapeIndex(std::uint16_t ShapeNumber) const;
    int Add(const TShxShape& AShape);
    void Insert(int Index, const TShxShape& AShape);
    void SetShape(int Index, const TShxShape& AShape);
    void Delete(int Index);
    void Clear();

    void GetBounds(double& AXmin, double& AXmax, double& AYmin, double& AYmax) const;

    void DrawShape(TShxCanvas* ACanvas, int Index, double AX, double AY, const TMapInfo& AMapInfo);
    void CalcBounds(bool SkipLineFeed);
    void CalcBounds(int Index, bool SkipLineFeed);
    // The union of the bounds of all shapes but the line feed, measured at the current settings and kept
    // until the shapes or those settings change.
    TShxBounds ShapesUnion();

    void DoDrawChar(TShxCanvas* ACanvas, std::uint16_t ACharCode, double& AX, double AY, double AScale,
                    const TMapInfo& AMapInfo);
    void DrawChar(TShxCanvas* ACanvas, std::uint16_t ACharCode, double AX, double AY, const TMapInfo& AMapInfo);
    void TextOut(TShxCanvas* ACanvas, const QString& AText, double AX, double AY, const TMapInfo& AMapInfo = {});
    void TextOut(TShxCanvas* ACanvas, const QString& AText, double AX, double AY, TTxtAlign AAlign);
    QSize TextExtent(TShxCanvas* ACanvas, const QString& AText, const TMapInfo& AMapInfo);
    QSize TextExtent(const QString& AText);
    double TextWidth(const QString& AText);
    QSize CharExtent(std::uint16_t ACharCode);
    void DrawGridChars(TShxCanvas* ACanvas, int ACols, double AX, double AY, double dX, double dY,
                       const TMapInfo& AMapInfo);
    bool GetMetrics(TMmMetric& AMetric);
    // Writes the loaded font as SHP source text; raises EShxError when the file cannot be written.
    void ExportToShpFile(const QString& AFileName);

private:
    friend class TShxShape;
    void ParseShapes(TShxFontKind Kind, const QString& AFileName);
    void ResetInfo();
    void EmptyBounds();
    void TakeInBounds(double XMin, double YMin, double XMax, double YMax);
    void SetUpScale(const TShxCanvas* ACanvas, bool WithPen);
    // The mapping, when given, then scale and pen width for drawing on the canvas.
    void PrepareCanvas(TShxCanvas* ACanvas, const TMapInfo* AMapInfo);
    void Adopt(TShxShape& AShape) const;
    std::uint32_t Append(QByteArrayView Bytes);
    void CheckIndex(int Index) const;
    std::uint16_t CharCode(QChar C) const;
    void RunText(TShxCanvas* ACanvas, const QString& AText, double AX, double AY);

    TShxBounds& BoundsOf(const TShxShape& AShape);
    // The shapes may have changed: what was worked out from them is dropped.
    void Changed();

    // The cosine and sine of an angle in degrees, as the library functions give them. Arcs come back to
    // the same few angles again and again, and those functions cost more than a look-up (far more once
    // the process has mixed in wide vector code), so the values of recent angles are kept.
    struct TCosSin {
        std::uint64_t Bits = 0;
        double Cos = 1, Sin = 0;
    };
    TCosSin CosSin(double Degrees);
    std::vector<TCosSin> FCosSin;

    std::vector<TShxShape> FList;
    // The bounds each listed shape recorded, made on its first run; and those of a shape not listed.
    std::vector<TShxBounds> FShapeBounds;
    TShxBounds FLooseBounds;
    // The last union of all shapes' bounds and the settings it was measured at.
    struct TKeptUnion {
        double Height, WidthFactor, Slope;
        bool Backwards, UpsideDown;
        TShxBounds Bounds;
    };
    std::optional<TKeptUnion> FUnion;
    // The bytes the shapes' names and codes point into: the file as read, plus any edited code.
    QByteArray FData;
    TShxCanvas* FCanvas = nullptr;
    double FXmin = 0, FXmax = 0, FYmin = 0, FYmax = 0;
    // Nesting of subshape runs and commands run since the outermost shape started.
    int FDepth = 0;
    int FSteps = 0;
    // The state of the innermost shape running: the one whose commands ExecCode runs.
    TShxRun* FRun = nullptr;
    int FPoints = 0;
    // False after a point that could not be drawn: the next pen-down point starts a new line.
    bool FCanvasAtPen = false;

    QString FFontFileName, FFontName;
    TShxFontKind FFontKind = fkUnknown;
    bool FIsFont = false;
    std::uint8_t FAbove = 10, FBelow = 3, FModes = 0, FUniEncoding = 2, FUniType = 0;
    std::uint8_t FMaxStrLen = 10;
    double FHeight = 5.0, FObliqueAngle = 0, FSlope = 0, FCharSpace = 1.0, FLineWeight = 0.25;
    double FWidthFactor = 1.0;
    bool FBackwards = false, FUpsideDown = false;
    int FArcSmoothness = 8;
    bool FEnableDraw = true;
    double FScale = 1.0;
    int FPenWidth = 1;
};

// The kind named by the first known signature found in a file's header text.
TShxFontKind GetShxFontKind(QByteArrayView Header);
// True for a readable shape font or unifont; reads only the header and never raises.
bool IsShxFontFile(const QString& FileName);
// The same for the file Name (as the file system holds it) of the open folder Folder.
bool IsShxFontFileAt(int Folder, const char* Name);

// The shared font of the character map and the dimension editor's sign buttons.
extern TShxFont* ShxFont;
// The positions saved by shape code 5, one stack for the process.
extern TPositionStack* PositionStack;
// The lines of SHP source text being written by ExportToShpFile.
extern QStringList* ShpLines;

void ulxShxFont_Start();
void ulxShxFont_Stop();
