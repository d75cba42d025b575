#include "core/ulxAcadIntf.h"

#include "core/IniFile.h"
#include "core/Lasting.h"
#include "core/ulxShxFont.h"
#include "core/ulxTtfUtils.h"
#include "core/ulxUtils.h"
#include "forms/Forms.h"
#include "forms/Messages.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <unordered_set>

using namespace automation;

namespace {
constinit Lasting<Variant> acadApp;
} // namespace
constinit Variant& AcadApp = acadApp.value;
QStringList* SupportPaths = nullptr;
TFontList* FontList = nullptr;
TAcLineTypes* AcLineTypes = nullptr;

Variant ActiveDocument() { return AcadApp.Get(u"ActiveDocument"); }

namespace {

// The first item of a drawing collection whose Name equals Name (any case); empty when none.
Variant FindByName(const Variant& Collection, const QString& Name)
{
    const int count = Collection.Get(u"Count").ToInt();
    for (int i = 0; i < count; ++i) {
        Variant item = Collection.Call(u"Item", i);
        if (SameText(item.Get(u"Name").ToString(), Name))
            return item;
    }
    return {};
}

void SetActive(QStringView Collection, QStringView Property, const QString& Name)
{
    if (AcadApp.IsClear())
        return;
    const Variant doc = ActiveDocument();
    const Variant item = FindByName(doc.Get(Collection), Name);
    if (!item.IsEmpty())
        doc.Put(Property, item);
}

// Coordinate i of a point; 0 past its end.
double Coord(std::span<const double> P, std::size_t i) { return i < P.size() ? P[i] : 0.0; }

// Every element of a point as a double: an array of doubles read where it lies, any other array
// converted into Buffer (raising as ToDoubles does). Points are read once or more per line of a
// drawing, so the usual case copies nothing.
std::span<const double> Coords(const Variant& P, std::vector<double>& Buffer)
{
    if (const auto* d = std::get_if<SafeArray::Doubles>(&P.ArrayData().data))
        return *d;
    Buffer = P.ToDoubles();
    return Buffer;
}

// The doubles of an array that starts at index 0; null for any other array.
const std::vector<double>* DoublesFromZero(const SafeArray& A)
{
    return A.lowBound == 0 ? std::get_if<SafeArray::Doubles>(&A.data) : nullptr;
}

// "%s" placeholders filled in order, as the messages are written.
QString FormatMsg(const QString& Fmt, std::initializer_list<QString> Args)
{
    QString result;
    auto arg = Args.begin();
    for (qsizetype i = 0; i < Fmt.size(); ++i) {
        if (Fmt[i] == u'%' && i + 1 < Fmt.size() && Fmt[i + 1] == u's' && arg != Args.end()) {
            result += *arg++;
            ++i;
        } else {
            result += Fmt[i];
        }
    }
    return result;
}

const QString Continuous = QStringLiteral("CONTINUOUS");

} // namespace

// ---- Points and geometry -------------------------------------------------------------------------

Variant MakePoint(double X, double Y, double Z) { return Variant::Doubles({X, Y, Z}); }

