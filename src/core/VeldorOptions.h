#pragma once
// The options model: every setting of the commands lives in one tree of option groups rooted in
// TVeldorOpt and is stored in the options file beside the library. Each group class describes its
// published properties once (name, kind, type, accessors, in declaration order after its ancestors');
// one walker stores, restores, copies and searches every group through those descriptions, and the
// settings inspector reads and writes values through the same ones.

#include "core/IniFile.h"
#include "core/VeldorConst.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

class TOption;
class TVeldorOpt;
class TLineTypesMap; // the line-type name map of the access layer; the root refers to it, never owns it

// ---- Property descriptions ------------------------------------------------------------------------

// A value that a writer stores only inside [Low, High] (ends included); anything else, NaN too, is
// refused silently and the old value stays. Construction stores the value as given.
template <class T, T Low, T High> class TRanged {
public:
    static constexpr T Min = Low;
    static constexpr T Max = High;

    constexpr explicit TRanged(T Value) : FValue(Value) {}
    constexpr TRanged(const TRanged&) = default;
    TRanged& operator=(const TRanged& Other)
    {
        Set(Other.FValue);
        return *this;
    }
    TRanged& operator=(T Value)
    {
        Set(Value);
        return *this;
    }
    constexpr operator T() const { return FValue; }
    bool Set(T Value)
    {
        if (!InRange(Value))
            return false;
        FValue = Value;
        return true;
    }

private:
    static bool InRange(T Value)
    {
        if constexpr (std::is_floating_point_v<T>)
            return Value >= Low && Value <= High; // NaN fails both tests
        else
            return qint64(Value) >= qint64(Low) && qint64(Value) <= qint64(High);
    }

    T FValue;
};

template <double Low, double High> using TRangedFloat = TRanged<double, Low, High>;

enum class TPropKind {
    Ordinal, // whole numbers, Booleans, enumerations, subranges, colours: stored as a decimal number
    Float,   // stored as text with the current decimal separator
    String,  // stored as it is
    Strings, // a string list: a section of its own with "Count" and "Item<i>"
    Option,  // an owned option group: a section of its own, written by the group
    Object,  // a reference to another kind of object: not stored
};

// The type of a property: its name as the inspector knows it, the bounds of an ordinal (an
// enumeration's value names), the range of a float.
struct TTypeInfo {
    const char* Name;
    qint64 Min = 0;
    qint64 Max = 0;
    std::span<const char* const> Values = {};
    bool Ranged = false;
    double Low = 0;
    double High = 0;
};

extern const TTypeInfo BooleanType, IntegerType, ByteType, OleEnumType, ColorType, DoubleType, StringType, StringsType,
    ThreadAngleType, FillSectorType, PrecisionType, SectSymbolType, HoleShapeType, BreakKindType, LeaderKindType,
    SectKindType, LabelingKindType, RoughSurfaceLayType, RoughMachiningType, RoughFeaturesType;

// One published property. Only the accessors of its kind are set.
struct TPropInfo {
    QString Name;
    TPropKind Kind = TPropKind::Ordinal;
    const TTypeInfo* Type = nullptr;
    const char* ClassName = nullptr; // of an Option or Object property

    qint64 (*FGetOrd)(const TOption&) = nullptr;
    bool (*FSetOrd)(TOption&, qint64) = nullptr;
    double (*FGetFloat)(const TOption&) = nullptr;
    bool (*FSetFloat)(TOption&, double) = nullptr;
    QString (*FGetStr)(const TOption&) = nullptr;
    bool (*FSetStr)(TOption&, const QString&) = nullptr;
    TOption* (*FGetOption)(TOption&) = nullptr;
    QStringList* (*FGetStrings)(TOption&) = nullptr;
    void* (*FGetObject)(TOption&) = nullptr;

    qint64 Ordinal(const TOption& Obj) const { return FGetOrd(Obj); }
    // False when the value lies outside the type (or the writer refuses it); the value then stays.
    bool SetOrdinal(TOption& Obj, qint64 Value) const;
    double Float(const TOption& Obj) const { return FGetFloat(Obj); }
    bool SetFloat(TOption& Obj, double Value) const { return FSetFloat(Obj, Value); }
    QString String(const TOption& Obj) const { return FGetStr(Obj); }
    bool SetString(TOption& Obj, const QString& Value) const { return FSetStr(Obj, Value); }
    TOption* Option(TOption& Obj) const { return FGetOption(Obj); }
    const TOption* Option(const TOption& Obj) const { return FGetOption(const_cast<TOption&>(Obj)); }
    QStringList* Strings(TOption& Obj) const { return FGetStrings(Obj); }
    const QStringList* Strings(const TOption& Obj) const { return FGetStrings(const_cast<TOption&>(Obj)); }
    void* Object(TOption& Obj) const { return FGetObject(Obj); }
    // A plain value as the options file holds it (empty for object kinds).
    QString Text(const TOption& Obj) const;
};

