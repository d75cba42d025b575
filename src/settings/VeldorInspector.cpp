#include "settings/VeldorInspector.h"

#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "settings/UfrmEditDimSpaces.h"
#include "settings/UfrmEditList.h"
#include "settings/UfrmEditMaterials.h"
#include "settings/UfrmEditNameValueList.h"
#include "settings/UfrmLayersSettings.h"
#include "settings/UfrmSelectColor.h"
#include "settings/UfrmSelectLT.h"
#include "settings/UfrmSelectLW.h"
#include "settings/UfrmTxtStylesSettings.h"

#include <QFileInfo>

#include <array>
#include <vector>

namespace {

using TInfo = TKroObjectInspectorPropertyInfo;
using TRows = std::vector<TInfo>;

template <class T> TKroObjectInspectorTypeInfoClass C()
{
    return KroClassOf<T>();
}

TInfo Row(const char* Name, const char* Caption, TKroObjectInspectorPropertyKind Kind, int Help, int Tag,
          const char* Hint, TKroObjectInspectorTypeInfoClass Nested = nullptr)
{
    TInfo r;
    r.Name = QString::fromLatin1(Name);
    r.Caption = QString::fromUtf8(Caption);
    r.Kind = Kind;
    r.Help = Help;
    r.Tag = Tag;
    r.Hint = QString::fromUtf8(Hint);
    r.NestedClass = Nested;
    return r;
}

// A type record: it fills the empty caption, kind, help and hint of every row naming its descriptor.
TInfo Type(const char* Caption, TKroObjectInspectorPropertyKind Kind, int Help, const char* Hint)
{
    return Row("", Caption, Kind, Help, 0, Hint);
}

const TInfo* At(const TRows& Rows, int Index)
{
    return Index >= 0 && Index < int(Rows.size()) ? &Rows[std::size_t(Index)] : nullptr;
}

template <class T, std::size_t N> const T* At(const std::array<T, N>& Items, int Index)
{
    return Index >= 0 && std::size_t(Index) < N ? &Items[std::size_t(Index)] : nullptr;
}

template <class T> T* OptionOf(const TKroObject& Object)
{
    return dynamic_cast<T*>(Object.Option());
}

QString Count(qsizetype N)
{
    return QString::number(N);
}

template <std::size_t N> std::array<TKroObjectInspectorListItem, N> LineWeightItems()
{
    std::array<TKroObjectInspectorListItem, N> items;
    for (std::size_t i = 0; i < N; ++i)
        items[i] = {QString::fromLatin1(LineWeights[i].Text), LineWeights[i].Value};
    return items;
}

} // namespace

// ---- The root ---------------------------------------------------------------------------------------

QString TVeldorOpt_INFO::ObjectName(const TKroObject&) const
{
    return QStringLiteral("VeldorOpt");
}

QString TVeldorOpt_INFO::TypeName() const
{
    return QStringLiteral("Настройки VELDOR");
}

const TInfo* TVeldorOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Layers", "", pkNone, 0, 0, "", C<TLayersOpt_INFO>()),
        Row("TextStyles", "", pkNone, 0, 0, "", C<TTextStylesOpt_INFO>()),
        Row("MaterialsCount", "", pkNone, 0, 0, "", C<TMaterialsOpt_INFO>()),
        Row("LineTypesMap", "", pkNone, 0, -2, "", C<TLineTypesMap_INFO>()),
        Row("RequestConfirmOnDel", "Запрашивать подтверждение", pkBoolean, 10, 0,
            "Запрашивать подтверждение при удалении"),
        Row("Precision", "Точность", pkDropDownList, 160, 0, "Настройка отступа текста", C<TPrecisionList_INFO>()),
        Row("Formats", "", pkNone, 0, 0, "", C<TFormatsOpt_INFO>()),
        Row("TitleBlock", "", pkNone, 0, 0, "", C<TTitleBlockOpt_INFO>()),
        Row("Roughness", "", pkNone, 0, 0, "", C<TRoughnessOpt_INFO>()),
        Row("Sections", "", pkNone, 0, 0, "", C<TSectionsOpt_INFO>()),
        Row("Leaders", "", pkNone, 0, 0, "", C<TLeadersOpt_INFO>()),
        Row("Labeling", "", pkNone, 0, 0, "", C<TLabelingOpt_INFO>()),
        Row("Positions", "", pkNone, 0, 0, "", C<TPosOpt_INFO>()),
        Row("CenterLines", "", pkNone, 0, 0, "", C<TCenterLinesOpt_INFO>()),
        Row("Holes", "", pkNone, 0, 0, "", C<THolesOpt_INFO>()),
        Row("BreakLine", "", pkNone, 0, 0, "", C<TBreakLineOpt_INFO>()),
        Row("DimEdit", "", pkNone, 0, 0, "", C<TDimEditOpt_INFO>()),
    };
    return At(Rows, Index);
}

