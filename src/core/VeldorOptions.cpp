#include "core/VeldorOptions.h"

#include "core/ulxUtils.h"

#include "core/FormatFloat.h"
#include "core/Lasting.h"
#include "core/ulxAcadIntf.h"
#include "forms/Messages.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <climits>

TVeldorOpt* VeldorOpt = nullptr;
namespace {
constinit Lasting<std::vector<TPropPathCaption>> propPathCaptions;
} // namespace
constinit std::vector<TPropPathCaption>& PropPathCaptions = propPathCaptions.value;

// ---- Types ----------------------------------------------------------------------------------------

namespace {

constexpr const char* BooleanNames[] = {"False", "True"};
constexpr const char* SectSymbolNames[] = {"ssNone", "ssTurned", "ssUnfolded"};
constexpr const char* HoleShapeNames[] = {"hsSimple", "hsChamfer", "hsStepped"};
constexpr const char* BreakKindNames[] = {"bkSingle", "bkDouble", "bkPocket", "bkFree"};
constexpr const char* LeaderKindNames[] = {"lkNone", "lkSolder", "lkGlue", "lkStraightClip", "lkAngleClip", "lkSew"};
constexpr const char* SectKindNames[] = {"skSection", "skView", "skMark"};
constexpr const char* LabelingKindNames[] = {"lkLabeling", "lkStamping"};
constexpr const char* RoughSurfaceLayNames[] = {
    "rslNone",     "rslParallel", "rslPerpendicular", "rslCrossAngular", "rslMultidirectional",
    "rslCircular", "rslRadial",   "rslPoint"};
constexpr const char* RoughMachiningNames[] = {"rmNone", "rmMachining", "rmWithoutMachining"};
constexpr const char* RoughFeaturesNames[] = {"rfNone", "rfLeader", "rfRotate", "rfCorner"};

constexpr TTypeInfo Enumeration(const char* Name, std::span<const char* const> Values)
{
    return {Name, 0, qint64(Values.size()) - 1, Values};
}

} // namespace

const TTypeInfo BooleanType = Enumeration("Boolean", BooleanNames);
const TTypeInfo IntegerType{"Integer", INT_MIN, INT_MAX};
const TTypeInfo ByteType{"Byte", 0, 255};
const TTypeInfo OleEnumType{"TOleEnum", INT_MIN, INT_MAX};
const TTypeInfo ColorType{"TColor", INT_MIN, INT_MAX};
const TTypeInfo DoubleType{"Double"};
const TTypeInfo StringType{"string"};
const TTypeInfo StringsType{"TStrings"};
const TTypeInfo ThreadAngleType{"TThreadAngle", 0, 23};
const TTypeInfo FillSectorType{"TFillSector", 0, 10};
const TTypeInfo PrecisionType{"TPrecision", 0, 8};
const TTypeInfo SectSymbolType = Enumeration("TSectSymbol", SectSymbolNames);
const TTypeInfo HoleShapeType = Enumeration("THoleShape", HoleShapeNames);
const TTypeInfo BreakKindType = Enumeration("TBreakKind", BreakKindNames);
const TTypeInfo LeaderKindType = Enumeration("TLeaderKind", LeaderKindNames);
const TTypeInfo SectKindType = Enumeration("TSectKind", SectKindNames);
const TTypeInfo LabelingKindType = Enumeration("TLabelingKind", LabelingKindNames);
const TTypeInfo RoughSurfaceLayType = Enumeration("TRoughSurfaceLay", RoughSurfaceLayNames);
const TTypeInfo RoughMachiningType = Enumeration("TRoughMachining", RoughMachiningNames);
const TTypeInfo RoughFeaturesType = Enumeration("TRoughFeatures", RoughFeaturesNames);