// The published properties of one option class, its ancestors' first.
class TClassInfo {
public:
    TClassInfo(const char* Name, const TClassInfo* Parent, std::vector<TPropInfo> Own);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const char* Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    std::span<const TPropInfo* const> Props() const { return FAll; }
    const TPropInfo* Find(QStringView PropName) const; // without regard to case
    bool InheritsFrom(const TClassInfo& Other) const;

private:
    const char* FName;
    const TClassInfo* FParent;
    std::vector<TPropInfo> FOwn;
    std::vector<const TPropInfo*> FAll;
};

// Declares the description of an option class.
// clang-format off
#define VELDOR_OPTION_CLASS \
public: \
    static const TClassInfo& StaticClassInfo(); \
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
// clang-format on

// The platform's assignment error: a group copied into a group of another class.
class EAssignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- The base of every option group ---------------------------------------------------------------

class TOption {
public:
    TOption() = default;
    TOption(const TOption&) = delete;
    TOption& operator=(const TOption&) = delete;
    virtual ~TOption() = default;

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    QString ClassName() const { return QString::fromLatin1(ClassInfo().Name()); }

    // Copies Source into this group: Source.AssignTo(*this).
    void Assign(const TOption& Source) { Source.AssignTo(*this); }
    // As above; nothing to copy from raises EAssignError.
    void Assign(const TOption* Source);
    // Copies every published property into Dest, which must be of this class or a descendant;
    // groups and lists deep, ranged values through their writers. Raises EAssignError otherwise.
    virtual void AssignTo(TOption& Dest) const;

    // Section empty: this is the root, its plain values go to the section named by its class and its
    // children's sections carry no prefix. Otherwise children go to Section + "." + property name.
    virtual void SaveToIni(TIniFile& Ini, const QString& Section) const;
    // Unreadable (Section, key) pairs are added to Unreadable when given; they keep their values.
    virtual void LoadFromIni(const TIniFile& Ini, const QString& Section, QStringList* Unreadable = nullptr);

protected:
    void CheckAssignable(const TOption& Dest) const;
};

void SaveStringsToIni(TIniFile& Ini, const QString& Section, const QStringList& List);
void LoadStringsFromIni(const TIniFile& Ini, const QString& Section, QStringList& List);

// The text of a float as the options file holds it: general format, up to 15 significant digits, the
// current decimal separator.
QString FloatToIniText(double Value);
// Reads a float written with either decimal separator; false for anything else.
bool IniTextToFloat(QStringView Text, double& Value);

// Lines "name=value" kept exactly as they are (a repeated name stays repeated), stored as a raw section.
class TNameValueListOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    QStringList List;

    void AssignTo(TOption& Dest) const override;
    void SaveToIni(TIniFile& Ini, const QString& Section) const override;
    void LoadFromIni(const TIniFile& Ini, const QString& Section, QStringList* Unreadable = nullptr) override;
};

// ---- Layer and text-style tables --------------------------------------------------------------------

class TLayerOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TLayerOpt() = default;
    TLayerOpt(QString AName, int AColor, QString ALType, int AWeight)
        : Name(std::move(AName)), Color(AColor), LType(std::move(ALType)), Weight(AWeight)
    {
    }

    QString Name = QStringLiteral("0");
    int Color = 7;
    QString LType = QStringLiteral("CONTINUOUS");
    int Weight = -3;
};

class TTextStyleOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TTextStyleOpt() = default;
    // The values are stored as given, without the range tests of the writers.
    TTextStyleOpt(QString AName, QString AFontName, double AHeight, double AWidth, double AOblique)
        : Name(std::move(AName)), FontName(std::move(AFontName)), Height(AHeight), Width(AWidth), Oblique(AOblique)
    {
    }

    QString Name = QStringLiteral("STANDARD");
    QString FontName = QStringLiteral("txt.shx");
    TRangedFloat<0.001, 1000.0> Height{3.0};
    TRangedFloat<0.001, 1000.0> Width{1.0};
    TRangedFloat<-85.0, 85.0> Oblique{0.0};
};

