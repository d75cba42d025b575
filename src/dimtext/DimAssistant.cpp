#include "dimtext/DimAssistant.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "core/Lasting.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxEditPopupMenu.h"
#include "core/ulxShxCanvas.h"
#include "core/ulxShxFont.h"
#include "core/ulxShxUtils.h"

#include <QPainter>

#include <cmath>

using namespace automation;

namespace {
// The unload's module stop resets the record after the exit handlers ran.
constinit Lasting<TDimTextRec> dimText;
} // namespace
constinit TDimTextRec& DimText = dimText.value;

namespace {

bool SameText(const QString& A, const QString& B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

bool IsAngular(int EntityType)
{
    return EntityType == 10 || EntityType == 11;
}

// An ordinal read from the record: outside its type it fails as a value of the wrong type does.
int Ordinal(const Variant& V, int High, const char* TypeName)
{
    const int i = V.ToInt();
    if (i < 0 || i > High)
        throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (Integer) into type (%1)")
                                        .arg(QLatin1StringView(TypeName)));
    return i;
}

QChar NumberSeparator()
{
    return DimText.DecSep.isEmpty() ? FormatSettings().DecimalSeparator : DimText.DecSep.front();
}

// Format("%g"): the shortest of fixed and scientific at 15 significant digits, the runtime's exponent form.
QString GeneralFloat(double V, QChar Separator)
{
    QString s = QString::number(V, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        QString exponent = s.mid(e + 1);
        const QChar sign = exponent.front();
        exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.front() == u'0')
            exponent.remove(0, 1);
        s = s.left(e) + u'E' + (sign == u'-' ? QStringLiteral("-") : QString()) + exponent;
    }
    s.replace(u'.', Separator);
    return s;
}

} // namespace

// ---- The dimension --------------------------------------------------------------------------------------

QString DimKindCaption(const Variant& Dim)
{
    switch (Dim.Get(u"EntityType").ToInt()) {
    case 9:
        return QStringLiteral("Линейный");
    case 10:
    case 11:
        return QStringLiteral("Угловой");
    case 12:
        return QStringLiteral("Диаметр");
    case 13:
        return QStringLiteral("Ординатный");
    case 14:
        return QStringLiteral("Радиус");
    case 15:
        return SameText(Dim.Get(u"EntityName").ToString(), QStringLiteral("AcDbArcDimension"))
                   ? QStringLiteral("Длина дуги")
                   : QStringLiteral("Линейный");
    case 44:
        return QStringLiteral("Длина дуги");
    case 45:
        return QStringLiteral("Радиус с изломом");
    default:
        return {};
    }
}

void LoadDimensionValue()
{
    TDimTextRec& m = DimText;
    const Variant& dim = m.CurDim;
    const bool angular = IsAngular(dim.Get(u"EntityType").ToInt());
    m.Measurement = dim.Get(u"Measurement").ToDouble();
    m.LinScale = angular ? -1.0 : dim.Get(u"LinearScaleFactor").ToDouble();
    m.DecSep = dim.Get(u"DecimalSeparator").ToString();

    const Variant utility = AcadApp.Get(u"ActiveDocument").Get(u"Utility");
    if (angular) {
        m.UnitsFmt = dim.Get(u"AngleFormat").ToInt();
        m.Prec = dim.Get(u"TextPrecision").ToInt();
        if (m.UnitsFmt == 1) {
            m.ValueText = utility.Call(u"AngleToString", m.Measurement, m.UnitsFmt, m.Prec).ToString();
            const qsizetype d = m.ValueText.indexOf(u'd', 0, Qt::CaseInsensitive);
            if (d >= 0)
                m.ValueText.replace(d, 1, QChar(0x00B0));
        } else {
            if (m.UnitsFmt == 0)
                m.Measurement *= 57.29577951308232;
            else if (m.UnitsFmt == 2)
                m.Measurement *= 63.66197723675813;
            m.UnitsFmt = 2;
            m.ValueText = utility.Call(u"RealToString", m.Measurement, m.UnitsFmt, m.Prec).ToString();
        }
    } else {
        m.UnitsFmt = dim.Get(u"UnitsFormat").ToInt();
        // Desktop decimal is decimal to RealToString, which refuses the format's own number.
        if (m.UnitsFmt == 6)
            m.UnitsFmt = 2;
        m.Prec = dim.Get(u"PrimaryUnitsPrecision").ToInt();
        // The host's Measurement leaves the scale factor out; the dimension shows it applied.
        const double shown = m.LinScale > 0 ? m.Measurement * m.LinScale : m.Measurement;
        m.ValueText = utility.Call(u"RealToString", shown, m.UnitsFmt, m.Prec).ToString();
    }

    const QString localSep(FormatSettings().DecimalSeparator);
    if (localSep != m.DecSep) {
        m.ValueText.replace(localSep, m.DecSep);
        m.Value.replace(localSep, m.DecSep);
    }
    if (m.NoXData)
        m.Value = dim.Get(u"TextOverride").ToString();
    m.ValueOverridden = !m.Value.isEmpty() && m.Value != u"<>";
    if (!m.ValueOverridden)
        m.Value = m.ValueText;

    m.StyleFont = GetTextStyleFontName(dim.Get(u"TextStyle").ToString());
    if (m.NoXData)
        for (TSymbol& s : m.Symbols)
            s.Font = m.StyleFont;
}

