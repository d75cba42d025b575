// The layer and text-style table editors over a connected session's options, with their pickers
// answered by script, and the grid they share.
#include "core/FormatSettings.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "settings/UfrmEditNameValueList.h"
#include "settings/UfrmLayersSettings.h"
#include "settings/UfrmSelectFont.h"
#include "settings/UfrmTxtStylesSettings.h"
#include "settings/ulxDrawGrid.h"
#include "support/HostSession.h"
#include "support/ShownForm.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using forms::DialogAnswer;

DialogAnswer Press(const QString& Name)
{
    return {{}, Name};
}

DialogAnswer Values(std::vector<std::pair<QString, QString>> V, const QString& Then = {})
{
    return {std::move(V), Then};
}

class TableEditors : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        CreateOptions();
        forms::ClearDialogAnswers();
        forms::ClearMessageLog();
        forms::SetMessageResponder([this](const forms::MessageRecord&) { return answer; });
    }
    void TearDown() override
    {
        forms::SetMessageResponder({});
        forms::ClearDialogAnswers();
        HostSession::TearDown();
    }
    static void Queue(std::initializer_list<DialogAnswer> answers)
    {
        for (const DialogAnswer& a : answers)
            forms::QueueDialogAnswer(a);
    }
    static QStringList Names(const TLayersOpt& L)
    {
        QStringList n;
        for (int i = 0; i < L.Count(); ++i)
            n << L.GetLayer(i).Name;
        return n;
    }
    static QStringList Names(const TTextStylesOpt& S)
    {
        QStringList n;
        for (int i = 0; i < S.Count(); ++i)
            n << S.GetTextStyle(i).Name;
        return n;
    }
    static QString LastMessage() { return forms::MessageLog().empty() ? QString() : forms::MessageLog().back().text; }
    int answer = forms::IDYES;
};

const QStringList DefaultLayers = {QStringLiteral("0"), QStringLiteral("ОСНОВНОЙ"), QStringLiteral("ОСИ"),
                                   QStringLiteral("РАЗМЕРЫ"), QStringLiteral("АТРИБУТЫ")};

