// Values typed or set into the rows of the settings tree, by kind of row: what is stored, what the row
// shows afterwards and what the status bar would say.
#include "SettingsTree.h"

#include "support/DrawnEntities.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace settingstest;

struct EditCase {
    const char* path;
    const char* typed; // null: Integer goes in as check boxes, swatches and pickers set it
    int integer;
    const char* status; // what the status bar says: empty, or "Error: " and the message
    const char* shown;  // the row afterwards, two decimals
    double stored;      // the option afterwards
    std::function<double(const TVeldorOpt&)> option;
};

// clang-format off
const EditCase EditCases[] = {
    // Floats: stored within the range only; letters read as 0.
    {"Leaders.TextGap", "2.5", 0, "", "2.50", 2.5, [](auto& o) { return o.Leaders.TextGap; }},
    {"Leaders.TextGap", "150", 0, "", "1.50", 1.5, [](auto& o) { return o.Leaders.TextGap; }},
    {"Leaders.TextGap", "100", 0, "", "100.00", 100, [](auto& o) { return o.Leaders.TextGap; }},
    {"Sections.StepLen", "abc", 0, "", "8.00", 8, [](auto& o) { return o.Sections.StepLen; }},
    {"Sections.Text.Oblique", "-85", 0, "", "-85.00", -85, [](auto& o) { return o.Sections.Text.Oblique; }},
    {"Sections.Text.Oblique", "-85.5", 0, "", "0.00", 0, [](auto& o) { return o.Sections.Text.Oblique; }},
    {"DimEdit.Scale", "0.05", 0, "", "0.60", 0.6, [](auto& o) { return o.DimEdit.Scale; }},
    {"DimEdit.Scale", "2", 0, "", "2.00", 2, [](auto& o) { return o.DimEdit.Scale; }},
    {"Formats.InsPntX", "1e9", 0, "", "1000000000.00", 1e9, [](auto& o) { return o.Formats.InsPntX; }},
    {"Formats.InsPntX", "1.5e9", 0, "", "0.00", 0, [](auto& o) { return o.Formats.InsPntX; }},
    // A whole number with a range: refused silently; letters are a conversion error.
    {"TitleBlock.ListCount", "12", 0, "", "12", 12, [](auto& o) { return o.TitleBlock.ListCount(); }},
    {"TitleBlock.ListCount", "25", 0, "", "8", 8, [](auto& o) { return o.TitleBlock.ListCount(); }},
    {"TitleBlock.ListCount", "3", 0, "", "8", 8, [](auto& o) { return o.TitleBlock.ListCount(); }},
    {"TitleBlock.ListCount", "abc", 0, "Error: 'abc' is not a valid integer value", "8", 8,
     [](auto& o) { return o.TitleBlock.ListCount(); }},
    // ACI colours: the two names in either language, letters as 7, numbers 0..256 only.
    {"Leaders.Leader.Lines.Color", "ByBlock", 0, "", "ПоБлоку", 0, [](auto& o) { return o.Leaders.Leader.Lines.Color; }},
    {"Leaders.Leader.Lines.Color", "ПоБлоку", 0, "", "ПоБлоку", 0, [](auto& o) { return o.Leaders.Leader.Lines.Color; }},
    {"Leaders.Leader.Lines.Color", "abc", 0, "", "7", 7, [](auto& o) { return o.Leaders.Leader.Lines.Color; }},
    {"Leaders.Leader.Lines.Color", "12", 0, "", "12", 12, [](auto& o) { return o.Leaders.Leader.Lines.Color; }},
    {"Leaders.Leader.Lines.Color", "0", 0, "", "ПоБлоку", 0, [](auto& o) { return o.Leaders.Leader.Lines.Color; }},
    {"Leaders.Leader.Lines.Color", "300", 0, "", "ПоСлою", 256, [](auto& o) { return o.Leaders.Leader.Lines.Color; }},
    {"Leaders.Leader.Lines.Color", "-1", 0, "", "ПоСлою", 256, [](auto& o) { return o.Leaders.Leader.Lines.Color; }},
    {"Holes.Lines.Color", nullptr, 30, "", "30", 30, [](auto& o) { return o.Holes.Lines.Color; }},
    // The highlight colour as red.green.blue.
    {"TitleBlock.HighlightColor", "255.0.0", 0, "", "255.0.0", 255, [](auto& o) { return o.TitleBlock.HighlightColor; }},
    {"TitleBlock.HighlightColor", "0,128,255", 0, "", "0.128.255", 128 * 256 + 255 * 65536,
     [](auto& o) { return o.TitleBlock.HighlightColor; }},
    {"TitleBlock.HighlightColor", "1.2", 0, "Error: '1.2' is not a valid color value", "204.255.204", 0xCCFFCC,
     [](auto& o) { return o.TitleBlock.HighlightColor; }},
    {"TitleBlock.HighlightColor", "256.0.0", 0, "Error: '256.0.0' is not a valid color value", "204.255.204", 0xCCFFCC,
     [](auto& o) { return o.TitleBlock.HighlightColor; }},
    // Thread angles by their degrees; a text that no entry has gives the first entry.
    {"CenterLines.Thread.StartAngle", "90", 0, "", "90", 6, [](auto& o) { return o.CenterLines.Thread.StartAngle; }},
    {"Holes.Thread.EndAngle", "0", 0, "", "0", 0, [](auto& o) { return o.Holes.Thread.EndAngle; }},
    {"Holes.Thread.EndAngle", "17", 0, "", "0", 0, [](auto& o) { return o.Holes.Thread.EndAngle; }},
    // Precision by its pattern, the same way.
    {"Precision", "0.0000", 0, "", "0.0000", 4, [](auto& o) { return quint8(o.Precision); }},
    {"Precision", "0.000000000", 0, "", "0.", 0, [](auto& o) { return quint8(o.Precision); }},
    // Check boxes, texts and the values a picker hands back.
    {"RequestConfirmOnDel", nullptr, 0, "", "[ ]", 0, [](auto& o) { return o.RequestConfirmOnDel; }},
    {"Formats.SetZoom", nullptr, 0, "", "[ ]", 0, [](auto& o) { return o.Formats.SetZoom; }},
    {"Leaders.ItemsPrefix", "пп.", 0, "", "пп.", 3, [](auto& o) { return o.Leaders.ItemsPrefix.size(); }},
    {"Positions.Leader.Lines.Weight", nullptr, 50, "", "0.50 mm", 50, [](auto& o) { return o.Positions.Leader.Lines.Weight; }},
    {"Positions.Leader.Lines.Weight", nullptr, -2, "", "ByBlock", -2, [](auto& o) { return o.Positions.Leader.Lines.Weight; }},
    {"DimEdit.Spaces", nullptr, 1, "", "00000001", 1, [](auto& o) { return o.DimEdit.Spaces; }},
    {"DimEdit.Spaces", nullptr, 255, "", "11111111", 255, [](auto& o) { return o.DimEdit.Spaces; }},
};
// clang-format on

