// The option descriptors over a default options tree: the walk, the value texts and the edits by text.
#include "settings/VeldorInspector.h"
#include "Inspector/KroObjectInspectorTypes.h"
#include "core/FormatSettings.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "settings/InspectorPath.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class VeldorInspectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The options object's ini file is placed in the scratch folder.
        opt = std::make_unique<TVeldorOpt>(dir.filePath(QStringLiteral("Veldor.ini")));
        // A new options object may have no line type map. The fixture lends its own map so that
        // the row that depends on it is walked.
        if (!opt->LineTypesMap)
            opt->LineTypesMap = &map;
        walker.SetTheObject(TKroObject(opt.get()));
    }

    PKroObjectInspectorPropertyInfo Find(const QString& Path) { return testsupport::FindRow(walker, Path); }

    // Gives "<no row>" for a missing path instead of passing null to the walker.
    QString Shown(const QString& Path)
    {
        PKroObjectInspectorPropertyInfo info = Find(Path);
        return info ? walker.GetStringValue(info) : QStringLiteral("<no row>");
    }

    void Type(const QString& Path, const QString& Text)
    {
        PKroObjectInspectorPropertyInfo info = Find(Path);
        ASSERT_NE(info, nullptr) << Path.toStdString();
        // A conversion error from the row's writer is passed on to the test, as
        // EditsThroughTheRangeWriters expects.
        walker.SetStringValue(info, Text);
    }

    // Members are destroyed in reverse order: first the walker, then the options, then the map the
    // options may borrow, then the folder that holds the ini file.
    QTemporaryDir dir;
    TLineTypesMap map;
    std::unique_ptr<TVeldorOpt> opt;
    TKroObjectInspectorObjectInfo walker;
};

TEST_F(VeldorInspectorTest, DefaultTreeHasEveryRowOnce)
{
    int rows = 0;
    int maxLevel = 0;
    // PropertyInfo gives null past the last row, and that ends the loop.
    for (int i = 0; PKroObjectInspectorPropertyInfo info = walker.PropertyInfo(i); ++i) {
        ++rows;
        maxLevel = std::max(maxLevel, info->Level);
        EXPECT_FALSE(info->Caption.isEmpty()) << rows;
        EXPECT_NE(info->Kind, pkNone) << info->Caption.toStdString();
    }
    // With the map present there are 276 rows, folders included.
    EXPECT_EQ(rows, 276);
    EXPECT_EQ(maxLevel, 3); // a command group, its text, the text's layer, the layer's rows
    // Without the map the row goes and the rest stays.
    opt->LineTypesMap = nullptr;
    // The walker asks the options again on each PropertyInfo call, so dropping the map after
    // SetTheObject still takes its row away, leaving 275.
    rows = 0;
    for (int i = 0; walker.PropertyInfo(i); ++i)
        ++rows;
    EXPECT_EQ(rows, 275);
}

TEST_F(VeldorInspectorTest, TopLevelTakesTypeRecords)
{
    struct Top {
        const char* caption;
        TKroObjectInspectorPropertyKind kind;
        int help;
    };
    const Top expected[] = {
        {"Слои", pkDialog, 17},
        {"Текстовые стили", pkDialog, 35},
        {"Материалы", pkDialog, 60},
        {"Соответствие типов линий", pkDialog, 50},
        {"Запрашивать подтверждение", pkBoolean, 10},
        {"Точность", pkDropDownList, 160},
        {"Форматы", pkFolder, 100},
        {"Основная надпись", pkFolder, 110},
        {"Шероховатость", pkFolder, 120},
        {"Виды, разрезы, сечения", pkFolder, 130},
        {"Выноски", pkFolder, 140},
        {"Маркировка и клеймение", pkFolder, 150},
        {"Позиции", pkFolder, 160},
        {"Осевые линии", pkFolder, 170},
        {"Отверстия", pkFolder, 170},
        {"Линия обрыва", pkFolder, 180},
        {"Размеры", pkFolder, 190},
    };
    std::size_t n = 0;
    for (int i = 0; PKroObjectInspectorPropertyInfo info = walker.PropertyInfo(i); ++i) {
        // Only level-0 rows are compared, in walker order; the ASSERT_LT below stops the test
        // before it reads past the table.
        if (info->Level != 0)
            continue;
        ASSERT_LT(n, std::size(expected));
        EXPECT_EQ(info->Caption, QString::fromUtf8(expected[n].caption));
        EXPECT_EQ(info->Kind, expected[n].kind) << expected[n].caption;
        EXPECT_EQ(info->Help, expected[n].help) << expected[n].caption;
        ++n;
    }
    EXPECT_EQ(n, std::size(expected));
    // A nested type record never hands its tag on; the row's own stays.
    EXPECT_EQ(Find(QStringLiteral("Соответствие типов линий"))->Tag, -2);
    EXPECT_EQ(Find(QStringLiteral("Выноски/Знак"))->Tag, 5);
    // A nested row keeps its own help context: the Знак row has 150, like its group, and its
    // Размер знака child has 10.
    EXPECT_EQ(Find(QStringLiteral("Маркировка и клеймение/Знак"))->Help, 150);
    EXPECT_EQ(Find(QStringLiteral("Маркировка и клеймение/Знак/Размер знака"))->Help, 10);
    EXPECT_EQ(Find(QStringLiteral("Отверстия/Линии"))->Help, 12);
    EXPECT_EQ(Find(QStringLiteral("Отверстия/Линии/Слой"))->Hint, QStringLiteral("Настройка слоев"));
}

