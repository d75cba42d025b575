#pragma once
// A text in the host's MText notation (paragraphs, heights, width and tracking factors, colours, faces,
// stacked fractions and tolerances, symbols, braces) drawn character by character on a canvas as a
// preview. Heights in the codes are millimetres, turned into pixels with the screen's resolution.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

// The screen's vertical resolution, recorded when the library loads.
extern int PixelsPerInch;

// What the renderer draws on: a painter with a pen position and a font colour of its own, as the
// platform's canvas keeps them. The font's size is in pixels.
struct TMTextCanvas {
    explicit TMTextCanvas(QPaintDevice* Device);

    void SetFont(const QFont& AFont);
    const QFont& Font() const { return FFont; }
    int FontPixelHeight() const;

    QPainter Painter;
    QPoint PenPos;
    QColor FontColor = Qt::black;

private:
    QFont FFont;
};

// One saved drawing state of a "{" group.
class TFormatText {
public:
    TFormatText() = default;
    TFormatText(const QString& AFontName, double AHeight, double AWidth, double AAngle, double ASpace, quint8 ABold,
                quint8 AItalic, quint8 AUnderline, quint8 AOverline, quint8 AStrikeOut, quint8 AAlign, QRgb AColor);

    QString FontName = QStringLiteral("Arial");
    double Height = 5.0;
    double Width = 1.0;
    double Angle = 0;
    double Space = 1.0;
    quint8 Bold = 0, Italic = 0, Underline = 0, Overline = 0, StrikeOut = 0;
    QRgb Color = 0;
    quint8 Align = 0;

    void SetFontName(const QString& V) { FontName = V; }
    void SetHeight(double V) { Height = V; }
    void SetWidth(double V) { Width = V; }
    void SetAngle(double V) { Angle = V; }
    void SetSpace(double V) { Space = V; }
    void SetBold(quint8 V) { Bold = V; }
    void SetItalic(quint8 V) { Italic = V; }
    void SetUnderline(quint8 V) { Underline = V; }
    void SetOverline(quint8 V) { Overline = V; }
    void SetStrikeOut(quint8 V) { StrikeOut = V; }
    void SetColor(QRgb V) { Color = V; }
    void SetAlign(quint8 V) { Align = V; }
};

using TFormatDisposeProc = void (*)(void* AData);

// The stack of saved states; it owns its items and frees them with its dispose procedure.
class TFormatStack {
public:
    // A capacity below 2 becomes 16.
    TFormatStack(TFormatDisposeProc ADispose, int ACapacity);
    ~TFormatStack();
    TFormatStack(const TFormatStack&) = delete;
    TFormatStack& operator=(const TFormatStack&) = delete;

    void Push(TFormatText* Item);
    // Both raise std::runtime_error with the stack's error text on an empty stack.
    TFormatText* Pop();
    TFormatText* Examine() const;
    bool IsEmpty() const { return FCount == 0; }
    void Clear();
    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    const QString& Name() const { return FName; }

private:
    [[noreturn]] void RaiseEmpty(const char* Method) const;

    int FCount = 0;
    int FCapacity = 0;
    TFormatDisposeProc FDispose;
    std::vector<TFormatText*> FList;
    QString FName;
};

// Called with (maximum x, false) after every character and with (line bottom, true) at every line; a
// true answer asks the renderer to keep the background transparent.
using TMTextCallback = std::function<bool(int Value, bool NewLine)>;

// Draws Text from the canvas's pen position; returns (right-most x drawn, bottom of the last line).
QPoint RenderMText(TMTextCanvas& Canvas, const QString& Text, const TMTextCallback& Callback = {});

// The canvas font for the state: pixel height from millimetres, a width factor as the average
// character width, bold; angle and italic leave the face upright.
void CreateMTextFont(TMTextCanvas& Canvas, const QString& FontName, double Height, double Width, double Angle,
                     bool Bold, bool Italic, bool Underline, bool StrikeOut);
// The pixel height of the first line of S.
int LineHeight(TMTextCanvas& Canvas, const QString& S);

// Readers of the codes; positions are 1-based, Pos is the code letter's. None reads past the text.
double ReadNumber(int Pos, const QString& S, int& EndPos, bool& IsFactor);
QString ReadUntil(int Pos, const QString& S, QChar Stop, int& Count);
double ReadNumberUntil(int Pos, const QString& S, QChar Stop, int& Count);
int SplitStack(const QString& T, QString& Up, QString& Down);
int HexToInt(const QString& S, int& ErrPos);

// Millimetres and pixels at PixelsPerInch.
int MmToPixels(double Mm);
double PixelsToMm(int Pixels);

void ulxAcMtextRender_Start();
void ulxAcMtextRender_Stop();