// ---- Command groups -----------------------------------------------------------------------------------

const TInfo* TFormatsOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Форматы", pkFolder, 100, "Настройка вставки форматов");
    return &Record;
}

const TInfo* TFormatsOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("SetLayer", "Установить слой", pkBoolean, 100, 0, "Установить текущим слой"),
        Row("SetTextStyle", "Установить текстовый стиль", pkBoolean, 100, 0, "Установить текущим текстовый стиль"),
        Row("SetDimStyle", "Установить размерный стиль", pkBoolean, 100, 0, "Установить текущим размерный стиль"),
        Row("SetZoom", "Показать все", pkBoolean, 100, 0, "Показать все"),
        Row("InsPntX", "Точка вставки X", pkFloat, 100, 0, "Координата X точки вставки"),
        Row("InsPntY", "Точка вставки Y", pkFloat, 100, 0, "Координата Y точки вставки"),
        Row("InsPntZ", "Точка вставки Z", pkFloat, 100, 0, "Координата Z точки вставки"),
    };
    return At(Rows, Index);
}

const TInfo* TTitleBlockOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Основная надпись", pkFolder, 110, "Настройка основной надписи");
    return &Record;
}

const TInfo* TTitleBlockOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("DocKindList", "Список видов документов", pkNone, 80, -1, "Настройка списка видов документов",
            C<TNameValueList_INFO>()),
        Row("ListCount", "Размер списков", pkText, 110, 0, "Количество запоминаемых значений списков"),
        Row("Highlight", "Подсветка", pkBoolean, 110, 0, "Подсветка активных полей"),
        Row("HighlightColor", "Цвет подсветки", pkColorRGB, 110, 0, "Цвет подсветки активных полей",
            C<TColorRGB_INFO>()),
    };
    return At(Rows, Index);
}

const TInfo* TRoughnessOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Шероховатость", pkFolder, 120, "Настройка обозначения шероховатости");
    return &Record;
}

const TInfo* TRoughnessOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
        Row("Text", "", pkNone, 0, 0, "", C<TTextOpt_INFO>()),
        Row("Leader", "", pkNone, 0, 0, "", C<TLeaderOpt_INFO>()),
        Row("MethodsList", "Список методов", pkNone, 0, 0, "Настройка списка методов", C<TStrListOpt_INFO>()),
        Row("ParamsList", "Список параметров", pkNone, 0, 0, "Настройка списка параметров", C<TStrListOpt_INFO>()),
        Row("ValuesList", "Список значений", pkNone, 0, 0, "Настройка списка значений", C<TStrListOpt_INFO>()),
        Row("TextGap", "Отступ текста", pkFloat, 120, 7, "Настройка зазора текста от основания знака"),
        Row("TextSpace", "Зазор", pkFloat, 120, 7, "Настройка зазора текста от основания знака"),
        Row("AroundRadius", "Радиус символа \"По контуру\"", pkFloat, 120, 7,
            "Настройка радиуса символа \"По контуру\""),
        Row("H2hRatio", "Соотношение высот H/h", pkFloat, 120, 7,
            "Настройка соотношения высот основного знака и знака \"остальное\""),
        Row("CornerCoeff", "Угловой коэффициент", pkFloat, 120, 7, "Настройка коэффициента масштаба углового знака"),
        Row("CornerXGap", "Отступ от угла X", pkFloat, 120, 7, "Настройка отступа знака от угла по X"),
        Row("CornerYGap", "Отступ от угла Y", pkFloat, 120, 7, "Настройка отступа знака от угла по Y"),
        Row("LeaderFlangeGap", "Отступ полки выноски", pkFloat, 120, 7, "Настройка отступа полки выноски"),
    };
    return At(Rows, Index);
}

