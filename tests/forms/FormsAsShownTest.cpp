// Every dialog the library opens, shown and focused as the user gets it: its client size, its place on
// the screen, the control that has the focus and the row, entry or values it opens on.

#include "commands/FillSectorCombo.h"
#include "commands/UfrmAxes.h"
#include "commands/UfrmBreakLine.h"
#include "commands/UfrmHatchScale.h"
#include "commands/UfrmHoles.h"
#include "commands/UfrmLabeling.h"
#include "commands/UfrmLeaders.h"
#include "commands/UfrmLineScale.h"
#include "commands/UfrmPositions.h"
#include "commands/UfrmRoughness.h"
#include "commands/UfrmSection.h"
#include "dimtext/UdmFits.h"
#include "dimtext/UfrmAcCharMap.h"
#include "dimtext/UfrmSelFit.h"
#include "fits/FitsFile.h"
#include "settings/UfrmEditDimSpaces.h"
#include "settings/UfrmEditList.h"
#include "settings/UfrmEditMaterials.h"
#include "settings/UfrmEditNameValueList.h"
#include "settings/UfrmLayersSettings.h"
#include "settings/UfrmSelectColor.h"
#include "settings/UfrmSelectFont.h"
#include "settings/UfrmSelectLT.h"
#include "settings/UfrmSelectLW.h"
#include "settings/UfrmSettings.h"
#include "settings/UfrmTxtStylesSettings.h"
#include "settings/ulxDrawGrid.h"
#include "sheets/UfrmFormats.h"
#include "sheets/UfrmTitleBlock.h"
#include "support/CommandSession.h"
#include "support/OptionsImage.h"
#include "support/ShownForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace Qt::StringLiterals;
using automation::Variant;

class FormsAsShown : public testsupport::CommandSession {
protected:
    void SetUp() override
    {
        CommandSession::SetUp();
        options = std::make_unique<TVeldorOpt>(iniFile);
        dmFits = new TdmFits;
        TMaterialTree tree;
        TMaterialItem* steels = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
        tree.Insert(steels, TMaterialAttach::LastChild, {"Сталь 45 ГОСТ 1050-2013", {}, {}, {}, {}, 5, 0.8});
        QFile library(materials.filePath(QStringLiteral("Materials.xml")));
        ASSERT_TRUE(library.open(QIODevice::WriteOnly));
        library.write(MaterialsToXml(tree));
    }

    void TearDown() override
    {
        delete dmFits;
        dmFits = nullptr;
        VeldorOpt = nullptr;
        CommandSession::TearDown();
    }

    // The session's options for the pickers; a command dialog makes its own while it lives.
    std::unique_ptr<TVeldorOpt> options;
    QTemporaryDir materials;
};

template <class T> std::unique_ptr<forms::Form> Made(const std::function<void(T&)>& Open = {})
{
    auto form = std::make_unique<T>();
    if (Open)
        Open(*form);
    return form;
}

// The checks on what a form opens with, after it is shown.
using Opens = std::function<void(forms::Form&)>;