void ResetSymbol(int Slot)
{
    TSymbol& s = DimText.Symbols.at(Slot);
    s.Kind = skNone;
    s.Font = DimText.StyleFont;
    s.Number = 32;
}

// ---- The record ---------------------------------------------------------------------------------------------

void ReadDimXData()
{
    TDimTextRec& m = DimText;
    m.NoXData = true;
    for (QString* s : {&m.Prefix, &m.Value, &m.Suffix, &m.Tolerance, &m.UpDev, &m.DownDev, &m.Notes, &m.DownText})
        s->clear();
    // A dimension without the record must not keep the brackets of the one read before.
    m.BracketKind = bkNone;
    for (int slot = 0; slot < 3; ++slot)
        ResetSymbol(slot);
    if (AcadApp.IsClear() || m.CurDim.IsClear())
        return;
    // Read once per dimension by the commands that walk whole selections: the name is made once.
    static const QString appName = QString::fromUtf16(DimXDataAppName);
    Variant codes, values;
    m.CurDim.Call(u"GetXData", appName, Variant::ByRef(&codes), Variant::ByRef(&values));
    if (ReadDimXDataArrays(codes, values))
        m.NoXData = false;
}

bool ReadDimXDataArrays(const Variant& Codes, const Variant& Values)
{
    const auto filled = [](const Variant& v) { return v.IsArray() && v.ArrayData().Length() > 0; };
    if (!filled(Codes) || !filled(Values))
        return false;
    TDimTextRec& m = DimText;
    // Only the indexes both arrays have; the codes themselves are not looked at.
    const std::int32_t first = std::max(Codes.LowBound(), Values.LowBound());
    const std::int32_t last = std::min(Codes.HighBound(), Values.HighBound());
    // The host hands the values as an array of variants: read in place, not copied out one by one.
    const SafeArray& array = Values.ArrayData();
    const auto* items = std::get_if<SafeArray::Variants>(&array.data);
    Variant copied;
    for (std::int32_t i = first; i <= last; ++i) {
        if (i < 3 || i > 32)
            continue;
        const Variant& v = items ? (*items)[std::size_t(i - array.lowBound)] : (copied = Values.Element(i));
        const auto slot = [&](int n) -> TSymbol& { return m.Symbols[n]; };
        switch (i) {
        case 3:
            m.Prefix = v.ToString();
            break;
        case 4:
            slot(0).Kind = TSymbolKind(Ordinal(v, SymbolKindHigh, "TSymbolKind"));
            break;
        case 5:
            slot(0).Font = v.ToString();
            break;
        case 6:
            slot(0).Number = v.ToInt();
            break;
        case 7:
            m.Value = v.ToString();
            break;
        case 8:
            slot(1).Kind = TSymbolKind(Ordinal(v, SymbolKindHigh, "TSymbolKind"));
            break;
        case 9:
            slot(1).Font = v.ToString();
            break;
        case 10:
            slot(1).Number = v.ToInt();
            break;
        case 11:
            m.Suffix = v.ToString();
            break;
        case 12:
            slot(2).Kind = TSymbolKind(Ordinal(v, SymbolKindHigh, "TSymbolKind"));
            break;
        case 13:
            slot(2).Font = v.ToString();
            break;
        case 14:
            slot(2).Number = v.ToInt();
            break;
        case 15:
            m.Tolerance = v.ToString();
            break;
        case 16:
            m.UpDev = v.ToString();
            break;
        case 17:
            m.DownDev = v.ToString();
            break;
        case 18:
            m.Notes = v.ToString();
            break;
        case 19:
            m.DownText = v.ToString();
            break;
        case 20:
            m.BracketKind = TBracketKind(Ordinal(v, BracketKindHigh, "TBracketKind"));
            break;
        case 21:
            m.Fit.Kind = TFeaturesKind(Ordinal(v, fkAsm, "TFeaturesKind"));
            break;
        case 22:
            m.Fit.HoleDevID = v.ToInt();
            break;
        case 23:
            m.Fit.HoleGradeID = v.ToInt();
            break;
        case 24:
            m.Fit.ShaftDevID = v.ToInt();
            break;
        case 25:
            m.Fit.ShaftGradeID = v.ToInt();
            break;
        case 26:
            m.TolView = quint8(Ordinal(v, 5, "Byte"));
            break;
        case 27:
            m.Fit.HoleTolCls = v.ToString();
            break;
        case 28:
            m.Fit.HoleUpDev = v.ToDouble();
            break;
        case 29:
            m.Fit.HoleDownDev = v.ToDouble();
            break;
        case 30:
            m.Fit.ShaftTolCls = v.ToString();
            break;
        case 31:
            m.Fit.ShaftUpDev = v.ToDouble();
            break;
        case 32:
            m.Fit.ShaftDownDev = v.ToDouble();
            break;
        default:
            break;
        }
    }
    return true;
}