namespace {

const TTypeInfo LineTypesMapType{"TLineTypesMap"};

// ---- Building descriptions from members -----------------------------------------------------------

template <auto M> struct TMember;
template <class C, class T, T C::*M> struct TMember<M> {
    using Class = C;
    using Type = T;
};

template <class T> struct TRangedOf : std::false_type {
};
template <class T, T Low, T High> struct TRangedOf<TRanged<T, Low, High>> : std::true_type {
    using Value = T;
};
template <class T> constexpr bool IsRangedFloat = false;
template <class T, T Low, T High> constexpr bool IsRangedFloat<TRanged<T, Low, High>> = std::is_floating_point_v<T>;

template <class T, T Low, T High> const TTypeInfo* FloatRangeType(const TRanged<T, Low, High>*)
{
    static const TTypeInfo info{"Double", 0, 0, {}, true, Low, High};
    return &info;
}

// The description of the published property Name held in the member M; Type for ordinals other than
// Boolean, Byte and Integer.
template <auto M> TPropInfo Prop(const char* Name, const TTypeInfo* Type = nullptr)
{
    using C = typename TMember<M>::Class;
    using T = typename TMember<M>::Type;
    TPropInfo p;
    p.Name = QString::fromLatin1(Name);
    if constexpr (std::is_same_v<T, bool>) {
        p.Kind = TPropKind::Ordinal;
        p.Type = &BooleanType;
        p.FGetOrd = [](const TOption& o) -> qint64 { return static_cast<const C&>(o).*M ? 1 : 0; };
        p.FSetOrd = [](TOption& o, qint64 v) { return (static_cast<C&>(o).*M = v != 0), true; };
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        p.Kind = TPropKind::Ordinal;
        p.Type = Type ? Type : std::is_same_v<T, quint8> ? &ByteType : &IntegerType;
        p.FGetOrd = [](const TOption& o) -> qint64 { return qint64(static_cast<const C&>(o).*M); };
        p.FSetOrd = [](TOption& o, qint64 v) { return (static_cast<C&>(o).*M = static_cast<T>(v)), true; };
    } else if constexpr (std::is_same_v<T, double>) {
        p.Kind = TPropKind::Float;
        p.Type = &DoubleType;
        p.FGetFloat = [](const TOption& o) { return static_cast<const C&>(o).*M; };
        p.FSetFloat = [](TOption& o, double v) { return (static_cast<C&>(o).*M = v), true; };
    } else if constexpr (IsRangedFloat<T>) {
        p.Kind = TPropKind::Float;
        p.Type = FloatRangeType(static_cast<const T*>(nullptr));
        p.FGetFloat = [](const TOption& o) { return double(static_cast<const C&>(o).*M); };
        p.FSetFloat = [](TOption& o, double v) { return (static_cast<C&>(o).*M).Set(v); };
    } else if constexpr (TRangedOf<T>::value) {
        using V = typename TRangedOf<T>::Value;
        p.Kind = TPropKind::Ordinal;
        p.Type = Type;
        p.FGetOrd = [](const TOption& o) -> qint64 { return qint64(V(static_cast<const C&>(o).*M)); };
        p.FSetOrd = [](TOption& o, qint64 v) { return (static_cast<C&>(o).*M).Set(V(v)); };
    } else if constexpr (std::is_same_v<T, QString>) {
        p.Kind = TPropKind::String;
        p.Type = &StringType;
        p.FGetStr = [](const TOption& o) { return static_cast<const C&>(o).*M; };
        p.FSetStr = [](TOption& o, const QString& v) { return (static_cast<C&>(o).*M = v), true; };
    } else if constexpr (std::is_same_v<T, QStringList>) {
        p.Kind = TPropKind::Strings;
        p.Type = &StringsType;
        p.ClassName = "TStrings";
        p.FGetStrings = [](TOption& o) { return &(static_cast<C&>(o).*M); };
    } else if constexpr (std::is_base_of_v<TOption, T>) {
        p.Kind = TPropKind::Option;
        p.ClassName = T::StaticClassInfo().Name();
        p.FGetOption = [](TOption& o) -> TOption* { return &(static_cast<C&>(o).*M); };
    } else {
        static_assert(std::is_pointer_v<T>, "a published property of an unknown kind");
        p.Kind = TPropKind::Object;
        p.Type = Type;
        p.ClassName = Type ? Type->Name : nullptr;
        p.FGetObject = [](TOption& o) -> void* { return static_cast<C&>(o).*M; };
    }
    return p;
}

// An ordinal property read and written through methods (a writer with side effects).
template <class C, int (C::*Get)() const, bool (C::*Set)(int)>
TPropInfo OrdProp(const char* Name, const TTypeInfo* Type)
{
    TPropInfo p;
    p.Name = QString::fromLatin1(Name);
    p.Kind = TPropKind::Ordinal;
    p.Type = Type;
    p.FGetOrd = [](const TOption& o) -> qint64 { return (static_cast<const C&>(o).*Get)(); };
    p.FSetOrd = [](TOption& o, qint64 v) { return (static_cast<C&>(o).*Set)(int(v)); };
    return p;
}

} // namespace

// ---- Descriptions -----------------------------------------------------------------------------------

bool TPropInfo::SetOrdinal(TOption& Obj, qint64 Value) const
{
    // A number outside the type never reaches the field (and so never an array index).
    if (Type && (Value < Type->Min || Value > Type->Max))
        return false;
    return FSetOrd(Obj, Value);
}

QString TPropInfo::Text(const TOption& Obj) const
{
    switch (Kind) {
    case TPropKind::Ordinal:
        return QString::number(Ordinal(Obj));
    case TPropKind::Float:
        return FloatToIniText(Float(Obj));
    case TPropKind::String:
        return String(Obj);
    default:
        return {};
    }
}

TClassInfo::TClassInfo(const char* Name, const TClassInfo* Parent, std::vector<TPropInfo> Own)
    : FName(Name), FParent(Parent), FOwn(std::move(Own))
{
    if (FParent)
        FAll.assign(FParent->FAll.begin(), FParent->FAll.end());
    for (const TPropInfo& p : FOwn)
        FAll.push_back(&p);
}

const TPropInfo* TClassInfo::Find(QStringView PropName) const
{
    for (const TPropInfo* p : FAll)
        if (SameText(p->Name, PropName))
            return p;
    return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (c == &Other)
            return true;
    return false;
}

const TClassInfo& TOption::StaticClassInfo()
{
    static const TClassInfo info("TOption", nullptr, {});
    return info;
}

const TClassInfo& TNameValueListOpt::StaticClassInfo()
{
    static const TClassInfo info("TNameValueListOpt", &TOption::StaticClassInfo(), {});
    return info;
}

const TClassInfo& TLayerOpt::StaticClassInfo()
{
    using C = TLayerOpt;
    static const TClassInfo info("TLayerOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Name>("Name"), Prop<&C::Color>("Color", &OleEnumType),
                                  Prop<&C::LType>("LType"), Prop<&C::Weight>("Weight", &OleEnumType)});
    return info;
}

const TClassInfo& TTextStyleOpt::StaticClassInfo()
{
    using C = TTextStyleOpt;
    static const TClassInfo info("TTextStyleOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Name>("Name"), Prop<&C::FontName>("FontName"), Prop<&C::Height>("Height"),
                                  Prop<&C::Width>("Width"), Prop<&C::Oblique>("Oblique")});
    return info;
}

const TClassInfo& TLayersOpt::StaticClassInfo()
{
    static const TClassInfo info("TLayersOpt", &TOption::StaticClassInfo(), {});
    return info;
}

const TClassInfo& TTextStylesOpt::StaticClassInfo()
{
    static const TClassInfo info("TTextStylesOpt", &TOption::StaticClassInfo(), {});
    return info;
}

const TClassInfo& TLineOpt::StaticClassInfo()
{
    using C = TLineOpt;
    static const TClassInfo info("TLineOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::UseCurLayer>("UseCurLayer"), Prop<&C::Layer>("Layer"),
                                  Prop<&C::Color>("Color", &OleEnumType), Prop<&C::LType>("LType"),
                                  Prop<&C::Scale>("Scale"), Prop<&C::Weight>("Weight", &OleEnumType)});
    return info;
}

