// The formats dialog over a library made by the test: the list and the shown row, the red cross, an
// empty table, a library that cannot be used, adding, replacing and deleting formats.

#include "FormatsSession.h"

#include "core/Database.h"
#include "core/VeldorCommon.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "host/Host.h"
#include "sheets/UfrmFormats.h"
#include "sheets/ulxAcDwgThumbnail.h"
#include "support/DialogScript.h"
#include "support/FileBytes.h"
#include "support/ShownForm.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace formatstest {
namespace {

QStringList ListTexts(const QListWidget* List)
{
    QStringList texts;
    for (int i = 0; i < List->count(); ++i)
        texts << List->item(i)->text();
    return texts;
}

bool IsRedCross(const QImage& Picture)
{
    const int w = Picture.width(), h = Picture.height();
    return w > 4 && h > 4 && QColor(Picture.pixel(0, 0)) == Qt::red && QColor(Picture.pixel(w / 2, 1)) == Qt::white &&
           QColor(Picture.pixel(w - 1, 0)) == Qt::red;
}

void AnswerFiles(const QStringList& Files)
{
    forms::DialogAnswer a;
    a.verb = forms::DialogAnswer::File;
    a.files = Files;
    forms::QueueDialogAnswer(a);
}

using FormatsDialog = FormatsSession;

TEST_F(FormatsDialog, ListsTheFormatsAndShowsTheChosenOne)
{
    FormatRow a4 = RowFor(MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QString(), 210));
    FormatRow a3 = RowFor(MakeDrawing(QStringLiteral("A3.dwg"), QStringLiteral("Рамка"), QString()));
    a3.thumbnail = QByteArray(); // no preview stored
    // A BLOB where a text belongs: SQLite keeps it as it is.
    FormatRow odd{
        QVariant(), QVariant(), QVariant(), QVariant(), QByteArray("7"), QByteArray("x"), QByteArray("no bitmap")};
    MakeLibrary({a4, a3, odd});

    TfrmFormats form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Форматы"));
    EXPECT_EQ(ListTexts(form.lbFormats), (QStringList{QStringLiteral("A4"), QStringLiteral("A3"), QString()}));
    EXPECT_EQ(form.lbFormats->currentRow(), 0);
    EXPECT_EQ(form.lblDescription->text(), QStringLiteral("Формат A4"));
    EXPECT_EQ(form.Thumbnail->Picture().size(), QSize(160, 120));
    EXPECT_FALSE(IsRedCross(form.Thumbnail->Picture()));
    EXPECT_TRUE(form.pmiAdd->isEnabled());

    // A click shows that row: no stored preview is a red cross on white at the control's size.
    form.lbFormats->setCurrentRow(1);
    EXPECT_EQ(form.lblDescription->text(), QStringLiteral("Формат A3"));
    EXPECT_TRUE(IsRedCross(form.Thumbnail->Picture()));
    EXPECT_EQ(form.Thumbnail->Picture().size(), QSize(160, 120));
    // NULL and wrong-typed columns read as empty texts; a stored picture that is no bitmap, the cross.
    form.lbFormats->setCurrentRow(2);
    EXPECT_EQ(form.lblDescription->text(), QString());
    EXPECT_TRUE(IsRedCross(form.Thumbnail->Picture()));
    // Stored text is shown as text, never as markup.
    EXPECT_EQ(form.lblDescription->textFormat(), Qt::PlainText);
    // The preview sits centred in its panel.
    EXPECT_EQ(form.Thumbnail->x(), (form.pnlThumbnail->width() - form.Thumbnail->width()) / 2);
}

TEST_F(FormatsDialog, AnEmptyTableShowsNothing)
{
    MakeLibrary({});
    TfrmFormats form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.lbFormats->count(), 0);
    EXPECT_EQ(form.lblDescription->text(), QString());
    EXPECT_FALSE(form.dsFormats.OnDataChange);
    EXPECT_TRUE(form.pmiAdd->isEnabled());
    // Nothing to replace or delete: no dialog and no box is asked for.
    form.pmiReplace->trigger();
    form.pmiDelete->trigger();
    EXPECT_TRUE(forms::MessageLog().empty());
}