void BuildDimXDataArrays(Variant& Codes, Variant& Values)
{
    const TDimTextRec& m = DimText;
    std::vector<std::int16_t> codes;
    std::vector<Variant> values;
    codes.reserve(DimXDataCount);
    values.reserve(DimXDataCount);
    const auto item = [&](std::int16_t code, Variant value) {
        codes.push_back(code);
        values.push_back(std::move(value));
    };
    const auto text = [&](const QString& s) { item(1000, s); };
    const auto small = [&](int v) { item(1070, Variant::I2(static_cast<std::int16_t>(v))); };
    const auto number = [&](int v) { item(1071, Variant(std::int32_t(v))); };
    const auto real = [&](double v) { item(1040, v); };
    const auto symbol = [&](const TSymbol& s) {
        small(s.Kind);
        text(s.Font);
        number(s.Number);
    };
    item(1001, QString::fromUtf16(DimXDataAppName));
    item(1002, QStringLiteral("{"));
    small(1);
    text(m.Prefix);
    symbol(m.Symbols[0]);
    // The measured value is kept as "<>", so that it follows the geometry after a later change.
    text(ValueOrPlaceholder());
    symbol(m.Symbols[1]);
    text(m.Suffix);
    symbol(m.Symbols[2]);
    text(m.Tolerance);
    text(m.UpDev);
    text(m.DownDev);
    text(m.Notes);
    text(m.DownText);
    small(m.BracketKind);
    small(m.Fit.Kind);
    number(m.Fit.HoleDevID);
    number(m.Fit.HoleGradeID);
    number(m.Fit.ShaftDevID);
    number(m.Fit.ShaftGradeID);
    small(m.TolView);
    text(m.Fit.HoleTolCls);
    real(m.Fit.HoleUpDev);
    real(m.Fit.HoleDownDev);
    text(m.Fit.ShaftTolCls);
    real(m.Fit.ShaftUpDev);
    real(m.Fit.ShaftDownDev);
    item(1002, QStringLiteral("}"));
    Codes = Variant::Shorts(std::move(codes));
    Values = Variant::Variants(std::move(values));
}