const TInfo* TSectionsOpt_INFO::TypeInfo() const
{
    static const TInfo Record =
        Type("Виды, разрезы, сечения", pkFolder, 130, "Настройка обозначения видов, разрезов и сечений");
    return &Record;
}

const TInfo* TSectionsOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Text", "", pkNone, 0, 0, "", C<TTextOpt_INFO>()),
        Row("Lines", "", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
        Row("Leader", "", pkNone, 0, 0, "", C<TLeaderOpt_INFO>()),
        Row("Symbol", "", pkNone, 0, 0, "", C<TSectSymbolOpt_INFO>()),
        Row("StepLen", "Длина ступени (c)", pkFloat, 130, 8, "Длина линии ступенчатого (ломаного) разреза"),
        Row("StrokeExt", "Отступ стрелки (a)", pkFloat, 130, 8, "Отступ стрелки от конца штриха"),
        Row("StrokeLen", "Остаток штриха (b)", pkFloat, 130, 8, "Остальная часть штриха"),
        Row("LeaderLen", "Длина стрелки (f)", pkFloat, 130, 8, "Длина стрелки"),
        Row("AlongGap", "Отступ вдоль (d)", pkFloat, 130, 8,
            "Отступ точки вставки текста от конца стрелки вдоль стрелки"),
        Row("AcrossGap", "Отступ поперек (e)", pkFloat, 130, 8, "Отступ точки вставки текста поперек стрелки"),
    };
    return At(Rows, Index);
}

const TInfo* TLeadersOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Выноски", pkFolder, 140, "Настройка выноски");
    return &Record;
}

const TInfo* TLeadersOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Text", "", pkNone, 0, 0, "", C<TTextOpt_INFO>()),
        Row("Leader", "", pkNone, 140, 0, "", C<TLeaderOpt_INFO>()),
        Row("Symbol", "", pkNone, 0, 5, "", C<TLeadSymbolOpt_INFO>()),
        Row("TextGap", "Отступ текста", pkFloat, 140, 5, "Настройка отступа текста"),
        Row("AroundRadius", "Радиус символа \"По контуру\"", pkFloat, 140, 5,
            "Настройка радиуса символа \"По контуру\""),
        Row("ItemsPrefix", "Префикс номера пункта", pkText, 140, 0, "Префикс номера пункта"),
    };
    return At(Rows, Index);
}

const TInfo* TLabelingOpt_INFO::TypeInfo() const
{
    static const TInfo Record =
        Type("Маркировка и клеймение", pkFolder, 150, "Настройка обозначения маркировки и клеймения");
    return &Record;
}

const TInfo* TLabelingOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("TextGap", "Отступ текста", pkFloat, 150, 4, "Настройка отступа текста"),
        Row("Text", "", pkNone, 0, 0, "Настройка текста маркировки или клеймения", C<TTextOpt_INFO>()),
        Row("Leader", "", pkNone, 150, 0, "Настройка выноски", C<TLeaderOpt_INFO>()),
        Row("Symbol", "", pkNone, 150, 4, "Настройка знака", C<TParentSymbolOpt_INFO>()),
        Row("ItemsPrefix", "Префикс номера пункта", pkText, 150, 0, "Префикс номера пункта"),
        Row("Position", "Положение обозначения", pkFloat, 150, 4, "Положение содержание/способа нанесения"),
    };
    return At(Rows, Index);
}

const TInfo* TPosOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Позиции", pkFolder, 160, "Настройка обозначения позиций");
    return &Record;
}

const TInfo* TPosOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("TextGap", "Отступ текста", pkFloat, 160, 6, "Настройка отступа текста"),
        Row("Text", "", pkNone, 160, 0, "Настройка текста позиций", C<TTextOpt_INFO>()),
        Row("Leader", "", pkNone, 160, 0, "Настройка выноски", C<TLeaderOpt_INFO>()),
    };
    return At(Rows, Index);
}