const TClassInfo& TTextOpt::StaticClassInfo()
{
    using C = TTextOpt;
    static const TClassInfo info("TTextOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Layer>("Layer"), Prop<&C::UseCurStyle>("UseCurStyle"),
                                  Prop<&C::Style>("Style"), Prop<&C::ByStyle>("ByStyle"), Prop<&C::Height>("Height"),
                                  Prop<&C::ScaleFactor>("ScaleFactor"), Prop<&C::Oblique>("Oblique")});
    return info;
}

const TClassInfo& TLeaderOpt::StaticClassInfo()
{
    using C = TLeaderOpt;
    static const TClassInfo info(
        "TLeaderOpt", &TOption::StaticClassInfo(),
        {Prop<&C::Lines>("Lines"), Prop<&C::ArrowHead>("ArrowHead", &OleEnumType), Prop<&C::ArrowSize>("ArrowSize")});
    return info;
}

const TClassInfo& TSymbolOpt::StaticClassInfo()
{
    using C = TSymbolOpt;
    static const TClassInfo info("TSymbolOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Lines>("Lines"), Prop<&C::Size>("Size")});
    return info;
}

const TClassInfo& TLeadSymbolOpt::StaticClassInfo()
{
    static const TClassInfo info("TLeadSymbolOpt", &TSymbolOpt::StaticClassInfo(),
                                 {Prop<&TLeadSymbolOpt::Position>("Position")});
    return info;
}

const TClassInfo& TSectSymbolOpt::StaticClassInfo()
{
    static const TClassInfo info("TSectSymbolOpt", &TSymbolOpt::StaticClassInfo(),
                                 {Prop<&TSectSymbolOpt::Symbol>("Symbol", &SectSymbolType)});
    return info;
}

const TClassInfo& TAxesOpt::StaticClassInfo()
{
    static const TClassInfo info("TAxesOpt", &TOption::StaticClassInfo(),
                                 {Prop<&TAxesOpt::Lines>("Lines"), Prop<&TAxesOpt::Extension>("Extension")});
    return info;
}

const TClassInfo& TThreadOpt::StaticClassInfo()
{
    using C = TThreadOpt;
    static const TClassInfo info("TThreadOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Lines>("Lines"), Prop<&C::Step>("Step"),
                                  Prop<&C::StartAngle>("StartAngle", &ThreadAngleType),
                                  Prop<&C::EndAngle>("EndAngle", &ThreadAngleType)});
    return info;
}

const TClassInfo& TFillOpt::StaticClassInfo()
{
    static const TClassInfo info("TFillOpt", &TOption::StaticClassInfo(),
                                 {Prop<&TFillOpt::Lines>("Lines"), Prop<&TFillOpt::Sector>("Sector", &FillSectorType)});
    return info;
}

const TClassInfo& TCenterLinesOpt::StaticClassInfo()
{
    using C = TCenterLinesOpt;
    static const TClassInfo info("TCenterLinesOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Circles>("Circles"), Prop<&C::UseThread>("UseThread"),
                                  Prop<&C::UseFill>("UseFill"), Prop<&C::Axes>("Axes"), Prop<&C::Thread>("Thread"),
                                  Prop<&C::Fill>("Fill")});
    return info;
}

const TClassInfo& THolesOpt::StaticClassInfo()
{
    using C = THolesOpt;
    static const TClassInfo info(
        "THolesOpt", &TCenterLinesOpt::StaticClassInfo(),
        {Prop<&C::Through>("Through"), Prop<&C::TopView>("TopView"), Prop<&C::Shape>("Shape", &HoleShapeType),
         Prop<&C::UseAxes>("UseAxes"), Prop<&C::HoleDia>("HoleDia"), Prop<&C::HoleDep>("HoleDep"),
         Prop<&C::HoleAng>("HoleAng"), Prop<&C::GrooveDia>("GrooveDia"), Prop<&C::GrooveDep>("GrooveDep"),
         Prop<&C::GrooveAng>("GrooveAng"), Prop<&C::Lines>("Lines")});
    return info;
}

const TClassInfo& TLeadersOpt::StaticClassInfo()
{
    using C = TLeadersOpt;
    static const TClassInfo info("TLeadersOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Leader>("Leader"), Prop<&C::Symbol>("Symbol"), Prop<&C::Text>("Text"),
                                  Prop<&C::LeaderKind>("LeaderKind", &LeaderKindType), Prop<&C::Leg>("Leg"),
                                  Prop<&C::Item1>("Item1"), Prop<&C::Item2>("Item2"),
                                  Prop<&C::ItemsPrefix>("ItemsPrefix"), Prop<&C::TextGap>("TextGap"),
                                  Prop<&C::Around>("Around"), Prop<&C::AroundRadius>("AroundRadius")});
    return info;
}

const TClassInfo& TPositionsOpt::StaticClassInfo()
{
    using C = TPositionsOpt;
    static const TClassInfo info("TPositionsOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Content>("Content"), Prop<&C::TextGap>("TextGap"), Prop<&C::Text>("Text"),
                                  Prop<&C::Leader>("Leader")});
    return info;
}

const TClassInfo& TLabelingOpt::StaticClassInfo()
{
    using C = TLabelingOpt;
    static const TClassInfo info("TLabelingOpt", &TPositionsOpt::StaticClassInfo(),
                                 {Prop<&C::Symbol>("Symbol"), Prop<&C::Position>("Position"),
                                  Prop<&C::ItemsPrefix>("ItemsPrefix"),
                                  Prop<&C::LabelingKind>("LabelingKind", &LabelingKindType), Prop<&C::Method>("Method"),
                                  Prop<&C::Item>("Item")});
    return info;
}

