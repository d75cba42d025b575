#include "sheets/ulxAcMtextRender.h"

#include "core/ulxAcadIntf.h"
#include "core/ulxUtils.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

int PixelsPerInch = 96;

namespace {

constexpr int MinPixelHeight = 1;
constexpr int MaxPixelHeight = 2000;

// The character at a 1-based position; a null character outside the text.
QChar At(const QString& S, int Pos)
{
    return Pos >= 1 && Pos <= S.size() ? S[Pos - 1] : QChar();
}

// A number as the codes write it, with a decimal point or comma; 0 when it is none.
double ParseNumber(QString T)
{
    T.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(T, &ok);
    return ok ? v : 0;
}

// Rounds into the integer range; NaN gives 0.
int RoundInt(double V)
{
    if (!(V == V))
        return 0;
    if (V >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (V <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::lround(V));
}

QColor WindowsColor(std::uint32_t C)
{
    return ColorFromTColor(int(C));
}

void DisposeFormat(void* AData)
{
    delete static_cast<TFormatText*>(AData);
}

} // namespace

int MmToPixels(double Mm)
{
    return RoundInt(Mm / 25.4 * PixelsPerInch);
}

double PixelsToMm(int Pixels)
{
    return Pixels * 25.4 / PixelsPerInch;
}

// ---- Canvas -------------------------------------------------------------------------------------------

TMTextCanvas::TMTextCanvas(QPaintDevice* Device) : Painter(Device)
{
    Painter.setBackgroundMode(Qt::TransparentMode);
    FFont = Painter.font();
    if (FFont.pixelSize() <= 0)
        FFont.setPixelSize(std::max(1, QFontInfo(FFont).pixelSize()));
    Painter.setFont(FFont);
}

void TMTextCanvas::SetFont(const QFont& AFont)
{
    FFont = AFont;
    if (FFont.pixelSize() <= 0)
        FFont.setPixelSize(std::max(1, QFontInfo(FFont).pixelSize()));
    Painter.setFont(FFont);
}

int TMTextCanvas::FontPixelHeight() const
{
    return FFont.pixelSize();
}

// ---- Saved states -------------------------------------------------------------------------------------

TFormatText::TFormatText(const QString& AFontName, double AHeight, double AWidth, double AAngle, double ASpace,
                         quint8 ABold, quint8 AItalic, quint8 AUnderline, quint8 AOverline, quint8 AStrikeOut,
                         quint8 AAlign, QRgb AColor)
    : FontName(AFontName), Height(AHeight), Width(AWidth), Angle(AAngle), Space(ASpace), Bold(ABold), Italic(AItalic),
      Underline(AUnderline), Overline(AOverline), StrikeOut(AStrikeOut), Color(AColor), Align(AAlign)
{
}

TFormatStack::TFormatStack(TFormatDisposeProc ADispose, int ACapacity)
    : FCapacity(ACapacity < 2 ? 16 : ACapacity), FDispose(ADispose), FName(QStringLiteral("TFormatStack"))
{
    FList.reserve(FCapacity);
}

TFormatStack::~TFormatStack()
{
    if (!IsEmpty())
        Clear();
}

void TFormatStack::Push(TFormatText* Item)
{
    if (FCount == FCapacity) {
        FCapacity = FCapacity * 3 / 2;
        FList.reserve(FCapacity);
    }
    FList.push_back(Item);
    ++FCount;
}

TFormatText* TFormatStack::Pop()
{
    if (IsEmpty())
        RaiseEmpty("Pop");
    TFormatText* top = FList.back();
    FList.pop_back();
    --FCount;
    return top;
}

TFormatText* TFormatStack::Examine() const
{
    if (IsEmpty())
        RaiseEmpty("Examine");
    return FList.back();
}

void TFormatStack::Clear()
{
    for (TFormatText* item : FList)
        if (FDispose)
            FDispose(item);
    FList.clear();
    FCount = 0;
}

void TFormatStack::RaiseEmpty(const char* Method) const
{
    throw std::runtime_error(
        QStringLiteral("Error: %1, Unit/Class: %2.%3, Method: %4, Object: %5)")
            .arg(0)
            .arg(QStringLiteral("ulxAcMtextRender"), QStringLiteral("TFormatStack"), QLatin1StringView(Method), FName)
            .toStdString());
}

// ---- Readers ------------------------------------------------------------------------------------------

double ReadNumber(int Pos, const QString& S, int& EndPos, bool& IsFactor)
{
    const int n = static_cast<int>(S.size());
    QString t;
    int p = Pos;
    while (p <= n && S[p - 1] != u'x' && S[p - 1] != u';')
        t += S[p++ - 1];
    if (p > n) {
        IsFactor = false;
        EndPos = n;
    } else if (S[p - 1] == u'x') {
        IsFactor = true;
        EndPos = At(S, p + 1) == u';' ? p + 1 : p;
    } else {
        IsFactor = false;
        EndPos = p;
    }
    t = t.trimmed();
    t.remove(0, 1);
    return ParseNumber(t);
}

QString ReadUntil(int Pos, const QString& S, QChar Stop, int& Count)
{
    QString t;
    for (int p = Pos; p >= 1 && p < S.size() && S[p - 1] != Stop; ++p)
        t += S[p - 1];
    Count = static_cast<int>(t.size());
    t.remove(0, 1);
    return t;
}

double ReadNumberUntil(int Pos, const QString& S, QChar Stop, int& Count)
{
    QString t = ReadUntil(Pos, S, Stop, Count);
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok) {
        Count = 0;
        return 0;
    }
    return v;
}