const TInfo* TCenterLinesOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Осевые линии", pkFolder, 170, "Настройка осевых линий");
    return &Record;
}

const TInfo* TCenterLinesOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Axes", "Оси", pkNone, 0, 0, "", C<TAxesOpt_INFO>()),
        Row("Thread", "Резьба", pkNone, 0, 0, "", C<TThreadOpt_INFO>()),
        Row("Fill", "Заливка", pkNone, 0, 0, "", C<TFillOpt_INFO>()),
    };
    return At(Rows, Index);
}

const TInfo* THolesOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Отверстия", pkFolder, 170, "Настройка обозначения отверстий");
    return &Record;
}

const TInfo* THolesOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "Линии", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
        Row("Axes", "Оси", pkNone, 0, 0, "", C<TAxesOpt_INFO>()),
        Row("Thread", "Резьба", pkNone, 0, 0, "", C<TThreadOpt_INFO>()),
        Row("Fill", "Заливка", pkNone, 0, 0, "", C<TFillOpt_INFO>()),
    };
    return At(Rows, Index);
}

const TInfo* TBreakLineOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Линия обрыва", pkFolder, 180, "Настройка линии обрыва");
    return &Record;
}

const TInfo* TBreakLineOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
        Row("Bending", "Изгиб", pkFloat, 180, 1, "Изгиб линии обрыва"),
        Row("TrimGap", "Зазор", pkFloat, 180, 1, "Зазор между линиями обрыва"),
    };
    return At(Rows, Index);
}

const TInfo* TDimEditOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Размеры", pkFolder, 190, "Настройка размеров");
    return &Record;
}

const TInfo* TDimEditOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Spaces", "Пробелы", pkDialog, 0, 0, "", C<TDimSpacesDialog_INFO>()),
        Row("Scale", "Масштаб", pkFloat, 190, 0, "Масштаб высоты дробного текста"),
    };
    return At(Rows, Index);
}

// ---- Shared groups --------------------------------------------------------------------------------------

const TInfo* TTextOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Текст", pkFolder, 30, "Настройка текста");
    return &Record;
}

const TInfo* TTextOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Layer", "Слой", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
        Row("UseCurStyle", "Текущий стиль", pkBoolean, 32, 0, "Какой стиль использовать: текущий или заданный"),
        Row("Style", "Стиль", pkDialog, 0, 0, "", C<TTextStylesOpt_INFO>()),
        Row("ByStyle", "По стилю", pkBoolean, 37, 0, "Использовать или нет параметры по стилю"),
        Row("Height", "Высота", pkFloat, 40, 0, "Высота символов текста"),
        Row("ScaleFactor", "Растяжение", pkFloat, 43, 0, "Коэффициент сжатия символов текста"),
        Row("Oblique", "Наклон", pkFloat, 45, 0, "Наклон символов текста"),
    };
    return At(Rows, Index);
}

const TInfo* TLineOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Слой", pkFolder, 12, "Настройка слоя");
    return &Record;
}

const TInfo* TLineOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("UseCurLayer", "Текущий слой", pkBoolean, 12, 0, "Какой слой использовать: текущий или заданный"),
        Row("Layer", "Слой", pkDialog, 0, 0, "", C<TLayersOpt_INFO>()),
        Row("Color", "Цвет", pkColorRGB, 20, 0, "", C<TColorDlg_INFO>()),
        Row("LType", "Линия", pkDialog, 0, 0, "", C<TLineTypesDialog_INFO>()),
        Row("Scale", "Масштаб", pkFloat, 25, 0, "Масштаб линии"),
        Row("Weight", "Вес", pkDialog, 0, 0, "", C<TLwtExtDialog_INFO>()),
    };
    return At(Rows, Index);
}

const TInfo* TLeaderOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Выноска", pkFolder, 0, "");
    return &Record;
}

const TInfo* TLeaderOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
    };
    return At(Rows, Index);
}

const TInfo* TParentSymbolOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Знак", pkFolder, 10, "");
    return &Record;
}