const TClassInfo& TBreakLineOpt::StaticClassInfo()
{
    using C = TBreakLineOpt;
    static const TClassInfo info("TBreakLineOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Lines>("Lines"), Prop<&C::BreakKind>("BreakKind", &BreakKindType),
                                  Prop<&C::Bending>("Bending"), Prop<&C::Trimming>("Trimming"),
                                  Prop<&C::TrimGap>("TrimGap")});
    return info;
}

const TClassInfo& TSectionsOpt::StaticClassInfo()
{
    using C = TSectionsOpt;
    static const TClassInfo info(
        "TSectionsOpt", &TOption::StaticClassInfo(),
        {Prop<&C::Text>("Text"), Prop<&C::Lines>("Lines"), Prop<&C::Leader>("Leader"), Prop<&C::Symbol>("Symbol"),
         Prop<&C::SectKind>("SectKind", &SectKindType), Prop<&C::Letter>("Letter"), Prop<&C::Legend>("Legend"),
         Prop<&C::TurnAngle>("TurnAngle"), Prop<&C::Scale>("Scale"), Prop<&C::FixedLeaderLen>("FixedLeaderLen"),
         Prop<&C::StepLen>("StepLen"), Prop<&C::StrokeExt>("StrokeExt"), Prop<&C::StrokeLen>("StrokeLen"),
         Prop<&C::LeaderLen>("LeaderLen"), Prop<&C::AlongGap>("AlongGap"), Prop<&C::AcrossGap>("AcrossGap")});
    return info;
}

const TClassInfo& TRoughnessOpt::StaticClassInfo()
{
    using C = TRoughnessOpt;
    static const TClassInfo info("TRoughnessOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::Lines>("Lines"),
                                  Prop<&C::Text>("Text"),
                                  Prop<&C::Leader>("Leader"),
                                  Prop<&C::Method>("Method"),
                                  Prop<&C::Range>("Range"),
                                  Prop<&C::ParamUp>("ParamUp"),
                                  Prop<&C::ParamDn>("ParamDn"),
                                  Prop<&C::Step>("Step"),
                                  Prop<&C::Length>("Length"),
                                  Prop<&C::SurfaceLay>("SurfaceLay", &RoughSurfaceLayType),
                                  Prop<&C::Machining>("Machining", &RoughMachiningType),
                                  Prop<&C::Features>("Features", &RoughFeaturesType),
                                  Prop<&C::Around>("Around"),
                                  Prop<&C::Remaining>("Remaining"),
                                  Prop<&C::MethodsList>("MethodsList"),
                                  Prop<&C::ParamsList>("ParamsList"),
                                  Prop<&C::ValuesList>("ValuesList"),
                                  Prop<&C::TextGap>("TextGap"),
                                  Prop<&C::TextSpace>("TextSpace"),
                                  Prop<&C::AroundRadius>("AroundRadius"),
                                  Prop<&C::H2hRatio>("H2hRatio"),
                                  Prop<&C::CornerCoeff>("CornerCoeff"),
                                  Prop<&C::CornerXGap>("CornerXGap"),
                                  Prop<&C::CornerYGap>("CornerYGap"),
                                  Prop<&C::LeaderFlangeGap>("LeaderFlangeGap")});
    return info;
}

const TClassInfo& TFormatsOpt::StaticClassInfo()
{
    using C = TFormatsOpt;
    static const TClassInfo info("TFormatsOpt", &TOption::StaticClassInfo(),
                                 {Prop<&C::SetLayer>("SetLayer"), Prop<&C::SetTextStyle>("SetTextStyle"),
                                  Prop<&C::SetDimStyle>("SetDimStyle"), Prop<&C::SetZoom>("SetZoom"),
                                  Prop<&C::InsToPnt>("InsToPnt"), Prop<&C::InsPntX>("InsPntX"),
                                  Prop<&C::InsPntY>("InsPntY"), Prop<&C::InsPntZ>("InsPntZ")});
    return info;
}

const TClassInfo& TTitleBlockOpt::StaticClassInfo()
{
    using C = TTitleBlockOpt;
    static const TClassInfo info(
        "TTitleBlockOpt", &TOption::StaticClassInfo(),
        {Prop<&C::DocKindList>("DocKindList"), Prop<&C::NamesList>("NamesList"), Prop<&C::DocDesList>("DocDesList"),
         Prop<&C::PrimaryList>("PrimaryList"), OrdProp<C, &C::ListCount, &C::SetListCount>("ListCount", &ByteType),
         Prop<&C::Highlight>("Highlight"), Prop<&C::HighlightColor>("HighlightColor", &ColorType)});
    return info;
}

const TClassInfo& TDimEditOpt::StaticClassInfo()
{
    static const TClassInfo info("TDimEditOpt", &TOption::StaticClassInfo(),
                                 {Prop<&TDimEditOpt::Spaces>("Spaces"), Prop<&TDimEditOpt::Scale>("Scale")});
    return info;
}

const TClassInfo& TVeldorOpt::StaticClassInfo()
{
    using C = TVeldorOpt;
    static const TClassInfo info(
        "TVeldorOpt", &TOption::StaticClassInfo(),
        {Prop<&C::MaterialsCount>("MaterialsCount"), Prop<&C::RequestConfirmOnDel>("RequestConfirmOnDel"),
         Prop<&C::Precision>("Precision", &PrecisionType), Prop<&C::Layers>("Layers"),
         Prop<&C::TextStyles>("TextStyles"), Prop<&C::LineTypesMap>("LineTypesMap", &LineTypesMapType),
         Prop<&C::Positions>("Positions"), Prop<&C::CenterLines>("CenterLines"), Prop<&C::Leaders>("Leaders"),
         Prop<&C::Holes>("Holes"), Prop<&C::BreakLine>("BreakLine"), Prop<&C::Labeling>("Labeling"),
         Prop<&C::Sections>("Sections"), Prop<&C::Roughness>("Roughness"), Prop<&C::Formats>("Formats"),
         Prop<&C::TitleBlock>("TitleBlock"), Prop<&C::DimEdit>("DimEdit")});
    return info;
}