// A table of entries owned by the table, stored as "Count" in its section and one section per entry
// (the section name followed by the index). An entry still named by an option is not deleted.
template <class TEntry> class TOptionTable : public TOption {
public:
    int Count() const { return int(FItems.size()); }
    TVeldorOpt* Owner() const { return FOwner; }
    void SetOwner(TVeldorOpt* AOwner) { FOwner = AOwner; }

    int Add(std::unique_ptr<TEntry> Entry);
    void Insert(int Index, std::unique_ptr<TEntry> Entry); // Index may be Count
    int IndexOf(QStringView AName) const;                  // without regard to case; -1 when none
    void Delete(int Index);                                // refused, with a message, while the name is used
    void Clear() { FItems.clear(); }

    void AssignTo(TOption& Dest) const override;
    void SaveToIni(TIniFile& Ini, const QString& Section) const override;
    void LoadFromIni(const TIniFile& Ini, const QString& Section, QStringList* Unreadable = nullptr) override;

protected:
    explicit TOptionTable(TVeldorOpt* AOwner) : FOwner(AOwner) {}
    TEntry& Get(int Index) const;
    void Put(int Index, std::unique_ptr<TEntry> Entry);
    QString NewName(const QString& Word) const;
    // Searches the owner's tree for properties named Property holding Name; tells the user where.
    bool IsUsed(const QString& Name, const QString& Property, const QString& Message) const;
    virtual bool IsEntryUsed(const QString& Name) const = 0;

    TVeldorOpt* FOwner;
    std::vector<std::unique_ptr<TEntry>> FItems;
};

class TLayersOpt : public TOptionTable<TLayerOpt> {
    VELDOR_OPTION_CLASS
public:
    explicit TLayersOpt(TVeldorOpt* AOwner); // with the five default layers

    TLayerOpt& GetLayer(int Index) const { return Get(Index); }
    void SetLayer(int Index, std::unique_ptr<TLayerOpt> Entry) { Put(Index, std::move(Entry)); }
    QString GetNewLayerName() const;
    bool IsLayerUsed(const QString& Name) const { return IsEntryUsed(Name); }

protected:
    bool IsEntryUsed(const QString& Name) const override;
};

class TTextStylesOpt : public TOptionTable<TTextStyleOpt> {
    VELDOR_OPTION_CLASS
public:
    explicit TTextStylesOpt(TVeldorOpt* AOwner); // with the three default styles

    TTextStyleOpt& GetTextStyle(int Index) const { return Get(Index); }
    void SetTextStyle(int Index, std::unique_ptr<TTextStyleOpt> Entry) { Put(Index, std::move(Entry)); }
    QString GetNewTextStyleName() const;
    bool IsTextStyleUsed(const QString& Name) const { return IsEntryUsed(Name); }

protected:
    bool IsEntryUsed(const QString& Name) const override;
};

// ---- Shared option groups -------------------------------------------------------------------------

// How drawn lines are styled. The own defaults are those of a free-standing group; a group owned by
// another takes the sub-group defaults: the owner's layer, everything else ByLayer.
class TLineOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TLineOpt() = default;
    explicit TLineOpt(const QString& ALayer) : Layer(ALayer), Color(256), LType(QStringLiteral("ByLayer")), Weight(-1)
    {
    }

    bool UseCurLayer = false;
    QString Layer = QStringLiteral("0");
    int Color = 7; // ACI 1..255, 0 ByBlock, 256 ByLayer
    QString LType = QStringLiteral("CONTINUOUS");
    TRangedFloat<0.0001, 10000.0> Scale{1.0}; // line-type scale
    int Weight = -3;                          // hundredths of a mm; -1 ByLayer, -2 ByBlock, -3 Default
};

class TTextOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TTextOpt() = default;
    TTextOpt(const QString& ALayer, const QString& AStyle) : Layer(ALayer), Style(AStyle) {}

    TLineOpt Layer{QStringLiteral("0")};
    bool UseCurStyle = false;
    QString Style = QStringLiteral("STANDARD");
    bool ByStyle = false;
    TRangedFloat<0.001, 1000.0> Height{3.0};
    TRangedFloat<0.001, 1000.0> ScaleFactor{1.0};
    TRangedFloat<-85.0, 85.0> Oblique{0.0};
};

class TLeaderOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TLineOpt Lines{QStringLiteral("РАЗМЕРЫ")};
    int ArrowHead = 0; // the host's arrowhead type 0..20
    double ArrowSize = 5.0;
};

class TSymbolOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TLineOpt Lines{QStringLiteral("РАЗМЕРЫ")};
    TRangedFloat<0.1, 100.0> Size{3.0};
};

class TLeadSymbolOpt : public TSymbolOpt {
    VELDOR_OPTION_CLASS
public:
    TRangedFloat<1.0, 99.0> Position{50.0}; // percent of the leader's length from its start
};

