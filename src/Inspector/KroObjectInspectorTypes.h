#pragma once
// The object inspector's side towards the objects it shows: the record of one row, the descriptors
// that describe the rows and value conversions of a class or value type (one static instance each, used
// through a pointer as a class reference), the registry that finds a descriptor by class name, the
// walker that enumerates an object's rows depth first, and the routines that read and write a row's
// value through the options model's own property descriptions.

#include "automation/Automation.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <variant>
#include <vector>

class QWidget;
class TOption;
class TLineTypesMap;

enum TKroObjectInspectorPropertyKind : int {
    pkNone,
    pkText,
    pkDropDownList,
    pkDialog,
    pkFolder,
    pkReadOnlyText,
    pkBoolean,
    pkImmediateText,
    pkTextList,
    pkSet,
    pkColor,
    pkColorRGB,
    pkFloat,
    pkTextDialog,
};
inline constexpr int KroPropertyKindCount = pkTextDialog + 1;

// The runtime's conversion error: a text that is no whole number, character or colour.
class EConvertError : public automation::Exception {
    using Exception::Exception;
};

// What a row refers to: an option group, a string list or the line-type map, or nothing.
class TKroObject {
public:
    TKroObject() = default;
    TKroObject(TOption* Option) { Set(Option); }
    TKroObject(QStringList* Strings) { Set(Strings); }
    TKroObject(TLineTypesMap* Map) { Set(Map); }

    bool IsNil() const { return std::holds_alternative<std::monostate>(FRef); }
    explicit operator bool() const { return !IsNil(); }
    bool operator==(const TKroObject& Other) const = default;

    // Null unless the reference is of that type.
    TOption* Option() const { return Get<TOption*>(); }
    QStringList* Strings() const { return Get<QStringList*>(); }
    TLineTypesMap* LineTypesMap() const { return Get<TLineTypesMap*>(); }
    // The class name its descriptor is registered under (without "_INFO"); empty for nil.
    QString ClassName() const;

private:
    template <class T> void Set(T Pointer)
    {
        if (Pointer)
            FRef = Pointer;
    }
    template <class T> T Get() const
    {
        const T* p = std::get_if<T>(&FRef);
        return p ? *p : nullptr;
    }
    std::variant<std::monostate, TOption*, QStringList*, TLineTypesMap*> FRef;
};

class TKroObjectInspectorTypeInfo;
// A descriptor is used through a pointer to its one static instance.
using TKroObjectInspectorTypeInfoClass = const TKroObjectInspectorTypeInfo*;

// One row of the inspector.
struct TKroObjectInspectorPropertyInfo {
    QString Name;    // the published property that holds the value; empty for a row without a value
    QString Caption; // first column
    TKroObjectInspectorPropertyKind Kind = pkNone;
    int Tag = 0;                                            // free for the application
    QString NestedType;                                     // registered type name of the value
    TKroObjectInspectorTypeInfoClass NestedClass = nullptr; // converts, lists, edits, enumerates the value
    int Help = 0;
    QString Hint;
    QString EditMask;
    QString FloatFormat;
    bool HasChildren = false; // owned by the grid
    int Level = 0;            // depth, 0 at the top
    bool Expanded = false;    // owned by the grid
    TKroObject TheObject;     // the object that owns the property
    TKroObject NestedObject;  // the value object of an object-typed property, else TheObject
    QString LastValue;        // the value text last painted
};
using PKroObjectInspectorPropertyInfo = TKroObjectInspectorPropertyInfo*;

// One entry of a fixed list: the text shown and the value stored.
struct TKroObjectInspectorListItem {
    QString Name;
    int Data = 0;
};

// The lines a list offers, each with its value (the line's object in the platform's string lists).
struct TKroStrings {
    QStringList Strings;
    QList<int> Objects;

    void AddObject(const QString& S, int Data)
    {
        Strings << S;
        Objects << Data;
    }
    void Add(const QString& S) { AddObject(S, 0); }
    int Count() const { return int(Strings.size()); }
    void Clear()
    {
        Strings.clear();
        Objects.clear();
    }
};

// The base descriptor: every operation answers for the class, never for an instance.
class TKroObjectInspectorTypeInfo {
public:
    explicit TKroObjectInspectorTypeInfo(const char* AClassName = "TKroObjectInspectorTypeInfo")
        : FClassName(QString::fromLatin1(AClassName))
    {
    }
    TKroObjectInspectorTypeInfo(const TKroObjectInspectorTypeInfo&) = delete;
    TKroObjectInspectorTypeInfo& operator=(const TKroObjectInspectorTypeInfo&) = delete;
    virtual ~TKroObjectInspectorTypeInfo() = default;

    const QString& ClassName() const { return FClassName; }

