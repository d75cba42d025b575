#include "Inspector/KroObjectInspectorTypes.h"

#include "core/FormatFloat.h"
#include "core/VeldorOptions.h"
#include "core/ulxMath.h"
#include "core/ulxUtils.h"
#include "forms/Forms.h"

#include <QColor>
#include <QMap>

#include <memory>
#include <utility>

namespace {

const QString ErrorText = QStringLiteral("Error");

[[noreturn]] void InvalidInteger(const QString& Value)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Value));
}

[[noreturn]] void InvalidColor(const QString& Value)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid color value").arg(Value));
}

// The runtime's whole-number reading: blanks before, a sign, decimal digits or "$"/"0x" and hex digits;
// the value must fit 32 bits.
int StrToInt(const QString& Value)
{
    qsizetype i = 0;
    const qsizetype n = Value.size();
    while (i < n && Value[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (Value[i] == u'+' || Value[i] == u'-'))
        negative = Value[i++] == u'-';
    int base = 10;
    if (i < n && Value[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && Value[i] == u'0' && (Value[i + 1] == u'x' || Value[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        InvalidInteger(Value);
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t ch = QChar(Value[i]).toLower().unicode();
        int d = -1;
        if (ch >= u'0' && ch <= u'9')
            d = ch - u'0';
        else if (base == 16 && ch >= u'a' && ch <= u'f')
            d = ch - u'a' + 10;
        if (d < 0)
            InvalidInteger(Value);
        v = v * base + d;
        // Hex texts may spell all 32 bits (a negative number); decimal ones must fit.
        if (v > (base == 16 ? qint64(0xFFFFFFFF) : qint64(0x80000000)))
            InvalidInteger(Value);
    }
    if (base == 16)
        v = qint64(qint32(quint32(v)));
    else if (!negative && v > 0x7FFFFFFF)
        InvalidInteger(Value);
    return int(negative ? -v : v);
}

TKroObject PropertyObject(TOption& Obj, const TPropInfo& Prop)
{
    switch (Prop.Kind) {
    case TPropKind::Option:
        return TKroObject(Prop.Option(Obj));
    case TPropKind::Strings:
        return TKroObject(Prop.Strings(Obj));
    case TPropKind::Object:
        // Only the line-type map is referenced by an option; another class has no typed reference.
        if (Prop.ClassName && qstrcmp(Prop.ClassName, "TLineTypesMap") == 0)
            return TKroObject(static_cast<TLineTypesMap*>(Prop.Object(Obj)));
        return {};
    default:
        return {};
    }
}

bool IsObjectKind(TPropKind Kind)
{
    return Kind == TPropKind::Option || Kind == TPropKind::Strings || Kind == TPropKind::Object;
}

bool IsCharType(const TPropInfo& Prop)
{
    return Prop.Type && Prop.Type->Name &&
           (qstrcmp(Prop.Type->Name, "Char") == 0 || qstrcmp(Prop.Type->Name, "WideChar") == 0);
}

const TPropInfo* FindProp(TOption* Instance, const QString& PropName)
{
    return Instance ? Instance->ClassInfo().Find(PropName) : nullptr;
}

// Registry: keys folded for a comparison without regard to case.
QMap<QString, TKroObjectInspectorTypeInfoClass>*& Registry()
{
    static QMap<QString, TKroObjectInspectorTypeInfoClass>* registry = nullptr;
    return registry;
}

} // namespace

// ---- TKroObject ----

QString TKroObject::ClassName() const
{
    if (TOption* o = Option())
        return o->ClassName();
    if (Strings())
        return QStringLiteral("TStrings");
    if (LineTypesMap())
        return QStringLiteral("TLineTypesMap");
    return {};
}

// ---- TKroObjectInspectorTypeInfo ----

QString TKroObjectInspectorTypeInfo::ObjectName(const TKroObject&) const
{
    return {}; // option groups are no components: they have no name of their own
}

QString TKroObjectInspectorTypeInfo::TypeName() const
{
    return {};
}

const TKroObjectInspectorPropertyInfo* TKroObjectInspectorTypeInfo::TypeInfo() const
{
    static const TKroObjectInspectorPropertyInfo Empty;
    return &Empty;
}

const TKroObjectInspectorPropertyInfo* TKroObjectInspectorTypeInfo::ChildrenInfo(int) const
{
    return nullptr;
}

void TKroObjectInspectorTypeInfo::FillList(const TKroObjectInspectorPropertyInfo*, TKroStrings&) const {}

void TKroObjectInspectorTypeInfo::ShowDialog(QWidget*, const TKroObjectInspectorPropertyInfo*, const QRect&) const {}

QString TKroObjectInspectorTypeInfo::IntegerToString(int Value) const
{
    return QString::number(Value);
}

int TKroObjectInspectorTypeInfo::StringToInteger(const QString& Value) const
{
    return StrToInt(Value);
}

QString TKroObjectInspectorTypeInfo::CharToString(QChar Value) const
{
    if (Value.unicode() < 33)
        return QStringLiteral("#%1").arg(Value.unicode());
    return QString(Value);
}

QChar TKroObjectInspectorTypeInfo::StringToChar(const QString& Value) const
{
    if (Value.isEmpty())
        return QChar(0);
    if (Value[0] != u'#' || Value.size() == 1)
        return Value[0];
    const int code = StrToInt(Value.mid(1));
    if (code < 0 || code > 0xFFFF)
        InvalidInteger(Value);
    return QChar(char16_t(code));
}

QString TKroObjectInspectorTypeInfo::FloatToString(double Value) const
{
    return FormatFloat(QString(), Value);
}

double TKroObjectInspectorTypeInfo::StringToFloat(const QString& Value) const
{
    return StrToFloatEx(Value);
}

QString TKroObjectInspectorTypeInfo::ObjectToString(const TKroObject&) const
{
    return {};
}

bool TKroObjectInspectorTypeInfo::IntegerAccepted(int) const
{
    return true;
}

// ---- TKroObjectInspectorTypeListInfo ----

void TKroObjectInspectorTypeListInfo::FillList(const TKroObjectInspectorPropertyInfo*, TKroStrings& List) const
{
    for (int i = 0;; ++i) {
        const TKroObjectInspectorListItem* item = ListEnumItems(i);
        if (!item)
            break;
        List.AddObject(item->Name, item->Data);
    }
}

QString TKroObjectInspectorTypeListInfo::IntegerToString(int Value) const
{
    for (int i = 0; const TKroObjectInspectorListItem* item = ListEnumItems(i); ++i)
        if (item->Data == Value)
            return item->Name;
    return {};
}

int TKroObjectInspectorTypeListInfo::StringToInteger(const QString& Value) const
{
    for (int i = 0; const TKroObjectInspectorListItem* item = ListEnumItems(i); ++i)
        if (item->Name == Value)
            return item->Data;
    return 0;
}

const TKroObjectInspectorListItem* TKroObjectInspectorTypeListInfo::ListEnumItems(int) const
{
    return nullptr;
}

// ---- TKroObjectInspectorTypeColorRGBInfo ----

QString TKroObjectInspectorTypeColorRGBInfo::IntegerToString(int Value) const
{
    const auto v = quint32(Value);
    return QStringLiteral("%1.%2.%3").arg(v & 0xFF).arg((v >> 8) & 0xFF).arg((v >> 16) & 0xFF);
}

int TKroObjectInspectorTypeColorRGBInfo::StringToInteger(const QString& Value) const
{
    static const QString Separators = QStringLiteral(" ,-./:;\\_");
    const qsizetype n = Value.size();
    if (n < 5)
        InvalidColor(Value);
    qsizetype pos = 0;
    int c[3] = {0, 0, 0};
    for (int& part : c) {
        if (pos >= n)
            InvalidColor(Value);
        while (pos < n && Value[pos] >= u'0' && Value[pos] <= u'9') {
            part = part * 10 + (Value[pos].unicode() - u'0');
            if (part > 255) // checked per digit: a long run can never wrap round
                InvalidColor(Value);
            ++pos;
        }
        if (pos < n && Separators.contains(Value[pos]))
            ++pos;
    }
    if (pos != n)
        InvalidColor(Value);
    return c[0] + c[1] * 256 + c[2] * 65536;
}

QStringList KroCustomColors()
{
    return {QStringLiteral("ColorA=000000"), QStringLiteral("ColorB=000080"), QStringLiteral("ColorC=008000"),
            QStringLiteral("ColorD=008080"), QStringLiteral("ColorE=800000"), QStringLiteral("ColorF=800080"),
            QStringLiteral("ColorG=808000"), QStringLiteral("ColorH=808080"), QStringLiteral("ColorI=C0C0C0"),
            QStringLiteral("ColorJ=0000FF"), QStringLiteral("ColorK=00FF00"), QStringLiteral("ColorL=00FFFF"),
            QStringLiteral("ColorM=FF0000"), QStringLiteral("ColorN=FF00FF"), QStringLiteral("ColorO=FFFF00"),
            QStringLiteral("ColorP=FFFFFF")};
}

void TKroObjectInspectorTypeColorRGBInfo::ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                                                     const QRect&) const
{
    const auto dialog = std::make_unique<forms::ColorDialog>(Inspector);
    dialog->SetCustomColors(KroCustomColors());
    dialog->SetColor(ColorFromTColor(KroGetIntegerProperty(Info)));
    if (dialog->Execute()) {
        const QColor c = dialog->Color();
        KroSetIntegerProperty(Info, c.red() | (c.green() << 8) | (c.blue() << 16));
    }
}

// ---- Registry ----

void KroRegisterTypeInfo(TKroObjectInspectorTypeInfoClass AClass)
{
    if (!AClass)
        return;
    auto*& registry = Registry();
    if (!registry)
        registry = new QMap<QString, TKroObjectInspectorTypeInfoClass>; // freed by the unload's module stop
    const QString key = AClass->ClassName().toCaseFolded();
    if (!registry->contains(key))
        registry->insert(key, AClass);
}

void KroRegisterTypesInfo(std::initializer_list<TKroObjectInspectorTypeInfoClass> AClasses)
{
    for (TKroObjectInspectorTypeInfoClass c : AClasses)
        KroRegisterTypeInfo(c);
}

void KroUnregisterTypesInfo()
{
    delete std::exchange(Registry(), nullptr);
}

TKroObjectInspectorTypeInfoClass KroFindTypeInfo(const QString& TypeName)
{
    const auto* registry = Registry();
    if (!registry)
        return nullptr;
    return registry->value((TypeName + QStringLiteral("_INFO")).toCaseFolded(), nullptr);
}

// ---- Value access ----

QString KroGetPropertyString(TOption* Instance, const QString& PropName, TKroObjectInspectorTypeInfoClass AClass)
{
    const TPropInfo* prop = FindProp(Instance, PropName);
    if (!prop)
        return {};
    const TKroObjectInspectorTypeInfo& c = AClass ? *AClass : *KroClassOf<TKroObjectInspectorTypeInfo>();
    switch (prop->Kind) {
    case TPropKind::Ordinal:
        if (IsCharType(*prop))
            return c.CharToString(QChar(char16_t(prop->Ordinal(*Instance))));
        return c.IntegerToString(int(prop->Ordinal(*Instance)));
    case TPropKind::Float:
        return c.FloatToString(prop->Float(*Instance));
    case TPropKind::String:
        return prop->String(*Instance);
    case TPropKind::Strings:
    case TPropKind::Option:
    case TPropKind::Object:
        return AClass ? AClass->ObjectToString(PropertyObject(*Instance, *prop)) : QString();
    }
    return {};
}

void KroSetPropertyString(TOption* Instance, const QString& PropName, const QString& Value,
                          TKroObjectInspectorTypeInfoClass AClass)
{
    const TPropInfo* prop = FindProp(Instance, PropName);
    if (!prop)
        return;
    const TKroObjectInspectorTypeInfo& c = AClass ? *AClass : *KroClassOf<TKroObjectInspectorTypeInfo>();
    switch (prop->Kind) {
    case TPropKind::Ordinal:
        if (IsCharType(*prop))
            prop->SetOrdinal(*Instance, c.StringToChar(Value).unicode());
        else if (const int v = c.StringToInteger(Value); c.IntegerAccepted(v))
            prop->SetOrdinal(*Instance, v);
        break;
    case TPropKind::Float:
        prop->SetFloat(*Instance, c.StringToFloat(Value));
        break;
    case TPropKind::String:
        prop->SetString(*Instance, Value);
        break;
    default:
        break;
    }
}

int KroGetIntegerProperty(const TKroObjectInspectorPropertyInfo* Info)
{
    if (!Info || Info->Name.isEmpty())
        return 0;
    TOption* obj = Info->TheObject.Option();
    const TPropInfo* prop = FindProp(obj, Info->Name);
    return prop && prop->Kind == TPropKind::Ordinal ? int(prop->Ordinal(*obj)) : 0;
}

void KroSetIntegerProperty(const TKroObjectInspectorPropertyInfo* Info, int Value)
{
    if (!Info || Info->Name.isEmpty())
        return;
    TOption* obj = Info->TheObject.Option();
    if (const TPropInfo* prop = FindProp(obj, Info->Name); prop && prop->Kind == TPropKind::Ordinal)
        prop->SetOrdinal(*obj, Value);
}

bool KroBitIsSet(int Value, int Bit)
{
    return Bit >= 0 && Bit <= 31 && ((quint32(Value) >> Bit) & 1u) != 0;
}

int KroToggleBit(int Value, int Bit)
{
    if (Bit < 0 || Bit > 31)
        return Value;
    return int(quint32(Value) ^ (1u << Bit));
}

// ---- The walker ----

TKroObjectInspectorObjectInfo::TKroObjectInspectorObjectInfo()
{
    FLevels.reserve(8);
}

TKroObject TKroObjectInspectorObjectInfo::GetTheObject() const
{
    return FObject;
}

void TKroObjectInspectorObjectInfo::DoSetTheObject(const TKroObject& Value)
{
    if (Value == FObject)
        return;
    FObject = {};
    FInfo = nullptr;
    FLevels.clear();
    FLevel = 0;
    if (!Value)
        return;
    if (TKroObjectInspectorTypeInfoClass info = KroFindTypeInfo(Value.ClassName())) {
        FObject = Value;
        FInfo = info;
    }
}

QString TKroObjectInspectorObjectInfo::ObjectName() const
{
    return FInfo ? FInfo->ObjectName(FObject) : QString();
}

QString TKroObjectInspectorObjectInfo::ObjectTypeName() const
{
    return FInfo ? FInfo->TypeName() : QString();
}

int TKroObjectInspectorObjectInfo::ObjectHelp() const
{
    return FInfo ? FInfo->TypeInfo()->Help : 0;
}

QString TKroObjectInspectorObjectInfo::ObjectHint() const
{
    return FInfo ? FInfo->TypeInfo()->Hint : QString();
}

void TKroObjectInspectorObjectInfo::FillList(const TKroObjectInspectorPropertyInfo* Info, TKroStrings& List)
{
    if (Info && Info->NestedClass)
        Info->NestedClass->FillList(Info, List);
}

void TKroObjectInspectorObjectInfo::ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                                               const QRect& EditRect)
{
    if (Info && Info->NestedClass)
        Info->NestedClass->ShowDialog(Inspector, Info, EditRect);
}

QString TKroObjectInspectorObjectInfo::GetStringValue(const TKroObjectInspectorPropertyInfo* Info)
{
    if (!Info || !Info->TheObject)
        return {};
    if (Info->Name.isEmpty())
        return ErrorText;
    return KroGetPropertyString(Info->TheObject.Option(), Info->Name, Info->NestedClass);
}

void TKroObjectInspectorObjectInfo::SetStringValue(const TKroObjectInspectorPropertyInfo* Info, const QString& Value)
{
    if (Info && Info->TheObject && !Info->Name.isEmpty())
        KroSetPropertyString(Info->TheObject.Option(), Info->Name, Value, Info->NestedClass);
}

int TKroObjectInspectorObjectInfo::GetIntegerValue(const TKroObjectInspectorPropertyInfo* Info)
{
    return KroGetIntegerProperty(Info);
}

void TKroObjectInspectorObjectInfo::SetIntegerValue(const TKroObjectInspectorPropertyInfo* Info, int Value)
{
    KroSetIntegerProperty(Info, Value);
}

PKroObjectInspectorPropertyInfo TKroObjectInspectorObjectInfo::PropertyInfo(int Index)
{
    if (Index == 0) {
        if (!FObject)
            return nullptr;
        FLevels.assign(1, {FObject, FInfo, 0});
        FLevel = 0;
    }
    if (FLevels.empty())
        return nullptr;
    for (;;) {
        TKroObjectInspectorTypeLevelInfo& level = FLevels[std::size_t(FLevel)];
        if (!level.TheObject || !level.Info)
            return nullptr;
        const TKroObjectInspectorPropertyInfo* child = level.Info->ChildrenInfo(level.Index++);
        if (!child) {
            if (FLevel == 0)
                return nullptr;
            FLevels.pop_back();
            --FLevel;
            continue;
        }
        const TKroObject current = level.TheObject; // level may move when a level is pushed
        FPropInfo = *child;                         // a working copy: the static record stays as it is
        FPropInfo.Level = FLevel;
        FPropInfo.TheObject = current;
        FPropInfo.NestedObject = current;
        if (!FPropInfo.NestedType.isEmpty()) {
            FPropInfo.NestedClass = KroFindTypeInfo(FPropInfo.NestedType);
            if (!FPropInfo.NestedClass)
                continue;
        }
        if (!FPropInfo.NestedClass) {
            if (FPropInfo.Kind != pkNone)
                return &FPropInfo;
            continue;
        }
        const TKroObjectInspectorPropertyInfo* type = FPropInfo.NestedClass->TypeInfo();
        if (type) {
            if (FPropInfo.Caption.isEmpty())
                FPropInfo.Caption = type->Caption;
            if (FPropInfo.Kind == pkNone)
                FPropInfo.Kind = type->Kind;
            if (FPropInfo.Help == 0)
                FPropInfo.Help = type->Help;
            if (FPropInfo.Hint.isEmpty())
                FPropInfo.Hint = type->Hint;
        }
        if (FPropInfo.Kind == pkNone)
            continue;
        TKroObject nested = current;
        if (!FPropInfo.Name.isEmpty())
            if (TOption* owner = current.Option())
                if (const TPropInfo* prop = owner->ClassInfo().Find(FPropInfo.Name); prop && IsObjectKind(prop->Kind))
                    nested = PropertyObject(*owner, *prop);
        if (!nested)
            continue;
        FPropInfo.NestedObject = nested;
        if (FPropInfo.NestedClass->ChildrenInfo(0)) {
            FLevels.push_back({nested, FPropInfo.NestedClass, 0});
            ++FLevel;
        }
        return &FPropInfo;
    }
}