TEST_F(TableEditors, LayerRowsShowTheTableAndTheNamedLayerIsSelected)
{
    TfrmLayersSettings form;
    form.Open(VeldorOpt->Layers, QStringLiteral("оси"));
    EXPECT_EQ(form.dgLayers->RowCount(), 5);
    EXPECT_EQ(form.CurrentLayer(), 2);
    const QAbstractItemModel* m = form.dgLayers->model();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Цвет"));
    EXPECT_EQ(m->index(2, 0).data().toString(), QStringLiteral("ОСИ"));
    EXPECT_EQ(m->index(2, 1).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(m->index(2, 2).data().toString(), QStringLiteral("DASHED"));
    EXPECT_EQ(m->index(1, 3).data().toString(), QStringLiteral("0.50 mm"));
    EXPECT_EQ(form.dgLayers->columnWidth(0), 256);

    // A name the table lacks selects no row; OK leaves the name.
    Queue({Press(QStringLiteral("btnOk"))});
    QString name = QStringLiteral("нет такого");
    EXPECT_TRUE(EditLayersTable(QStringLiteral("Таблица слоев"), VeldorOpt->Layers, name));
    EXPECT_EQ(name, QStringLiteral("нет такого"));
    // OK on a row gives its layer.
    Queue({Press(QStringLiteral("dgLayers[3,0]")), Press(QStringLiteral("btnOk"))});
    EXPECT_TRUE(EditLayersTable(QStringLiteral("Таблица слоев"), VeldorOpt->Layers, name));
    EXPECT_EQ(name, QStringLiteral("РАЗМЕРЫ"));
}

TEST_F(TableEditors, AddingInsertsBeforeTheCurrentLayerWithTheNextFreeName)
{
    TfrmLayersSettings form;
    form.Open(VeldorOpt->Layers, QString()); // the header row is current
    form.AddRow();
    form.dgLayers->SetCurrentCell(1, 0);
    form.AddRow();
    EXPECT_EQ(
        Names(form.Layers()),
        QStringList({QStringLiteral("0"), QStringLiteral("Слой2"), QStringLiteral("ОСНОВНОЙ"), QStringLiteral("ОСИ"),
                     QStringLiteral("РАЗМЕРЫ"), QStringLiteral("АТРИБУТЫ"), QStringLiteral("Слой1")}));
    EXPECT_EQ(form.dgLayers->RowCount(), 7);
    const TLayerOpt& added = form.Layers().GetLayer(1);
    EXPECT_EQ(added.Color, 7);
    EXPECT_EQ(added.LType, QStringLiteral("CONTINUOUS"));
    EXPECT_EQ(added.Weight, -3);
    // The copy only: the caller's table is untouched.
    EXPECT_EQ(Names(VeldorOpt->Layers), DefaultLayers);

    // Through the grid's pop-up menu, as the user adds.
    Queue({{{}, QStringLiteral("dgLayers"), DialogAnswer::Menu},
           Press(QStringLiteral("miAdd")),
           Press(QStringLiteral("btnOk"))});
    QString name;
    ASSERT_TRUE(EditLayersTable(QStringLiteral("Таблица слоев"), VeldorOpt->Layers, name));
    EXPECT_EQ(Names(VeldorOpt->Layers), DefaultLayers + QStringList{QStringLiteral("Слой1")});
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(TableEditors, LayerDeletes)
{
    // Every default layer is named by some option; "Свободный" by none.
    const QStringList layers = DefaultLayers + QStringList{QStringLiteral("Свободный")};
    struct {
        const char* name;
        int row;
        bool confirm;
        int answer;
        bool deleted;
        const char16_t* message; // the start of the last message; nothing: no message at all
    } cases[] = {
        {"layer 0", 0, true, forms::IDYES, false, u"Слой \"0\" нельзя удалить."},
        {"confirmed", 5, true, forms::IDYES, true, u"Удалить слой Свободный?"},
        {"answered No", 5, true, forms::IDNO, false, u"Удалить слой Свободный?"},
        {"no question, unused", 5, false, forms::IDNO, true, nullptr},
        {"no question, in use", 3, false, forms::IDNO, false, u"Слой \"РАЗМЕРЫ\" нельзя удалить. Используется"},
        {"confirmed, in use", 2, true, forms::IDYES, false, u"Слой \"ОСИ\" нельзя удалить. Используется"},
    };
    for (const auto& c : cases) {
        while (VeldorOpt->Layers.Count() > 5)
            VeldorOpt->Layers.Delete(5);
        VeldorOpt->Layers.Add(
            std::make_unique<TLayerOpt>(QStringLiteral("Свободный"), 1, QStringLiteral("CONTINUOUS"), -3));
        VeldorOpt->RequestConfirmOnDel = c.confirm;
        answer = c.answer;
        forms::ClearMessageLog();
        Queue({Press(QStringLiteral("dgLayers[%1,0]").arg(c.row)), Press(QStringLiteral("miDelete")),
               Press(QStringLiteral("btnOk"))});
        QString name;
        ASSERT_TRUE(EditLayersTable(QStringLiteral("Таблица слоев"), VeldorOpt->Layers, name)) << c.name;
        QStringList expected = layers;
        if (c.deleted)
            expected.removeAt(c.row);
        EXPECT_EQ(Names(VeldorOpt->Layers), expected) << c.name;
        if (c.message)
            EXPECT_TRUE(LastMessage().startsWith(QString::fromUtf16(c.message)))
                << c.name << ": " << LastMessage().toStdString();
        else
            EXPECT_TRUE(forms::MessageLog().empty()) << c.name;
    }
    // The in-use message lists where the layer is named.
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("Lines"))) << LastMessage().toStdString();
}

TEST_F(TableEditors, TypedNamesAreCheckedAndTakenOnce)
{
    TfrmLayersSettings form;
    form.Open(VeldorOpt->Layers, QString());
    ASSERT_EQ(forms::ItemsOf(form.dgLayers)->SetItemValue(QStringLiteral("1,0"), QStringLiteral("Контур")),
              forms::ItemResult::Done);
    EXPECT_EQ(form.Layers().GetLayer(1).Name, QStringLiteral("Контур"));
    forms::ClearMessageLog();
    forms::ItemsOf(form.dgLayers)->SetItemValue(QStringLiteral("1,0"), QStringLiteral("a*b"));
    EXPECT_EQ(form.Layers().GetLayer(1).Name, QStringLiteral("Контур"));
    ASSERT_EQ(forms::MessageLog().size(), 1u);
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("Допустимое имя слоя: ab"))) << LastMessage().toStdString();
    forms::ItemsOf(form.dgLayers)->SetItemValue(QStringLiteral("1,0"), QString());
    EXPECT_EQ(LastMessage(), QStringLiteral("Имя слоя должно содержать хотя бы один символ!"));
    // Names may repeat.
    forms::ItemsOf(form.dgLayers)->SetItemValue(QStringLiteral("2,0"), QStringLiteral("Контур"));
    EXPECT_EQ(form.Layers().GetLayer(2).Name, QStringLiteral("Контур"));
    // Colour, line type and weight take no typed value.
    EXPECT_EQ(forms::ItemsOf(form.dgLayers)->SetItemValue(QStringLiteral("1,1"), QStringLiteral("5")),
              forms::ItemResult::Refused);
}