TEST_F(VeldorInspectorTest, ValueTexts)
{
    // 211 is shown as "2.11 mm" below.
    opt->Holes.Lines.Weight = 211;
    opt->Holes.Axes.Lines.Weight = 7; // no step of the table: empty
    opt->Sections.Lines.Color = 300;  // from a file: shown as the number
    struct Case {
        const char* path;
        const char* shown;
    };
    // A null text only requires the row to exist.
    const Case cases[] = {
        {"Слои", "5"},
        {"Текстовые стили", "3"},
        {"Материалы", "280"},
        {"Точность", "0.00"},
        {"Запрашивать подтверждение", "1"},
        {"Основная надпись/Список видов документов", nullptr},
        {"Основная надпись/Цвет подсветки", "204.255.204"},
        {"Основная надпись/Размер списков", "8"},
        {"Осевые линии/Резьба/Начальный угол", "60"},
        {"Осевые линии/Резьба/Конечный угол", "345"},
        {"Размеры/Пробелы", "10111101"},
        {"Отверстия/Линии/Слой", "ОСНОВНОЙ"},
        {"Отверстия/Линии/Цвет", "ПоСлою"},
        {"Отверстия/Линии/Линия", "ByLayer"},
        {"Отверстия/Линии/Вес", "2.11 mm"},
        {"Отверстия/Оси/Слой/Вес", ""},
        {"Виды, разрезы, сечения/Слой/Цвет", "300"},
        {"Выноски/Текст/Слой/Вес", "ByLayer"},
        {"Выноски/Текст/Стиль", "БАЗОВЫЙ"},
        {"Выноски/Префикс номера пункта", "п."},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        if (!c.shown) {
            EXPECT_NE(Shown(path), QStringLiteral("<no row>")) << c.path;
            continue;
        }
        EXPECT_EQ(Shown(path), QString::fromUtf8(c.shown)) << c.path;
    }
    // Count rows show the size of the list behind them.
    EXPECT_EQ(Shown(QStringLiteral("Соответствие типов линий")), QString::number(opt->LineTypesMap->List().size()));
    EXPECT_EQ(Shown(QStringLiteral("Шероховатость/Список методов")),
              QString::number(opt->Roughness.MethodsList.size()));
}

TEST_F(VeldorInspectorTest, ColourRowsTakeNamesAndRefuseNumbersOutsideTheIndex)
{
    const QString row = QStringLiteral("Выноски/Выноска/Слой/Цвет");
    int& color = opt->Leaders.Leader.Lines.Color;
    struct Case {
        const char* typed;
        int stored;
    };
    // Each case starts from the value the case before it left. A number outside 0..256, such as
    // 300, -1, 257 or 2147483647, is refused and leaves that value (255, 255, 256 and 5
    // respectively). Names match without regard to case. Text that is neither a number nor a name,
    // the empty string included, stores 7.
    const Case cases[] = {
        {"ПоБлоку", 0},   {"1", 1}, {"ByBlock", 0},    {"ByLayer", 256}, {"255", 255}, {"300", 255},
        {"-1", 255},      {"0", 0}, {"ПоСлою", 256},   {"abc", 7},       {"256", 256}, {"257", 256},
        {"bylayer", 256}, {"5", 5}, {"2147483647", 5}, {"", 7},
    };
    for (const Case& c : cases) {
        Type(row, QString::fromUtf8(c.typed));
        EXPECT_EQ(color, c.stored) << c.typed;
    }
}