double PointDistance(const Variant& P1, const Variant& P2)
{
    const SafeArray &a1 = P1.ArrayData(), &a2 = P2.ArrayData();
    const int h1 = a1.lowBound + a1.Length() - 1, h2 = a2.lowBound + a2.Length() - 1;
    const bool both3d = h1 == 2 && h2 == 2;
    if (!both3d && !((h1 == 1 || h1 == 2) && (h2 == 1 || h2 == 2)))
        throw EOleSysError(QString(), E_INVALIDARG);
    if (const auto *d1 = DoublesFromZero(a1), *d2 = DoublesFromZero(a2); d1 && d2) {
        // Both hold at least the indices read below.
        const double dx = (*d2)[0] - (*d1)[0], dy = (*d2)[1] - (*d1)[1];
        const double dz = both3d ? (*d2)[2] - (*d1)[2] : 0.0;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // By array index: an array that does not start at 0 raises instead of being read past its end.
    const auto d = [&](int i) { return P2.Element(i).ToDouble() - P1.Element(i).ToDouble(); };
    const double dx = d(0), dy = d(1), dz = both3d ? d(2) : 0.0;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Variant MidPoint(const Variant& P1, const Variant& P2)
{
    std::vector<double> bufferA, bufferB;
    const auto a = Coords(P1, bufferA), b = Coords(P2, bufferB);
    return MakePoint((Coord(a, 0) + Coord(b, 0)) / 2, (Coord(a, 1) + Coord(b, 1)) / 2,
                     (Coord(a, 2) + Coord(b, 2)) / 2);
}

Variant EntityCenter(const Variant& Entity)
{
    Variant minPoint, maxPoint;
    Entity.Call(u"GetBoundingBox", Variant::ByRef(&minPoint), Variant::ByRef(&maxPoint));
    return MidPoint(minPoint, maxPoint);
}

bool PointsEqual(const Variant& P1, const Variant& P2)
{
    std::vector<double> bufferA, bufferB;
    const auto a = Coords(P1, bufferA), b = Coords(P2, bufferB);
    for (std::size_t i = 0; i < 3; ++i)
        if (!(std::fabs(Coord(a, i) - Coord(b, i)) < 1e-9))
            return false;
    return true;
}

bool IsPointLeftOf(const Variant& LineStart, const Variant& LineEnd, const Variant& P)
{
    return TLineSide(LineStart, LineEnd).IsLeft(P);
}

TLineSide::TLineSide(const Variant& LineStart, const Variant& LineEnd)
{
    const double angle = ActiveDocument().Get(u"Utility").Call(u"AngleFromXAxis", LineStart, LineEnd).ToDouble();
    FCos = std::cos(angle);
    FSin = std::sin(angle);
    FStartY = RotatedY(LineStart);
}

bool TLineSide::IsLeft(const Variant& P) const
{
    return RotatedY(P) > FStartY;
}

// Only the rotated y matters: the side of the line the point lies on.
double TLineSide::RotatedY(const Variant& P) const
{
    std::vector<double> buffer;
    const auto p = Coords(P, buffer);
    return -Coord(p, 0) * FSin + Coord(p, 1) * FCos;
}

// ---- The drawing ---------------------------------------------------------------------------------

Variant GetActiveSpace()
{
    if (AcadApp.IsClear())
        return {};
    const Variant doc = ActiveDocument();
    return doc.Get(doc.Get(u"ActiveSpace").ToInt() == 1 ? u"ModelSpace" : u"PaperSpace");
}

bool SelectionSetExists(const QString& Name)
{
    return !AcadApp.IsClear() && !FindByName(ActiveDocument().Get(u"SelectionSets"), Name).IsEmpty();
}

bool LineTypeExists(const QString& Name)
{
    if (AcadApp.IsClear())
        return false;
    if (SameText(Name, QStringLiteral("ПоСлою")) || SameText(Name, QStringLiteral("ПоБлоку")))
        return true;
    return !FindByName(ActiveDocument().Get(u"Linetypes"), Name).IsEmpty();
}

Variant FindLayer(const QString& Name)
{
    return AcadApp.IsClear() ? Variant() : FindByName(ActiveDocument().Get(u"Layers"), Name);
}

Variant FindTextStyle(const QString& Name)
{
    return AcadApp.IsClear() ? Variant() : FindByName(ActiveDocument().Get(u"TextStyles"), Name);
}

void SetActiveLayer(const QString& Name) { SetActive(u"Layers", u"ActiveLayer", Name); }
void SetActiveTextStyle(const QString& Name) { SetActive(u"TextStyles", u"ActiveTextStyle", Name); }
void SetActiveDimStyle(const QString& Name) { SetActive(u"DimStyles", u"ActiveDimStyle", Name); }

bool NormalizeSpecialLineType(QString& Name)
{
    static const struct {
        QString english, russian;
    } special[] = {
        {QStringLiteral("CONTINUOUS"), QStringLiteral("Непрерывная")},
        {QStringLiteral("ByLayer"), QStringLiteral("ПоСлою")},
        {QStringLiteral("ByBlock"), QStringLiteral("ПоБлоку")},
    };
    for (const auto& s : special)
        if (SameText(Name, s.english) || SameText(Name, s.russian)) {
            Name = s.english;
            return true;
        }
    return false;
}

bool LoadLineType(const QString& Name, const QString& FileName)
{
    try {
        ActiveDocument().Get(u"Linetypes").Call(u"Load", Name, FileName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString ResolveLineType(const QString& Name, bool CheckDrawing)
{
    QString result = Name;
    if (NormalizeSpecialLineType(result))
        return result;
    QString file;
    const QString lt = AcLineTypes->GetLineTypeName(Name, file);
    if (CheckDrawing && LineTypeExists(lt))
        return lt;
    if (lt.compare(u"CONTINUOUS", Qt::CaseInsensitive) != 0 && LoadLineType(lt, file))
        return lt;
    return QStringLiteral("CONTINUOUS");
}

int GetMeasurement() { return ActiveDocument().Call(u"GetVariable", u"MEASUREMENT").ToInt(); }

bool IsDimension(const Variant& Entity)
{
    switch (Entity.Get(u"EntityType").ToInt()) {
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 44:
    case 45: return true;
    default: return false;
    }
}

Variant PickDimension()
{
    try {
        Variant entity, point;
        ActiveDocument().Get(u"Utility").Call(u"GetEntity", Variant::ByRef(&entity), Variant::ByRef(&point),
                                              u"\r\nУкажите размер");
        if (IsDimension(entity))
            return entity;
    } catch (const std::exception&) {
        // Esc, a pick on empty space or an entity without a type: no dimension.
    }
    return {};
}

bool HasXData(const Variant& Entity, const QString& AppName)
{
    if (AcadApp.IsClear() || Entity.IsClear())
        return false;
    Variant types, values;
    Entity.Call(u"GetXData", AppName, Variant::ByRef(&types), Variant::ByRef(&values));
    const auto filled = [](const Variant& v) { return v.IsArray() && v.ArrayData().Length() > 0; };
    return filled(types) && filled(values);
}

void DeleteTemporary(const Variant& Object)
{
    try {
        Object.Call(u"Delete");
    } catch (...) {
        Object.Call(u"Delete");
    }
}

void Discard(const Variant& Object) noexcept
{
    try {
        DeleteTemporary(Object);
    } catch (...) {
    }
}

bool SameObject(const Variant& A, const Variant& B)
{
    // An object may hand out several interfaces; the one it gives for IUnknown is the same every time.
    const auto identity = [](const Variant& V) -> const void* {
        const automation::Ptr<automation::IUnknown> u = V.IsObject() ? V.ToUnknown() : nullptr;
        void* self = nullptr;
        if (!u || !automation::Succeeded(u->QueryInterface(automation::IID_IUnknown, &self)) || !self)
            return nullptr;
        static_cast<automation::IUnknown*>(self)->Release();
        return self;
    };
    const void* a = identity(A);
    return a && a == identity(B);
}

double MeasureTextWidth(const QString& Text, const QString& StyleName, double WidthFactor, double Height,
                        double ObliqueDeg)
{
    if (Text.isEmpty())
        return 0;
    const Variant text = GetActiveSpace().Call(u"AddText", Text, MakePoint(0, 0, 0), Height);
    double width = 0;
    try {
        text.Put(u"StyleName", StyleName);
        text.Put(u"ScaleFactor", WidthFactor);
        text.Put(u"ObliqueAngle", ObliqueDeg * std::numbers::pi / 180);
        Variant minPoint, maxPoint;
        text.Call(u"GetBoundingBox", Variant::ByRef(&minPoint), Variant::ByRef(&maxPoint));
        width = std::fabs(maxPoint.ToDoubles().at(0) - minPoint.ToDoubles().at(0));
    } catch (...) {
        // The measuring text never stays in the drawing; the first error is the one reported.
        try {
            DeleteTemporary(text);
        } catch (...) {
        }
        throw;
    }
    DeleteTemporary(text);
    return width;
}

void CopyEntityProps(const Variant& Target, const Variant& Source)
{
    for (const char16_t* property : {u"Layer", u"Color", u"Linetype", u"LinetypeScale", u"Lineweight"})
        Target.Put(QStringView(property), Source.Get(QStringView(property)));
    Target.Call(u"Update");
}

// ---- Symbol names --------------------------------------------------------------------------------

QString StripInvalidNameChars(const QString& S)
{
    static const std::bitset<256> invalid = [] {
        std::bitset<256> set;
        for (char16_t c : std::u16string_view(InvalidNameChars))
            set.set(c);
        return set;
    }();
    return RemoveChars(S, invalid);
}

QString InvalidNameCharsText()
{
    std::u16string chars(InvalidNameChars);
    std::sort(chars.begin(), chars.end());
    QString text;
    for (char16_t c : chars) {
        if (!text.isEmpty())
            text += u' ';
        text += QChar(c);
    }
    return text;
}

bool ValidateSymbolName(const QString& Name, const QString& EmptyMsg, const QString& InvalidCharsMsg,
                        const QString& InvalidCharsSuggestMsg, const QString& TooLongMsg)
{
    const auto refuse = [](const QString& text) {
        forms::MessageBox(text, forms::Application::Title(), forms::MB_OK | forms::MB_ICONEXCLAMATION);
        return false;
    };
    if (Name.isEmpty())
        return refuse(EmptyMsg);
    const QString stripped = StripInvalidNameChars(Name);
    if (stripped.isEmpty())
        return refuse(FormatMsg(InvalidCharsMsg, {InvalidNameCharsText()}));
    if (stripped != Name)
        return refuse(FormatMsg(InvalidCharsSuggestMsg, {Name, stripped}));
    if (Name.size() > 255)
        return refuse(TooLongMsg);
    return true;
}

bool ValidateLayerName(const QString& Name)
{
    return ValidateSymbolName(
        Name, QStringLiteral("Имя слоя должно содержать хотя бы один символ!"),
        QStringLiteral("Имя слоя содержит недопустимые символы:\r\n%s"),
        QStringLiteral("Имя слоя содержит недопустимые символы!\r\nЗаданное имя слоя: %s\r\nДопустимое имя слоя: %s"),
        QStringLiteral("Имя слоя может содержать не более 255 символов!"));
}

// ---- Colours and line weights --------------------------------------------------------------------

namespace {

// The palette's rule: 24 hues of ten levels for 10..249, in quarter steps of saturation.
constexpr TAciColor PaletteEntry(int i)
{
    constexpr TAciColor fixed[10] = {{0, 255, 0, 0},     {1, 255, 0, 0},     {2, 255, 255, 0},   {3, 0, 255, 0},
                                     {4, 0, 255, 255},   {5, 0, 0, 255},     {6, 255, 0, 255},   {7, 255, 255, 255},
                                     {8, 128, 128, 128}, {9, 192, 192, 192}};
    if (i < 10)
        return fixed[i];
    if (i >= 250) {
        constexpr std::uint8_t greys[6] = {51, 91, 132, 173, 214, 255};
        const std::uint8_t g = greys[i - 250];
        return {std::uint8_t(i), g, g, g};
    }
    const int k = (i - 10) / 10, j = (i - 10) % 10;
    constexpr int levels[5] = {255, 204, 153, 127, 76};
    const int level = levels[j / 2];
    // H = 15k degrees; X = 1 - |((H / 60) mod 2) - 1|, in quarters.
    const int q = k % 8;
    const int x = 4 - (q > 4 ? q - 4 : 4 - q);
    int f[3] = {};
    switch (k / 4) {
    case 0: f[0] = 4, f[1] = x; break;
    case 1: f[0] = x, f[1] = 4; break;
    case 2: f[1] = 4, f[2] = x; break;
    case 3: f[1] = x, f[2] = 4; break;
    case 4: f[0] = x, f[2] = 4; break;
    default: f[0] = 4, f[2] = x; break;
    }
    int c[3];
    for (int n = 0; n < 3; ++n) {
        c[n] = level * f[n] / 4;
        if (j % 2)
            c[n] = (c[n] + level) / 2;
    }
    return {std::uint8_t(i), std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2])};
}

constexpr std::array<TAciColor, 256> MakePalette()
{
    std::array<TAciColor, 256> palette{};
    for (int i = 0; i < 256; ++i)
        palette[i] = PaletteEntry(i);
    return palette;
}

} // namespace

const std::array<TAciColor, 256> AciPalette = MakePalette();

std::uint32_t AciToColor(int Aci)
{
    if (Aci < 1 || Aci > 255)
        return 0xFFFFFF;
    const TAciColor& c = AciPalette[Aci];
    return c.R + (c.G << 8) + (c.B << 16);
}

int AciIndex(std::uint8_t I) { return AciPalette[I].Index; }

QString AciToStr(int Aci)
{
    if (Aci == 256)
        return QStringLiteral("ПоСлою");
    if (Aci == 0)
        return QStringLiteral("ПоБлоку");
    return QString::number(Aci);
}

int StrToAci(const QString& Text)
{
    if (SameText(Text, QStringLiteral("ByLayer")) || SameText(Text, QStringLiteral("ПоСлою")))
        return 256;
    if (SameText(Text, QStringLiteral("ByBlock")) || SameText(Text, QStringLiteral("ПоБлоку")))
        return 0;
    bool ok = false;
    const int value = Text.toInt(&ok);
    return ok ? value : 7;
}

const std::array<TLineWeight, 27> LineWeights = {{
    {0, "0.00 mm"},   {5, "0.05 mm"},   {9, "0.09 mm"},   {13, "0.13 mm"},  {15, "0.15 mm"},  {18, "0.18 mm"},
    {20, "0.20 mm"},  {25, "0.25 mm"},  {30, "0.30 mm"},  {35, "0.35 mm"},  {40, "0.40 mm"},  {50, "0.50 mm"},
    {53, "0.53 mm"},  {60, "0.60 mm"},  {70, "0.70 mm"},  {80, "0.80 mm"},  {90, "0.90 mm"},  {100, "1.00 mm"},
    {106, "1.06 mm"}, {120, "1.20 mm"}, {140, "1.40 mm"}, {158, "1.58 mm"}, {200, "2.00 mm"}, {211, "2.11 mm"},
    {-3, "Default"},  {-2, "ByBlock"},  {-1, "ByLayer"},
}};

QString LineWeightToStr(int Weight)
{
    for (const TLineWeight& w : LineWeights)
        if (w.Value == Weight)
            return QString::fromLatin1(w.Text);
    return {};
}

// ---- Support folders and fonts -------------------------------------------------------------------

QString GetFontFileName(int Index)
{
    const TFontEntry& entry = FontList->at(Index);
    return entry.Folder >= 0 ? SupportPaths->at(entry.Folder) + entry.Name : entry.Name;
}

QString GetFontPath(const QString& FontName)
{
    for (std::size_t i = 0; i < FontList->size(); ++i)
        if (SameText((*FontList)[i].Name, FontName))
            return GetFontFileName(int(i));
    return {};
}

namespace {

// The extension with its dot; a text style may hold a name of the original platform ("C:\\Fonts\\txt").
QStringView FileExt(const QString& FileName)
{
    const qsizetype dot = FileName.lastIndexOf(u'.');
    const qsizetype slash = std::max({FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'), FileName.lastIndexOf(u':')});
    return dot > slash ? QStringView(FileName).mid(dot) : QStringView();
}

} // namespace

bool IsTrueTypeFontFile(const QString& FileName) { return FileExt(FileName).compare(u".shx", Qt::CaseInsensitive) != 0; }

QString GetTextStyleFontName(const QString& StyleName)
{
    const QString file = ActiveDocument().Get(u"TextStyles").Call(u"Item", StyleName).Get(u"FontFile").ToString();
    // A font file without extension is a shape font, as the host reads it ("txt" is txt.shx); taken
    // as TrueType it would give no name at all. A style without a font file has no font name.
    if (!file.isEmpty() && FileExt(file).isEmpty())
        return file + QStringLiteral(".shx");
    if (IsTrueTypeFontFile(file))
        return GetTtfFontName(FindFontFile(file));
    return file;
}

void InitAcadIntf(const QString& IniFileName)
{
    if (AcadApp.IsClear())
        return;
    AcLineTypes->LoadLineTypesMap(IniFileName, QStringLiteral("LineTypes"));
    LoadSupportPaths();
    // One listing of each folder serves both the fonts and the line types.
    const TSupportFiles files = ListSupportFiles();
    EnumFonts(IsShxFontFile, files);
    AcLineTypes->EnumLineTypes(files);
}

void LoadSupportPaths()
{
    if (AcadApp.IsClear())
        return;
    const QString paths = AcadApp.Get(u"Preferences").Get(u"Files").Get(u"SupportPath").ToString();
    SplitToStrings(paths, u';', *SupportPaths);
    for (QString& path : *SupportPaths)
        if (!path.endsWith(u'/'))
            path += u'/';
}

void SplitToStrings(const QString& Text, QChar Separator, QStringList& List)
{
    // An empty piece ("a;;b", a trailing ";") names no folder: it is skipped, never read as the root.
    List = Text.split(Separator, Qt::SkipEmptyParts);
}

namespace {

// The installed TrueType families, each under its English name (else its first one), as the
// platform's enumeration names them; vertical families ("@" names) left out.
QStringList TrueTypeFamilies()
{
    QStringList families;
    if (!FcInit())
        return families;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!fonts)
        return families;
    QSet<QString> seen;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        FcChar8* lang = nullptr;
        FcChar8* first = nullptr;
        // Fontconfig lists a face's typographic family before its own (legacy) family; the platform's
        // enumeration lists the face's own, so "DejaVu Sans Condensed" is a family apart.
        bool english = false;
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
            if (!first)
                first = family;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILYLANG, n, &lang) == FcResultMatch &&
                qstrcmp(reinterpret_cast<const char*>(lang), "en") == 0) {
                first = family;
                english = true;
            } else if (english) {
                break;
            }
        }
        if (!first)
            continue;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(first));
        if (!name.startsWith(u'@') && !seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            families.append(name);
        }
    }
    FcFontSetDestroy(fonts);
    return families;
}

} // namespace