TEST_F(FormsAsShown, ClientSizeFirstFocusAndWhatEachFormOpensOn)
{
    struct Row {
        const char* form;
        std::function<std::unique_ptr<forms::Form>()> open; // as its command, row or parent form opens it
        std::optional<QSize> client;                        // none: not given for the form
        const char* focus;                                  // the control with the focus; null: not given for the form
        Opens opens;
    };
    const Row rows[] = {
        // Settings and pickers.
        {"settings",
         [] { return Made<TfrmSettings>([](auto& f) { f.SetObject(VeldorOpt); }); },
         QSize(712, 526),
         nullptr,
         {}},
        {"colour", [] { return Made<TfrmSelectColor>([](auto& f) { f.Open(3, false); }); }, QSize(393, 420), nullptr,
         [](forms::Form& f) { EXPECT_EQ(static_cast<TfrmSelectColor&>(f).SelColor(), 3); }},
        {"line type",
         [] { return Made<TfrmSelectLT>([](auto& f) { f.Open(QStringLiteral("CONTINUOUS"), false); }); },
         QSize(603, 330),
         nullptr,
         {}},
        {"line weight",
         [] { return Made<TfrmSelectLW>([](auto& f) { f.Open(QStringLiteral("Выберите вес линии:"), false, 50); }); },
         QSize(226, 350),
         nullptr,
         {}},
        {"layers",
         [] { return Made<TfrmLayersSettings>([](auto& f) { f.Open(VeldorOpt->Layers, QStringLiteral("оси")); }); },
         QSize(603, 330), "dgLayers",
         [](forms::Form& f) { EXPECT_EQ(static_cast<TfrmLayersSettings&>(f).CurrentLayer(), 2); }},
        {"layers on a missing name",
         [] { return Made<TfrmLayersSettings>([](auto& f) { f.Open(VeldorOpt->Layers, QStringLiteral("нет")); }); },
         QSize(603, 330), "dgLayers",
         [](forms::Form& f) { EXPECT_EQ(static_cast<TfrmLayersSettings&>(f).CurrentLayer(), -1); }},
        {"text styles",
         [] {
             return Made<TfrmTxtStylesSettings>(
                 [](auto& f) { f.Open(VeldorOpt->TextStyles, QStringLiteral("БАЗОВЫЙ")); });
         },
         QSize(603, 330), "dgTxtStyles",
         [](forms::Form& f) { EXPECT_EQ(static_cast<TfrmTxtStylesSettings&>(f).dgTxtStyles->Row(), 1); }},
        {"font",
         [] {
             return Made<TfrmSelectFont>([](auto& f) { f.Open(QStringLiteral("Шрифт:"), QStringLiteral("txt.shx")); });
         },
         QSize(226, 350),
         nullptr,
         {}},
        {"name/value list",
         [] {
             return Made<TfrmEditNameValueList>([](auto& f) {
                 f.Open(QStringLiteral("Имя"), QStringLiteral("Значение"), {QStringLiteral("a=1")}, 0);
             });
         },
         QSize(322, 354), "dgNameValueList",
         [](forms::Form& f) { EXPECT_EQ(static_cast<TfrmEditNameValueList&>(f).CurrentLine(), -1); }},
        {"string list",
         [] { return Made<TfrmEditList>([](auto& f) { f.Open({QStringLiteral("М1:1")}); }); },
         QSize(215, 265),
         "edItem",
         {}},
        {"dimension spaces",
         [] { return Made<TfrmEditDimSpaces>([](auto& f) { f.Open(5); }); },
         QSize(417, 114),
         nullptr,
         {}},
        {"materials library",
         [this] { return Made<TfrmEditMaterials>([this](auto& f) { f.Tune(materials.path(), true); }); },
         QSize(579, 458), "vtMaterials",
         [](forms::Form& f) { EXPECT_EQ(static_cast<TfrmEditMaterials&>(f).FocusedNode(), nullptr); }},
        {"materials picker",
         [this] {
             return Made<TfrmEditMaterials>([this](auto& f) {
                 f.SetWorkDir(materials.path());
                 f.edLeft->setText(QStringLiteral("Сталь 45 ГОСТ 1050-2012"));
                 f.LoadLibrary(f.LibraryFile());
             });
         },
         QSize(579, 458), "vtMaterials",
         [](forms::Form& f) {
             auto& m = static_cast<TfrmEditMaterials&>(f);
             ASSERT_NE(m.FocusedNode(), nullptr);
             EXPECT_EQ(m.FocusedNode()->Data.ATLeft, QStringLiteral("Сталь 45 ГОСТ 1050-2013"));
             EXPECT_EQ(m.edLeft->text(), QStringLiteral("Сталь 45 ГОСТ 1050-2012"));
         }},
        // Command dialogs, as their runners make them.
        {"roughness", [] { return Made<TfrmRoughness>(); }, QSize(353, 257), "btnOk", {}},
        {"item numbers", [] { return Made<TfrmPositions>(); }, QSize(311, 273), "memContent", {}},
        {"line-type scale", [] { return Made<TfrmLineScale>(); }, QSize(338, 96), nullptr, {}},
        {"hatch scale", [] { return Made<TfrmHatchScale>(); }, QSize(338, 96), nullptr, {}},
        {"axes", [] { return Made<TfrmAxes>(); }, QSize(338, 122), "btnOk", {}},
        {"holes", [] { return Made<TfrmHoles>(); }, QSize(338, 313), "btnOk",
         [](forms::Form& f) {
             auto& h = static_cast<TfrmHoles&>(f);
             EXPECT_FALSE(h.chbFill->isEnabled() || h.cbFillSector->isEnabled()) << "side view: no fill";
         }},
        {"break line", [] { return Made<TfrmBreakLine>(); }, QSize(338, 122), "btnOk", {}},
        {"character map",
         [] { return Made<TfrmAcCharMap>([](auto& f) { f.Open(QStringLiteral("DejaVu Sans"), 'A'); }); }, std::nullopt,
         "btnCancel", [](forms::Form& f) { EXPECT_EQ(static_cast<TfrmAcCharMap&>(f).CharNum(), 'A'); }},
        {"fits", [] { return std::unique_ptr<forms::Form>(std::make_unique<TfrmSelFit>(FitsFile(), TFitRec{})); },
         std::nullopt, nullptr,
         [](forms::Form& f) { EXPECT_LE(f.frameGeometry().width(), 1024) << "fits a 1024-pixel screen"; }},
        {"leaders", [] { return Made<TfrmLeaders>(); }, std::nullopt, "btnOk", {}},
        {"section", [] { return Made<TfrmSection>(); }, std::nullopt, "btnOk", {}},
        {"labeling", [] { return Made<TfrmLabeling>(); }, std::nullopt, "btnOk", {}},
        {"formats", [] { return Made<TfrmFormats>(); }, std::nullopt, "btnOk", {}},
        {"title block", [] { return Made<TfrmTitleBlock>(); }, std::nullopt, "btnOk", {}},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form);
        VeldorOpt = options.get();
        const auto form = row.open();
        testsupport::ShowForm(*form);
        if (row.client) {
            EXPECT_EQ(form->size(), *row.client);
        }
        // Opened by nothing else here, every form is centred on the screen; one larger than the test's
        // screen keeps its left top corner on it.
        const QRect frame = form->frameGeometry();
        if (frame.width() <= screen.width() && frame.height() <= screen.height()) {
            const QPoint off = frame.center() - screen.center();
            EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
        } else {
            EXPECT_TRUE(screen.contains(frame.topLeft()));
        }
        if (row.focus) {
            const QWidget* focus = QApplication::focusWidget();
            EXPECT_EQ(focus ? focus->objectName().toStdString() : std::string(), row.focus);
        }
        if (row.opens)
            row.opens(*form);
        form->hide();
    }
}