void WriteDimXData(const Variant& Dim)
{
    if (AcadApp.IsClear() || Dim.IsClear())
        return;
    Variant codes, values;
    BuildDimXDataArrays(codes, values);
    Dim.Call(u"SetXData", codes, values);
}

// ---- Composition ---------------------------------------------------------------------------------------------

QString BracketText(bool Opening)
{
    const int kind = DimText.BracketKind;
    if (kind <= bkNone || kind > BracketKindHigh)
        return {};
    const QChar c(BracketChars[kind][Opening ? 0 : 1]);
    // Around a stacked pair the bracket is one and a half times the text's height.
    return DimText.DeviationsText.isEmpty() ? QString(c) : QStringLiteral("{\\H1.5x;") + c + u'}';
}

QString SymbolText(int Slot)
{
    const TSymbol& s = DimText.Symbols.at(Slot);
    if (s.Kind == skNone || s.Kind > skOther)
        return {};
    if (s.Kind != skOther)
        return QString::fromLatin1(SymbolTable[s.Kind].MTextCode);
    const QString code =
        QStringLiteral("\\U+") + QString::number(static_cast<std::uint32_t>(s.Number), 16).rightJustified(4, u'0');
    if (SameText(s.Font, DimText.StyleFont))
        return code;
    return QStringLiteral("{\\F") + s.Font + u';' + code + u'}';
}

QString ValueOrPlaceholder()
{
    const QString& v = DimText.Value;
    return !v.isEmpty() && v != u"<>" && v != DimText.ValueText ? v : QStringLiteral("<>");
}

QString ToleranceText(std::span<QString> Parts)
{
    const TDimTextRec& m = DimText;
    if (!m.Suffix.isEmpty() && m.Symbols[2].Kind == skPlusMinus && !m.Tolerance.isEmpty() &&
        m.DeviationsText.isEmpty() && m.TolView == 5 && Parts.size() > 5) {
        Parts[5] += u'(';
        return m.Tolerance + u')';
    }
    return m.Tolerance;
}

QString NotesText()
{
    if (DimText.Notes.isEmpty())
        return {};
    return QStringLiteral("{\\H") + DimTextOptions().ScaleStr + QStringLiteral("x;\\S") + DimText.Notes +
           QStringLiteral("^;}");
}

QString DownTextCode()
{
    return DimText.DownText.isEmpty() ? QString() : QStringLiteral("\\X") + DimText.DownText;
}

QString BuildPartsFormat()
{
    const unsigned spaces = DimTextOptions().Spaces;
    QString f = QStringLiteral("%s%s");
    for (int bit = 7; bit >= 1; --bit) {
        if (spaces & (1u << bit))
            f += u'\t';
        f += QStringLiteral("%s");
    }
    f += QStringLiteral("%s");
    if (spaces & 1u)
        f += u'\t';
    f += QStringLiteral("%s%s");
    return f;
}

QString FormatParts(const QString& Format, std::span<const QString> Parts)
{
    QString out;
    std::size_t next = 0;
    for (qsizetype i = 0; i < Format.size(); ++i) {
        if (Format[i] == u'%' && i + 1 < Format.size() && Format[i + 1] == u's') {
            if (next < Parts.size())
                out += Parts[next++];
            ++i;
        } else {
            out += Format[i];
        }
    }
    return out;
}