const TInfo* TParentSymbolOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "", pkFolder, 10, 0, "", C<TLineOpt_INFO>()),
        Row("Size", "Размер знака", pkFloat, 10, 4, "Размер знака"),
    };
    return At(Rows, Index);
}

const TInfo* TSectSymbolOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Знак", pkFolder, 130, "");
    return &Record;
}

const TInfo* TSectSymbolOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
        Row("Size", "Размер знака", pkFloat, 130, 9, "Размер знака"),
    };
    return At(Rows, Index);
}

const TInfo* TLeadSymbolOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Знак", pkFolder, 140, "");
    return &Record;
}

const TInfo* TLeadSymbolOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
        Row("Size", "Размер знака", pkFloat, 140, 5, "Размер знака"),
        Row("Position", "Положение знака", pkFloat, 140, 5, "Положение знака"),
    };
    return At(Rows, Index);
}

const TInfo* TAxesOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("", pkFolder, 170, "Настройка осевых линий");
    return &Record;
}

const TInfo* TAxesOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
        Row("Extension", "Удлинение", pkFloat, 170, 2, "Величина выступа осевых линий за границу объекта"),
    };
    return At(Rows, Index);
}

const TInfo* TThreadOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("", pkFolder, 170, "Настройка резьбы");
    return &Record;
}

const TInfo* TThreadOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
        Row("StartAngle", "Начальный угол", pkDropDownList, 170, 3, "Начальный угол обозначения резьбы",
            C<TThreadSectorList_INFO>()),
        Row("EndAngle", "Конечный угол", pkDropDownList, 170, 3, "Конечный угол обозначения резьбы",
            C<TThreadSectorList_INFO>()),
    };
    return At(Rows, Index);
}

const TInfo* TFillOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("", pkFolder, 170, "Настройка заливки");
    return &Record;
}

const TInfo* TFillOpt_INFO::ChildrenInfo(int Index) const
{
    static const TRows Rows{
        Row("Lines", "", pkFolder, 0, 0, "", C<TLineOpt_INFO>()),
    };
    return At(Rows, Index);
}

// ---- Tables and lists ---------------------------------------------------------------------------------

const TInfo* TLayersOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Слои", pkDialog, 17, "Настройка слоев");
    return &Record;
}

QString TLayersOpt_INFO::ObjectToString(const TKroObject& Value) const
{
    const auto* layers = OptionOf<TLayersOpt>(Value);
    return layers ? Count(layers->Count()) : QString();
}

void TLayersOpt_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    if (!Info)
        return;
    if (auto* group = OptionOf<TLineOpt>(Info->NestedObject)) {
        if (!VeldorOpt)
            return;
        QString name = group->Layer;
        if (EditLayersTable(QStringLiteral("Таблица слоев"), VeldorOpt->Layers, name))
            group->Layer = name;
    } else if (auto* layers = OptionOf<TLayersOpt>(Info->NestedObject)) {
        QString name;
        EditLayersTable(QStringLiteral("Таблица слоев"), *layers, name);
    }
}

const TInfo* TTextStylesOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Текстовые стили", pkDialog, 35, "Настройка текстовых стилей");
    return &Record;
}

QString TTextStylesOpt_INFO::ObjectToString(const TKroObject& Value) const
{
    const auto* styles = OptionOf<TTextStylesOpt>(Value);
    return styles ? Count(styles->Count()) : QString();
}

void TTextStylesOpt_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    if (!Info)
        return;
    if (auto* group = OptionOf<TTextOpt>(Info->NestedObject)) {
        if (!VeldorOpt)
            return;
        QString name = group->Style;
        if (EditTextStylesTable(QStringLiteral("Таблица текстовых стилей"), VeldorOpt->TextStyles, name))
            group->Style = name;
    } else if (auto* styles = OptionOf<TTextStylesOpt>(Info->NestedObject)) {
        QString name;
        EditTextStylesTable(QStringLiteral("Таблица текстовых стилей"), *styles, name);
    }
}

const TNameValueCaptions* NameValueCaptions(int Tag)
{
    static const std::array<TNameValueCaptions, 2> Captions{{
        {QStringLiteral("Список видов документов"), QStringLiteral("Вид документа"), QStringLiteral("Код")},
        {QStringLiteral("Соответствие типов линий"), QStringLiteral("Английский"), QStringLiteral("Русский")},
    }};
    return Tag < 0 ? At(Captions, -Tag - 1) : nullptr;
}

