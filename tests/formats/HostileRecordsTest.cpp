// Format libraries written by a hostile or unlucky hand: a stored name that would lead the temporary
// drawing onto a file of the library's folder, names the file systems refuse.

#include "FormatsSession.h"

#include "automation/SafeFile.h"
#include "core/CommandResult.h"
#include "core/Database.h"
#include "core/VeldorCommon.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "host/Host.h"
#include "sheets/UfrmFormats.h"
#include "support/Faults.h"
#include "support/FileBytes.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace formatstest {
namespace {

using automation::Variant;

class HostileRecords : public FormatsSession {
protected:
    void SetUp() override
    {
        FormatsSession::SetUp();
        a4 = RowFor(MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QString(), 210));
        QFile::remove(dir.filePath(QStringLiteral("A4.dwg")));
        // The library's own file stands beside the format library and the options file.
        QFile binary(ModuleFileName);
        ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
        binary.write(QByteArray("\x7f"
                                "ELF library's code",
                                19));
    }
    static void InsertAtStoredPoint()
    {
        forms::QueueDialogAnswer({{{QStringLiteral("chbInsPnt"), QStringLiteral("1")}}, QStringLiteral("btnOk")});
    }
    // The options file as every later insertion leaves it: its first saves settle the order of its
    // sections.
    static void SettleOptions()
    {
        for (int i = 0; i < 2; ++i) {
            InsertAtStoredPoint();
            ASSERT_EQ(RunInsertFormat(), cr::Done);
        }
    }
    // Every file under the test's folder with a digest of its bytes.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.push_back(
                QDir(dir.path()).relativeFilePath(path).toStdString() + ' ' +
                QCryptographicHash::hash(testsupport::Read(path), QCryptographicHash::Sha256).toHex().toStdString());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    FormatRow a4;
};

TEST_F(HostileRecords, ANameOnlyEverNamesANewTemporaryFileThatGoesAgain)
{
    const QChar nul(u'\0');
    struct Case {
        const char* what;
        QVariant name;
        QString block; // the named definition the host makes from the file
    };
    const QString longName(300, u'Ж');
    const Case cases[] = {
        {"the format library", QString(QStringLiteral("Formats.s3db") + nul), QStringLiteral("Formats.s3db")},
        {"the options file", QString(QStringLiteral("Veldor.ini") + nul + QStringLiteral("x")),
         QStringLiteral("Veldor.inix")},
        {"the library itself", QString(QStringLiteral("Veldor.so") + nul), QStringLiteral("Veldor.so")},
        {"control characters", QString(QStringLiteral("A3\n\r\t\x1b") + QChar(0x7f) + QChar(0x85) + u'B'),
         QStringLiteral("A3B")},
        {"a turned direction mark", QString(QChar(0x202e) + QStringLiteral("gpj.so")), QStringLiteral("gpj.so")},
        {"a parent folder", QStringLiteral(".."), QString()},
        {"a folder and a parent", QStringLiteral("sub/.."), QString()},
        {"up and over", QStringLiteral("../Formats.s3db"), QStringLiteral("Formats.s3db")},
        {"an absolute path", QStringLiteral("/tmp/x"), QStringLiteral("x")},
        {"backslashes", QStringLiteral("..\\..\\Veldor.ini"), QStringLiteral("Veldor.ini")},
        {"refused characters", QStringLiteral("a:b*c?d\"e<f>g|h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {"dots and blanks around", QStringLiteral(" . A3 . "), QStringLiteral("A3")},
        {"a device name", QStringLiteral("CON"), QStringLiteral("CON")},
        {"empty", QString(), QString()},
        {"NULL", QVariant(), QString()},
        {"over-long", longName, QString()},
        // The "_" that keeps a device's name off the device must fit in as well.
        {"an over-long device name", QString(QStringLiteral("CON.") + QString(300, u'x')), QString()},
        {"an over-long device name in two-byte characters", QString(QStringLiteral("nul.") + QString(150, u'Ж')),
         QString()},
    };
    MakeLibrary({a4});
    SettleOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormatRow row = a4;
        row.blockName = c.name;
        MakeLibrary({row});
        NewDrawing();
        const auto before = Files();
        // The named definition stays when the conversion is refused: its name tells the file's.
        host::FailCall(QStringLiteral("ConvertToAnonymousBlock"), 1, host::ErrInvalidInput);
        InsertAtStoredPoint();
        EXPECT_EQ(RunInsertFormat(), cr::InsertFailed);
        host::ClearFaults();
        EXPECT_EQ(Files(), before); // nothing else written, and the temporary file gone
        const Variant ref = Entities().at(0);
        const QString block = ref.Get(u"Name").ToString();
        if (c.block.isNull()) {
            EXPECT_TRUE(block.endsWith(SheetFormatAppName)) << block.toStdString();
            EXPECT_LE(QFile::encodeName(block).size() + 4, 255);
        } else {
            EXPECT_EQ(block, c.block + SheetFormatAppName);
        }

        // And the whole command through, with its anonymous block.
        NewDrawing();
        InsertAtStoredPoint();
        EXPECT_EQ(RunInsertFormat(), cr::Done);
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Entities().size(), 1u);
    }
}