TEST_F(TableEditors, GridHandsOnTheEditorsFinalTextOnce)
{
    TDrawGrid grid;
    grid.SetColumns({QStringLiteral("A"), QStringLiteral("B")}, {100, 100});
    grid.SetEditableColumns({0, 1});
    grid.SetRowCount(2);
    grid.resize(300, 200);
    QStringList texts = {QStringLiteral("x"), QStringLiteral("y")};
    std::vector<QString> handed;
    grid.OnGetEditText = [&](int r, int) { return texts[r]; };
    grid.OnSetEditText = [&](int r, int, const QString& t) {
        handed.push_back(t);
        texts[r] = t;
    };
    grid.show();
    grid.SetCurrentCell(0, 0);
    grid.edit(grid.model()->index(0, 0));
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("x"));
    EXPECT_EQ(grid.LastEditRow(), 0);
    QTest::keyClicks(editor, QStringLiteral("abc"));
    EXPECT_TRUE(handed.empty()); // nothing while the editor is open
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits Enter from a queued call
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], QStringLiteral("abc")); // the editor opens with its text selected
    EXPECT_EQ(grid.LastEditRow(), -1);
    // Moving to another cell closes the editor with its text, once.
    QCoreApplication::processEvents(); // the closed editor goes
    grid.edit(grid.model()->index(0, 0));
    editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("z"));
    grid.setCurrentIndex(grid.model()->index(1, 1));
    QCoreApplication::processEvents();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1], QStringLiteral("z"));
    grid.hide();
}

TEST_F(TableEditors, PicksGoIntoTheCopyAndOnlyOkWritesThem)
{
    for (const bool ok : {false, true}) {
        Queue({Press(QStringLiteral("dgLayers[1,1]")), Press(QStringLiteral("AcColorGrid1[44]")),
               Press(QStringLiteral("btnOk")), Press(QStringLiteral("dgLayers[1,2]")),
               Press(QStringLiteral("lvLineTypes[HIDDEN]")), Press(QStringLiteral("btnOk")),
               Press(QStringLiteral("dgLayers[1,3]")),
               Values({{QStringLiteral("lbLineWeight"), QStringLiteral("0.35 mm")}}, QStringLiteral("btnOk")),
               Press(ok ? QStringLiteral("btnOk") : QStringLiteral("btnCancel"))});
        QString name = QStringLiteral("ОСНОВНОЙ");
        EXPECT_EQ(EditLayersTable(QStringLiteral("Таблица слоев"), VeldorOpt->Layers, name), ok);
        EXPECT_FALSE(forms::HasDialogAnswer());
        const TLayerOpt& l = VeldorOpt->Layers.GetLayer(1);
        EXPECT_EQ(l.Color, ok ? 44 : 7);
        EXPECT_EQ(l.LType, ok ? QStringLiteral("HIDDEN") : QStringLiteral("CONTINUOUS"));
        EXPECT_EQ(l.Weight, ok ? 35 : 50);
        EXPECT_EQ(name, QStringLiteral("ОСНОВНОЙ"));
    }
    // A cancelled pick changes nothing; the pickers offer no ByLayer or ByBlock here.
    TfrmLayersSettings form;
    form.Open(VeldorOpt->Layers, QString());
    Queue({Press(QStringLiteral("btnByLayer"))});
    EXPECT_THROW(forms::ItemsOf(form.dgLayers)->PressItem(QStringLiteral("0,1")), automation::Exception);
    forms::ClearDialogAnswers();
    Queue({Press(QStringLiteral("AcColorGrid1[30]")), Press(QStringLiteral("btnCancel"))});
    forms::ItemsOf(form.dgLayers)->PressItem(QStringLiteral("0,1"));
    EXPECT_EQ(form.Layers().GetLayer(0).Color, 7);
    EXPECT_EQ(form.dgLayers->Row(), -1); // a picker cell never becomes current
}

