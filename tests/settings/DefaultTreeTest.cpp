// The settings tree of a default options object, row by row: what the inspector shows for each
// property, written down from the descriptor tables and the groups' default values.
#include "SettingsTree.h"

#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;

// Columns: path | level | caption | kind | help | tag | hint | shown value (two decimals).
// A "+lines PATH LEVEL LAYER" line stands for the six rows of a line group folder at PATH (their level
// is LEVEL) with the sub-group defaults and that layer; "+text PATH LEVEL LAYER STYLE HEIGHT" for the
// rows of a text group folder: its layer folder with its line rows, then the six text rows.
const char* const DefaultRows = R"(
Layers              | 0 | Слои                      | pkDialog       | 17  | 0  | Настройка слоев | 5
TextStyles          | 0 | Текстовые стили           | pkDialog       | 35  | 0  | Настройка текстовых стилей | 3
MaterialsCount      | 0 | Материалы                 | pkDialog       | 60  | 0  | | 280
LineTypesMap        | 0 | Соответствие типов линий  | pkDialog       | 50  | -2 | Настройка соответствий типов линий | 31
RequestConfirmOnDel | 0 | Запрашивать подтверждение | pkBoolean      | 10  | 0  | Запрашивать подтверждение при удалении | [x]
Precision           | 0 | Точность                  | pkDropDownList | 160 | 0  | Настройка отступа текста | 0.00

Formats              | 0 | Форматы                    | pkFolder  | 100 | 0 | Настройка вставки форматов |
Formats.SetLayer     | 1 | Установить слой            | pkBoolean | 100 | 0 | Установить текущим слой | [x]
Formats.SetTextStyle | 1 | Установить текстовый стиль | pkBoolean | 100 | 0 | Установить текущим текстовый стиль | [x]
Formats.SetDimStyle  | 1 | Установить размерный стиль | pkBoolean | 100 | 0 | Установить текущим размерный стиль | [x]
Formats.SetZoom      | 1 | Показать все               | pkBoolean | 100 | 0 | Показать все | [x]
Formats.InsPntX      | 1 | Точка вставки X            | pkFloat   | 100 | 0 | Координата X точки вставки | 0.00
Formats.InsPntY      | 1 | Точка вставки Y            | pkFloat   | 100 | 0 | Координата Y точки вставки | 0.00
Formats.InsPntZ      | 1 | Точка вставки Z            | pkFloat   | 100 | 0 | Координата Z точки вставки | 0.00

TitleBlock                | 0 | Основная надпись        | pkFolder   | 110 | 0  | Настройка основной надписи |
TitleBlock.DocKindList    | 1 | Список видов документов | pkDialog   | 80  | -1 | Настройка списка видов документов | 26
TitleBlock.ListCount      | 1 | Размер списков          | pkText     | 110 | 0  | Количество запоминаемых значений списков | 8
TitleBlock.Highlight      | 1 | Подсветка               | pkBoolean  | 110 | 0  | Подсветка активных полей | [x]
TitleBlock.HighlightColor | 1 | Цвет подсветки          | pkColorRGB | 110 | 0  | Цвет подсветки активных полей | 204.255.204