namespace {

// The name/value editor over List with the captions of the row's tag; true on OK.
bool EditNameValues(const TInfo& Info, QStringList& List)
{
    const TNameValueCaptions* captions = NameValueCaptions(Info.Tag);
    return captions && EditNameValueList(captions->Caption, captions->NameTitle, captions->ValueTitle, List, Info.Help);
}

} // namespace

const TInfo* TLineTypesMap_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Соответствие типов линий", pkDialog, 50, "Настройка соответствий типов линий");
    return &Record;
}

QString TLineTypesMap_INFO::ObjectToString(const TKroObject& Value) const
{
    const TLineTypesMap* map = Value.LineTypesMap();
    return map ? Count(map->List().size()) : QString();
}

void TLineTypesMap_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    if (!Info)
        return;
    if (TLineTypesMap* map = Info->NestedObject.LineTypesMap()) {
        QStringList list = map->List();
        if (EditNameValues(*Info, list))
            map->SetList(list);
    }
}

const TInfo* TNameValueList_INFO::TypeInfo() const
{
    static const TInfo Record = Type("", pkDialog, 0, "");
    return &Record;
}

QString TNameValueList_INFO::ObjectToString(const TKroObject& Value) const
{
    const auto* group = OptionOf<TNameValueListOpt>(Value);
    return group ? Count(group->List.size()) : QString();
}

void TNameValueList_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    if (!Info)
        return;
    if (auto* group = OptionOf<TNameValueListOpt>(Info->NestedObject)) {
        QStringList list = group->List;
        if (EditNameValues(*Info, list))
            group->List = list;
    }
}

const TInfo* TStrListOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("", pkDialog, 70, "");
    return &Record;
}

QString TStrListOpt_INFO::ObjectToString(const TKroObject& Value) const
{
    const QStringList* list = Value.Strings();
    return list ? Count(list->size()) : QString();
}

void TStrListOpt_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    if (!Info)
        return;
    if (QStringList* list = Info->NestedObject.Strings())
        EditStringList(Info->Caption, *list);
}

const TInfo* TMaterialsOpt_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Материалы", pkDialog, 60, "");
    return &Record;
}

void TMaterialsOpt_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    if (!Info)
        return;
    if (auto* root = OptionOf<TVeldorOpt>(Info->NestedObject)) {
        int n = root->MaterialsCount;
        // A library that cannot be read raises before the count is touched.
        EditMaterialsLibrary(QFileInfo(ModuleFileName).absolutePath() + u'/', n, root->RequestConfirmOnDel);
        root->MaterialsCount = n;
    }
}

// ---- Colours, line types, weights, spaces ----------------------------------------------------------------

QString TColorDlg_INFO::IntegerToString(int Value) const
{
    return AciToStr(Value);
}

int TColorDlg_INFO::StringToInteger(const QString& Value) const
{
    return StrToAci(Value);
}

bool TColorDlg_INFO::IntegerAccepted(int Value) const
{
    return Value >= 0 && Value <= 256;
}

void TColorDlg_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    int c = KroGetIntegerProperty(Info);
    if (SelectAcColor(QStringLiteral("Выбор цвета"), true, c))
        KroSetIntegerProperty(Info, c);
}

const TInfo* TLineTypesDialog_INFO::TypeInfo() const
{
    static const TInfo Record = Type("Линия", pkDialog, 22, "Тип линии");
    return &Record;
}

void TLineTypesDialog_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    if (!Info)
        return;
    if (auto* group = OptionOf<TLineOpt>(Info->NestedObject)) {
        QString name = group->LType;
        if (SelectLineType(QStringLiteral("Выбор типа линии"), true, name))
            group->LType = name;
    }
}

const TInfo* TLwtExtDialog_INFO::TypeInfo() const
{
    static const TInfo Record = Type("", pkNone, 27, "Вес линии");
    return &Record;
}

QString TLwtExtDialog_INFO::IntegerToString(int Value) const
{
    return LineWeightToStr(Value);
}