// By keyboard: the arrows and Ctrl+Tab move onto a picker cell without opening its picker (a keyboard
// user could not pass it otherwise), Enter or F2 open it there, and Enter on the name cell is OK.
TEST_F(TableEditors, KeysMoveOntoPickerCellsAndEnterOrF2OpensThem)
{
    TfrmLayersSettings form;
    form.Open(VeldorOpt->Layers, QStringLiteral("нет"));
    testsupport::ShowForm(form);
    TDrawGrid* grid = form.dgLayers;
    ASSERT_EQ(QApplication::focusWidget(), grid);
    const auto at = [grid] { return std::pair(grid->Row(), grid->Col()); };
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(at(), std::pair(0, 0));
    Queue({Press(QStringLiteral("AcColorGrid1[44]")), Press(QStringLiteral("btnOk"))});
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(at(), std::pair(0, 1));
    EXPECT_TRUE(forms::HasDialogAnswer()) << "moving onto the colour cell opened its picker";
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_FALSE(forms::HasDialogAnswer());
    EXPECT_EQ(form.Layers().GetLayer(0).Color, 44);
    EXPECT_EQ(form.ModalResult(), forms::mrNone) << "Enter on a picker cell is the picker's";
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(at(), std::pair(0, 2));
    Queue({Press(QStringLiteral("lvLineTypes[HIDDEN]")), Press(QStringLiteral("btnOk"))});
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(forms::HasDialogAnswer());
    EXPECT_EQ(form.Layers().GetLayer(0).LType, QStringLiteral("HIDDEN"));
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(at(), std::pair(0, 0));
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // Tab out of an open name editor takes the typed name once and leaves the grid.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Axes 2"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(form.Layers().GetLayer(1).Name, QStringLiteral("Axes 2"));
    EXPECT_FALSE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(form.ModalResult(), forms::mrOk);
    EXPECT_EQ(form.CurrentLayer(), 1);
}