int SplitStack(const QString& T, QString& Up, QString& Down)
{
    int count = 0;
    const QString s = ReadUntil(1, T, u';', count);
    qsizetype at = -1;
    for (qsizetype i = 0; i < s.size() && at < 0; ++i)
        if (s[i] == u'^' || s[i] == u'/' || s[i] == u'#')
            at = i;
    Up = at < 0 ? s : s.left(at);
    Down = at < 0 ? QString() : s.mid(at + 1);
    return count;
}

int HexToInt(const QString& S, int& ErrPos)
{
    ErrPos = 0;
    unsigned value = 0;
    const int n = static_cast<int>(S.size());
    for (int k = 0; k < n; ++k) {
        const QChar c = S[n - 1 - k];
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else {
            ErrPos = n - k;
            return 0;
        }
        if (k < 8)
            value |= digit << (4 * k);
    }
    return static_cast<int>(value);
}

// ---- Fonts --------------------------------------------------------------------------------------------

void CreateMTextFont(TMTextCanvas& Canvas, const QString& FontName, double Height, double Width, double, bool Bold,
                     bool, bool, bool)
{
    QFont f(FontName);
    f.setPixelSize(std::clamp(MmToPixels(Height), MinPixelHeight, MaxPixelHeight));
    f.setWeight(Bold ? QFont::Bold : QFont::Normal);
    if (Width != 1.0) {
        const int average = QFontMetrics(f).averageCharWidth();
        if (average > 0) {
            const int width = RoundInt(average * Width);
            f.setStretch(std::clamp(RoundInt(100.0 * width / average), 1, 4000));
        }
    }
    Canvas.SetFont(f);
}

int LineHeight(TMTextCanvas& Canvas, const QString& S)
{
    const QFont saved = Canvas.Font();
    int current = Canvas.FontPixelHeight();
    int largest = current;
    const int n = static_cast<int>(S.size());
    for (int i = 0; i < n;) {
        const QChar next = i + 1 < n ? S[i + 1] : QChar();
        if (S[i] != u'\\' || next.isNull()) {
            ++i;
            continue;
        }
        if (next == u'P')
            break;
        if (next == u'H') {
            int end = 0;
            bool factor = false;
            const double v = ReadNumber(i + 2, S, end, factor);
            i = end;
            if (std::isfinite(v) && v > 0) {
                current = std::clamp(factor ? RoundInt(current * v) : MmToPixels(v), MinPixelHeight, MaxPixelHeight);
                QFont f = Canvas.Font();
                f.setPixelSize(current);
                Canvas.SetFont(f);
                largest = std::max(largest, current);
            }
            continue;
        }
        if (next == u'S') {
            QString up, down;
            SplitStack(S.mid(i + 1), up, down);
            i += static_cast<int>(up.size() + down.size()) + 3;
            largest = std::max(largest, 2 * QFontMetrics(Canvas.Font()).height());
            continue;
        }
        ++i;
    }
    Canvas.SetFont(saved);
    return largest;
}

// ---- The renderer -------------------------------------------------------------------------------------