QString BuildDimText()
{
    TDimTextRec& m = DimText;
    const QString scale = DimTextOptions().ScaleStr;
    QString deviations;
    if (!m.UpDev.isEmpty() || !m.DownDev.isEmpty()) {
        const QChar separator = m.TolView == 2 ? u'/' : u'^';
        deviations = QStringLiteral("{\\H") + scale + QStringLiteral("x;\\S") + m.UpDev + separator + m.DownDev +
                     QStringLiteral(";}");
        if (m.TolView == 5)
            deviations = u'(' + deviations + u')';
    }
    m.DeviationsText = deviations;

    std::array<QString, 12> parts;
    parts[0] = BracketText(true);
    parts[1] = m.Prefix;
    parts[2] = SymbolText(0);
    parts[3] = ValueOrPlaceholder();
    parts[4] = SymbolText(1);
    parts[5] = m.Suffix;
    parts[6] = SymbolText(2);
    parts[7] = ToleranceText(parts);
    parts[8] = m.DeviationsText;
    parts[9] = BracketText(false);
    parts[10] = NotesText();
    parts[11] = DownTextCode();

    // Empty parts leave their TABs side by side: a run is one space, none at the start.
    const QString joined = FormatParts(BuildPartsFormat(), parts);
    QString out;
    out.reserve(joined.size());
    for (qsizetype i = 0; i < joined.size(); ++i) {
        if (joined[i] != u'\t') {
            out += joined[i];
            continue;
        }
        while (i + 1 < joined.size() && joined[i + 1] == u'\t')
            ++i;
        if (!out.isEmpty())
            out += u' ';
    }
    return out;
}

// ---- Fits ----------------------------------------------------------------------------------------------------

void FormatDeviations(double Up, double Down, bool& Symmetric, QString& SuffixText, QString& ToleranceText,
                      QString& UpText, QString& DownText)
{
    Q_UNUSED(SuffixText);
    Symmetric = false;
    ToleranceText.clear();
    UpText.clear();
    DownText.clear();
    const TFormatSettings settings{NumberSeparator()};
    if (std::abs(Up + Down) <= 1e-6) {
        Symmetric = true;
        ToleranceText = GeneralFloat(std::abs(Up), settings.DecimalSeparator);
        return;
    }
    const QString pattern = QStringLiteral("+0.0#####;-0.0#####;0");
    if (std::abs(Up) > 1e-6)
        UpText = FormatFloat(pattern, Up, settings);
    if (std::abs(Down) > 1e-6)
        DownText = FormatFloat(pattern, Down, settings);
}

void FormatFitDeviations(const TFitRec& Fit, bool& Symmetric, QString& SuffixText, QString& ToleranceText,
                         QString& UpText, QString& DownText)
{
    if (Fit.Kind == fkHole)
        FormatDeviations(Fit.HoleUpDev, Fit.HoleDownDev, Symmetric, SuffixText, ToleranceText, UpText, DownText);
    else if (Fit.Kind == fkShaft)
        FormatDeviations(Fit.ShaftUpDev, Fit.ShaftDownDev, Symmetric, SuffixText, ToleranceText, UpText, DownText);
}

void PlaceFitClass(const TFitRec& Fit, bool Symmetric, QString& SuffixText, QString& ToleranceText)
{
    if (Fit.Kind == fkAsm)
        return;
    const QString& cls = Fit.Kind == fkHole ? Fit.HoleTolCls : Fit.ShaftTolCls;
    (Symmetric ? SuffixText : ToleranceText) = cls;
}

void FitToStrings(const TFitRec& Fit, quint8& View, bool& Symmetric, QString& SuffixText, QString& ToleranceText,
                  QString& UpText, QString& DownText)
{
    SuffixText.clear();
    ToleranceText.clear();
    UpText.clear();
    DownText.clear();
    Symmetric = false;
    if (Fit.Kind == fkAsm) {
        if (View == 1 || View == 4 || View == 5)
            View = 2;
    } else if (View == 2 || View == 3) {
        View = 5;
    }
    switch (View) {
    case 1:
        PlaceFitClass(Fit, false, SuffixText, ToleranceText);
        break;
    case 2:
        UpText = Fit.HoleTolCls;
        DownText = Fit.ShaftTolCls;
        break;
    case 3:
        ToleranceText = Fit.HoleTolCls + u'/' + Fit.ShaftTolCls;
        break;
    case 4:
        FormatFitDeviations(Fit, Symmetric, SuffixText, ToleranceText, UpText, DownText);
        break;
    case 5:
        FormatFitDeviations(Fit, Symmetric, SuffixText, ToleranceText, UpText, DownText);
        PlaceFitClass(Fit, Symmetric, SuffixText, ToleranceText);
        break;
    default:
        break;
    }
}