// Whether the focus is on the control or on a part of it (a grid's in-place editor).
bool FocusIn(const QWidget* control)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

// Tabs until the control has the focus; false when a round of the focus chain never reaches it.
bool TabInto(QWidget* control)
{
    for (int i = 0; i < 40 && !FocusIn(control); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return FocusIn(control);
}

// What the settings dialog gives back: the whole option tree and the row it stands on.
QString SettingsState(forms::Form& form)
{
    TKroObjectInspectorGrid& grid = *static_cast<TfrmSettings&>(form).ObjectInspector;
    QString row;
    for (int i = 0; i < grid.ItemCount(); ++i)
        if (grid.Item(i) == grid.SelectedInfo())
            row = grid.RowPath(i);
    return QString::fromUtf8(testsupport::OptionsImage(*VeldorOpt)) + u'@' + row;
}

TEST_F(FormsAsShown, KeyboardEntersAndLeavesEachListTableAndTreeWithoutChangingWhatOkGivesBack)
{
    struct Row {
        const char* form;
        std::function<std::unique_ptr<forms::Form>()> open;
        const char* control;
        std::function<QString(forms::Form&)> state; // what OK would give back
        int enter = forms::mrOk;                    // the default button's result
        // The form's only control: Tab and Shift+Tab come round to it.
        bool alone = false;
        // The answer for the form that Enter opens instead of pressing a default button.
        std::optional<forms::DialogAnswer> enterOpens;
    };
    const Row rows[] = {
        {"layers on a missing name",
         [] { return Made<TfrmLayersSettings>([](auto& f) { f.Open(VeldorOpt->Layers, QStringLiteral("нет")); }); },
         "dgLayers", [](forms::Form& f) { return QString::number(static_cast<TfrmLayersSettings&>(f).CurrentLayer()); }},
        {"layers on a name",
         [] { return Made<TfrmLayersSettings>([](auto& f) { f.Open(VeldorOpt->Layers, QStringLiteral("оси")); }); },
         "dgLayers", [](forms::Form& f) { return QString::number(static_cast<TfrmLayersSettings&>(f).CurrentLayer()); }},
        {"text styles on a missing name",
         [] {
             return Made<TfrmTxtStylesSettings>([](auto& f) { f.Open(VeldorOpt->TextStyles, QStringLiteral("нет")); });
         },
         "dgTxtStyles",
         [](forms::Form& f) { return QString::number(static_cast<TfrmTxtStylesSettings&>(f).dgTxtStyles->Row()); }},
        {"name/value list",
         [] {
             return Made<TfrmEditNameValueList>([](auto& f) {
                 f.Open(QStringLiteral("Имя"), QStringLiteral("Значение"), {QStringLiteral("a=1"), QStringLiteral("b=2")},
                        0);
             });
         },
         "dgNameValueList",
         [](forms::Form& f) { return QString::number(static_cast<TfrmEditNameValueList&>(f).CurrentLine()); }},
        {"string list",
         [] { return Made<TfrmEditList>([](auto& f) { f.Open({QStringLiteral("М1:1"), QStringLiteral("М1:2")}); }); },
         "lbList",
         [](forms::Form& f) {
             auto& l = static_cast<TfrmEditList&>(f);
             return l.Lines().join(u'|') + u'@' + QString::number(l.lbList->currentRow()) + u'@' + l.edItem->text();
         }},
        {"empty string list", [] { return Made<TfrmEditList>([](auto& f) { f.Open({}); }); }, "lbList",
         [](forms::Form& f) {
             auto& l = static_cast<TfrmEditList&>(f);
             return QString::number(l.lbList->currentRow()) + u'@' + l.edItem->text();
         }},
        {"font",
         [] {
             return Made<TfrmSelectFont>([](auto& f) { f.Open(QStringLiteral("Шрифт:"), QStringLiteral("txt.shx")); });
         },
         "lbFontNames", [](forms::Form& f) { return static_cast<TfrmSelectFont&>(f).NewFontName(); }},
        {"line type",
         [] { return Made<TfrmSelectLT>([](auto& f) { f.Open(QStringLiteral("CONTINUOUS"), false); }); },
         "lvLineTypes", [](forms::Form& f) { return QString::number(static_cast<TfrmSelectLT&>(f).SelectedRow()); }},
        {"line weight",
         [] { return Made<TfrmSelectLW>([](auto& f) { f.Open(QStringLiteral("Выберите вес линии:"), false, 50); }); },
         "lbLineWeight", [](forms::Form& f) { return QString::number(static_cast<TfrmSelectLW&>(f).NewWeight()); }},
        {"materials picker without a match",
         [this] {
             return Made<TfrmEditMaterials>([this](auto& f) {
                 f.SetWorkDir(materials.path());
                 f.LoadLibrary(f.LibraryFile());
             });
         },
         "vtMaterials",
         [](forms::Form& f) {
             auto& m = static_cast<TfrmEditMaterials&>(f);
             return QString::number(m.FocusedNode() != nullptr) + u'@' + m.edLeft->text();
         }},
        {"character map",
         [] { return Made<TfrmAcCharMap>([](auto& f) { f.Open(QStringLiteral("DejaVu Sans"), 'A'); }); }, "dgCharMap",
         [](forms::Form& f) { return QString::number(static_cast<TfrmAcCharMap&>(f).CharNum()); }, forms::mrCancel},
        {"formats", [] { return Made<TfrmFormats>(); }, "lbFormats",
         [](forms::Form& f) { return QString::number(static_cast<TfrmFormats&>(f).lbFormats->currentRow()); }},
        // No OK here: every edit goes straight into the options. Enter is the first row's, whose dialog
        // (the layer table) opens and is cancelled.
        {"settings", [] { return Made<TfrmSettings>([](auto& f) { f.SetObject(VeldorOpt); }); }, "ObjectInspector",
         SettingsState, forms::mrNone, true, forms::DialogAnswer{.button = QStringLiteral("btnCancel")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form);
        VeldorOpt = options.get();
        const auto form = row.open();
        testsupport::ShowForm(*form);
        auto* control = form->findChild<QWidget*>(QLatin1StringView(row.control));
        ASSERT_NE(control, nullptr);
        const QString before = row.state(*form);
        if (FocusIn(control) && !row.alone)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(TabInto(control)) << "Tab never reaches " << row.control;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(FocusIn(control), row.alone) << (row.alone ? "Tab leaves " : "Tab stays in ") << row.control;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_TRUE(FocusIn(control)) << "Shift+Tab comes back";
        if (!row.alone) {
            EXPECT_EQ(QApplication::focusWidget(), control);
        }
        if (row.enterOpens)
            forms::QueueDialogAnswer(*row.enterOpens);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents(); // a dialog asked for opens after the key
        EXPECT_EQ(form->ModalResult(), row.enter) << "Enter is the form's default button";
        EXPECT_FALSE(forms::HasDialogAnswer()) << "Enter opened no form";
        forms::ClearDialogAnswers();
        EXPECT_EQ(row.state(*form), before);
        form->hide();
    }
}

// The picture of the title block's material cell, as the form shows it.
QByteArray MaterialShown(forms::Form& form)
{
    const QImage cell = static_cast<TfrmTitleBlock&>(form).Picture().copy(TfrmTitleBlock::MaterialCell);
    return QByteArray(reinterpret_cast<const char*>(cell.constBits()), cell.sizeInBytes()).toBase64();
}

// The controls that only the mouse set, by keys alone: Tab reaches each, the arrows move in it and
// change nothing but where they stand (on a palette they choose the colour, as a click does), Space, a
// typed number or a key that opens the control's dialog sets what a click sets, Enter confirms and Esc
// cancels.
TEST_F(FormsAsShown, KeysAloneSetWhatTheMouseSets)
{
    struct Keys {
        const char* control = nullptr; // Tabbed into first; null: the focus stays
        QString typed;                 // typed there, then the keys
        std::vector<Qt::Key> keys;
        std::vector<forms::DialogAnswer> opens{}; // the answers for the forms the keys open
    };
    struct Row {
        const char* form;
        std::function<std::unique_ptr<forms::Form>()> open;
        std::vector<Keys> steps;
        std::function<QString(forms::Form&)> state;
        const char* before; // the state as the form opens; null: not compared
        const char* after;  // after the steps
        int result;         // after the last step
    };
    const auto colour = [](int Color, bool Extended) {
        return [=] { return Made<TfrmSelectColor>([=](auto& f) { f.Open(Color, Extended); }); };
    };
    const auto chosen = [](forms::Form& f) {
        auto& c = static_cast<TfrmSelectColor&>(f);
        return QStringLiteral("%1 %2").arg(c.SelColor()).arg(c.edColor->text());
    };
    const auto spaces = [](forms::Form& f) {
        auto& d = static_cast<TfrmEditDimSpaces&>(f);
        return QStringLiteral("%1 at %2").arg(d.Spaces()).arg(d.imSpaces->CurrentSlot());
    };
    // The sign's marks all off, whatever a form before left in the options file.
    const auto roughness = [this] {
        {
            TVeldorOpt saved(iniFile);
            saved.Roughness.Machining = rmNone;
            saved.Roughness.Around = saved.Roughness.Remaining = false;
        }
        return Made<TfrmRoughness>();
    };
    const auto marks = [](forms::Form&) {
        const TRoughnessOpt& r = VeldorOpt->Roughness;
        return QStringLiteral("%1 %2 %3").arg(int(r.Machining)).arg(int(r.Around)).arg(int(r.Remaining));
    };
    const auto picked = [](const char* node) {
        return std::vector<forms::DialogAnswer>{
            {.button = QString::fromUtf8(node), .verb = forms::DialogAnswer::Click}, {.button = u"btnOk"_s}};
    };
    const auto titleBlock = [this] {
        QFile::copy(materials.filePath(u"Materials.xml"_s),
                    QFileInfo(ModuleFileName).absolutePath() + u"/Materials.xml"_s);
        const Variant def = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), u"FMT"_s);
        def.Call(u"AddAttribute", 3.5, 32, QString(), Pt(0, -5), u"MATERIAL"_s, u"old"_s);
        const Variant ref = space.Call(u"InsertBlock", Pt(0, 0), u"FMT"_s, 1.0, 1.0, 1.0, 0.0);
        Variant codes, values;
        BuildFormatXData({u"Сталь"_s, {}, {}, {}, 1}, codes, values);
        ref.Call(u"SetXData", codes, values);
        auto form = std::make_unique<TfrmTitleBlock>();
        Answer({"pick 0,-5"});
        form->FSetEnable = true;
        EXPECT_TRUE(form->SelectBlock());
        form->FSetEnable = false;
        return std::unique_ptr<forms::Form>(std::move(form));
    };
    const auto material = [](forms::Form& f) { return QString::fromLatin1(MaterialShown(f)); };
    const char* steel = "vtMaterials[Стали/Сталь 45 ГОСТ 1050-2013]";
    const Row rows[] = {
        // The colour picker as the layer table opens it: on 7 in the main colours.
        {"colour: the palette by arrows, Enter on it",
         colour(7, false),
         {{"AcColorGrid1", {}, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down}}, {nullptr, {}, {Qt::Key_Return}}},
         chosen, "7 7", "26 26", forms::mrOk},
        {"colour: the main colours by arrows, Tab to OK and Enter",
         colour(7, false),
         {{"AcColorLine1", {}, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Right}},
          {"btnOk", {}, {Qt::Key_Return}}},
         chosen, "7 7", "9 9", forms::mrOk},
        {"colour: a typed number and Enter, then Enter on OK",
         colour(7, false),
         {{"edColor", u"3"_s, {Qt::Key_Return}}, {"btnOk", {}, {Qt::Key_Return}}},
         chosen, "7 7", "3 3", forms::mrOk},
        {"colour: a typed number, Tab to OK and Space",
         colour(7, false),
         {{"edColor", u"42"_s, {}}, {"btnOk", {}, {Qt::Key_Space}}},
         chosen, "7 7", "42 42", forms::mrOk},
        {"colour: Enter in the edit does not close", colour(44, true), {{"edColor", u"ByLayer"_s, {Qt::Key_Return}}},
         chosen, "44 44", "256 ПоСлою", forms::mrNone},
        {"colour: Esc after the arrows cancels",
         colour(7, true),
         {{"AcColorGrid1", {}, {Qt::Key_Down}}, {nullptr, {}, {Qt::Key_Escape}}},
         chosen, "7 7", "18 18", forms::mrCancel},
        {"colour: Enter on Cancel cancels", colour(7, true), {{"btnCancel", {}, {Qt::Key_Return}}}, chosen, "7 7",
         "7 7", forms::mrCancel},
        // Slot 0 is bit 7, slot 1 bit 6.
        {"spaces: the arrows move, change nothing",
         [] { return Made<TfrmEditDimSpaces>([](auto& f) { f.Open(5); }); },
         {{"imSpaces", {}, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_End, Qt::Key_Home}}},
         spaces, "5 at 0", "5 at 0", forms::mrNone},
        {"spaces: Space flips the slot, Enter on OK",
         [] { return Made<TfrmEditDimSpaces>([](auto& f) { f.Open(5); }); },
         {{"imSpaces", {}, {Qt::Key_Space, Qt::Key_Right, Qt::Key_Space, Qt::Key_End, Qt::Key_Space}},
          {"btnOk", {}, {Qt::Key_Return}}},
         spaces, "5 at 0", "196 at 7", forms::mrOk},
        {"spaces: Esc cancels",
         [] { return Made<TfrmEditDimSpaces>([](auto& f) { f.Open(5); }); },
         {{"imSpaces", {}, {Qt::Key_Space, Qt::Key_Escape}}}, spaces, "5 at 0", "133 at 0", forms::mrCancel},
        // The marks in the preview's order: machining bar, without-machining circle, all around,
        // remaining surfaces.
        {"roughness: the arrows move, change nothing",
         roughness,
         {{"pbSign", {}, {Qt::Key_Right, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Left}}},
         marks, "0 0 0", "0 0 0", forms::mrNone},
        {"roughness: Space on each mark, Enter is OK",
         roughness,
         {{"pbSign", {}, {Qt::Key_Right, Qt::Key_Space, Qt::Key_Right, Qt::Key_Space, Qt::Key_Right, Qt::Key_Space}},
          {nullptr, {}, {Qt::Key_Return}}},
         marks, "0 0 0", "2 1 1", forms::mrOk},
        {"roughness: the machining bar by Space",
         roughness,
         {{"pbSign", {}, {Qt::Key_Space}}}, marks, "0 0 0", "1 0 0", forms::mrNone},
        // The material cell opens the library on Enter and on F2; the library's pick redraws the cell.
        {"title block: F2 on the material cell picks",
         titleBlock,
         {{"pnlMaterial", {}, {Qt::Key_F2}, picked(steel)}},
         material, nullptr, nullptr, forms::mrNone},
        {"title block: Enter on the material cell, the library cancelled",
         titleBlock,
         {{"pnlMaterial", {}, {Qt::Key_Return}, {{.button = u"btnCancel"_s}}}},
         material, nullptr, nullptr, forms::mrNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form);
        NewDrawing();
        VeldorOpt = options.get();
        const auto form = row.open();
        testsupport::ShowForm(*form);
        const QString before = row.state(*form);
        if (row.before) {
            EXPECT_EQ(before, QString::fromUtf8(row.before));
        }
        for (const Keys& step : row.steps) {
            if (step.control) {
                auto* control = form->findChild<QWidget*>(QLatin1StringView(step.control));
                ASSERT_NE(control, nullptr) << step.control;
                ASSERT_TRUE(TabInto(control)) << "Tab never reaches " << step.control;
            }
            if (!step.typed.isEmpty()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier); // over what it shows
                QTest::keyClicks(QApplication::focusWidget(), step.typed);
            }
            for (const forms::DialogAnswer& answer : step.opens)
                forms::QueueDialogAnswer(answer);
            for (Qt::Key key : step.keys) {
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                QTest::keyClick(QApplication::focusWidget(), key);
                QCoreApplication::sendPostedEvents(); // a dialog asked for opens after the key
            }
            EXPECT_FALSE(forms::HasDialogAnswer()) << "the keys opened the form answered";
            forms::ClearDialogAnswers();
        }
        // VELDOR_FORM_PICTURES=DIR keeps a picture of the form after the keys, its focus shown.
        if (const QString dir = qEnvironmentVariable("VELDOR_FORM_PICTURES"); !dir.isEmpty() && form->isVisible())
            form->grab().save(QDir(dir).filePath(QString::fromUtf8(row.form).replace(u':', u'-') + u".png"_s));
        if (row.after) {
            EXPECT_EQ(row.state(*form), QString::fromUtf8(row.after));
        } else {
            // The material: changed by a pick, as it was when the library was cancelled.
            EXPECT_EQ(row.state(*form) != before, !row.steps.back().opens.empty() &&
                                                      row.steps.back().opens.front().verb == forms::DialogAnswer::Click);
        }
        EXPECT_EQ(form->ModalResult(), row.result);
        form->hide();
    }
}