TSupportFiles ListSupportFiles()
{
    TSupportFiles files;
    const auto count = size_t(SupportPaths->size());
    files.Folders.reserve(count);
    files.Shx.reserve(count);
    files.Lin.reserve(count);
    for (const QString& path : *SupportPaths) {
        const TOpenFolder& folder = files.Folders.emplace_back(path);
        std::vector<std::vector<TOpenFolder::TFile>> found = folder.FindFiles({u".shx", u".lin"});
        files.Shx.push_back(std::move(found[0]));
        std::vector<TOpenFolder::TFile>& lin = files.Lin.emplace_back(std::move(found[1]));
        std::sort(lin.begin(), lin.end(),
                  [](const TOpenFolder::TFile& a, const TOpenFolder::TFile& b) { return TextLess(a.Name, b.Name); });
    }
    return files;
}

void EnumFonts(TFontFilter Filter)
{
    EnumFonts(Filter, ListSupportFiles());
}

void EnumFonts(TFontFilter Filter, const TSupportFiles& Files)
{
    QStringList families = TrueTypeFamilies();
    SortTexts(families);
    FontList->clear();
    FontList->reserve(size_t(families.size()));
    for (QString& family : families)
        FontList->push_back({std::move(family), -1});

    // The kind test reads each header through the folder held open; another filter gets the full path.
    // Only the files kept are sorted, blind to case, each name folded once into one buffer of keys; a
    // name found in two folders keeps the order of the support path, and names of one folder that
    // differ only in case go by code.
    const bool kindTest = Filter == IsShxFontFile;
    struct Keyed {
        std::size_t Begin, Length; // of the key in keys
        int Folder;
        const QString* Name;
    };
    std::string keys;
    std::vector<Keyed> shx;
    for (std::size_t folder = 0; folder < Files.Shx.size(); ++folder)
        for (const TOpenFolder::TFile& file : Files.Shx[folder]) {
            if (kindTest) {
                if (!IsShxFontFileAt(Files.Folders[folder].Handle(), file.Local.constData()))
                    continue;
            } else if (Filter && !Filter(SupportPaths->at(qsizetype(folder)) + file.Name)) {
                continue;
            }
            const std::size_t begin = keys.size();
            AppendFoldedKey(file.Name, keys);
            shx.push_back({begin, keys.size() - begin, int(folder), &file.Name});
        }
    std::sort(shx.begin(), shx.end(), [base = keys.data()](const Keyed& a, const Keyed& b) {
        const std::string_view ka(base + a.Begin, a.Length), kb(base + b.Begin, b.Length);
        if (const int c = ka.compare(kb); c != 0)
            return c < 0;
        return a.Folder != b.Folder ? a.Folder < b.Folder : *a.Name < *b.Name;
    });
    FontList->reserve(FontList->size() + shx.size());
    for (const Keyed& entry : shx)
        FontList->push_back({*entry.Name, entry.Folder});
}