// ---- Numbers in the file ----------------------------------------------------------------------------

QString FloatToIniText(double Value)
{
    return FormatFloat(QString(), Value);
}

bool IniTextToFloat(QStringView Text, double& Value)
{
    // [sign] digits [separator digits] [E [sign] digits], either separator, at least one digit.
    const QStringView t = Text.trimmed();
    QByteArray a;
    a.reserve(t.size());
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype start = i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            a += char(t[i++].unicode());
        return i - start;
    };
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        if (t[i++] == u'-')
            a += '-';
    qsizetype mantissa = digits();
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        a += '.';
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        a += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
            a += char(t[i++].unicode());
        if (digits() == 0)
            return false;
    }
    if (i != t.size())
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(a.constData(), a.constData() + a.size(), v);
    if (ec != std::errc() || end != a.constData() + a.size())
        return false;
    Value = v;
    return true;
}

// ---- The walker ---------------------------------------------------------------------------------------

namespace {

// The section of a group's plain values, and the prefix of its children's sections.
struct TSections {
    QString Own;
    QString Prefix;
};

TSections SectionsOf(const TOption& Obj, const QString& Section)
{
    if (Section.isEmpty())
        return {Obj.ClassName(), QString()};
    return {Section, Section + u'.'};
}

} // namespace

void TOption::SaveToIni(TIniFile& Ini, const QString& Section) const
{
    const auto [own, prefix] = SectionsOf(*this, Section);
    for (const TPropInfo* p : ClassInfo().Props()) {
        switch (p->Kind) {
        case TPropKind::Ordinal:
            Ini.WriteInteger(own, p->Name, int(p->Ordinal(*this)));
            break;
        case TPropKind::Float:
        case TPropKind::String:
            Ini.WriteString(own, p->Name, p->Text(*this));
            break;
        case TPropKind::Strings:
            SaveStringsToIni(Ini, prefix + p->Name, *p->Strings(*this));
            break;
        case TPropKind::Option:
            p->Option(*this)->SaveToIni(Ini, prefix + p->Name);
            break;
        case TPropKind::Object:
            break;
        }
    }
}

void TOption::LoadFromIni(const TIniFile& Ini, const QString& Section, QStringList* Unreadable)
{
    const auto [own, prefix] = SectionsOf(*this, Section);
    for (const TPropInfo* p : ClassInfo().Props()) {
        switch (p->Kind) {
        case TPropKind::Ordinal: {
            // Not a whole number, or outside the type: the value stays, written back through the writer
            // as for a missing key (ListCount still cuts the lists read before it).
            const qint64 current = p->Ordinal(*this);
            if (!p->SetOrdinal(*this, Ini.ReadInteger(own, p->Name, int(current))))
                p->SetOrdinal(*this, current);
            break;
        }
        case TPropKind::Float:
            if (const auto text = Ini.Lookup(own, p->Name)) {
                double v = 0;
                if (IniTextToFloat(*text, v))
                    p->SetFloat(*this, v); // a writer with a range may refuse it
                else if (Unreadable)
                    *Unreadable << own + u'/' + p->Name + u'=' + text->toString();
            }
            break;
        case TPropKind::String:
            if (const auto text = Ini.Lookup(own, p->Name))
                p->SetString(*this, text->toString());
            break;
        case TPropKind::Strings:
            LoadStringsFromIni(Ini, prefix + p->Name, *p->Strings(*this));
            break;
        case TPropKind::Option:
            p->Option(*this)->LoadFromIni(Ini, prefix + p->Name, Unreadable);
            break;
        case TPropKind::Object:
            break;
        }
    }
}

void TOption::CheckAssignable(const TOption& Dest) const
{
    if (!Dest.ClassInfo().InheritsFrom(ClassInfo()))
        throw EAssignError(
            QStringLiteral("Cannot assign a %1 to a %2").arg(ClassName(), Dest.ClassName()).toStdString());
}

void TOption::Assign(const TOption* Source)
{
    if (!Source)
        throw EAssignError(QStringLiteral("Cannot assign a nil to a %1").arg(ClassName()).toStdString());
    Source->AssignTo(*this);
}

void TOption::AssignTo(TOption& Dest) const
{
    CheckAssignable(Dest);
    if (&Dest == this)
        return;
    for (const TPropInfo* p : ClassInfo().Props()) {
        switch (p->Kind) {
        case TPropKind::Ordinal:
            p->SetOrdinal(Dest, p->Ordinal(*this));
            break;
        case TPropKind::Float:
            p->SetFloat(Dest, p->Float(*this));
            break;
        case TPropKind::String:
            p->SetString(Dest, p->String(*this));
            break;
        case TPropKind::Strings:
            *p->Strings(Dest) = *p->Strings(*this);
            break;
        case TPropKind::Option:
            p->Option(Dest)->Assign(*p->Option(*this));
            break;
        case TPropKind::Object:
            break; // a reference, not a value of the group
        }
    }
}

void SaveStringsToIni(TIniFile& Ini, const QString& Section, const QStringList& List)
{
    // The whole section anew, where it stands: saved twice, the file keeps its order.
    QStringList lines;
    lines.reserve(List.size() + 1);
    lines << QLatin1String("Count=") + QString::number(List.size());
    for (qsizetype i = 0; i < List.size(); ++i)
        lines << QLatin1String("Item") + QString::number(i) + u'=' + List[i];
    Ini.ReplaceSectionValues(Section, lines);
}