TEST_F(VeldorInspectorTest, EditsThroughTheRangeWriters)
{
    FormatSettings().DecimalSeparator = u'.';
    // 25 is outside the writer's range, so the default 8 stays; 12 is then accepted.
    Type(QStringLiteral("Основная надпись/Размер списков"), QStringLiteral("25"));
    EXPECT_EQ(opt->TitleBlock.ListCount(), 8);
    Type(QStringLiteral("Основная надпись/Размер списков"), QStringLiteral("12"));
    EXPECT_EQ(opt->TitleBlock.ListCount(), 12);
    // A non-number raises EConvertError and leaves 12 in place.
    EXPECT_THROW(Type(QStringLiteral("Основная надпись/Размер списков"), QStringLiteral("много")), EConvertError);
    EXPECT_EQ(opt->TitleBlock.ListCount(), 12);

    // Precision is stored as the position of the format in its list: 0.0000 has four decimals, so
    // it is stored as 4.
    Type(QStringLiteral("Точность"), QStringLiteral("0.0000"));
    EXPECT_EQ(int(opt->Precision), 4);
    Type(QStringLiteral("Осевые линии/Резьба/Начальный угол"), QStringLiteral("90"));
    // The start angle is stored as a sector index. The list runs from 0 in steps of 15 (entry 4 is
    // 60, entry 23 is 345), so 90 is stored as 6.
    EXPECT_EQ(opt->CenterLines.Thread.StartAngle, 6);
    Type(QStringLiteral("Основная надпись/Цвет подсветки"), QStringLiteral("1.2.3"));
    // The components are packed low byte first, so 1.2.3 becomes 1 + 2*256 + 3*65536 = 197121.
    EXPECT_EQ(opt->TitleBlock.HighlightColor, 1 + 2 * 256 + 3 * 65536);
    Type(QStringLiteral("Линия обрыва/Изгиб"), QStringLiteral("7.5"));
    EXPECT_EQ(double(opt->BreakLine.Bending), 7.5);
    // 70 is out of range and leaves 7.5.
    Type(QStringLiteral("Линия обрыва/Изгиб"), QStringLiteral("70"));
    EXPECT_EQ(double(opt->BreakLine.Bending), 7.5);
}

TEST(VeldorInspectorLists, ItemsAndNames)
{
    const TKroObjectInspectorTypeListInfo* precision =
        static_cast<const TKroObjectInspectorTypeListInfo*>(KroClassOf<TPrecisionList_INFO>());
    TKroStrings list;
    // The precision list holds nine formats, from "0." up to eight decimals, and the last item's
    // object is 8.
    precision->FillList(nullptr, list);
    ASSERT_EQ(list.Count(), 9);
    EXPECT_EQ(list.Strings.front(), QStringLiteral("0."));
    EXPECT_EQ(list.Strings.back(), QStringLiteral("0.00000000"));
    EXPECT_EQ(list.Objects.back(), 8);

    list.Clear();
    KroClassOf<TThreadSectorList_INFO>()->FillList(nullptr, list);
    ASSERT_EQ(list.Count(), 24);
    EXPECT_EQ(list.Strings[4], QStringLiteral("60"));
    EXPECT_EQ(list.Strings.back(), QStringLiteral("345"));

    list.Clear();
    KroClassOf<TLwtList_INFO>()->FillList(nullptr, list);
    ASSERT_EQ(list.Count(), 25);
    EXPECT_EQ(list.Strings.back(), QStringLiteral("Default"));
    EXPECT_EQ(list.Objects.back(), -3);
    list.Clear();
    // The extended weight list has two items more than the plain one, which ends with Default
    // (object -3); the extended list ends with ByLayer.
    KroClassOf<TLwtExtList_INFO>()->FillList(nullptr, list);
    ASSERT_EQ(list.Count(), 27);
    EXPECT_EQ(list.Strings.back(), QStringLiteral("ByLayer"));

    // Each of these types must be found by its name.
    for (const char* name :
         {"TLwtList",       "TLwtExtList",     "TLwtExtDialog",     "TLineTypesDialog", "TColorDlg",
          "TLayersOpt",     "TTextStylesOpt",  "TLineTypesMap",     "TNameValueList",   "TStrListOpt",
          "TMaterialsOpt",  "TAxesOpt",        "TThreadSectorList", "TThreadOpt",       "TFillOpt",
          "TLineOpt",       "TCenterLinesOpt", "THolesOpt",         "TBreakLineOpt",    "TLeadersOpt",
          "TSectionsOpt",   "TTextOpt",        "TLeaderOpt",        "TParentSymbolOpt", "TSectSymbolOpt",
          "TLeadSymbolOpt", "TPosOpt",         "TLabelingOpt",      "TRoughnessOpt",    "TFormatsOpt",
          "TColorRGB",      "TTitleBlockOpt",  "TPrecisionList",    "TVeldorOpt"})
        EXPECT_NE(KroFindTypeInfo(QString::fromLatin1(name)), nullptr) << name;
    // Reached only as nested descriptors.
    EXPECT_EQ(KroFindTypeInfo(QStringLiteral("TDimSpacesDialog")), nullptr);
    EXPECT_EQ(KroFindTypeInfo(QStringLiteral("TDimEditOpt")), nullptr);

    // Tag -2, the tag of the line type map row, has captions, while -3 and 0 have none.
    EXPECT_EQ(NameValueCaptions(-2)->ValueTitle, QStringLiteral("Русский"));
    EXPECT_EQ(NameValueCaptions(-3), nullptr);
    EXPECT_EQ(NameValueCaptions(0), nullptr);
}

} // namespace