TEST_F(HostileRecords, AFileInTheTemporaryNameIsNeverWrittenOver)
{
    MakeLibrary({a4});
    const QString temporary = dir.filePath(QStringLiteral("A4") + SheetFormatAppName + QStringLiteral(".dwg"));
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a file",
         [&] {
             QFile f(temporary);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("keep");
         }},
        {"a link to the options file", [&] { ASSERT_TRUE(QFile::link(iniFile, temporary)); }},
        {"a dangling link", [&] { ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("new")), temporary)); }},
        // Though it holds the drawing's beginning, as a leftover would: writing it would change the other.
        {"a second name of another file",
         [&] {
             const QString other = dir.filePath(QStringLiteral("other"));
             QFile f(other);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(a4.dwgFile.toByteArray().first(16));
             f.close();
             ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(temporary).constData()), 0);
         }},
    };
    SettleOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        NewDrawing();
        const auto before = Files();
        InsertAtStoredPoint();
        host::ClearTranscript();
        EXPECT_EQ(RunInsertFormat(), cr::SheetFileFailed);
        // The user is told which file is in the way.
        EXPECT_TRUE(host::Transcript().contains(temporary)) << host::Transcript().toStdString();
        EXPECT_EQ(Files(), before);
        EXPECT_TRUE(QFileInfo(temporary).isSymLink() || QFileInfo(temporary).isFile());
        EXPECT_TRUE(Entities().empty());
        QFile::remove(temporary);
    }
}