Roughness                | 0 | Шероховатость | pkFolder | 120 | 0 | Настройка обозначения шероховатости |
Roughness.Lines          | 1 | Слой          | pkFolder | 12  | 0 | Настройка слоя |
+lines Roughness.Lines 2 ОСНОВНОЙ
Roughness.Text           | 1 | Текст         | pkFolder | 30  | 0 | Настройка текста |
+text Roughness.Text 2 АТРИБУТЫ АТРИБУТЫ 3.00
Roughness.Leader         | 1 | Выноска       | pkFolder | 0   | 0 | |
Roughness.Leader.Lines   | 2 | Слой          | pkFolder | 12  | 0 | Настройка слоя |
+lines Roughness.Leader.Lines 3 РАЗМЕРЫ
Roughness.MethodsList     | 1 | Список методов              | pkDialog | 70  | 0 | Настройка списка методов | 4
Roughness.ParamsList      | 1 | Список параметров           | pkDialog | 70  | 0 | Настройка списка параметров | 2
Roughness.ValuesList      | 1 | Список значений             | pkDialog | 70  | 0 | Настройка списка значений | 10
Roughness.TextGap         | 1 | Отступ текста               | pkFloat  | 120 | 7 | Настройка зазора текста от основания знака | 1.00
Roughness.TextSpace       | 1 | Зазор                       | pkFloat  | 120 | 7 | Настройка зазора текста от основания знака | 1.00
Roughness.AroundRadius    | 1 | Радиус символа "По контуру" | pkFloat  | 120 | 7 | Настройка радиуса символа "По контуру" | 1.50
Roughness.H2hRatio        | 1 | Соотношение высот H/h       | pkFloat  | 120 | 7 | Настройка соотношения высот основного знака и знака "остальное" | 1.50
Roughness.CornerCoeff     | 1 | Угловой коэффициент         | pkFloat  | 120 | 7 | Настройка коэффициента масштаба углового знака | 1.50
Roughness.CornerXGap      | 1 | Отступ от угла X            | pkFloat  | 120 | 7 | Настройка отступа знака от угла по X | 10.00
Roughness.CornerYGap      | 1 | Отступ от угла Y            | pkFloat  | 120 | 7 | Настройка отступа знака от угла по Y | 10.00
Roughness.LeaderFlangeGap | 1 | Отступ полки выноски        | pkFloat  | 120 | 7 | Настройка отступа полки выноски | 1.00

Sections               | 0 | Виды, разрезы, сечения | pkFolder | 130 | 0 | Настройка обозначения видов, разрезов и сечений |
Sections.Text          | 1 | Текст   | pkFolder | 30  | 0 | Настройка текста |
+text Sections.Text 2 АТРИБУТЫ АТРИБУТЫ 5.00
Sections.Lines         | 1 | Слой    | pkFolder | 12  | 0 | Настройка слоя |
+lines Sections.Lines 2 ОСНОВНОЙ
Sections.Leader        | 1 | Выноска | pkFolder | 0   | 0 | |
Sections.Leader.Lines  | 2 | Слой    | pkFolder | 12  | 0 | Настройка слоя |
+lines Sections.Leader.Lines 3 РАЗМЕРЫ
Sections.Symbol        | 1 | Знак    | pkFolder | 130 | 0 | |
Sections.Symbol.Lines  | 2 | Слой    | pkFolder | 12  | 0 | Настройка слоя |
+lines Sections.Symbol.Lines 3 РАЗМЕРЫ
Sections.Symbol.Size   | 2 | Размер знака       | pkFloat | 130 | 9 | Размер знака | 3.00
Sections.StepLen       | 1 | Длина ступени (c)  | pkFloat | 130 | 8 | Длина линии ступенчатого (ломаного) разреза | 8.00
Sections.StrokeExt     | 1 | Отступ стрелки (a) | pkFloat | 130 | 8 | Отступ стрелки от конца штриха | 2.00
Sections.StrokeLen     | 1 | Остаток штриха (b) | pkFloat | 130 | 8 | Остальная часть штриха | 8.00
Sections.LeaderLen     | 1 | Длина стрелки (f)  | pkFloat | 130 | 8 | Длина стрелки | 12.00
Sections.AlongGap      | 1 | Отступ вдоль (d)   | pkFloat | 130 | 8 | Отступ точки вставки текста от конца стрелки вдоль стрелки | 2.00
Sections.AcrossGap     | 1 | Отступ поперек (e) | pkFloat | 130 | 8 | Отступ точки вставки текста поперек стрелки | 4.00