void FindShxFiles(TFontList& List)
{
    List.clear();
    for (qsizetype i = 0; i < SupportPaths->size(); ++i)
        for (QString& name : FindFilesByExt(SupportPaths->at(i), u".shx"))
            List.push_back({std::move(name), int(i)});
}

// ---- Line types ----------------------------------------------------------------------------------

int TAcLineTypeList::Add(std::unique_ptr<TAcLineType> Item)
{
    FList.push_back(std::move(Item));
    if (!FFirstStale)
        FFirst.try_emplace(FoldedText(FList.back()->Name()), Count() - 1);
    return Count() - 1;
}

void TAcLineTypeList::Insert(int Index, std::unique_ptr<TAcLineType> Item)
{
    if (Index < 0 || Index > Count())
        throw std::out_of_range("TAcLineTypeList::Insert");
    FList.insert(FList.begin() + Index, std::move(Item));
    FFirstStale = true;
}

void TAcLineTypeList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("TAcLineTypeList::Delete");
    FList.erase(FList.begin() + Index);
    FFirstStale = true;
}

void TAcLineTypeList::Clear()
{
    FList.clear();
    FFirst.clear();
    FFirstStale = false;
}

void TAcLineTypeList::SetItem(int Index, std::unique_ptr<TAcLineType> Item)
{
    FList.at(Index) = std::move(Item);
    FFirstStale = true;
}