class TSectSymbolOpt : public TSymbolOpt {
    VELDOR_OPTION_CLASS
public:
    TSectSymbol Symbol = ssNone;
};

// ---- Command option groups ------------------------------------------------------------------------

using TThreadAngle = quint8; // 0..23, steps of 15 degrees
using TFillSector = quint8;  // 0..10
using TPrecision = TRanged<quint8, 0, 8>;


class TAxesOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TLineOpt Lines{QStringLiteral("ОСИ")};
    TRangedFloat<0.0, 10.0> Extension{2.0};
};

class TThreadOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TLineOpt Lines{QStringLiteral("0")};
    double Step = 1.0;
    TThreadAngle StartAngle = 4;
    TThreadAngle EndAngle = 23;
};

class TFillOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TLineOpt Lines{QStringLiteral("0")};
    TFillSector Sector = 0;
};

class TCenterLinesOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    bool Circles = false;
    bool UseThread = false;
    bool UseFill = false;
    TAxesOpt Axes;
    TThreadOpt Thread;
    TFillOpt Fill;
};

class THolesOpt : public TCenterLinesOpt {
    VELDOR_OPTION_CLASS
public:
    bool Through = false;
    bool TopView = false;
    THoleShape Shape = hsSimple;
    bool UseAxes = false;
    double HoleDia = 5.0;
    double HoleDep = 10.0;
    double HoleAng = 120.0;
    double GrooveDia = 10.0;
    double GrooveDep = 5.0;
    double GrooveAng = 90.0;
    TLineOpt Lines{QStringLiteral("ОСНОВНОЙ")};
};

class TLeadersOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TLeaderOpt Leader;
    TLeadSymbolOpt Symbol;
    TTextOpt Text{QStringLiteral("0"), QStringLiteral("БАЗОВЫЙ")};
    TLeaderKind LeaderKind = lkNone;
    bool Leg = false;
    QString Item1;
    QString Item2;
    QString ItemsPrefix = QStringLiteral("п.");
    TRangedFloat<0.0, 100.0> TextGap{1.5};
    bool Around = false;
    TRangedFloat<0.1, 10.0> AroundRadius{1.0};
};

class TPositionsOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TPositionsOpt();

    QStringList Content;
    TRangedFloat<0.0, 100.0> TextGap{1.5};
    TTextOpt Text{QStringLiteral("АТРИБУТЫ"), QStringLiteral("АТРИБУТЫ")};
    TLeaderOpt Leader;
};

class TLabelingOpt : public TPositionsOpt {
    VELDOR_OPTION_CLASS
public:
    TLabelingOpt();

    TSymbolOpt Symbol;
    TRangedFloat<1.0, 99.0> Position{50.0};
    QString ItemsPrefix = QStringLiteral("п.");
    TLabelingKind LabelingKind = lkLabeling;
    QString Method = QStringLiteral("у - Ударный");
    QString Item = QStringLiteral("п.2");
};

class TBreakLineOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TLineOpt Lines{QStringLiteral("0")};
    TBreakKind BreakKind = bkSingle;
    TRangedFloat<0.5, 10.0> Bending{5.0};
    bool Trimming = false;
    TRangedFloat<0.5, 10.0> TrimGap{5.0};
};

class TSectionsOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TSectionsOpt();

    TTextOpt Text{QStringLiteral("АТРИБУТЫ"), QStringLiteral("АТРИБУТЫ")};
    TLineOpt Lines{QStringLiteral("ОСНОВНОЙ")};
    TLeaderOpt Leader;
    TSectSymbolOpt Symbol;
    TSectKind SectKind = skSection;
    QString Letter = QStringLiteral("А");
    QString Legend = QStringLiteral("А-А");
    QString TurnAngle = QStringLiteral("90");
    QString Scale = QStringLiteral("1:1");
    bool FixedLeaderLen = true;
    TRangedFloat<0.1, 100.0> StepLen{8.0};
    TRangedFloat<0.1, 100.0> StrokeExt{2.0};
    TRangedFloat<0.1, 100.0> StrokeLen{8.0};
    TRangedFloat<0.1, 100.0> LeaderLen{12.0};
    TRangedFloat<0.1, 100.0> AlongGap{2.0};
    TRangedFloat<0.1, 100.0> AcrossGap{4.0};
};

class TRoughnessOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TRoughnessOpt();

    TLineOpt Lines{QStringLiteral("ОСНОВНОЙ")};
    TTextOpt Text{QStringLiteral("АТРИБУТЫ"), QStringLiteral("АТРИБУТЫ")};
    TLeaderOpt Leader;
    QString Method;
    QString Range;
    QString ParamUp;
    QString ParamDn;
    QString Step;
    QString Length;
    TRoughSurfaceLay SurfaceLay = rslNone;
    TRoughMachining Machining = rmNone;
    TRoughFeatures Features = rfNone;
    bool Around = false;
    bool Remaining = false;
    QStringList MethodsList;
    QStringList ParamsList;
    QStringList ValuesList;
    TRangedFloat<0.0, 10.0> TextGap{1.0};
    TRangedFloat<0.0, 10.0> TextSpace{1.0};
    TRangedFloat<0.1, 10.0> AroundRadius{1.5};
    TRangedFloat<1.0, 3.0> H2hRatio{1.5};
    TRangedFloat<1.0, 3.0> CornerCoeff{1.5};
    TRangedFloat<0.0, 30.0> CornerXGap{10.0};
    TRangedFloat<0.0, 30.0> CornerYGap{10.0};
    TRangedFloat<0.0, 10.0> LeaderFlangeGap{1.0};
};

class TFormatsOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    bool SetLayer = true;
    bool SetTextStyle = true;
    bool SetDimStyle = true;
    bool SetZoom = true;
    bool InsToPnt = true;
    TRangedFloat<-1e9, 1e9> InsPntX{0.0};
    TRangedFloat<-1e9, 1e9> InsPntY{0.0};
    TRangedFloat<-1e9, 1e9> InsPntZ{0.0};
};

class TTitleBlockOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    TTitleBlockOpt();

    TNameValueListOpt DocKindList;
    QStringList NamesList;   // newest first
    QStringList DocDesList;  // newest first
    QStringList PrimaryList; // newest first
    bool Highlight = true;
    int HighlightColor = 0x00CCFFCC; // blue-green-red, pale green

    int ListCount() const { return FListCount; }
    // Stores 4..20 only; then, in every case, cuts the three remembered lists to ListCount entries.
    bool SetListCount(int Value);

private:
    quint8 FListCount = 8;
};

class TDimEditOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    quint8 Spaces = 189; // bits 7..1: a space before the parts 2..8; bit 0: a space after part 9
    TRangedFloat<0.1, 2.0> Scale{0.6};

    // Scale as "0.0##" with a full stop whatever the locale, for MText codes.
    QString ScaleStr() const;
};

// ---- The root ----------------------------------------------------------------------------------------

class TVeldorOpt : public TOption {
    VELDOR_OPTION_CLASS
public:
    // The whole tree with its defaults, then the file (when it exists).
    explicit TVeldorOpt(const QString& AFileName);
    // Saves the whole tree; a failure is reported, never thrown.
    ~TVeldorOpt() override;

    QString FileName;

    int MaterialsCount = 280;
    bool RequestConfirmOnDel = true;
    TPrecision Precision{2};
    TLayersOpt Layers{this};
    TTextStylesOpt TextStyles{this};
    TLineTypesMap* LineTypesMap = nullptr;
    TPositionsOpt Positions;
    TCenterLinesOpt CenterLines;
    TLeadersOpt Leaders;
    THolesOpt Holes;
    TBreakLineOpt BreakLine;
    TLabelingOpt Labeling;
    TSectionsOpt Sections;
    TRoughnessOpt Roughness;
    TFormatsOpt Formats;
    TTitleBlockOpt TitleBlock;
    TDimEditOpt DimEdit;

    // Writes the tree into FileName (other sections of the file stay). False, after a message, when
    // the file cannot be written or when it could not be read at creation (its settings would be lost).
    bool Save();
    // Reads FileName when it exists; values that cannot be read keep their defaults and are reported.
    bool Load();

    void AssignTo(TOption& Dest) const override;

    // Adds to AList the path (AIdent, dotted) of every group under AObj holding a plain property named
    // AProperty whose value, as the file holds it, equals AValue (both without regard to case).
    static bool IsValueUsed(const TOption& AObj, const QString& AProperty, const QString& AValue, QString& AIdent,
                            QStringList& AList);

private:
    bool FSaveBlocked = false;
    std::unique_ptr<TIniFile> FIni; // the file as last read or written, reused while it is current
};

// The root object of the command form that is open; none between commands.
extern TVeldorOpt* VeldorOpt;

struct TPropPathCaption {
    QString Name;
    QString Caption;
};
// Captions of property names in the paths that a refused delete lists; filled when the module starts.
extern std::vector<TPropPathCaption>& PropPathCaptions;

// Replaces the parts of every dotted path in List that have a caption.
void TranslatePropPath(QStringList& List);

void VeldorOptions_Start();
void VeldorOptions_Stop();