Leaders                 | 0 | Выноски | pkFolder | 140 | 0 | Настройка выноски |
Leaders.Text            | 1 | Текст   | pkFolder | 30  | 0 | Настройка текста |
+text Leaders.Text 2 0 БАЗОВЫЙ 3.00
Leaders.Leader          | 1 | Выноска | pkFolder | 140 | 0 | |
Leaders.Leader.Lines    | 2 | Слой    | pkFolder | 12  | 0 | Настройка слоя |
+lines Leaders.Leader.Lines 3 РАЗМЕРЫ
Leaders.Symbol          | 1 | Знак    | pkFolder | 140 | 5 | |
Leaders.Symbol.Lines    | 2 | Слой    | pkFolder | 12  | 0 | Настройка слоя |
+lines Leaders.Symbol.Lines 3 РАЗМЕРЫ
Leaders.Symbol.Size     | 2 | Размер знака                | pkFloat | 140 | 5 | Размер знака | 3.00
Leaders.Symbol.Position | 2 | Положение знака             | pkFloat | 140 | 5 | Положение знака | 50.00
Leaders.TextGap         | 1 | Отступ текста               | pkFloat | 140 | 5 | Настройка отступа текста | 1.50
Leaders.AroundRadius    | 1 | Радиус символа "По контуру" | pkFloat | 140 | 5 | Настройка радиуса символа "По контуру" | 1.00
Leaders.ItemsPrefix     | 1 | Префикс номера пункта       | pkText  | 140 | 0 | Префикс номера пункта | п.

Labeling                | 0 | Маркировка и клеймение | pkFolder | 150 | 0 | Настройка обозначения маркировки и клеймения |
Labeling.TextGap        | 1 | Отступ текста | pkFloat  | 150 | 4 | Настройка отступа текста | 1.50
Labeling.Text           | 1 | Текст         | pkFolder | 30  | 0 | Настройка текста маркировки или клеймения |
+text Labeling.Text 2 АТРИБУТЫ АТРИБУТЫ 3.00
Labeling.Leader         | 1 | Выноска       | pkFolder | 150 | 0 | Настройка выноски |
Labeling.Leader.Lines   | 2 | Слой          | pkFolder | 12  | 0 | Настройка слоя |
+lines Labeling.Leader.Lines 3 РАЗМЕРЫ
Labeling.Symbol         | 1 | Знак          | pkFolder | 150 | 4 | Настройка знака |
Labeling.Symbol.Lines   | 2 | Слой          | pkFolder | 10  | 0 | Настройка слоя |
+lines Labeling.Symbol.Lines 3 РАЗМЕРЫ
Labeling.Symbol.Size    | 2 | Размер знака           | pkFloat | 10  | 4 | Размер знака | 12.50
Labeling.ItemsPrefix    | 1 | Префикс номера пункта  | pkText  | 150 | 0 | Префикс номера пункта | п.
Labeling.Position       | 1 | Положение обозначения  | pkFloat | 150 | 4 | Положение содержание/способа нанесения | 50.00

Positions              | 0 | Позиции       | pkFolder | 160 | 0 | Настройка обозначения позиций |
Positions.TextGap      | 1 | Отступ текста | pkFloat  | 160 | 6 | Настройка отступа текста | 1.50
Positions.Text         | 1 | Текст         | pkFolder | 160 | 0 | Настройка текста позиций |
+text Positions.Text 2 АТРИБУТЫ АТРИБУТЫ 3.00
Positions.Leader       | 1 | Выноска       | pkFolder | 160 | 0 | Настройка выноски |
Positions.Leader.Lines | 2 | Слой          | pkFolder | 12  | 0 | Настройка слоя |
+lines Positions.Leader.Lines 3 РАЗМЕРЫ

CenterLines                   | 0 | Осевые линии   | pkFolder       | 170 | 0 | Настройка осевых линий |
CenterLines.Axes              | 1 | Оси            | pkFolder       | 170 | 0 | Настройка осевых линий |
CenterLines.Axes.Lines        | 2 | Слой           | pkFolder       | 12  | 0 | Настройка слоя |
+lines CenterLines.Axes.Lines 3 ОСИ
CenterLines.Axes.Extension    | 2 | Удлинение      | pkFloat        | 170 | 2 | Величина выступа осевых линий за границу объекта | 2.00
CenterLines.Thread            | 1 | Резьба         | pkFolder       | 170 | 0 | Настройка резьбы |
CenterLines.Thread.Lines      | 2 | Слой           | pkFolder       | 12  | 0 | Настройка слоя |
+lines CenterLines.Thread.Lines 3 0
CenterLines.Thread.StartAngle | 2 | Начальный угол | pkDropDownList | 170 | 3 | Начальный угол обозначения резьбы | 60
CenterLines.Thread.EndAngle   | 2 | Конечный угол  | pkDropDownList | 170 | 3 | Конечный угол обозначения резьбы | 345
CenterLines.Fill              | 1 | Заливка        | pkFolder       | 170 | 0 | Настройка заливки |
CenterLines.Fill.Lines        | 2 | Слой           | pkFolder       | 12  | 0 | Настройка слоя |
+lines CenterLines.Fill.Lines 3 0