namespace {

// A missing item or entry is read as an empty line or a default entry, but no more of them than this
// before the last one present: a damaged count or a far index costs no more than the items the file
// holds.
constexpr qsizetype MaxMissingItems = 64;

// The indexes below Count that the names Prefix + decimal number carry, ascending, each once, up to
// the first that would leave more than MaxMissingItems places before it empty.
template <class TNames> std::vector<qsizetype> PresentIndexes(const TNames& Names, QStringView Prefix, qsizetype Count)
{
    std::vector<qsizetype> found;
    for (const QStringView name : Names) {
        if (name.size() <= Prefix.size() || !SameText(QStringView(name).left(Prefix.size()), Prefix) ||
            !name[Prefix.size()].isDigit())
            continue;
        bool ok = false;
        const qsizetype i = QStringView(name).mid(Prefix.size()).toLongLong(&ok);
        if (ok && i < Count)
            found.push_back(i);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (std::size_t k = 0; k < found.size(); ++k)
        if (found[k] - qsizetype(k) > MaxMissingItems) {
            found.resize(k);
            break;
        }
    return found;
}

} // namespace

void LoadStringsFromIni(const TIniFile& Ini, const QString& Section, QStringList& List)
{
    const qsizetype count = Ini.ReadInteger(Section, u"Count", 0);
    if (count < 1)
        return;
    // A damaged "Count" is bounded by the items the section really holds; a missing item inside that
    // range is an empty line.
    // One walk of the section: a lookup for each item would walk it again for every item.
    const auto pairs = Ini.ReadSectionPairs(Section);
    std::vector<QStringView> names;
    names.reserve(pairs.size());
    for (const auto& pair : pairs)
        names.push_back(pair.first);
    const std::vector<qsizetype> present = PresentIndexes(names, u"Item", count);
    if (present.empty())
        return;
    const qsizetype n = present.back() + 1;
    // The first key that spells an item's name (in any case) gives its line, as a lookup by that name would.
    QStringList lines(n);
    std::vector<bool> found(std::size_t(n), false);
    for (const auto& [key, value] : pairs) {
        const QStringView digits = key.mid(4);
        if (key.size() <= 4 || !SameText(key.left(4), u"Item") || digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) ||
            (digits.size() > 1 && digits.front() == u'0'))
            continue;
        const qsizetype i = digits.toLongLong();
        if (i < n && !found[std::size_t(i)]) {
            found[std::size_t(i)] = true;
            lines[i] = value.toString();
        }
    }
    List = std::move(lines);
}

// ---- Raw name=value lists -----------------------------------------------------------------------------

void TNameValueListOpt::AssignTo(TOption& Dest) const
{
    CheckAssignable(Dest);
    static_cast<TNameValueListOpt&>(Dest).List = List;
}

void TNameValueListOpt::SaveToIni(TIniFile& Ini, const QString& Section) const
{
    TOption::SaveToIni(Ini, Section);
    Ini.ReplaceSectionValues(Section, List);
}

void TNameValueListOpt::LoadFromIni(const TIniFile& Ini, const QString& Section, QStringList* Unreadable)
{
    TOption::LoadFromIni(Ini, Section, Unreadable);
    if (Ini.SectionExists(Section))
        List = Ini.ReadSectionValues(Section);
}

// ---- Tables -------------------------------------------------------------------------------------------

namespace {

[[noreturn]] void ListIndexError(int Index)
{
    throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(Index).toStdString());
}

} // namespace

template <class TEntry> int TOptionTable<TEntry>::Add(std::unique_ptr<TEntry> Entry)
{
    FItems.push_back(std::move(Entry));
    return Count() - 1;
}

template <class TEntry> void TOptionTable<TEntry>::Insert(int Index, std::unique_ptr<TEntry> Entry)
{
    if (Index < 0 || Index > Count())
        ListIndexError(Index);
    FItems.insert(FItems.begin() + Index, std::move(Entry));
}

template <class TEntry> int TOptionTable<TEntry>::IndexOf(QStringView AName) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(FItems[i]->Name, AName))
            return i;
    return -1;
}

template <class TEntry> void TOptionTable<TEntry>::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    if (!IsEntryUsed(FItems[Index]->Name))
        FItems.erase(FItems.begin() + Index);
}

template <class TEntry> TEntry& TOptionTable<TEntry>::Get(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return *FItems[Index];
}

template <class TEntry> void TOptionTable<TEntry>::Put(int Index, std::unique_ptr<TEntry> Entry)
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    FItems[Index] = std::move(Entry);
}

template <class TEntry> QString TOptionTable<TEntry>::NewName(const QString& Word) const
{
    for (int n = 1;; ++n)
        if (const QString name = Word + QString::number(n); IndexOf(name) < 0)
            return name;
}

template <class TEntry>
bool TOptionTable<TEntry>::IsUsed(const QString& Name, const QString& Property, const QString& Message) const
{
    if (!FOwner)
        return false;
    QStringList paths;
    QString ident;
    if (!TVeldorOpt::IsValueUsed(*FOwner, Property, Name, ident, paths))
        return false;
    TranslatePropPath(paths);
    QString text = Message.arg(Name) + u'\n';
    for (const QString& path : paths)
        text += path + u'\n';
    forms::ShowMessage(text, forms::MB_OK | forms::MB_ICONEXCLAMATION);
    return true;
}

template <class TEntry> void TOptionTable<TEntry>::AssignTo(TOption& Dest) const
{
    CheckAssignable(Dest);
    auto& d = static_cast<TOptionTable&>(Dest);
    if (&d == this)
        return;
    d.FOwner = FOwner;
    d.FItems.clear();
    for (const auto& item : FItems) {
        auto copy = std::make_unique<TEntry>();
        copy->Assign(*item);
        d.FItems.push_back(std::move(copy));
    }
}

template <class TEntry> void TOptionTable<TEntry>::SaveToIni(TIniFile& Ini, const QString& Section) const
{
    TOption::SaveToIni(Ini, Section);
    const QString s = Section.isEmpty() ? ClassName() : Section;
    Ini.WriteInteger(s, u"Count", Count());
    for (int i = 0; i < Count(); ++i)
        FItems[i]->SaveToIni(Ini, s + QString::number(i));
}