namespace {

class TRenderer {
public:
    TRenderer(TMTextCanvas& Canvas, const QString& Text, const TMTextCallback& Callback)
        : C(Canvas), S(Text), N(static_cast<int>(Text.size())), Callback(Callback), Stack(DisposeFormat, -1)
    {
        const QFont& f = C.Font();
        FontName = f.family();
        Height = PixelsToMm(C.FontPixelHeight());
        Bold = f.bold();
        Italic = f.italic();
        Underline = f.underline();
        StrikeOut = f.strikeOut();
        LineTop = C.PenPos.y();
        LH = LineHeight(C, S);
        Notify(LH, true);
    }

    QPoint Run()
    {
        int i = 0;
        while (i < N) {
            const QChar c = S[i];
            if (c == u'\\')
                i = Code(i);
            else if (c == u'%' && i + 2 < N && IsSymbol(S.mid(i, 3).toLower())) {
                DrawSymbol(S[i + 2].toLower());
                i += 3;
            } else if (c == u'{') {
                ++Depth;
                Stack.Push(new TFormatText(FontName, Height, Width, Angle, Space, Bold, Italic, Underline, Overline,
                                           StrikeOut, Align, C.FontColor.rgb()));
                ++i;
            } else if (c == u'}') {
                // An unmatched brace changes nothing, so the depth never drops below the groups open.
                if (Depth >= 0) {
                    PopFormat();
                    --Depth;
                }
                ++i;
            } else {
                i = DrawText(i);
            }
        }
        return {MaxX, LineTop + LH};
    }

private:
    static bool IsSymbol(const QString& Code) { return Code == u"%%c" || Code == u"%%p" || Code == u"%%d"; }

    void Notify(int Value, bool NewLineCall)
    {
        if (Callback && Callback(Value, NewLineCall))
            C.Painter.setBackgroundMode(Qt::TransparentMode);
    }

    // The character at I (a surrogate pair counts as one); the index after it.
    int DrawText(int I)
    {
        const int len = S[I].isHighSurrogate() && I + 1 < N && S[I + 1].isLowSurrogate() ? 2 : 1;
        DrawChar(S.mid(I, len));
        return I + len;
    }

    // A backslash at I; the index after what it consumed.
    int Code(int I)
    {
        if (I + 1 >= N) {
            DrawChar(QStringLiteral("\\"));
            return I + 1;
        }
        if (S[I + 1] == u'\\' && I + 2 < N && S[I + 2] == u'X')
            return NewLine(I, 3);
        const int letter = I + 2; // 1-based position of the code letter
        switch (S[I + 1].unicode()) {
        case u'P':
            return NewLine(I, 2);
        case u'H':
            return DoHeight(letter);
        case u'W':
            return DoWidth(letter);
        case u'T':
            return DoTracking(letter);
        case u'Q':
            return DoOblique(letter);
        case u'A':
            return DoAlign(letter);
        case u'C':
            return DoColor(letter);
        case u'F':
        case u'f':
            return DoFont(letter);
        case u'S':
            return DoStack(letter);
        case u'U':
            return DoUnicode(I);
        case u'L':
            Underline = 1;
            return I + 2;
        case u'l':
            Underline = 0;
            return I + 2;
        case u'O':
            Overline = 1;
            return I + 2;
        case u'o':
            Overline = 0;
            return I + 2;
        case u'K':
            StrikeOut = 1;
            return I + 2;
        case u'k':
            StrikeOut = 0;
            return I + 2;
        case u'\\':
        case u'{':
        case u'}':
            DrawChar(S.mid(I + 1, 1));
            return I + 2;
        default:
            DrawChar(QStringLiteral("\\"));
            return I + 1;
        }
    }

    QFontMetrics Metrics() const { return QFontMetrics(C.Font()); }

    int VerticalFlags() const { return Align == 1 ? Qt::AlignVCenter : Align == 2 ? Qt::AlignTop : Qt::AlignBottom; }

    void Lines(int X1, int X2)
    {
        const int top = LineTop, bottom = LineTop + LH;
        C.Painter.setPen(C.FontColor);
        if (Underline)
            C.Painter.drawLine(X2, bottom - 1, X1, bottom - 1);
        if (Overline)
            C.Painter.drawLine(X2, top, X1, top);
    }