Holes                   | 0 | Отверстия      | pkFolder       | 170 | 0 | Настройка обозначения отверстий |
Holes.Lines             | 1 | Линии          | pkFolder       | 12  | 0 | Настройка слоя |
+lines Holes.Lines 2 ОСНОВНОЙ
Holes.Axes              | 1 | Оси            | pkFolder       | 170 | 0 | Настройка осевых линий |
Holes.Axes.Lines        | 2 | Слой           | pkFolder       | 12  | 0 | Настройка слоя |
+lines Holes.Axes.Lines 3 ОСИ
Holes.Axes.Extension    | 2 | Удлинение      | pkFloat        | 170 | 2 | Величина выступа осевых линий за границу объекта | 2.00
Holes.Thread            | 1 | Резьба         | pkFolder       | 170 | 0 | Настройка резьбы |
Holes.Thread.Lines      | 2 | Слой           | pkFolder       | 12  | 0 | Настройка слоя |
+lines Holes.Thread.Lines 3 0
Holes.Thread.StartAngle | 2 | Начальный угол | pkDropDownList | 170 | 3 | Начальный угол обозначения резьбы | 60
Holes.Thread.EndAngle   | 2 | Конечный угол  | pkDropDownList | 170 | 3 | Конечный угол обозначения резьбы | 345
Holes.Fill              | 1 | Заливка        | pkFolder       | 170 | 0 | Настройка заливки |
Holes.Fill.Lines        | 2 | Слой           | pkFolder       | 12  | 0 | Настройка слоя |
+lines Holes.Fill.Lines 3 0

BreakLine         | 0 | Линия обрыва | pkFolder | 180 | 0 | Настройка линии обрыва |
BreakLine.Lines   | 1 | Слой         | pkFolder | 12  | 0 | Настройка слоя |
+lines BreakLine.Lines 2 0
BreakLine.Bending | 1 | Изгиб        | pkFloat  | 180 | 1 | Изгиб линии обрыва | 5.00
BreakLine.TrimGap | 1 | Зазор        | pkFloat  | 180 | 1 | Зазор между линиями обрыва | 5.00

DimEdit        | 0 | Размеры | pkFolder | 190 | 0 | Настройка размеров |
DimEdit.Spaces | 1 | Пробелы | pkDialog | 190 | 0 | Расстановка пробелов | 10111101
DimEdit.Scale  | 1 | Масштаб | pkFloat  | 190 | 0 | Масштаб высоты дробного текста | 0.60
)";

// The rows of every line group: {LAYER} is the group's layer.
const char* const LineRows = R"(
UseCurLayer | Текущий слой | pkBoolean  | 12 | 0 | Какой слой использовать: текущий или заданный | [ ]
Layer       | Слой         | pkDialog   | 17 | 0 | Настройка слоев | {LAYER}
Color       | Цвет         | pkColorRGB | 20 | 0 | | ПоСлою
LType       | Линия        | pkDialog   | 22 | 0 | Тип линии | ByLayer
Scale       | Масштаб      | pkFloat    | 25 | 0 | Масштаб линии | 1.00
Weight      | Вес          | pkDialog   | 27 | 0 | Вес линии | ByLayer
)";