template <class TEntry>
void TOptionTable<TEntry>::LoadFromIni(const TIniFile& Ini, const QString& Section, QStringList* Unreadable)
{
    TOption::LoadFromIni(Ini, Section, Unreadable);
    const QString s = Section.isEmpty() ? ClassName() : Section;
    // A damaged "Count" is bounded by the entry sections present: up to the last one, and one more, so a
    // stored count one above the sections still gives its default entry and a huge one invents no
    // further entries.
    const qsizetype count = Ini.ReadInteger(s, u"Count", 0);
    if (count < 1)
        return;
    const std::vector<qsizetype> present = PresentIndexes(Ini.ReadSections(), s, count);
    const qsizetype n = std::min(count, (present.empty() ? -1 : present.back()) + 2);
    FItems.clear();
    for (qsizetype i = 0; i < n; ++i) {
        auto entry = std::make_unique<TEntry>();
        entry->LoadFromIni(Ini, s + QString::number(i), Unreadable);
        FItems.push_back(std::move(entry));
    }
}

template class TOptionTable<TLayerOpt>;
template class TOptionTable<TTextStyleOpt>;

TLayersOpt::TLayersOpt(TVeldorOpt* AOwner) : TOptionTable(AOwner)
{
    const QString continuous = QStringLiteral("CONTINUOUS");
    Add(std::make_unique<TLayerOpt>(QStringLiteral("0"), 7, continuous, -3));
    Add(std::make_unique<TLayerOpt>(QStringLiteral("ОСНОВНОЙ"), 7, continuous, 50));
    Add(std::make_unique<TLayerOpt>(QStringLiteral("ОСИ"), 2, QStringLiteral("DASHED"), -3));
    Add(std::make_unique<TLayerOpt>(QStringLiteral("РАЗМЕРЫ"), 3, continuous, -3));
    Add(std::make_unique<TLayerOpt>(QStringLiteral("АТРИБУТЫ"), 6, continuous, -3));
}

QString TLayersOpt::GetNewLayerName() const
{
    return NewName(QStringLiteral("Слой"));
}

bool TLayersOpt::IsEntryUsed(const QString& Name) const
{
    return IsUsed(Name, QStringLiteral("Layer"),
                  QStringLiteral("Слой \"%1\" нельзя удалить. Используется в свойствах:"));
}

TTextStylesOpt::TTextStylesOpt(TVeldorOpt* AOwner) : TOptionTable(AOwner)
{
    const QString romans = QStringLiteral("romans.shx");
    Add(std::make_unique<TTextStyleOpt>(QStringLiteral("STANDARD"), QStringLiteral("txt.shx"), 3.0, 1.0, 0.0));
    Add(std::make_unique<TTextStyleOpt>(QStringLiteral("БАЗОВЫЙ"), romans, 3.0, 0.8, 10.0));
    Add(std::make_unique<TTextStyleOpt>(QStringLiteral("АТРИБУТЫ"), romans, 3.0, 0.8, 10.0));
}

QString TTextStylesOpt::GetNewTextStyleName() const
{
    return NewName(QStringLiteral("Стиль"));
}

bool TTextStylesOpt::IsEntryUsed(const QString& Name) const
{
    return IsUsed(Name, QStringLiteral("Style"),
                  QStringLiteral("Стиль \"%1\" нельзя удалить. Используется в свойствах:"));
}

// ---- Command groups -------------------------------------------------------------------------------------

TPositionsOpt::TPositionsOpt() : Content{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}
{
    Leader.ArrowHead = 3; // a dot
    Leader.ArrowSize = 1.0;
}

TLabelingOpt::TLabelingOpt()
{
    Content = QStringList{QStringLiteral("Т - товарный знак")};
    Leader.ArrowHead = 0;
    Leader.ArrowSize = 5.0;
    Symbol.Size = 12.5;
}

TSectionsOpt::TSectionsOpt()
{
    Text.Height = 5.0;
}

TRoughnessOpt::TRoughnessOpt()
    : MethodsList{QStringLiteral("Полировать"), QStringLiteral("Точить"), QStringLiteral("Шабрить"),
                  QStringLiteral("Шлифовать")},
      ParamsList{QStringLiteral("Rz"), QStringLiteral("Ra")}, ValuesList{QStringLiteral("40"),  QStringLiteral("25"),
                                                                         QStringLiteral("16"),  QStringLiteral("10.0"),
                                                                         QStringLiteral("6.3"), QStringLiteral("4.0"),
                                                                         QStringLiteral("2.5"), QStringLiteral("1.6"),
                                                                         QStringLiteral("1.0"), QStringLiteral("0.63")}
{
}

TTitleBlockOpt::TTitleBlockOpt()
{
    DocKindList.List = QStringList{
        QStringLiteral("Сборочный чертеж=СБ"),
        QStringLiteral("Габаритный чертеж=ГЧ"),
        QStringLiteral("Чертеж общего вида=ВО"),
        QStringLiteral("Электромонтажный чертеж=МЭ"),
        QStringLiteral("Монтажный чертеж=МЧ"),
        QStringLiteral("Упаковочный чертеж=УЧ"),
        QStringLiteral("Схема электрическая структурная=Э1"),
        QStringLiteral("Схема электрическая функциональная=Э2"),
        QStringLiteral("Схема электрическая принципиальная=Э3"),
        QStringLiteral("Схема электрическая соединений=Э4"),
        QStringLiteral("Схема электрическая подключения=Э5"),
        QStringLiteral("Перечень элементов=ПЭ"),
        QStringLiteral("Таблица соединений=ТЭ"),
        QStringLiteral("Ведомость эксплуатационных документов=ВЭ"),
        QStringLiteral("Ведомость спецификаций=ВС"),
        QStringLiteral("Ведомость покупных изделий=ВП"),
        QStringLiteral("Технические условия=ТУ"),
        QStringLiteral("Программа и методика испытаний=ПМ"),
        QStringLiteral("Таблица соединений=ТБ"),
        QStringLiteral("Инструкция...=И1"),
        QStringLiteral("Руководство по эксплуатации=РЭ"),
        QStringLiteral("Инструкция по монтажу, пуску, регулированию и обкатке изделия=ИМ"),
        QStringLiteral("Формуляр=ФО"),
        QStringLiteral("Паспорт=ПС"),
        QStringLiteral("Этикетка=ЭТ"),
        QStringLiteral("Ведомость ЗИП=ЗИ"),
    };
}