// A run killed while its temporary drawing exists leaves the drawing behind, whole or cut short, or the
// drawing the format held then; the next insertion of that format takes it over and leaves nothing. While
// the run still holds its drawing, the file is not touched.
// So too where the file system keeps no flock locks or no extended attributes.
TEST_F(HostileRecords, ALeftoverOfAKilledRunNeverBlocksTheFormat)
{
    if (testsupport::Faults().isEmpty()) {
        for (const char* faults : {"flock", "xattr", "flock,xattr"})
            EXPECT_TRUE(testsupport::PassesUnderFaults(QString::fromLatin1(faults)));
    }
    MakeLibrary({a4});
    SettleOptions();
    const QString temporary = dir.filePath(QStringLiteral("A4") + SheetFormatAppName + QStringLiteral(".dwg"));
    const QByteArray drawing = a4.dwgFile.toByteArray();
    const auto insertsAndLeavesNothing = [&] {
        NewDrawing();
        InsertAtStoredPoint();
        EXPECT_EQ(RunInsertFormat(), cr::Done);
        EXPECT_FALSE(QFileInfo::exists(temporary));
        EXPECT_FALSE(QFileInfo::exists(safefile::LockName(temporary)));
        EXPECT_EQ(Entities().size(), 1u);
    };

    // A run killed in the middle of writing the drawing, and one killed while the format held another.
    QByteArray older = drawing;
    older[older.size() / 2] = older[older.size() / 2] == '0' ? '1' : '0';
    for (const QByteArray& left : {drawing.first(drawing.size() / 2), older}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t run = ::fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            safefile::TemporaryFile file;
            const char said = file.Create(temporary, left).isEmpty() ? 'y' : 'n';
            (void)!::write(ready[1], &said, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char said = 0;
        ASSERT_EQ(::read(ready[0], &said, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(said, 'y');
        // Still running: its drawing is its own.
        const auto before = Files();
        NewDrawing();
        InsertAtStoredPoint();
        EXPECT_EQ(RunInsertFormat(), cr::SheetFileFailed);
        EXPECT_EQ(Files(), before);
        ::kill(run, SIGKILL);
        ::waitpid(run, nullptr, 0);
        ASSERT_EQ(testsupport::Read(temporary), left);
        insertsAndLeavesNothing();
    }

    // The drawing as a killed run may leave it: empty, cut short, whole.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), drawing.size() - 1, drawing.size()}) {
        SCOPED_TRACE(size);
        {
            QFile f(temporary);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(drawing.first(size));
        }
        insertsAndLeavesNothing();
    }
}

// Rows as the file holds them, in rowid order: "ID:BlockName", NULL as "-".
QStringList RowsByRowid(const QString& File)
{
    db::Connection c;
    c.Open(File);
    db::Statement s(c, QStringLiteral("SELECT ID, BlockName FROM Formats ORDER BY rowid"));
    QStringList rows;
    while (s.Step())
        rows << (s.Column(0).isNull() ? QStringLiteral("-") : s.Column(0).toString()) + u':' + s.Column(1).toString();
    return rows;
}

TEST_F(HostileRecords, RepeatedOrMissingIdsNeverMixRowsUp)
{
    const QString schema = QStringLiteral("CREATE TABLE Formats (ID INTEGER, BlockName TEXT, ActiveLayer TEXT, "
                                          "ActiveTextStyle TEXT, ActiveDimStyle TEXT, Description TEXT, Thumbnail "
                                          "BLOB, DwgFile BLOB)");
    FormatRow a3 = RowFor(MakeDrawing(QStringLiteral("A3.dwg"), QStringLiteral("Поле A3"), QString()));
    a3.layer = QStringLiteral("Поле A3");
    const QString a2 = MakeDrawing(QStringLiteral("A2.dwg"), QStringLiteral("Поле"), QStringLiteral("Лист A2"), 594);
    struct Case {
        const char* what;
        const char* ids; // given to the rows A4, A3, A4
        QString first, second, third;
    };
    const Case cases[] = {
        {"repeated", "UPDATE Formats SET ID = 7", QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("7")},
        {"NULL", "UPDATE Formats SET ID = NULL", QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")},
        {"partly repeated", "UPDATE Formats SET ID = 1 WHERE rowid < 3", QStringLiteral("1"), QStringLiteral("1"),
         QStringLiteral("-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeLibrary({a4, a3, a4}, schema);
        {
            db::Connection conn;
            conn.Open(LibraryFile(), false);
            conn.Exec(QString::fromLatin1(c.ids));
        }
        const auto row = [&](const QString& id, const char* name) { return id + u':' + QLatin1StringView(name); };
        {
            // Choosing A3 inserts A3.
            NewDrawing();
            TfrmFormats form;
            form.lbFormats->setCurrentRow(1);
            form.chbInsPnt->setChecked(true);
            EXPECT_EQ(form.InsertFormatBlock(), cr::Done);
            EXPECT_EQ(doc.Get(u"ActiveLayer").Get(u"Name").ToString(), QStringLiteral("Поле A3"));
        }
        {
            // Replacing A3 changes A3 alone.
            TfrmFormats form;
            form.lbFormats->setCurrentRow(1);
            forms::DialogAnswer a;
            a.verb = forms::DialogAnswer::File;
            a.files = {a2};
            forms::QueueDialogAnswer(a);
            form.pmiReplace->trigger();
            EXPECT_EQ(RowsByRowid(LibraryFile()),
                      (QStringList{row(c.first, "A4"), row(c.second, "A2"), row(c.third, "A4")}));
            // Deleting the last A4 deletes that one alone, in the file as in the list.
            forms::SetMessageResponder([](const forms::MessageRecord&) { return forms::IDYES; });
            form.lbFormats->setCurrentRow(2);
            form.pmiDelete->trigger();
            forms::SetMessageResponder(nullptr);
            EXPECT_EQ(RowsByRowid(LibraryFile()), (QStringList{row(c.first, "A4"), row(c.second, "A2")}));
            EXPECT_EQ(form.lbFormats->count(), 2);
            // A new row is one more row.
            forms::QueueDialogAnswer(a);
            form.pmiAdd->trigger();
            EXPECT_EQ(RowsByRowid(LibraryFile()).size(), 3);
            EXPECT_EQ(form.lbFormats->count(), 3);
        }
    }
}

// Triggers that make a change other than the one asked: the list always shows what the file holds, and a
// change the database did not make is said.
TEST_F(HostileRecords, ChangesTheDatabaseDidNotMakeAreShownAsNotMade)
{
    FormatRow a3 = RowFor(MakeDrawing(QStringLiteral("A3.dwg"), QStringLiteral("Поле A3"), QString()));
    const QString a2 = MakeDrawing(QStringLiteral("A2.dwg"), QStringLiteral("Поле"), QStringLiteral("Лист A2"), 594);
    enum class Act { Delete, Add, Replace };
    struct Case {
        const char* what;
        const char* trigger;
        Act act;
        QStringList names;   // the file's formats afterwards, by rowid
        const char* message; // what the user is told, or nothing
    };
    const Case cases[] = {
        {"a deletion ignored",
         "CREATE TRIGGER t BEFORE DELETE ON Formats BEGIN SELECT RAISE(IGNORE); END",
         Act::Delete,
         {QStringLiteral("A4"), QStringLiteral("A3")},
         "Формат A4 не удален"},
        {"a deletion that takes another row with it",
         "CREATE TRIGGER t AFTER DELETE ON Formats BEGIN DELETE FROM Formats WHERE BlockName = 'A3'; END",
         Act::Delete,
         {},
         nullptr},
        {"an insertion ignored",
         "CREATE TRIGGER t BEFORE INSERT ON Formats BEGIN SELECT RAISE(IGNORE); END",
         Act::Add,
         {QStringLiteral("A4"), QStringLiteral("A3")},
         "Формат A2 не добавлен"},
        {"an insertion that adds another row",
         "CREATE TRIGGER t AFTER INSERT ON Formats WHEN NEW.BlockName = 'A2' BEGIN "
         "INSERT INTO Formats (BlockName) VALUES ('A1'); END",
         Act::Add,
         {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1")},
         nullptr},
        {"a change ignored",
         "CREATE TRIGGER t BEFORE UPDATE ON Formats BEGIN SELECT RAISE(IGNORE); END",
         Act::Replace,
         {QStringLiteral("A4"), QStringLiteral("A3")},
         "Формат A2 не заменен"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeLibrary({a4, a3});
        {
            db::Connection conn;
            conn.Open(LibraryFile(), false);
            conn.Exec(QString::fromUtf8(c.trigger));
        }
        std::vector<forms::MessageRecord> told;
        forms::SetMessageResponder([&](const forms::MessageRecord& m) {
            told.push_back(m);
            return forms::IDYES;
        });
        TfrmFormats form;
        form.lbFormats->setCurrentRow(0);
        forms::DialogAnswer a;
        a.verb = forms::DialogAnswer::File;
        a.files = {a2};
        if (c.act == Act::Delete) {
            form.pmiDelete->trigger();
        } else {
            forms::QueueDialogAnswer(a);
            (c.act == Act::Add ? form.pmiAdd : form.pmiReplace)->trigger();
        }
        forms::SetMessageResponder(nullptr);

        QStringList file;
        for (const QString& row : RowsByRowid(LibraryFile()))
            file << row.section(u':', 1);
        EXPECT_EQ(file, c.names);
        QStringList listed;
        for (int i = 0; i < form.lbFormats->count(); ++i)
            listed << form.lbFormats->item(i)->text();
        EXPECT_EQ(listed, c.names);
        const auto said = std::find_if(told.begin(), told.end(),
                                       [](const forms::MessageRecord& m) { return m.flags & forms::MB_ICONERROR; });
        if (c.message) {
            ASSERT_NE(said, told.end());
            EXPECT_TRUE(said->text.startsWith(QString::fromUtf8(c.message))) << said->text.toStdString();
        } else {
            EXPECT_EQ(said, told.end()) << said->text.toStdString();
        }
        // Every format listed is inserted whole.
        for (int i = 0; i < form.lbFormats->count(); ++i) {
            if (form.lbFormats->item(i)->text() == u"A1")
                continue; // the trigger's row holds no drawing
            NewDrawing();
            form.lbFormats->setCurrentRow(i);
            form.chbInsPnt->setChecked(true);
            EXPECT_EQ(form.InsertFormatBlock(), cr::Done) << form.lbFormats->item(i)->text().toStdString();
        }
    }
}

TEST_F(HostileRecords, ATableWhoseRowsCannotBeToldApartIsRefused)
{
    const QString columns = QStringLiteral("ID INTEGER, BlockName TEXT, ActiveLayer TEXT, ActiveTextStyle TEXT, "
                                           "ActiveDimStyle TEXT, Description TEXT, Thumbnail BLOB, DwgFile BLOB");
    const auto withoutRowid = [&](const char* key) {
        return QStringLiteral("CREATE TABLE Formats (%1, PRIMARY KEY (%2)) WITHOUT ROWID")
            .arg(columns, QLatin1StringView(key));
    };
    // A view whose triggers keep the rows in a table of their own: what a change of it does is theirs.
    const QString view =
        QStringLiteral("CREATE TABLE Kept (%1); CREATE VIEW Formats AS SELECT * FROM Kept;"
                       "CREATE TRIGGER ins INSTEAD OF INSERT ON Formats BEGIN INSERT INTO Kept (BlockName, DwgFile) "
                       "VALUES (NEW.BlockName, NEW.DwgFile); END;"
                       "CREATE TRIGGER del INSTEAD OF DELETE ON Formats BEGIN SELECT 1; END;"
                       "CREATE TRIGGER upd INSTEAD OF UPDATE ON Formats BEGIN SELECT 1; END")
            .arg(columns);
    const struct {
        const char* what;
        QString schema;
        const char* reason;
    } cases[] = {
        {"no rowid, a key of two columns", withoutRowid("BlockName, ID"), "нет rowid"},
        {"a view", view, "не таблица (view)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeLibrary({}, c.schema);
        {
            db::Connection conn;
            conn.Open(LibraryFile(), false);
            db::Statement s(conn, QStringLiteral("INSERT INTO Formats (ID, BlockName, DwgFile) VALUES (1, 'A4', ?)"));
            s.Bind(1, a4.dwgFile);
            s.Step();
        }
        TfrmFormats form;
        EXPECT_EQ(form.lbFormats->count(), 0);
        EXPECT_FALSE(form.pmiAdd->isEnabled());
        EXPECT_FALSE(form.pmiDelete->isEnabled());
        EXPECT_TRUE(form.lblDescription->text().startsWith(QStringLiteral("Ошибка подключения к базе!\n")))
            << form.lblDescription->text().toStdString();
        EXPECT_TRUE(form.lblDescription->text().contains(QString::fromUtf8(c.reason)))
            << form.lblDescription->text().toStdString();
        NewDrawing();
        form.chbInsPnt->setChecked(true);
        EXPECT_EQ(form.InsertFormatBlock(), cr::SheetFileFailed);
    }
}

// A table without rowid whose key is ID alone tells its rows apart by ID: its formats are listed,
// inserted, replaced and deleted; only a new one cannot be added, since its ID is never the program's to
// write, and the user is told so.
TEST_F(HostileRecords, ATableKeyedByIdWithoutRowidIsUsedButNotAddedTo)
{
    MakeLibrary({}, QStringLiteral("CREATE TABLE Formats (ID INTEGER PRIMARY KEY, BlockName TEXT, ActiveLayer TEXT, "
                                   "ActiveTextStyle TEXT, ActiveDimStyle TEXT, Description TEXT, Thumbnail BLOB, "
                                   "DwgFile BLOB) WITHOUT ROWID"));
    FormatRow a3 = RowFor(MakeDrawing(QStringLiteral("A3.dwg"), QStringLiteral("Поле A3"), QString()));
    a3.layer = QStringLiteral("Поле A3");
    const QString a2 = MakeDrawing(QStringLiteral("A2.dwg"), QStringLiteral("Поле"), QStringLiteral("Лист A2"), 594);
    {
        db::Connection conn;
        conn.Open(LibraryFile(), false);
        for (const auto& [id, row] : {std::pair{7, &a4}, std::pair{3, &a3}}) {
            db::Statement s(conn, QStringLiteral("INSERT INTO Formats (ID, BlockName, ActiveLayer, DwgFile) "
                                                 "VALUES (?, ?, ?, ?)"));
            s.Bind(1, id);
            s.Bind(2, row->blockName);
            s.Bind(3, row->layer);
            s.Bind(4, row->dwgFile);
            s.Step();
        }
    }
    std::vector<forms::MessageRecord> told;
    forms::SetMessageResponder([&](const forms::MessageRecord& m) {
        told.push_back(m);
        return forms::IDYES;
    });
    TfrmFormats form;
    EXPECT_TRUE(form.pmiAdd->isEnabled());
    QStringList listed;
    for (int i = 0; i < form.lbFormats->count(); ++i)
        listed << form.lbFormats->item(i)->text();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("A3"), QStringLiteral("A4")})); // in key order
    // Each format listed is inserted, its own.
    for (int i = 0; i < form.lbFormats->count(); ++i) {
        SCOPED_TRACE(i);
        NewDrawing();
        form.lbFormats->setCurrentRow(i);
        form.chbInsPnt->setChecked(true);
        EXPECT_EQ(form.InsertFormatBlock(), cr::Done);
        EXPECT_EQ(doc.Get(u"ActiveLayer").Get(u"Name").ToString(),
                  i == 0 ? QStringLiteral("Поле A3") : a4.layer.toString());
    }
    forms::DialogAnswer a;
    a.verb = forms::DialogAnswer::File;
    a.files = {a2};
    // Adding: refused with the reason, the file as it was.
    const QStringList before = StoredRows();
    forms::QueueDialogAnswer(a);
    form.pmiAdd->trigger();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].text.startsWith(QStringLiteral("Формат A2 не добавлен: "))) << told[0].text.toStdString();
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("нет rowid"))) << told[0].text.toStdString();
    EXPECT_EQ(StoredRows(), before);
    EXPECT_EQ(form.lbFormats->count(), 2);
    // Replacing A3 changes its row alone, keeping its ID; deleting A4 deletes its row alone.
    form.lbFormats->setCurrentRow(0);
    forms::QueueDialogAnswer(a);
    form.pmiReplace->trigger();
    EXPECT_EQ(StoredRows(), (QStringList{QStringLiteral("3:A2"), QStringLiteral("7:A4")}));
    form.lbFormats->setCurrentRow(1);
    form.pmiDelete->trigger();
    EXPECT_EQ(StoredRows(), QStringList{QStringLiteral("3:A2")});
    EXPECT_EQ(form.lbFormats->count(), 1);
    forms::SetMessageResponder(nullptr);
    EXPECT_EQ(told.size(), 2u); // the question before the deletion
}

} // namespace
} // namespace formatstest