// The rows of every text group after its layer folder: {STYLE} and {HEIGHT} are the group's.
const char* const TextRows = R"(
UseCurStyle | Текущий стиль | pkBoolean | 32 | 0 | Какой стиль использовать: текущий или заданный | [ ]
Style       | Стиль         | pkDialog  | 35 | 0 | Настройка текстовых стилей | {STYLE}
ByStyle     | По стилю      | pkBoolean | 37 | 0 | Использовать или нет параметры по стилю | [ ]
Height      | Высота        | pkFloat   | 40 | 0 | Высота символов текста | {HEIGHT}
ScaleFactor | Растяжение    | pkFloat   | 43 | 0 | Коэффициент сжатия символов текста | 1.00
Oblique     | Наклон        | pkFloat   | 45 | 0 | Наклон символов текста | 0.00
)";

// One expected row of the settings tree, in the column order of DefaultRows. Path is the dotted
// chain of property names from the root, and Level is its depth, 0 for root properties. Value is
// the text the inspector shows for the row, and it is empty for folders.
struct Row {
    QString Path;
    int Level = 0;
    QString Caption;
    QString Kind;
    int Help = 0;
    int Tag = 0;
    // Hint may be empty, because an empty cell between two bars trims to an empty string.
    QString Hint;
    QString Value;
};

// Splits a table line at every bar and trims each cell, so the padding that lines the columns up
// never reaches a comparison. A line with N bars gives N+1 cells: the DefaultRows lines have seven
// bars and eight cells, and the block lines have six bars and seven cells.
QStringList Cells(const QString& line)
{
    QStringList cells = line.split(u'|');
    for (QString& c : cells)
        c = c.trimmed();
    return cells;
}

// Breaks a raw table into its non-blank lines. This drops the newline that opens each raw string
// and the empty lines that separate the groups in DefaultRows, so neither turns into a row. Kept
// lines are not trimmed, so a "+" line is recognised only when the "+" is its first character.
QStringList Lines(const char* text)
{
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}

// The rows of a block (line or text rows) under Path at Level, placeholders filled in.
void AddBlock(std::vector<Row>& rows, const char* block, const QString& path, int level,
              const QHash<QString, QString>& values)
{
    // Placeholders are replaced on the whole line before it is split. Iteration order over the
    // hash does not matter because the placeholder names differ. For example, a "{LAYER}" of
    // "РАЗМЕРЫ" makes the Layer row expect РАЗМЕРЫ as its shown value.
    for (QString line : Lines(block)) {
        for (auto it = values.begin(); it != values.end(); ++it)
            line.replace(it.key(), it.value());
        const QStringList c = Cells(line);
        // Block lines carry no level column: the level comes from the caller, and each property
        // name is prefixed with the group path. For example, "Roughness.Lines" plus "Scale" gives
        // "Roughness.Lines.Scale" at level 2. Indexing up to c[6] relies on every block line
        // having seven cells.
        rows.push_back({path + u'.' + c[0], level, c[1], c[2], c[3].toInt(), c[4].toInt(), c[5], c[6]});
    }
}

// Expands DefaultRows into the full ordered list the walker must produce. Plain lines become one
// row each, and each "+" line is replaced in place by its block rows, so the order of the table is
// the order of the walk.
std::vector<Row> ExpectedRows()
{
    std::vector<Row> rows;
    for (const QString& line : Lines(DefaultRows)) {
        if (line.startsWith(u'+')) {
            // The words are the directive, the path, the level, then the layer, and for a text
            // group also the style and the height. SkipEmptyParts makes repeated spaces harmless.
            const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
            const QString path = w[1];
            const int level = w[2].toInt();
            // A line group gives exactly its six line rows, directly under PATH and all at LEVEL.
            if (w[0] == u"+lines") {
                AddBlock(rows, LineRows, path, level, {{QStringLiteral("{LAYER}"), w[3]}});
            } else {
                // A text group opens with its own layer folder "PATH.Layer" at LEVEL, with help
                // 12, tag 0 and no shown value. Its six line rows follow one level deeper, then
                // the six text rows come back at LEVEL under PATH itself, 13 rows in all. For
                // example, "+text Leaders.Text 2 0 БАЗОВЫЙ 3.00" yields Leaders.Text.Layer at
                // level 2, Leaders.Text.Layer.Layer showing 0 at level 3, and Leaders.Text.Height
                // showing 3.00 at level 2.
                rows.push_back({path + QStringLiteral(".Layer"),
                                level,
                                QStringLiteral("Слой"),
                                QStringLiteral("pkFolder"),
                                12,
                                0,
                                QStringLiteral("Настройка слоя"),
                                {}});
                AddBlock(rows, LineRows, path + QStringLiteral(".Layer"), level + 1,
                         {{QStringLiteral("{LAYER}"), w[3]}});
                AddBlock(rows, TextRows, path, level,
                         {{QStringLiteral("{STYLE}"), w[4]}, {QStringLiteral("{HEIGHT}"), w[5]}});
            }
            continue;
        }
        const QStringList c = Cells(line);
        // A plain row needs all eight columns. A malformed line is reported with its own text and
        // left out, which also changes the row count that the first test checks against 276.
        EXPECT_EQ(c.size(), 8) << line.toStdString();
        if (c.size() == 8)
            rows.push_back({c[0], c[1].toInt(), c[2], c[3], c[4].toInt(), c[5].toInt(), c[6], c[7]});
    }
    return rows;
}

