// The pickers and editors the option rows open: what OK writes, that Cancel writes nothing, the help
// the editors are given, and what an editor that raises leaves behind.
#include "Inspector/KroObjectInspectorTypes.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "settings/InspectorPath.h"
#include "settings/MaterialsLibrary.h"
#include "settings/VeldorInspector.h"
#include "support/DialogScript.h"
#include "support/HostSession.h"

#include <QFile>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Turns editor script lines into queued dialog answers. Each line is parsed into the pending
// answer; when a line finishes an answer, that answer is queued and pending starts empty again. If
// a line fails to parse, ASSERT_TRUE returns from this function only, so the lines after it are
// never queued.
void Queue(const std::vector<const char*>& Lines)
{
    forms::DialogAnswer pending;
    for (const char* line : Lines) {
        bool finished = false;
        QString error;
        ASSERT_TRUE(forms::ReadDialogLine(QString::fromUtf8(line), pending, &finished, &error)) << line;
        if (finished)
            forms::QueueDialogAnswer(std::exchange(pending, {}));
    }
}

class InspectorDialogs : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        forms::ClearDialogAnswers();
        forms::ClearHelpLog();
        // CreateOptions fills the global VeldorOpt that the walker inspects. The line type map and
        // ModuleFileName are saved here so that TearDown can restore them.
        CreateOptions();
        ASSERT_NE(VeldorOpt->LineTypesMap, nullptr);
        savedMap = VeldorOpt->LineTypesMap->List();
        savedModule = ModuleFileName;
        walker.SetTheObject(TKroObject(VeldorOpt));
    }
    void TearDown() override
    {
        forms::ClearDialogAnswers();
        // Restores the module path, which the materials test points into the scratch folder.
        ModuleFileName = savedModule;
        // The map belongs to the session, not to the options: leave it as it was for the next test.
        if (VeldorOpt && VeldorOpt->LineTypesMap)
            VeldorOpt->LineTypesMap->SetList(savedMap);
        // The walker is detached before the host session ends.
        walker.SetTheObject({});
        HostSession::TearDown();
    }

    PKroObjectInspectorPropertyInfo Find(const QString& Path) { return testsupport::FindRow(walker, Path); }
    QString Shown(const QString& Path) { return walker.GetStringValue(Find(Path)); }

    QStringList savedMap;
    QString savedModule;
    TKroObjectInspectorObjectInfo walker;
};

TEST_F(InspectorDialogs, OkWritesTheRowAndCancelNothing)
{
    struct Case {
        const char* path;
        std::vector<const char*> steps; // the editor's answers before OK or Cancel
        const char* afterOk;            // the row's text after OK
        int help;                       // the context the editor's help button opens; 0: not pressed
    };
    const Case cases[] = {
        {"Выноски/Выноска/Слой/Цвет", {"press AcColorGrid1[44]"}, "44", 0},
        {"Выноски/Выноска/Слой/Цвет", {"press btnByBlock"}, "ПоБлоку", 0},
        {"Выноски/Выноска/Слой/Линия", {"press lvLineTypes[HIDDEN]"}, "HIDDEN", 0},
        {"Выноски/Выноска/Слой/Вес", {"lbLineWeight=0.35 mm"}, "0.35 mm", 0},
        {"Выноски/Выноска/Слой/Слой", {"press dgLayers[2,0]"}, "ОСИ", 0},
        {"Выноски/Текст/Стиль", {"press dgTxtStyles[0,0]"}, "STANDARD", 0},
        {"Размеры/Пробелы", {"press imSpaces[0]", "press imSpaces[7]"}, "00111100", 0},
        {"Слои", {"press miAdd"}, "6", 0},
        {"Текстовые стили", {"press miAdd"}, "4", 0},
        {"Шероховатость/Список методов", {"edItem=новый", "press btnAdd"}, nullptr, 0},
        {"Основная надпись/Список видов документов", {"press btnHelp", "press miAdd"}, nullptr, 80},
        {"Соответствие типов линий", {"press btnHelp", "press miAdd"}, nullptr, 50},
    };
    // Every case edits the same options object in order, so later rows overwrite earlier ones. The
    // colour ends at 0 because the ByBlock case runs after the 44 case.
    for (const Case& c : cases) {
        // Cancel runs first, so its check compares against the value from before this case's OK;
        // OK then runs on the same row.
        for (const bool ok : {false, true}) {
            const QString path = QString::fromUtf8(c.path);
            PKroObjectInspectorPropertyInfo row = Find(path);
            ASSERT_NE(row, nullptr) << c.path;
            const QString before = walker.GetStringValue(row);
            // The layer count is recorded as well, so a Cancel that still added a layer through
            // any editor is caught.
            const QString layersBefore = Shown(QStringLiteral("Слои"));
            std::vector<const char*> lines = c.steps;
            lines.push_back(ok ? "press btnOk" : "press btnCancel");
            Queue(lines);
            forms::ClearHelpLog();
            row = Find(path); // Shown walked on: find the row again
            walker.ShowDialog(nullptr, row, {});
            // Every queued answer must have been taken; an answer left over means the editor
            // closed before its scripted steps ran out.
            EXPECT_FALSE(forms::HasDialogAnswer()) << c.path;
            forms::ClearDialogAnswers();
            const QString after = Shown(path);
            if (!ok) {
                EXPECT_EQ(after, before) << c.path;
                EXPECT_EQ(Shown(QStringLiteral("Слои")), layersBefore) << c.path;
            } else if (c.afterOk) {
                EXPECT_EQ(after, QString::fromUtf8(c.afterOk)) << c.path;
            } else {
                // Rows with a null afterOk show a count, and one added item raises it by one, for
                // example Слои from 5 to 6.
                EXPECT_EQ(after, QString::number(before.toInt() + 1)) << c.path;
            }
            // Pressing btnHelp in the editor must log exactly one help call, carrying the row's
            // context.
            if (c.help) {
                ASSERT_EQ(forms::HelpLog().size(), 1u) << c.path;
                EXPECT_EQ(forms::HelpLog()[0].context, c.help) << c.path;
            }
        }
    }
    // Each edit reached the options the rows stand for.
    EXPECT_EQ(VeldorOpt->Leaders.Leader.Lines.Color, 0);
    EXPECT_EQ(VeldorOpt->Leaders.Leader.Lines.LType, QStringLiteral("HIDDEN"));
    // 0.35 mm picked from the list is stored as 35.
    EXPECT_EQ(VeldorOpt->Leaders.Leader.Lines.Weight, 35);
    EXPECT_EQ(VeldorOpt->Leaders.Leader.Lines.Layer, QStringLiteral("ОСИ"));
    EXPECT_EQ(VeldorOpt->Leaders.Text.Style, QStringLiteral("STANDARD"));
    // The spaces row starts as 10111101 (189). Pressing imSpaces[0] and imSpaces[7] flips the
    // first and last places, giving 00111100, which is 189 with bits 0 and 7 cleared.
    EXPECT_EQ(VeldorOpt->DimEdit.Spaces, 189 ^ 0x81);
    // The new method ends up first in the list.
    EXPECT_EQ(VeldorOpt->Roughness.MethodsList.value(0), QStringLiteral("новый"));
    // Exactly one pair was added through the line type map editor.
    EXPECT_EQ(VeldorOpt->LineTypesMap->List().size(), savedMap.size() + 1);
}