// Shown and focused, the grid takes the focus; that must not make a row current (OK would hand that
// row's name back, and adding would insert before it).
TEST_F(TableEditors, ShownOnANameTheTableLacksNoRowIsCurrentAndAddingAppends)
{
    const QString renamed = QStringLiteral("Слой переименован");
    struct Case {
        const char* form;
        std::function<std::unique_ptr<TTableSettingsForm>()> open;
        const char* added; // the name of the row adding appends
    };
    const Case cases[] = {
        {"layers",
         [&] {
             auto f = std::make_unique<TfrmLayersSettings>();
             f->Open(VeldorOpt->Layers, renamed);
             return std::unique_ptr<TTableSettingsForm>(std::move(f));
         },
         "Слой1"},
        {"text styles",
         [&] {
             auto f = std::make_unique<TfrmTxtStylesSettings>();
             f->Open(VeldorOpt->TextStyles, renamed);
             return std::unique_ptr<TTableSettingsForm>(std::move(f));
         },
         "Стиль1"},
        {"name/value list",
         [] {
             auto f = std::make_unique<TfrmEditNameValueList>();
             f->Open(QStringLiteral("Имя"), QStringLiteral("Значение"), {QStringLiteral("a=1"), QStringLiteral("b=2")},
                     0);
             return std::unique_ptr<TTableSettingsForm>(std::move(f));
         },
         "New"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const auto form = c.open();
        testsupport::ShowForm(*form);
        EXPECT_EQ(QApplication::focusWidget(), form->Grid);
        EXPECT_EQ(form->Grid->Row(), -1);
        const int rows = form->Grid->RowCount();
        form->miAdd->trigger();
        ASSERT_EQ(form->Grid->RowCount(), rows + 1);
        EXPECT_EQ(form->Grid->model()->index(rows, 0).data().toString(), QString::fromUtf8(c.added));
    }

    // Through the editors' own openings: OK leaves the name as it was; an add appends.
    QString name = renamed;
    Queue({Press(QStringLiteral("miAdd")), Press(QStringLiteral("btnOk"))});
    ASSERT_TRUE(EditLayersTable(QStringLiteral("Таблица слоев"), VeldorOpt->Layers, name));
    EXPECT_EQ(name, renamed);
    EXPECT_EQ(Names(VeldorOpt->Layers), DefaultLayers + QStringList{QStringLiteral("Слой1")});
    Queue({Press(QStringLiteral("btnOk"))});
    ASSERT_TRUE(EditTextStylesTable(QStringLiteral("Таблица текстовых стилей"), VeldorOpt->TextStyles, name));
    EXPECT_EQ(name, renamed);
}

TEST_F(TableEditors, EmptyTableShowsOnlyTheHeader)
{
    TLayersOpt empty(VeldorOpt);
    empty.Clear();
    TfrmLayersSettings form;
    form.Open(empty, QStringLiteral("0"));
    EXPECT_EQ(form.dgLayers->RowCount(), 0);
    EXPECT_EQ(form.CurrentLayer(), -1);
    form.DeleteRow(); // nothing to delete
    QImage image(form.size(), QImage::Format_RGB32);
    form.render(&image);
    form.AddRow();
    EXPECT_EQ(Names(form.Layers()), QStringList{QStringLiteral("Слой1")});
}

// ---- Text styles ----

class TextStylesEditor : public TableEditors {};

TEST_F(TextStylesEditor, TypedNumbersGoThroughTheStyleWriters)
{
    const QChar separator = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = u'.';
    struct {
        int col;
        const char* typed;
        double value; // of the style "БАЗОВЫЙ": 3.0, 0.8, 10.0 before
    } cases[] = {
        {2, "2,5", 2.5}, {2, "2.5", 2.5}, {2, "abc", 3.0}, {2, "5000", 3.0}, {2, "0.0005", 3.0}, {3, "1,25", 1.25},
        {3, "abc", 1.0}, {3, "0", 0.8},   {4, "-30", -30}, {4, "abc", 0.0},  {4, "90", 10.0},
    };
    for (const auto& c : cases) {
        TfrmTxtStylesSettings form;
        form.Open(VeldorOpt->TextStyles, QString());
        forms::ItemsOf(form.dgTxtStyles)->SetItemValue(QStringLiteral("1,%1").arg(c.col), QString::fromUtf8(c.typed));
        const TTextStyleOpt& s = form.TextStyles().GetTextStyle(1);
        const double value = c.col == 2 ? double(s.Height) : c.col == 3 ? double(s.Width) : double(s.Oblique);
        EXPECT_DOUBLE_EQ(value, c.value) << c.col << ' ' << c.typed;
    }
    TfrmTxtStylesSettings form;
    form.Open(VeldorOpt->TextStyles, QString());
    EXPECT_EQ(form.dgTxtStyles->model()->index(1, 3).data().toString(), QStringLiteral("0.8"));
    EXPECT_EQ(form.dgTxtStyles->model()->index(0, 2).data().toString(), QStringLiteral("3.0"));
    FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(form.dgTxtStyles->model()->index(1, 3).data().toString(), QStringLiteral("0,8"));
    FormatSettings().DecimalSeparator = separator;
}

TEST_F(TextStylesEditor, FontIcons)
{
    EXPECT_EQ(TfrmTxtStylesSettings::FontIconIndex(QStringLiteral("Arial")), 0);
    EXPECT_EQ(TfrmTxtStylesSettings::FontIconIndex(QStringLiteral("romans.shx")), 1);
    EXPECT_EQ(TfrmTxtStylesSettings::FontIconIndex(QStringLiteral("ROMANS.SHX")), 1);
    EXPECT_EQ(TfrmTxtStylesSettings::FontIconIndex(QStringLiteral("shx")), 0);
    TfrmTxtStylesSettings form;
    EXPECT_FALSE(form.ilFonts[0].pixmap(16, 16).toImage() == form.ilFonts[1].pixmap(16, 16).toImage());
}

TEST_F(TextStylesEditor, AddDeleteAndNames)
{
    VeldorOpt->RequestConfirmOnDel = false;
    for (const char16_t* standard : {u"STANDARD", u"standard"}) {
        TfrmTxtStylesSettings form;
        form.Open(VeldorOpt->TextStyles, QString());
        forms::ItemsOf(form.dgTxtStyles)->SetItemValue(QStringLiteral("0,0"), QString::fromUtf16(standard));
        forms::ClearMessageLog();
        form.miDelete->trigger();
        EXPECT_EQ(LastMessage(), QStringLiteral("Стиль \"STANDARD\" нельзя удалить."));
        EXPECT_EQ(form.TextStyles().Count(), 3);
    }
    Queue({Press(QStringLiteral("miAdd")), Press(QStringLiteral("dgTxtStyles[0,0]")), Press(QStringLiteral("miAdd")),
           Values({{QStringLiteral("dgTxtStyles[0,0]"), QStringLiteral("Чертёжный")}}, QStringLiteral("btnOk"))});
    QString style; // no style row current: the first style is appended
    ASSERT_TRUE(EditTextStylesTable(QStringLiteral("Таблица текстовых стилей"), VeldorOpt->TextStyles, style));
    EXPECT_EQ(Names(VeldorOpt->TextStyles),
              QStringList({QStringLiteral("Чертёжный"), QStringLiteral("STANDARD"), QStringLiteral("БАЗОВЫЙ"),
                           QStringLiteral("АТРИБУТЫ"), QStringLiteral("Стиль1")}));
    EXPECT_EQ(style, QStringLiteral("Чертёжный"));
    const TTextStyleOpt& added = VeldorOpt->TextStyles.GetTextStyle(4);
    EXPECT_EQ(added.FontName, QStringLiteral("txt.shx"));
    EXPECT_DOUBLE_EQ(added.Height, 3.0);
    // A style still named by an option stays; Cancel writes nothing back.
    forms::ClearMessageLog();
    Queue({Press(QStringLiteral("dgTxtStyles[3,0]")), Press(QStringLiteral("miDelete")),
           Press(QStringLiteral("btnCancel"))});
    EXPECT_FALSE(EditTextStylesTable(QStringLiteral("Таблица текстовых стилей"), VeldorOpt->TextStyles, style));
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("Стиль \"АТРИБУТЫ\" нельзя удалить. Используется")));
    EXPECT_EQ(VeldorOpt->TextStyles.Count(), 5);
}