    virtual QString ObjectName(const TKroObject& AObject) const;
    virtual QString TypeName() const;
    // The type record: its caption, kind, help and hint fill the empty fields of the rows naming it.
    virtual const TKroObjectInspectorPropertyInfo* TypeInfo() const;
    // The Index-th child row; null past the last (the base has none).
    virtual const TKroObjectInspectorPropertyInfo* ChildrenInfo(int Index) const;
    virtual void FillList(const TKroObjectInspectorPropertyInfo* Info, TKroStrings& List) const;
    virtual void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                            const QRect& EditRect) const;
    virtual QString IntegerToString(int Value) const;
    virtual int StringToInteger(const QString& Value) const; // EConvertError for no whole number
    virtual QString CharToString(QChar Value) const;
    virtual QChar StringToChar(const QString& Value) const;
    virtual QString FloatToString(double Value) const;
    virtual double StringToFloat(const QString& Value) const;
    virtual QString ObjectToString(const TKroObject& Value) const;
    // False for a whole number the value type cannot hold: a typed text giving it is refused silently,
    // as a range writer refuses (the base takes every number).
    virtual bool IntegerAccepted(int Value) const;

private:
    QString FClassName;
};

// A value picked from a fixed list.
class TKroObjectInspectorTypeListInfo : public TKroObjectInspectorTypeInfo {
public:
    using TKroObjectInspectorTypeInfo::TKroObjectInspectorTypeInfo;

    void FillList(const TKroObjectInspectorPropertyInfo* Info, TKroStrings& List) const override;
    QString IntegerToString(int Value) const override;        // empty when no item has the value
    int StringToInteger(const QString& Value) const override; // 0 when no item has the text
    // The Index-th item; null past the last.
    virtual const TKroObjectInspectorListItem* ListEnumItems(int Index) const;
};

// A colour of the platform's colour type (red in the low byte), shown "R.G.B".
class TKroObjectInspectorTypeColorRGBInfo : public TKroObjectInspectorTypeInfo {
public:
    using TKroObjectInspectorTypeInfo::TKroObjectInspectorTypeInfo;

    QString IntegerToString(int Value) const override;
    int StringToInteger(const QString& Value) const override; // EConvertError for a bad colour
    void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info,
                    const QRect& EditRect) const override;
};

// The one instance of a descriptor class (constructible without arguments).
template <class T> TKroObjectInspectorTypeInfoClass KroClassOf()
{
    static const T Instance;
    return &Instance;
}

// The custom colour lines the colour dialog of a colour row starts with.
QStringList KroCustomColors();

// ---- Registry (class names without regard to case; a name registered twice keeps the first) ----

void KroRegisterTypeInfo(TKroObjectInspectorTypeInfoClass AClass);
void KroRegisterTypesInfo(std::initializer_list<TKroObjectInspectorTypeInfoClass> AClasses);
// The descriptor registered as TypeName + "_INFO"; null when none.
TKroObjectInspectorTypeInfoClass KroFindTypeInfo(const QString& TypeName);
// Forgets every registration (the library's unload).
void KroUnregisterTypesInfo();

// ---- Value access through the property descriptions (AClass null: the base conversions) ----

QString KroGetPropertyString(TOption* Instance, const QString& PropName, TKroObjectInspectorTypeInfoClass AClass);
// A writer that refuses the value leaves it unchanged without an error; conversions may raise.
void KroSetPropertyString(TOption* Instance, const QString& PropName, const QString& Value,
                          TKroObjectInspectorTypeInfoClass AClass);
int KroGetIntegerProperty(const TKroObjectInspectorPropertyInfo* Info);
void KroSetIntegerProperty(const TKroObjectInspectorPropertyInfo* Info, int Value);
bool KroBitIsSet(int Value, int Bit);
int KroToggleBit(int Value, int Bit);

// ---- The walker ----

struct TKroObjectInspectorTypeLevelInfo {
    TKroObject TheObject;
    TKroObjectInspectorTypeInfoClass Info = nullptr;
    int Index = 0; // the next child row to ask for
};

class TKroObjectInspectorObjectInfo {
public:
    TKroObjectInspectorObjectInfo();
    virtual ~TKroObjectInspectorObjectInfo() = default;

    TKroObject TheObject() const { return GetTheObject(); }
    void SetTheObject(const TKroObject& Value) { DoSetTheObject(Value); }

    virtual TKroObject GetTheObject() const;
    // An object without a registered descriptor leaves the walker empty.
    virtual void DoSetTheObject(const TKroObject& Value);
    virtual QString ObjectName() const;
    virtual QString ObjectTypeName() const;
    virtual int ObjectHelp() const;
    virtual QString ObjectHint() const;
    virtual void FillList(const TKroObjectInspectorPropertyInfo* Info, TKroStrings& List);
    virtual void ShowDialog(QWidget* Inspector, const TKroObjectInspectorPropertyInfo* Info, const QRect& EditRect);
    virtual QString GetStringValue(const TKroObjectInspectorPropertyInfo* Info);
    virtual void SetStringValue(const TKroObjectInspectorPropertyInfo* Info, const QString& Value);
    virtual int GetIntegerValue(const TKroObjectInspectorPropertyInfo* Info);
    virtual void SetIntegerValue(const TKroObjectInspectorPropertyInfo* Info, int Value);

    // Index 0 restarts; any other index continues with the next row. The record stays valid until the
    // next call; null after the last row.
    PKroObjectInspectorPropertyInfo PropertyInfo(int Index);

private:
    TKroObjectInspectorTypeInfoClass FInfo = nullptr;
    std::vector<TKroObjectInspectorTypeLevelInfo> FLevels;
    int FLevel = 0;
    TKroObjectInspectorPropertyInfo FPropInfo;
    TKroObject FObject;
};