// Indexed by the numeric value of TKroObjectInspectorPropertyKind, so the order here must follow
// that enumeration. The static_assert below checks only the count, not the order, so a swapped
// pair would compile and show up as kind mismatches in the tree test.
const char* const KindNames[] = {"pkNone",         "pkText",     "pkDropDownList",  "pkDialog",    "pkFolder",
                                 "pkReadOnlyText", "pkBoolean",  "pkImmediateText", "pkTextList",  "pkSet",
                                 "pkColor",        "pkColorRGB", "pkFloat",         "pkTextDialog"};
static_assert(std::size(KindNames) == KroPropertyKindCount);

QString KindName(TKroObjectInspectorPropertyKind kind)
{
    // A kind outside the table prints as its number instead of indexing past the array, so an
    // unexpected value still gives a readable failure.
    return kind >= 0 && kind < KroPropertyKindCount ? QString::fromLatin1(KindNames[kind]) : QString::number(kind);
}

// Builds the expected rows, walks the default tree once, and compares the two lists position by
// position on every column, the shown value included.
TEST(DefaultTree, EveryRowShowsWhatTheDescriptorsPromise)
{
    const std::vector<Row> expected = ExpectedRows();
    // The count follows from the table: 103 plain rows, plus 18 line groups of 6 rows, plus 5 text
    // groups of 13 rows, gives 103 + 108 + 65 = 276. It is checked before any walking, so an edit
    // to the table that drops or adds rows fails here first.
    ASSERT_EQ(expected.size(), 276u); // the fixture itself: the tree of the default options

    DefaultTree tree;
    // Without an object for the root there is nothing to walk, so the test stops instead of
    // reporting 276 missing rows.
    ASSERT_TRUE(tree.Walker.TheObject()) << "no descriptor is registered for the root options";
    const std::vector<WalkedRow> walked = WalkAll(tree.Walker);
    // Compares only the common prefix, so a walk that is too short or too long still reports its
    // first differing row. The size check after the loop reports the difference in count.
    const std::size_t n = std::min(walked.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Row& e = expected[i];
        const WalkedRow& w = walked[i];
        SCOPED_TRACE(QStringLiteral("row %1, expected %2").arg(i).arg(e.Path).toStdString());
        ASSERT_EQ(w.Path, e.Path); // a row missing or out of order puts every later row off
        EXPECT_EQ(w.Info.Level, e.Level);
        EXPECT_EQ(w.Info.Caption, e.Caption);
        EXPECT_EQ(KindName(w.Info.Kind), e.Kind);
        EXPECT_EQ(w.Info.Help, e.Help);
        EXPECT_EQ(w.Info.Tag, e.Tag);
        EXPECT_EQ(w.Info.Hint, e.Hint);
        // The decimals argument is the options' own Precision field, the same one the root
        // Precision row shows.
        EXPECT_EQ(ShownValue(tree.Walker, w.Info, tree.Opt().Precision), e.Value);
        // The walker's record names the object that holds the value.
        EXPECT_TRUE(w.Info.TheObject.Option() != nullptr);
        // Every folder row must name the class of the group it opens. Value rows are not required
        // to have one.
        EXPECT_TRUE(w.Info.NestedClass != nullptr || w.Info.Kind != pkFolder);
    }
    EXPECT_EQ(walked.size(), expected.size());
}