bool TTitleBlockOpt::SetListCount(int Value)
{
    const bool stored = Value >= 4 && Value <= 20;
    if (stored)
        FListCount = quint8(Value);
    // The oldest entries are at the end.
    for (QStringList* list : {&NamesList, &DocDesList, &PrimaryList})
        while (list->size() > FListCount)
            list->removeLast();
    return stored;
}

QString TDimEditOpt::ScaleStr() const
{
    return FormatFloat(QStringLiteral("0.0##"), Scale, TFormatSettings{u'.'});
}

// ---- The root -----------------------------------------------------------------------------------------

TVeldorOpt::TVeldorOpt(const QString& AFileName) : FileName(AFileName)
{
    Load();
    // After loading, so that the walker never touches the map.
    LineTypesMap = AcLineTypes ? &AcLineTypes->Map() : nullptr;
}

TVeldorOpt::~TVeldorOpt()
{
    try {
        Save();
    } catch (...) {
        // Saving is reported by Save itself; nothing may leave a destructor.
    }
}

bool TVeldorOpt::Load()
{
    if (!QFileInfo(FileName).isFile())
        return true;
    auto ini = std::make_unique<TIniFile>(FileName);
    if (!ini->ReadError().isEmpty()) {
        // Saving the defaults now would overwrite every setting the user has.
        FSaveBlocked = true;
        forms::ShowMessage(QStringLiteral("Не удалось прочитать файл настроек \"%1\": %2.\nИзменения настроек не "
                                          "будут сохранены.")
                               .arg(FileName, ini->ReadError()),
                           forms::MB_OK | forms::MB_ICONERROR);
        return false;
    }
    QStringList unreadable;
    LoadFromIni(*ini, QString(), &unreadable);
    if (!unreadable.isEmpty())
        forms::ShowMessage(QStringLiteral("В файле настроек \"%1\" не удалось прочитать значения:\n%2\nОни заменены "
                                          "значениями по умолчанию.")
                               .arg(FileName, unreadable.join(u'\n')),
                           forms::MB_OK | forms::MB_ICONEXCLAMATION);
    FIni = std::move(ini);
    return true;
}

bool TVeldorOpt::Save()
{
    if (FSaveBlocked)
        return false;
    // Read again unless the file is still the one loaded (another writer, a renamed FileName).
    if (!FIni || FIni->FileName() != FileName || !FIni->IsCurrent())
        FIni = std::make_unique<TIniFile>(FileName);
    QString error = FIni->ReadError();
    if (error.isEmpty()) {
        SaveToIni(*FIni, QString());
        if (FIni->UpdateFile(&error))
            return true;
    }
    FIni.reset(); // its image no longer matches the file
    forms::ShowMessage(QStringLiteral("Не удалось сохранить настройки в файл \"%1\": %2.").arg(FileName, error),
                       forms::MB_OK | forms::MB_ICONERROR);
    return false;
}

void TVeldorOpt::AssignTo(TOption& Dest) const
{
    CheckAssignable(Dest);
    auto& d = static_cast<TVeldorOpt&>(Dest);
    if (&d == this)
        return;
    d.FileName = FileName;
    TOption::AssignTo(Dest);
    // The copied tables would name this root as theirs; each root's tables search its own tree.
    d.Layers.SetOwner(&d);
    d.TextStyles.SetOwner(&d);
}

bool TVeldorOpt::IsValueUsed(const TOption& AObj, const QString& AProperty, const QString& AValue, QString& AIdent,
                             QStringList& AList)
{
    bool found = false;
    for (const TPropInfo* p : AObj.ClassInfo().Props()) {
        switch (p->Kind) {
        case TPropKind::Ordinal:
        case TPropKind::Float:
        case TPropKind::String:
            if (SameText(p->Name, AProperty) && SameText(p->Text(AObj), AValue)) {
                AList << AIdent;
                found = true;
            }
            break;
        case TPropKind::Option: {
            const QString saved = AIdent;
            AIdent = AIdent.isEmpty() ? p->Name : AIdent + u'.' + p->Name;
            found |= IsValueUsed(*p->Option(AObj), AProperty, AValue, AIdent, AList);
            AIdent = saved;
            break;
        }
        default:
            break; // string lists and other objects are not searched
        }
    }
    return found;
}

void TranslatePropPath(QStringList& List)
{
    for (QString& line : List) {
        QStringList parts = line.split(u'.');
        for (QString& part : parts)
            for (const TPropPathCaption& c : PropPathCaptions)
                if (SameText(part, c.Name)) {
                    part = c.Caption;
                    break;
                }
        line = parts.join(u'.');
    }
}

void VeldorOptions_Start()
{
    PropPathCaptions = {
        {QStringLiteral("Positions"), QStringLiteral("Позиции")},
        {QStringLiteral("CenterLines"), QStringLiteral("Осевые линии")},
        {QStringLiteral("Text"), QStringLiteral("Текст")},
        {QStringLiteral("Layer"), QStringLiteral("Слой")},
        {QStringLiteral("Axes"), QStringLiteral("Оси")},
        {QStringLiteral("Thread"), QStringLiteral("Резьба")},
        {QStringLiteral("Fill"), QStringLiteral("Заливка")},
    };
}

void VeldorOptions_Stop()
{
    // The object is never destroyed: its storage goes here, or each load of the library keeps it.
    std::vector<TPropPathCaption>().swap(PropPathCaptions);
}