    void DrawChar(const QString& Ch)
    {
        const int X = C.PenPos.x();
        const int w = Metrics().horizontalAdvance(Ch);
        const int X2 = X + RoundInt(w * Space);
        MaxX = std::max(MaxX, X2);
        Notify(MaxX, false);
        C.Painter.setPen(C.FontColor);
        C.Painter.drawText(QRect(X, LineTop, X2 - X, LH),
                           Qt::AlignLeft | VerticalFlags() | Qt::TextDontClip | Qt::TextSingleLine, Ch);
        Lines(X2 - w, X2);
        if (StrikeOut) {
            const int y = LineTop + LH / 2;
            C.Painter.drawLine(X2, y, X2 - w, y);
        }
        C.PenPos = QPoint(X2, LineTop);
    }

    void DrawSymbol(QChar Kind)
    {
        const QFontMetrics fm = Metrics();
        const int w = fm.horizontalAdvance(u'W');
        const int h = fm.height();
        const int X = C.PenPos.x();
        const int top = LineTop, bottom = LineTop + LH;
        const int boxTop = Align == 1 ? (top + bottom - h) / 2 : Align == 2 ? top : bottom - h;
        const QRect box(QPoint(X, boxTop), QPoint(X + w - 2, boxTop + h));
        const int r = RoundInt(h / 6.0);
        QPainter& p = C.Painter;
        p.setPen(C.FontColor);
        p.setBrush(Qt::NoBrush);
        auto ellipse = [&](int l, int t, int rr, int b) { p.drawEllipse(QRectF(l, t, rr - l, b - t)); };
        if (Kind == u'c') {
            const int t = box.top() + r, b = box.bottom() - r;
            ellipse(box.left(), t, box.right(), b);
            p.drawLine(box.left(), b - 1, box.right(), t - 1);
        } else if (Kind == u'p') {
            p.drawLine(box.left(), box.bottom() - r, box.right(), box.bottom() - r);
            const int y = box.top() + RoundInt(h / 2.5);
            p.drawLine(box.left(), y, box.right(), y);
            const int mx = (box.left() + box.right()) / 2;
            p.drawLine(mx, box.top(), mx, box.top() + RoundInt(h / 1.5));
        } else {
            const int shrink = RoundInt(h / 3.0);
            ellipse(box.left() + r, box.top() - r + shrink, box.right() - r, box.bottom() - r - shrink);
        }
        MaxX = std::max(MaxX, X + w);
        Lines(X, X + w);
        C.PenPos = QPoint(X + w, LineTop);
    }

    void MakeFont() { CreateMTextFont(C, FontName, Height, Width, Angle, Bold, Italic, Underline, StrikeOut); }

    // Letter is the 1-based position of the code letter; each returns the index after the code.
    int DoHeight(int Letter)
    {
        int end = 0;
        bool factor = false;
        const double v = ReadNumber(Letter, S, end, factor);
        const double height = factor ? Height * v : v;
        if (std::isfinite(v) && v > 0 && std::isfinite(height)) {
            Height = height;
            MakeFont();
        }
        C.PenPos = QPoint(C.PenPos.x(), LineTop);
        return end;
    }

    // A number up to ";"; the index after the ";".
    double Number(int Letter, int& Next) const
    {
        int count = 0;
        const double v = ReadNumberUntil(Letter, S, u';', count);
        Next = Letter + count;
        return v;
    }

    int DoWidth(int Letter)
    {
        int next = 0;
        const double v = Number(Letter, next);
        if (v >= 0.1 && v <= 10) {
            Width = v;
            MakeFont();
        }
        return next;
    }

    int DoTracking(int Letter)
    {
        int next = 0;
        const double v = Number(Letter, next);
        if (v >= 0.75 && v <= 4)
            Space = v;
        return next;
    }

    int DoOblique(int Letter)
    {
        int next = 0;
        const double v = Number(Letter, next);
        if (v >= -85 && v <= 85) {
            Italic = 1;
            Angle = 0;
        } else {
            Italic = 0;
        }
        MakeFont();
        return next;
    }

    int DoAlign(int Letter)
    {
        int next = 0;
        const int v = RoundInt(Number(Letter, next));
        Align = v >= 0 && v <= 2 ? static_cast<quint8>(v) : 0;
        return next;
    }

    int DoColor(int Letter)
    {
        int next = 0;
        C.FontColor = WindowsColor(AciToColor(RoundInt(Number(Letter, next))));
        return next;
    }