// The walk starts over at index 0 and gives the same rows again; a rebuild after an edit is a new walk.
TEST(DefaultTree, WalkRestartsAtIndexZero)
{
    DefaultTree tree;
    const std::vector<WalkedRow> first = WalkAll(tree.Walker);
    ASSERT_FALSE(first.empty());
    // Stop half way, then start again.
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(tree.Walker.PropertyInfo(i), nullptr);
    // The loop above reads indices 0 to 39 directly, which needs a tree of at least 40 rows and
    // leaves the walker part way through. This second full walk must still start from index 0 and
    // repeat the first walk's paths in the same order.
    const std::vector<WalkedRow> second = WalkAll(tree.Walker);
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(second[i].Path, first[i].Path);
}

// Group folders and the objects behind their rows: a value row of a nested group reads and writes that
// group, not the root or a sibling group of the same class.
TEST(DefaultTree, RowsReachTheirOwnGroup)
{
    DefaultTree tree;
    TVeldorOpt& opt = tree.Opt();
    // Pairs a row path with the address of the group object expected behind it. Comparing
    // addresses, not classes, tells apart groups of the same class, such as Holes.Axes and
    // CenterLines.Axes, and places root rows like Precision on the options object itself.
    struct Case {
        const char* path;
        const TOption* group;
    } const cases[] = {
        {"Leaders.Text.Layer.Color", &opt.Leaders.Text.Layer},
        {"Sections.Text.Height", &opt.Sections.Text},
        {"Holes.Axes.Extension", &opt.Holes.Axes},
        {"CenterLines.Axes.Extension", &opt.CenterLines.Axes},
        {"Labeling.Symbol.Lines.Scale", &opt.Labeling.Symbol.Lines},
        {"Positions.Leader.Lines.Weight", &opt.Positions.Leader.Lines},
        {"DimEdit.Scale", &opt.DimEdit},
        {"Precision", &opt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // FindRow looks the row up by its full dotted path, as listed in DefaultRows.
        const PKroObjectInspectorPropertyInfo row = FindRow(tree.Walker, QString::fromLatin1(c.path));
        ASSERT_NE(row, nullptr);
        // Pointer identity: the row must be bound to this exact group instance, not merely to one
        // of the same type.
        EXPECT_EQ(row->TheObject.Option(), c.group);
    }
    // Holes' own axes, apart from those of the centre lines.
    TypeInto(tree.Walker, *FindRow(tree.Walker, QStringLiteral("Holes.Axes.Extension")), QStringLiteral("7"));
    // Typing "7" must land in Holes' own axes only. CenterLines' axes keep their table default of
    // 2.00, so a row bound to the wrong group of the same class would show either 7 in both places
    // or 2 in Holes.
    EXPECT_EQ(double(opt.Holes.Axes.Extension), 7.0);
    EXPECT_EQ(double(opt.CenterLines.Axes.Extension), 2.0);
}

// The descriptors the library registers when it starts, found by the name of the type they describe;
// the dimension-edit ones are reached only from their rows.
TEST(DefaultTree, RegisteredDescriptors)
{
    // Every descriptor expected to be registered at start-up, named by the type it describes. Each
    // lookup must succeed, and the descriptor's class name is the type name with "_INFO" appended;
    // for example, TVeldorOpt gives TVeldorOpt_INFO.
    const char* const registered[] = {
        "TLwtList",       "TLwtExtList",     "TLwtExtDialog",     "TLineTypesDialog", "TColorDlg",
        "TLayersOpt",     "TTextStylesOpt",  "TLineTypesMap",     "TNameValueList",   "TStrListOpt",
        "TMaterialsOpt",  "TAxesOpt",        "TThreadSectorList", "TThreadOpt",       "TFillOpt",
        "TLineOpt",       "TCenterLinesOpt", "THolesOpt",         "TBreakLineOpt",    "TLeadersOpt",
        "TSectionsOpt",   "TTextOpt",        "TLeaderOpt",        "TParentSymbolOpt", "TSectSymbolOpt",
        "TLeadSymbolOpt", "TPosOpt",         "TLabelingOpt",      "TRoughnessOpt",    "TFormatsOpt",
        "TColorRGB",      "TTitleBlockOpt",  "TPrecisionList",    "TVeldorOpt",
    };
    // Pins the list at 34 names, so deleting one from the array stops the build instead of
    // silently testing less.
    static_assert(std::size(registered) == 34);
    for (const char* name : registered) {
        const TKroObjectInspectorTypeInfoClass info = KroFindTypeInfo(QString::fromLatin1(name));
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(info->ClassName(), QString::fromLatin1(name) + QStringLiteral("_INFO"));
    }
    // Lookup ignores case: the lower-case name must find the same descriptor as TVeldorOpt. The
    // loop above has already shown that this descriptor exists, so this equality cannot pass as
    // two nulls.
    EXPECT_EQ(KroFindTypeInfo(QStringLiteral("tveldoropt")), KroFindTypeInfo(QStringLiteral("TVeldorOpt")));
    // The dimension-edit dialog and the dimension-edit group are not found by name, which the two
    // null results confirm.
    EXPECT_EQ(KroFindTypeInfo(QStringLiteral("TDimSpacesDialog")), nullptr);
    EXPECT_EQ(KroFindTypeInfo(QStringLiteral("TDimEditOpt")), nullptr);

    DefaultTree tree;
    // The root's object name and its type caption are what the inspector shows for the options
    // object as a whole.
    EXPECT_EQ(tree.Walker.ObjectName(), QStringLiteral("VeldorOpt"));
    EXPECT_EQ(tree.Walker.ObjectTypeName(), QStringLiteral("Настройки VELDOR"));
}

// The two line-weight lists, registered for other users: 25 entries without and 27 with ByBlock and
// ByLayer, each with its weight in hundredths of a millimetre.
TEST(DefaultTree, LineWeightLists)
{
    // Each case gives the expected entry count, the text of the last entry, and that entry's data
    // value.
    struct Case {
        const char* name;
        int count;
        const char* last;
        int lastData;
    } const cases[] = {{"TLwtList", 25, "Default", -3}, {"TLwtExtList", 27, "ByLayer", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TKroObjectInspectorTypeInfoClass info = KroFindTypeInfo(QString::fromLatin1(c.name));
        ASSERT_NE(info, nullptr);
        TKroStrings list;
        // With no object, FillList fills parallel Strings and Objects lists. Objects carries each
        // weight in hundredths of a millimetre, so "0.50 mm" pairs with 50.
        info->FillList(nullptr, list);
        ASSERT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.Strings.front(), QStringLiteral("0.00 mm"));
        EXPECT_EQ(list.Objects.front(), 0);
        // Both lists hold the same weights at the same positions: index 0 is 0.00 mm, index 11 is
        // 0.50 mm and index 23 is 2.11 mm. In the 25-entry list, index 24 is already the last
        // entry, Default.
        EXPECT_EQ(list.Strings[11], QStringLiteral("0.50 mm"));
        EXPECT_EQ(list.Objects[11], 50);
        EXPECT_EQ(list.Strings[23], QStringLiteral("2.11 mm"));
        // The last entry is not a weight and carries negative data: -3 for Default in the short
        // list and -1 for ByLayer in the long one.
        EXPECT_EQ(list.Strings.back(), QString::fromLatin1(c.last));
        EXPECT_EQ(list.Objects.back(), c.lastData);
        // Conversion works in both directions through the descriptor: 106 hundredths prints as
        // "1.06 mm", and "0.35 mm" parses back to 35.
        EXPECT_EQ(info->IntegerToString(106), QStringLiteral("1.06 mm"));
        EXPECT_EQ(info->StringToInteger(QStringLiteral("0.35 mm")), 35);
    }
}

} // namespace