TEST_F(TextStylesEditor, FontCellOpensTheFontPicker)
{
    ASSERT_FALSE(FontList->empty());
    const QString first = FontList->front().Name;
    const QString last = FontList->back().Name;
    Queue({Press(QStringLiteral("dgTxtStyles[1,1]")), Press(QStringLiteral("lbFontNames[%1]").arg(last)),
           Press(QStringLiteral("btnOk")), Press(QStringLiteral("btnOk"))});
    QString style;
    ASSERT_TRUE(EditTextStylesTable(QStringLiteral("Таблица текстовых стилей"), VeldorOpt->TextStyles, style));
    EXPECT_EQ(VeldorOpt->TextStyles.GetTextStyle(1).FontName, last);

    // The picker opened on a name it does not list: the first row, the given name in both labels.
    TfrmSelectFont picker;
    picker.Open(QStringLiteral("Выберите шрифт текста:"), QStringLiteral("nosuch.shx"));
    EXPECT_EQ(picker.lbFontNames->currentIndex().row(), 0);
    EXPECT_EQ(picker.lblOrgFontName->text(), QStringLiteral("Исходный: nosuch.shx"));
    EXPECT_EQ(picker.lblNewFontName->text(), QStringLiteral("Новый: nosuch.shx"));
    EXPECT_EQ(picker.NewFontName(), first);
    // Case does not matter; the choice follows the selection.
    picker.Open(QString(), last.toUpper());
    EXPECT_EQ(picker.lbFontNames->currentIndex().row(), int(FontList->size()) - 1);
    picker.lbFontNames->setCurrentIndex(picker.lbFontNames->model()->index(0, 0));
    EXPECT_EQ(picker.NewFontName(), first);
    EXPECT_EQ(picker.lblNewFontName->text(), QStringLiteral("Новый: ") + first);
    // The icon of each row: SHX entries have a support folder.
    const QModelIndex lastRow = picker.lbFontNames->model()->index(int(FontList->size()) - 1, 0);
    EXPECT_EQ(lastRow.data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              picker.ilFonts[FontList->back().Folder >= 0 ? 1 : 0].cacheKey());
}

TEST(FontPickerUnconnected, EmptyFontListKeepsTheGivenName)
{
    TFontList saved;
    std::swap(saved, *FontList);
    forms::ClearDialogAnswers();
    TfrmSelectFont picker;
    picker.Open(QString(), QStringLiteral("romans.shx"));
    EXPECT_FALSE(picker.lbFontNames->currentIndex().isValid());
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    QString font = QStringLiteral("romans.shx");
    EXPECT_TRUE(SelectFontName(QStringLiteral("Шрифт"), QString(), font));
    EXPECT_EQ(font, QStringLiteral("romans.shx"));
    std::swap(saved, *FontList);
}

} // namespace