// The colour the current row of a list is drawn in, beside its text.
QColor CurrentRowColour(QListWidget* list)
{
    const QRect row = list->visualItemRect(list->currentItem());
    return list->viewport()->grab().toImage().pixelColor(row.right() - 3, row.center().y());
}

// Of the lists that stand side by side, each with a selected row, the one with the focus shows it.
TEST_F(FormsAsShown, TheListWithTheFocusShowsIt)
{
    TfrmSelFit form(FitsFile(), TFitRec{});
    testsupport::ShowForm(form);
    QListWidget* lists[] = {form.lbHoleDev, form.lbHoleGrade, form.lbShaftDev, form.lbShaftGrade};
    for (QListWidget* list : lists) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_NE(list->currentItem(), nullptr);
        ASSERT_TRUE(TabInto(form.edValue));
        const QColor away = CurrentRowColour(list);
        ASSERT_TRUE(TabInto(list));
        EXPECT_NE(CurrentRowColour(list), away);
        for (QListWidget* other : lists)
            if (other != list) {
                EXPECT_EQ(CurrentRowColour(other), away) << other->objectName().toStdString();
            }
    }
}

// The title block's fields take the Tab in the order they stand on the sheet: the name under the
// designation, the document kind under the name, the material cell under the kind.
TEST_F(FormsAsShown, TheTitleBlockTabsAsTheSheetReads)
{
    VeldorOpt = options.get();
    TfrmTitleBlock form;
    form.RenderMaterial(u"Сталь"_s, true); // a block with a material
    testsupport::ShowForm(form);
    const char* order[] = {"edDocDes", "memDocName", "edDocKind", "pnlMaterial"};
    auto* first = form.findChild<QWidget*>(QLatin1StringView(order[0]));
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    for (const char* name : order) {
        const QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName().toStdString() : std::string(), name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    form.hide();
}

// The settings grid by keyboard alone: the arrows and Ctrl+Tab move between the rows and open nothing,
// F2 or Enter open a row's list or dialog, Esc closes a list and keeps the value, Enter stores what was
// typed and nothing else, and Tab and Shift+Tab leave the grid from its editor and from an open list
// (the dialog has no other control, so they come round to it) without changing a value.
TEST_F(FormsAsShown, TheSettingsGridByKeyboardChangesOnlyWhatTheKeysAskFor)
{
    VeldorOpt = options.get();
    TfrmSettings form;
    form.SetObject(VeldorOpt);
    testsupport::ShowForm(form);
    TKroObjectInspectorGrid* grid = form.ObjectInspector;
    TKroObjectInspectorInplaceEditor* editor = grid->InplaceEditor();
    QStringList unanswered; // forms that opened without an answer: a key opened them
    forms::SetUnansweredListener([&](const QString& what) { unanswered << what; });
    const auto quiet = qScopeGuard([] { forms::SetUnansweredListener({}); });
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QCoreApplication::sendPostedEvents(); // a dialog asked for opens after the key
    };
    const auto at = [&form] { return SettingsState(form).section(u'@', -1); };
    const QByteArray before = testsupport::OptionsImage(*VeldorOpt);
    ASSERT_TRUE(FocusIn(grid));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(at(), u"Layers");

    // Down over four dialog rows onto the precision's list opens none of them.
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(at(), u"Precision");
    EXPECT_TRUE(editor->hasFocus());
    const QString shown = editor->text();
    key(Qt::Key_F2);
    ASSERT_TRUE(editor->ListOpen());
    key(Qt::Key_Down);
    EXPECT_NE(editor->text(), shown);
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor->ListOpen());
    EXPECT_EQ(editor->text(), shown);
    EXPECT_TRUE(form.isVisible()) << "Esc closed the list, not the dialog";
    key(Qt::Key_Return);
    ASSERT_TRUE(editor->ListOpen());
    key(Qt::Key_Down);
    key(Qt::Key_Tab);
    EXPECT_FALSE(editor->ListOpen());
    EXPECT_EQ(editor->text(), shown);
    EXPECT_TRUE(FocusIn(grid)) << "the grid is the dialog's only control";
    EXPECT_EQ(at(), u"Precision");
    EXPECT_EQ(testsupport::OptionsImage(*VeldorOpt), before);

    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(at(), u"Formats");
    key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(at(), u"Precision");

    // Into the formats folder, past its check boxes, to the insertion point: Enter stores what was typed.
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(at(), u"Formats.InsPntX");
    QTest::keyClicks(editor, u"12"_s);
    key(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(VeldorOpt->Formats.InsPntX, 12);
    // Shift+Tab out of an editor with typed text takes the text once, as Tab out of any table's editor.
    key(Qt::Key_Down);
    QTest::keyClicks(editor, u"34"_s);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(VeldorOpt->Formats.InsPntY, 34);
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(at(), u"Formats.InsPntY");
    const QByteArray typed = testsupport::OptionsImage(*VeldorOpt);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Tab);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(at(), u"Formats.InsPntY");
    EXPECT_EQ(testsupport::OptionsImage(*VeldorOpt), typed);

    // A dialog row opens its dialog on F2.
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(at(), u"Layers");
    EXPECT_TRUE(unanswered.isEmpty()) << unanswered.join(u", ").toStdString();
    forms::QueueDialogAnswer({.button = u"btnCancel"_s});
    key(Qt::Key_F2);
    EXPECT_FALSE(forms::HasDialogAnswer()) << "F2 opened the layer table";
    forms::ClearDialogAnswers();

    // The keys asked for two values; nothing else changed.
    VeldorOpt->Formats.InsPntX = 0;
    VeldorOpt->Formats.InsPntY = 0;
    EXPECT_EQ(testsupport::OptionsImage(*VeldorOpt), before);
    EXPECT_TRUE(unanswered.isEmpty()) << unanswered.join(u", ").toStdString();
}

} // namespace