int TAcLineTypeList::IndexOf(const QString& Name) const
{
    if (FFirstStale) {
        FFirst.clear();
        for (int i = 0; i < Count(); ++i)
            FFirst.try_emplace(FoldedText(FList[i]->Name()), i);
        FFirstStale = false;
    }
    const auto found = FFirst.find(FoldedText(Name));
    return found == FFirst.end() ? -1 : found->second;
}

namespace {

constexpr const char16_t* DefaultLineTypePairs[] = {
    u"border=рант",
    u"border2=рант2",
    u"borderX2=рантX2",
    u"center=осевая",
    u"center2=осевая2",
    u"centerX2=осеваяX2",
    u"dashdot=штрихпунктирная",
    u"dashdot2=штрихпунктирная2",
    u"dashdotX2=штрихпунктирнаяX2",
    u"dashed=штриховая",
    u"dashed2=штриховая2",
    u"dashedX2=штриховаяX2",
    u"divide=линия_сгиба",
    u"divide2=линия_сгиба2",
    u"divideX2=линия_сгибаX2",
    u"dot=пунктирная",
    u"dot2=пунктирная2",
    u"dotX2=пунктирнаяX2",
    u"hidden=невидимая",
    u"hidden2=невидимая2",
    u"hiddenX2=невидимаяX2",
    u"phantom=фантом",
    u"phantom2=фантом2",
    u"phantomX2=фантомX2",
    u"fenceline1=ограждение1",
    u"fenceline2=ограждение2",
    u"tracks=пути",
    u"batting=изоляция",
    u"hot_water_supply=горячая_вода",
    u"gas_line=газопровод",
    u"zigzag=зигзаг",
};

// The name and value of a "name=value" line; blanks around either are no part of it, as the options
// file reads them.
std::pair<QStringView, QStringView> SplitPair(const QString& Line)
{
    const qsizetype eq = Line.indexOf(u'=');
    if (eq < 0)
        return {QStringView(Line).trimmed(), QStringView()};
    return {QStringView(Line).left(eq).trimmed(), QStringView(Line).mid(eq + 1).trimmed()};
}

} // namespace