TEST_F(InspectorDialogs, MaterialsRowShowsTheLibrarysCount)
{
    // Puts the module file in the scratch folder, beside the Materials.xml written below, which
    // the Материалы row's editor then reads.
    ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
    TMaterialTree tree;
    TMaterialItem* steels = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
    // Two entries sit under one group, and the count shown afterwards is 2, so the group itself is
    // not counted.
    tree.Insert(steels, TMaterialAttach::LastChild, {"Сталь 10 ГОСТ 1050-2013", {}, {}, {}, {}, 5, 0.8});
    tree.Insert(steels, TMaterialAttach::LastChild, {"Сталь 20 ГОСТ 1050-2013", {}, {}, {}, {}, 5, 0.8});
    QFile file(dir.filePath(QStringLiteral("Materials.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MaterialsToXml(tree));
    file.close();

    // Until the editor opens the library, the row still shows the default count.
    EXPECT_EQ(Shown(QStringLiteral("Материалы")), QStringLiteral("280"));
    // The library editor's only scripted step is to close.
    testsupport::QueueDialogScript({"close"});
    walker.ShowDialog(nullptr, Find(QStringLiteral("Материалы")), {});
    EXPECT_EQ(Shown(QStringLiteral("Материалы")), QStringLiteral("2"));

    // A damaged library raises to the dialog and leaves the count.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<MaterialsTree-1.0>\n<Item TL=\"x\">\n</MaterialsTree-1.0>");
    file.close();
    // The malformed file's error passes out of ShowDialog as automation::Exception, and the count
    // read earlier stays.
    EXPECT_THROW(walker.ShowDialog(nullptr, Find(QStringLiteral("Материалы")), {}), automation::Exception);
    EXPECT_EQ(VeldorOpt->MaterialsCount, 2);
    // Leaves the answer queue empty for the next test.
    forms::ClearDialogAnswers();
}

TEST_F(InspectorDialogs, LayerRowsEditTheOptionsTables)
{
    // The root's row edits its own table; a line group's row edits the open command's table.
    testsupport::QueueDialogScript({"press miAdd", "press btnOk"});
    // Adding a layer in the root's table gives six layers, up from the default five.
    walker.ShowDialog(nullptr, Find(QStringLiteral("Слои")), {});
    ASSERT_EQ(VeldorOpt->Layers.Count(), 6);
    const QString added = VeldorOpt->Layers.GetLayer(0).Name; // a new row goes before the current one
    testsupport::QueueDialogScript({"press dgLayers[0,0]", "press btnOk"});
    // dgLayers[0,0] picks the first layer of the table the root row has just changed, which shows
    // that the line group's picker reads that same table.
    walker.ShowDialog(nullptr, Find(QStringLiteral("Осевые линии/Оси/Слой/Слой")), {});
    EXPECT_EQ(VeldorOpt->CenterLines.Axes.Lines.Layer, added);
    EXPECT_FALSE(forms::HasDialogAnswer());
}

} // namespace