TEST(RowEdits, ByKindOfRow)
{
    for (const EditCase& c : EditCases) {
        SCOPED_TRACE(QStringLiteral("%1 <- %2")
                         .arg(QLatin1String(c.path), c.typed ? QString::fromUtf8(c.typed) : QString::number(c.integer))
                         .toStdString());
        DefaultTree tree;
        const PKroObjectInspectorPropertyInfo row = FindRow(tree.Walker, QString::fromLatin1(c.path));
        ASSERT_NE(row, nullptr);
        QString status;
        if (c.typed)
            status = TypeInto(tree.Walker, *row, QString::fromUtf8(c.typed));
        else
            tree.Walker.SetIntegerValue(row, c.integer);
        EXPECT_EQ(status, QString::fromUtf8(c.status));
        EXPECT_EQ(c.option(tree.Opt()), c.stored);
        // The row as a rebuild after the edit shows it.
        const PKroObjectInspectorPropertyInfo again = FindRow(tree.Walker, QString::fromLatin1(c.path));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(ShownValue(tree.Walker, *again, 2), QString::fromUtf8(c.shown));
    }
}

// Precision decides the decimals of every float row once the rows are rebuilt.
TEST(RowEdits, PrecisionSetsTheDecimalsOfEveryFloatRow)
{
    DefaultTree tree;
    EXPECT_EQ(TypeInto(tree.Walker, *FindRow(tree.Walker, QStringLiteral("Precision")), QStringLiteral("0.0000")),
              QString());
    ASSERT_EQ(int(tree.Opt().Precision), 4);
    int floats = 0;
    for (const WalkedRow& row : WalkAll(tree.Walker)) {
        if (row.Info.Kind != pkFloat)
            continue;
        ++floats;
        const QString shown = ShownValue(tree.Walker, row.Info, tree.Opt().Precision);
        EXPECT_EQ(shown.size() - shown.indexOf(u'.') - 1, 4) << row.Path.toStdString() << " " << shown.toStdString();
    }
    EXPECT_EQ(floats, 69); // 23 line-type scales, 15 text sizes and 31 distances of the groups
    EXPECT_EQ(ShownValue(tree.Walker, *FindRow(tree.Walker, QStringLiteral("BreakLine.Lines.Scale")), 4),
              QStringLiteral("1.0000"));
    EXPECT_EQ(ShownValue(tree.Walker, *FindRow(tree.Walker, QStringLiteral("DimEdit.Scale")), 4),
              QStringLiteral("0.6000"));
}

// The lists the drop-down rows offer.
TEST(RowEdits, DropDownLists)
{
    DefaultTree tree;
    TKroStrings angles;
    tree.Walker.FillList(FindRow(tree.Walker, QStringLiteral("Holes.Thread.StartAngle")), angles);
    ASSERT_EQ(angles.Count(), 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(angles.Strings[i], QString::number(15 * i));
        EXPECT_EQ(angles.Objects[i], i);
    }
    TKroStrings decimals;
    tree.Walker.FillList(FindRow(tree.Walker, QStringLiteral("Precision")), decimals);
    ASSERT_EQ(decimals.Count(), 9);
    EXPECT_EQ(decimals.Strings.front(), QStringLiteral("0."));
    EXPECT_EQ(decimals.Strings[3], QStringLiteral("0.000"));
    EXPECT_EQ(decimals.Strings.back(), QStringLiteral("0.00000000"));
    EXPECT_EQ(decimals.Objects.back(), 8);
}

// Values the options file gave that a row cannot name are shown as they are, without an error.
TEST(RowEdits, StoredValuesOutsideTheTables)
{
    DefaultTree tree;
    tree.Opt().Leaders.Leader.Lines.Weight = 7;
    tree.Opt().Leaders.Leader.Lines.Color = 300;
    tree.Opt().CenterLines.Thread.StartAngle = 30;
    EXPECT_EQ(ShownValue(tree.Walker, *FindRow(tree.Walker, QStringLiteral("Leaders.Leader.Lines.Weight")), 2),
              QString());
    EXPECT_EQ(ShownValue(tree.Walker, *FindRow(tree.Walker, QStringLiteral("Leaders.Leader.Lines.Color")), 2),
              QStringLiteral("300"));
    EXPECT_EQ(ShownValue(tree.Walker, *FindRow(tree.Walker, QStringLiteral("CenterLines.Thread.StartAngle")), 2),
              QString());
}

} // namespace