void TLwtExtDialog_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    if (!Info)
        return;
    if (auto* group = OptionOf<TLineOpt>(Info->NestedObject)) {
        int weight = group->Weight;
        if (SelectLineWeight(QStringLiteral("Вес линии"), QStringLiteral("Выберите вес линии:"), true, weight))
            group->Weight = weight;
    }
}

const TInfo* TDimSpacesDialog_INFO::TypeInfo() const
{
    static const TInfo Record = Type("", pkNone, 190, "Расстановка пробелов");
    return &Record;
}

QString TDimSpacesDialog_INFO::IntegerToString(int Value) const
{
    QString s;
    for (int bit = 7; bit >= 0; --bit)
        s += KroBitIsSet(Value, bit) ? u'1' : u'0';
    return s;
}

void TDimSpacesDialog_INFO::ShowDialog(QWidget*, const TInfo* Info, const QRect&) const
{
    if (!Info)
        return;
    if (auto* group = OptionOf<TDimEditOpt>(Info->NestedObject)) {
        std::uint8_t spaces = group->Spaces;
        if (EditDimSpaces(spaces))
            group->Spaces = spaces;
    }
}

const TKroObjectInspectorListItem* TPrecisionList_INFO::ListEnumItems(int Index) const
{
    static const std::array<TKroObjectInspectorListItem, 9> Items = [] {
        std::array<TKroObjectInspectorListItem, 9> items;
        for (int i = 0; i < 9; ++i)
            items[std::size_t(i)] = {QStringLiteral("0.") + QString(i, u'0'), i};
        return items;
    }();
    return At(Items, Index);
}

const TKroObjectInspectorListItem* TThreadSectorList_INFO::ListEnumItems(int Index) const
{
    static const std::array<TKroObjectInspectorListItem, 24> Items = [] {
        std::array<TKroObjectInspectorListItem, 24> items;
        for (int i = 0; i < 24; ++i)
            items[std::size_t(i)] = {QString::number(15 * i), i};
        return items;
    }();
    return At(Items, Index);
}

const TKroObjectInspectorListItem* TLwtList_INFO::ListEnumItems(int Index) const
{
    static const auto Items = LineWeightItems<25>();
    return At(Items, Index);
}

const TKroObjectInspectorListItem* TLwtExtList_INFO::ListEnumItems(int Index) const
{
    static const auto Items = LineWeightItems<27>();
    return At(Items, Index);
}

// ---- Module ----------------------------------------------------------------------------

void VeldorInspector_Start()
{
    KroRegisterTypesInfo({
        C<TLwtList_INFO>(),          C<TLwtExtList_INFO>(),    C<TLwtExtDialog_INFO>(),  C<TLineTypesDialog_INFO>(),
        C<TColorDlg_INFO>(),         C<TLayersOpt_INFO>(),     C<TTextStylesOpt_INFO>(), C<TLineTypesMap_INFO>(),
        C<TNameValueList_INFO>(),    C<TStrListOpt_INFO>(),    C<TMaterialsOpt_INFO>(),  C<TAxesOpt_INFO>(),
        C<TThreadSectorList_INFO>(), C<TThreadOpt_INFO>(),     C<TFillOpt_INFO>(),       C<TLineOpt_INFO>(),
        C<TCenterLinesOpt_INFO>(),   C<THolesOpt_INFO>(),      C<TBreakLineOpt_INFO>(),  C<TLeadersOpt_INFO>(),
        C<TSectionsOpt_INFO>(),      C<TTextOpt_INFO>(),       C<TLeaderOpt_INFO>(),     C<TParentSymbolOpt_INFO>(),
        C<TSectSymbolOpt_INFO>(),    C<TLeadSymbolOpt_INFO>(), C<TPosOpt_INFO>(),        C<TLabelingOpt_INFO>(),
        C<TRoughnessOpt_INFO>(),     C<TFormatsOpt_INFO>(),    C<TColorRGB_INFO>(),      C<TTitleBlockOpt_INFO>(),
        C<TPrecisionList_INFO>(),    C<TVeldorOpt_INFO>(),
    });
}

void VeldorInspector_Stop()
{
    KroUnregisterTypesInfo();
}