    int DoFont(int Letter)
    {
        int count = 0;
        const QString fontCodes = ReadUntil(Letter, S, u';', count).trimmed();
        QFont f = C.Font();
        if (fontCodes.contains(QStringLiteral("b0")))
            f.setBold(false);
        if (fontCodes.contains(QStringLiteral("b1")))
            f.setBold(true);
        if (fontCodes.contains(QStringLiteral("i0")))
            f.setItalic(false);
        if (fontCodes.contains(QStringLiteral("i1")))
            f.setItalic(true);
        QString face = fontCodes.section(u'|', 0, 0);
        if (const qsizetype dot = face.lastIndexOf(u'.'); dot >= 0)
            face.truncate(dot);
        f.setFamily(face);
        C.SetFont(f);
        return Letter + count;
    }

    int DoStack(int Letter)
    {
        QString up, down;
        const int count = SplitStack(S.mid(Letter - 1), up, down);
        int unused = 0;
        const QString body = ReadUntil(Letter, S, u';', unused);
        QChar kind = u'^';
        for (const QChar ch : body)
            if (ch == u'^' || ch == u'/' || ch == u'#') {
                kind = ch;
                break;
            }
        const QFontMetrics fm = Metrics();
        const int X = C.PenPos.x(), top = LineTop, half = LH / 2;
        const int wu = fm.horizontalAdvance(up), wd = fm.horizontalAdvance(down);
        const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine;
        QPainter& p = C.Painter;
        p.setPen(C.FontColor);
        int advance;
        if (kind == u'#') {
            p.drawText(QRect(X, top, wu, half), flags, up);
            p.drawText(QRect(X + wu, top + half, wd, LH - half), flags, down);
            p.drawLine(X + wu + wd, top, X, top + LH);
            advance = X + wu + wd;
        } else {
            const int W = std::max(wu, wd);
            p.drawText(QRect(X, top, W, half), flags, up);
            p.drawText(QRect(X, top + half, W, LH - half), flags, down);
            if (kind == u'/') {
                const int lineWidth = up.size() > down.size() ? wu : wd;
                p.drawLine(X, top + half, X + lineWidth, top + half);
            }
            advance = X + W;
        }
        MaxX = std::max(MaxX, advance);
        Notify(MaxX, false);
        C.PenPos = QPoint(advance, LineTop);
        return Letter + count;
    }

    int DoUnicode(int I)
    {
        int err = 0;
        if (I + 6 < N && S[I + 2] == u'+') {
            const int code = HexToInt(S.mid(I + 3, 4), err);
            if (err == 0) {
                DrawChar(QString(QChar(static_cast<char16_t>(code))));
                return I + 7;
            }
        }
        DrawChar(QStringLiteral("\\"));
        return I + 1;
    }

    void PopFormat()
    {
        const std::unique_ptr<TFormatText> f(Stack.Pop());
        FontName = f->FontName;
        Height = f->Height;
        Width = f->Width;
        Angle = f->Angle;
        Space = f->Space;
        Bold = f->Bold;
        Italic = f->Italic;
        Underline = f->Underline;
        Overline = f->Overline;
        StrikeOut = f->StrikeOut;
        Align = f->Align;
        C.FontColor = QColor::fromRgb(f->Color);
        MakeFont();
    }

    int NewLine(int I, int CodeLength)
    {
        LineTop += LH;
        C.PenPos = QPoint(0, LineTop);
        const int next = I + CodeLength;
        LH = LineHeight(C, S.mid(next));
        Notify(LineTop + LH, true);
        return next;
    }

    TMTextCanvas& C;
    const QString& S;
    const int N;
    const TMTextCallback& Callback;
    TFormatStack Stack;
    QString FontName;
    double Height = 0, Width = 1.0, Angle = 0, Space = 1.0;
    quint8 Bold = 0, Italic = 0, Underline = 0, Overline = 0, StrikeOut = 0, Align = 0;
    int LineTop = 0, LH = 0, MaxX = 0;
    int Depth = -1;
};

} // namespace

QPoint RenderMText(TMTextCanvas& Canvas, const QString& Text, const TMTextCallback& Callback)
{
    TRenderer r(Canvas, Text, Callback);
    return r.Run();
}

void ulxAcMtextRender_Start()
{
    PixelsPerInch = 96;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            PixelsPerInch = std::max(1, qRound(screen->logicalDotsPerInchY()));
}

void ulxAcMtextRender_Stop() {}