TLineTypesMap::TLineTypesMap()
{
    for (const char16_t* pair : DefaultLineTypePairs)
        FList.append(QString::fromUtf16(pair));
}

TLineTypesMap::~TLineTypesMap() { Save(); }

QString TLineTypesMap::GetLineType(const QString& Name) const
{
    const bool russian = AcadApp.Get(u"LocaleID").ToInt() == 1049;
    for (const QString& line : FList) {
        const auto [english, local] = SplitPair(line);
        if (SameText(english, Name) || SameText(local, Name))
            return (russian ? local : english).toString();
    }
    return {};
}

int TLineTypesMap::GetLineTypeIndex(const QString& Name) const
{
    for (qsizetype i = 0; i < FList.size(); ++i) {
        const auto [english, local] = SplitPair(FList[i]);
        if (SameText(english, Name) || SameText(local, Name))
            return int(i);
    }
    return -1;
}

void TLineTypesMap::Load(const QString& AFileName, const QString& ASection)
{
    const TIniFile ini(AFileName);
    if (ini.SectionExists(ASection))
        FList = ini.ReadSectionValues(ASection);
    FFileName = AFileName;
    FSection = ASection;
}

void TLineTypesMap::Save()
{
    if (FFileName.isEmpty() || FSection.isEmpty())
        return;
    // Runs at unload: a file that cannot be read is left alone rather than replaced, and no failure
    // may leave here.
    try {
        TIniFile ini(FFileName);
        if (!ini.ReadError().isEmpty())
            return;
        ini.WriteSectionValues(FSection, FList);
        ini.UpdateFile();
    } catch (...) {
    }
}