int FindSymbolKindByChar(int Slot, quint16 Char, bool& IsShx)
{
    IsShx = !IsTrueTypeFontFile(DimText.Symbols.at(Slot).Font);
    for (int kind = skDiameter; kind <= skRadius; ++kind)
        if ((IsShx ? SymbolTable[kind].ShxShape : SymbolTable[kind].TtfChar) == Char)
            return kind;
    return -1;
}

// ---- Previews ------------------------------------------------------------------------------------------------

void DrawShxSymbol(QPainter& Canvas, quint16 Char, bool Enlarged)
{
    if (!ShxFont)
        return;
    const int index = ShxFont->GetShapeIndex(Char);
    if (index < 0)
        return;
    // The character map and the sign buttons share the font: its fit is given back, also on failure.
    struct Keep {
        double height = ShxFont->Height();
        int x = ShxCellOffsetX, y = ShxCellOffsetY;
        ~Keep()
        {
            ShxFont->SetHeight(height);
            ShxCellOffsetX = x;
            ShxCellOffsetY = y;
        }
    } keep;
    TShxPainterCanvas canvas(Canvas);
    const QRect cell(QPoint(1, 1), QPoint(14, 14));
    if (Enlarged) {
        FitShxShapeToCell(index, 256, 256);
        DrawShxShapeToMetafile(canvas, cell, index, 256, 256);
    } else {
        FitShxShapeToCell(index, 16, 16);
        DrawShxShapeToBitmap(canvas, cell, index, 16, 16);
    }
}

void DrawSymbolGlyph(QPainter& Canvas, const QRect& Rect, int Slot)
{
    Canvas.fillRect(Rect, Canvas.brush());
    const TSymbol& s = DimText.Symbols.at(Slot);
    if (s.Kind == skNone || s.Kind > skOther)
        return;
    const QString font = s.Kind == skOther && !SameText(s.Font, DimText.StyleFont) ? s.Font : DimText.StyleFont;
    if (IsTrueTypeFontFile(font)) {
        const char32_t c = s.Kind == skOther ? char32_t(s.Number) : char32_t(SymbolTable[s.Kind].TtfChar);
        QFont f = Canvas.font();
        f.setFamily(font);
        f.setPixelSize(std::max(1, int(std::lround(Rect.height() * 0.85))));
        Canvas.setFont(f);
        Canvas.drawText(Rect, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUcs4(&c, 1));
        return;
    }
    // A sign font of another machine, or a damaged one, leaves the preview empty.
    try {
        const QString path = GetFontPath(font);
        if (path.isEmpty() || !ShxFont || !ShxFont->LoadFromFile(path))
            return;
        const int c = s.Kind == skOther ? s.Number : SymbolTable[s.Kind].ShxShape;
        if (c < 0 || c > 0xFFFF)
            return;
        DrawShxSymbol(Canvas, quint16(c), true);
    } catch (const std::exception&) {
    }
}

void FillSymbolPopupMenu(TulxEditPopupMenu& Menu, std::span<const TMenuItemRec> Items,
                         const std::function<void(QAction*)>& OnClick)
{
    Menu.ClearCustomItems();
    for (int i = int(Items.size()) - 1; i >= 0; --i) {
        TulxMenuItem* item =
            Menu.CreateCustomItem(Items[i].Caption, QKeySequence(), false, true, OnClick, 0, QString(), QString());
        item->setData(i);
        if (Items[i].Caption == u"-")
            item->setSeparator(true);
        const QList<QAction*> actions = Menu.actions();
        Menu.insertAction(actions.isEmpty() ? nullptr : actions.front(), item);
    }
}

void DimAssistant_Stop()
{
    DimText = TDimTextRec();
}