TEST_F(FormatsDialog, ALibraryThatCannotBeUsedShowsTheErrorAndDisablesTheItems)
{
    const FormatRow a4 = RowFor(MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QString(), 210));
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [&] { QFile::remove(LibraryFile()); }},
        {"not a database",
         [&] {
             QFile f(LibraryFile());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(4096, 'z'));
         }},
        {"no table", [&] { MakeLibrary({}, QStringLiteral("CREATE TABLE Other (ID INTEGER PRIMARY KEY)")); }},
        {"no ID column",
         [&] {
             MakeLibrary({}, QStringLiteral("CREATE TABLE Formats (BlockName TEXT, Description TEXT, DwgFile BLOB)"));
         }},
        {"no BlockName column",
         [&] {
             MakeLibrary({}, QStringLiteral("CREATE TABLE Formats (ID INTEGER PRIMARY KEY, Description TEXT)"));
             db::Connection c;
             c.Open(LibraryFile(), false);
             c.Exec(QStringLiteral("INSERT INTO Formats VALUES (1, 'x')"));
         }},
        {"no Thumbnail column",
         [&] {
             MakeLibrary({}, QStringLiteral("CREATE TABLE Formats (ID INTEGER PRIMARY KEY, BlockName TEXT, "
                                            "Description TEXT, DwgFile BLOB)"));
             db::Connection c;
             c.Open(LibraryFile(), false);
             c.Exec(QStringLiteral("INSERT INTO Formats VALUES (1, 'A4', 'x', x'00')"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLibrary({a4});
        c.make();
        TfrmFormats form;
        testsupport::ShowForm(form);
        EXPECT_EQ(form.lblDescription->text(), QStringLiteral("Ошибка подключения к базе!"));
        EXPECT_FALSE(form.pmiAdd->isEnabled());
        EXPECT_FALSE(form.pmiReplace->isEnabled());
        EXPECT_FALSE(form.pmiDelete->isEnabled());
        EXPECT_EQ(form.lbFormats->count(), 0);
        EXPECT_EQ(form.InsertFormatBlock(), 5); // the stored point, then no drawing to write
    }

    // A library another program holds locked: the same, at once.
    MakeLibrary({a4});
    db::Connection other;
    other.Open(LibraryFile(), false);
    other.Exec(QStringLiteral("BEGIN EXCLUSIVE; UPDATE Formats SET BlockName = 'x'"));
    TfrmFormats form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.lblDescription->text(), QStringLiteral("Ошибка подключения к базе!"));
    EXPECT_FALSE(form.pmiAdd->isEnabled());
}

TEST_F(FormatsDialog, AddingStoresEachFileAndTheUsersDrawingStaysActive)
{
    MakeLibrary({});
    const QString a4 = MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QStringLiteral("Лист A4"), 210);
    const QString a3 = MakeDrawing(QStringLiteral("A3.dwg"), QStringLiteral("Поле"), QStringLiteral("Лист A3"));
    const QString users = app.Get(u"ActiveDocument").Get(u"Name").ToString();
    const int documents = app.Get(u"Documents").Get(u"Count").ToInt();

    TfrmFormats form;
    testsupport::ShowForm(form);
    AnswerFiles({a4, a3});
    form.pmiAdd->trigger();
    EXPECT_FALSE(forms::HasDialogAnswer());
    ASSERT_EQ(StoredRows(), (QStringList{QStringLiteral("1:A4"), QStringLiteral("2:A3")}));
    EXPECT_EQ(ListTexts(form.lbFormats), (QStringList{QStringLiteral("A4"), QStringLiteral("A3")}));
    EXPECT_EQ(form.lbFormats->currentRow(), 0);
    EXPECT_EQ(form.lblDescription->text(), QStringLiteral("Лист A4"));
    const FormatRow expected = RowFor(a3);
    EXPECT_EQ(StoredField(2, "ActiveLayer").toString(), QStringLiteral("Поле"));
    EXPECT_EQ(StoredField(2, "ActiveTextStyle").toString(), QStringLiteral("ГОСТ"));
    EXPECT_EQ(StoredField(2, "ActiveDimStyle").toString(), QStringLiteral("ЕСКД"));
    EXPECT_EQ(StoredField(2, "Description").toString(), QStringLiteral("Лист A3"));
    EXPECT_EQ(StoredField(2, "DwgFile").toByteArray(), expected.dwgFile.toByteArray());
    EXPECT_EQ(QImage::fromData(StoredField(2, "Thumbnail").toByteArray(), "BMP").convertToFormat(QImage::Format_RGB32),
              QImage::fromData(expected.thumbnail.toByteArray(), "BMP").convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(app.Get(u"ActiveDocument").Get(u"Name").ToString(), users);
    EXPECT_EQ(app.Get(u"Documents").Get(u"Count").ToInt(), documents);

    // The same name with another file behind it: its own preview is read, not the one shown last.
    QFile::remove(a3);
    QFile::copy(a4, a3);
    AnswerFiles({a3});
    form.pmiAdd->trigger();
    EXPECT_EQ(StoredField(3, "Thumbnail").toByteArray(), StoredField(1, "Thumbnail").toByteArray());

    // A file the host does not read, and a drawing without a BMP preview.
    const QString junk = dir.filePath(QStringLiteral("junk.dwg"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("AC1015 but nothing a host reads");
    }
    const QString plain = dir.filePath(QStringLiteral("plain.dwg"));
    ASSERT_TRUE(app.Get(u"Documents").Call(u"Add").Call(u"SaveAs", plain).IsEmpty());
    app.Get(u"ActiveDocument").Call(u"Close");
    AnswerFiles({junk, plain});
    form.pmiAdd->trigger();
    ASSERT_EQ(StoredRows().size(), 4);
    EXPECT_EQ(StoredRows().back(), QStringLiteral("4:plain"));
    EXPECT_TRUE(StoredField(4, "Thumbnail").toByteArray().isEmpty());
    EXPECT_EQ(app.Get(u"ActiveDocument").Get(u"Name").ToString(), users);
}

TEST_F(FormatsDialog, ReplaceKeepsTheRowAndDeleteAsksFirst)
{
    const QString a4 = MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QStringLiteral("Лист A4"), 210);
    const QString a3 = MakeDrawing(QStringLiteral("A3.dwg"), QStringLiteral("Поле"), QStringLiteral("Лист A3"));
    const QString a2 = MakeDrawing(QStringLiteral("A2.dwg"), QStringLiteral("Поле"), QStringLiteral("Лист A2"), 594);
    MakeLibrary({RowFor(a4), RowFor(a3)});

    TfrmFormats form;
    testsupport::ShowForm(form);
    form.lbFormats->setCurrentRow(1);
    AnswerFiles({a2});
    form.pmiReplace->trigger();
    EXPECT_EQ(StoredRows(), (QStringList{QStringLiteral("1:A4"), QStringLiteral("2:A2")}));
    EXPECT_EQ(StoredField(2, "Description").toString(), QStringLiteral("Лист A2"));
    EXPECT_EQ(StoredField(2, "DwgFile").toByteArray(), testsupport::Read(a2));

    // No deletes it not; Yes deletes the current row and fills the list again.
    QStringList asked;
    int answer = forms::IDNO;
    forms::SetMessageResponder([&](const forms::MessageRecord& r) {
        asked << r.text + u'|' + r.caption;
        return answer;
    });
    form.lbFormats->setCurrentRow(1);
    form.pmiDelete->trigger();
    EXPECT_EQ(StoredRows().size(), 2);
    answer = forms::IDYES;
    form.pmiDelete->trigger();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Удалить A2?|Форматы"), QStringLiteral("Удалить A2?|Форматы")}));
    EXPECT_EQ(StoredRows(), QStringList{QStringLiteral("1:A4")});
    EXPECT_EQ(ListTexts(form.lbFormats), QStringList{QStringLiteral("A4")});
}

TEST_F(FormatsDialog, AStoreTheLibraryRefusesLeavesListAndDatasetAsTheFile)
{
    const QString a4 = MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QString(), 210);
    MakeLibrary({RowFor(a4)});
    {
        db::Connection c;
        c.Open(LibraryFile(), false);
        c.Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Formats BEGIN SELECT RAISE(ABORT, 'no'); END;"
                              "CREATE TRIGGER refuseNew AFTER INSERT ON Formats BEGIN SELECT RAISE(ABORT, 'no'); END"));
    }
    TfrmFormats form;
    testsupport::ShowForm(form);
    AnswerFiles({a4});
    form.pmiAdd->trigger();
    AnswerFiles({a4});
    form.pmiReplace->trigger();
    EXPECT_EQ(StoredRows(), QStringList{QStringLiteral("1:A4")});
    EXPECT_EQ(ListTexts(form.lbFormats), QStringList{QStringLiteral("A4")});
    EXPECT_EQ(form.qFormats.RecordCount(), 1);
    EXPECT_FALSE(form.conMain.InTransaction());
    EXPECT_TRUE(forms::MessageLog().empty());
}