void TAcLineTypes::EnumLineTypes()
{
    EnumLineTypes(ListSupportFiles());
}

void TAcLineTypes::EnumLineTypes(const TSupportFiles& Files)
{
    if (SupportPaths->isEmpty())
        throw Exception(QStringLiteral("Список путей поддержки пуст!"));
    const bool metric = GetMeasurement() == 1;
    // The drawing's units choose between the two standard files; the original platform's file names
    // carry no case, so neither do these.
    const QString skipped = metric ? QStringLiteral("acad.lin") : QStringLiteral("acadiso.lin");
    FLineTypesFiles.clear();
    FLineTypesList.Clear();
    // The definitions are views into the file's text: only the line types kept become strings. The
    // same file often lies in several folders: its bytes read before add no line type again.
    std::unordered_set<std::string> seen; // folded names
    std::string key;
    std::vector<textfiles::LinDefinitionView> definitions;
    QSet<QByteArray> parsed; // the bytes of the files read
    for (std::size_t folder = 0; folder < Files.Lin.size(); ++folder) {
        for (const TOpenFolder::TFile& file : Files.Lin[folder]) {
            if (SameText(file.Name, skipped))
                continue;
            QByteArray bytes;
            if (!Files.Folders[folder].ReadFile(file.Local, bytes))
                continue;
            const int index = int(FLineTypesFiles.size());
            if (!parsed.contains(bytes)) {
                // A file that is no text (a NUL character) is skipped, and the others still count.
                const std::optional<QString> text = textfiles::LinText(bytes);
                if (!text)
                    continue;
                textfiles::ParseLin(*text, definitions);
                for (const textfiles::LinDefinitionView& d : definitions) {
                    // The first definition read wins, without regard to case.
                    key.clear();
                    AppendFoldedKey(d.name, key);
                    if (seen.insert(key).second)
                        FLineTypesList.Add(
                            std::make_unique<TAcLineType>(d.name.toString(), d.description.toString(), index));
                }
                parsed.insert(bytes);
            }
            FLineTypesFiles.push_back({file.Name, int(folder)});
        }
    }
}

QString TAcLineTypes::GetLineTypeName(const QString& ALineTypeName, QString& ALineTypeFile) const
{
    QString special = ALineTypeName;
    if (NormalizeSpecialLineType(special))
        return special;
    if (FLineTypesList.Count() == 0)
        throw Exception(QStringLiteral("Список типов линий пуст!"));
    if (ALineTypeName.isEmpty())
        return Continuous;
    int i = FLineTypesList.IndexOf(ALineTypeName);
    if (i >= 0) {
        ALineTypeFile = FLineTypesFiles.at(FLineTypesList.Item(i).Index()).Name;
        return ALineTypeName;
    }
    const QString translated = FLineTypesMap.GetLineType(ALineTypeName);
    if (!translated.isEmpty() && (i = FLineTypesList.IndexOf(translated)) >= 0) {
        ALineTypeFile = FLineTypesFiles.at(FLineTypesList.Item(i).Index()).Name;
        return translated;
    }
    return Continuous;
}

int TAcLineTypes::GetLineTypeIndex(const QString& ALineTypeName) const
{
    QString file;
    const QString name = GetLineTypeName(ALineTypeName, file);
    return name == Continuous ? -1 : FLineTypesList.IndexOf(name);
}

void TAcLineTypes::GetLineTypeNames(QStringList& List) const
{
    for (int i = 0; i < FLineTypesList.Count(); ++i)
        List.append(FLineTypesList.Item(i).Name());
}

void ulxAcadIntf_Start()
{
    SupportPaths = new QStringList;
    FontList = new TFontList;
    AcLineTypes = new TAcLineTypes;
}

void ulxAcadIntf_Stop()
{
    delete AcLineTypes; // its map writes the "LineTypes" section
    AcLineTypes = nullptr;
    delete FontList;
    FontList = nullptr;
    delete SupportPaths;
    SupportPaths = nullptr;
    AcadApp = Variant();
}