TEST_F(FormatsDialog, AScriptAddsThroughTheMenuAndInsertsTheNewFormat)
{
    MakeLibrary({});
    const QString a4 = MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QStringLiteral("Лист A4"), 210);
    SetStoredPoint(true, 0, 0);
    forms::DialogAnswer menu;
    menu.verb = forms::DialogAnswer::Menu;
    menu.button = QStringLiteral("lbFormats");
    forms::QueueDialogAnswer(menu);
    forms::QueueDialogAnswer({{}, QStringLiteral("pmiAdd")});
    AnswerFiles({a4});
    forms::QueueDialogAnswer({{{QStringLiteral("lbFormats"), QStringLiteral("A4")}}, QStringLiteral("btnOk")});
    EXPECT_EQ(RunInsertFormat(), 0);
    EXPECT_FALSE(forms::HasDialogAnswer());
    EXPECT_EQ(StoredRows(), QStringList{QStringLiteral("1:A4")});
    EXPECT_EQ(Entities().size(), 1u);
}

TEST_F(FormatsDialog, TheCheckBoxShowsTheStoredPoint)
{
    MakeLibrary({});
    SetStoredPoint(false, 12.5, -3);
    TfrmFormats form;
    testsupport::ShowForm(form);
    EXPECT_FALSE(form.chbInsPnt->isChecked());
    EXPECT_TRUE(form.chbInsPnt->text().startsWith(QStringLiteral("Вставить в точку [12")));
    EXPECT_TRUE(form.chbInsPnt->text().endsWith(QStringLiteral("00]")));
    // The settings dialog opened from its button edits the point, and the check box shows the new one.
    testsupport::QueueDialogScript({"ObjectInspector[Formats.InsPntX]=40", "close"});
    form.btnSettings->click();
    EXPECT_FALSE(forms::HasDialogAnswer()) << "the settings dialog took its answer";
    EXPECT_TRUE(form.chbInsPnt->text().startsWith(QStringLiteral("Вставить в точку [40")))
        << form.chbInsPnt->text().toStdString();
}

} // namespace
} // namespace formatstest
