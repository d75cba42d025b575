// The SQLite layer and the fits data module: opening, errors, bound values, master/detail and locate.

#include "core/Database.h"
#include "dimtext/UdmFits.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>

#include <gtest/gtest.h>

namespace {

// A tiny fits database: holes H (grades 7, 8) and G (grade 7), one shaft h7; sizes in two ranges.
QString MakeFitsDb(const QString& file)
{
    db::Connection c;
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
    }
    c.Open(file, false);
    c.Exec(QStringLiteral("CREATE TABLE tbHoleDev (ID INTEGER PRIMARY KEY, Deviation TEXT);"
                          "CREATE TABLE tbHoleGrade (ID INTEGER PRIMARY KEY, DevID INTEGER, Grade INTEGER);"
                          "CREATE TABLE tbHoleLimits (ID INTEGER PRIMARY KEY, GradeID INTEGER, LowInt REAL, HighInt "
                          "REAL, LowDev REAL, HighDev REAL);"
                          "CREATE TABLE tbShaftDev (ID INTEGER PRIMARY KEY, Deviation TEXT);"
                          "CREATE TABLE tbShaftGrade (ID INTEGER PRIMARY KEY, DevID INTEGER, Grade INTEGER);"
                          "CREATE TABLE tbShaftLimits (ID INTEGER PRIMARY KEY, GradeID INTEGER, LowInt REAL, HighInt "
                          "REAL, LowDev REAL, HighDev REAL);"
                          // rows written out of order: the queries sort them
                          "INSERT INTO tbHoleDev VALUES (11, 'H'), (10, 'G');"
                          "INSERT INTO tbHoleGrade VALUES (203, 11, 8), (202, 11, 7), (100, 10, 7);"
                          "INSERT INTO tbHoleLimits VALUES (2, 202, 18, 30, 0, 0.021), (1, 202, 10, 18, 0, 0.018),"
                          "  (3, 203, 18, 30, 0, 0.033), (4, 100, 18, 30, 0.007, 0.028);"
                          "INSERT INTO tbShaftDev VALUES (11, 'h');"
                          "INSERT INTO tbShaftGrade VALUES (203, 11, 7);"
                          "INSERT INTO tbShaftLimits VALUES (1, 203, 18, 30, -0.021, 0);"));
    return file;
}

class Database : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

TEST_F(Database, MissingOrDamagedFileIsAClearError)
{
    db::Connection c;
    try {
        c.Open(Path("none.s3db"));
        FAIL() << "opened a missing file";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("не найден"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("none.s3db")));
    }
    EXPECT_FALSE(c.Connected());

    QFile junk(Path("junk.s3db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    try {
        c.Open(Path("junk.s3db"));
        FAIL() << "opened a file that is no database";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("junk.s3db"))) << e.what();
    }
    EXPECT_FALSE(c.Connected());
}

TEST_F(Database, ReadOnlyOpenRefusesWrites)
{
    db::Connection c;
    c.Open(MakeFitsDb(Path("fits.s3db")));
    EXPECT_THROW(c.Exec(QStringLiteral("DELETE FROM tbHoleDev")), db::Error);
    db::Statement count(c, QStringLiteral("SELECT count(*) FROM tbHoleDev"));
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Column(0).toInt(), 2);
}

TEST_F(Database, ValuesAreBoundNeverSpliced)
{
    db::Connection c;
    c.Open(MakeFitsDb(Path("fits.s3db")));
    db::Statement q(c, QStringLiteral("SELECT count(*) FROM tbHoleDev WHERE Deviation = :dev"));
    q.Bind(QStringLiteral(":dev"), QStringLiteral("H' OR '1'='1"));
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.Column(0).toInt(), 0);
    q.Reset();
    q.Bind(QStringLiteral(":dev"), QStringLiteral("H"));
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.Column(0).toInt(), 1);
    EXPECT_THROW(q.Bind(QStringLiteral(":nothing"), 1), db::Error);
}

TEST_F(Database, DetailFollowsMasterAndLocates)
{
    TdmFits dm;
    ASSERT_TRUE(dm.OpenFitsDatabase(MakeFitsDb(Path("fits.s3db")), {fkHole, fkShaft}));
    // ordered by the key: G (10) first
    EXPECT_EQ(dm.qHoleDev.FieldByName(QStringLiteral("Deviation")).toString(), QStringLiteral("G"));
    EXPECT_EQ(dm.qHoleGrade.RecordCount(), 1);

    int changes = 0;
    dm.dsHoleDev.OnDataChange = [&] { ++changes; };
    ASSERT_TRUE(dm.qHoleDev.Locate(QStringLiteral("ID"), 11));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(dm.qHoleGrade.RecordCount(), 2);
    EXPECT_EQ(dm.qHoleGrade.FieldByName(QStringLiteral("ID")).toInt(), 202); // ordered by ID
    EXPECT_EQ(dm.qHoleLimits.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(dm.qHoleLimits.FieldByName(QStringLiteral("LowInt")).toDouble(), 10); // ascending sizes

    const double size = 18; // on a boundary: the lower range is met first
    ASSERT_TRUE(dm.qHoleLimits.Locate([&](const db::Query& q) {
        return q.FieldByName(QStringLiteral("HighInt")).toDouble() >= size &&
               q.FieldByName(QStringLiteral("LowInt")).toDouble() <= size;
    }));
    EXPECT_DOUBLE_EQ(dm.qHoleLimits.FieldByName(QStringLiteral("HighDev")).toDouble(), 0.018);
    EXPECT_FALSE(dm.qHoleLimits.Locate([](const db::Query&) { return false; }));
    EXPECT_DOUBLE_EQ(dm.qHoleLimits.FieldByName(QStringLiteral("HighDev")).toDouble(), 0.018); // not moved
    EXPECT_FALSE(dm.qHoleDev.Locate(QStringLiteral("ID"), 99));

    // A walk with controls disabled refreshes the detail once, at the end.
    dm.qHoleDev.DisableControls();
    dm.qHoleDev.First();
    for (; !dm.qHoleDev.Eof(); dm.qHoleDev.Next()) {
    }
    EXPECT_EQ(dm.qHoleGrade.RecordCount(), 2); // still H's grades
    changes = 0;
    dm.qHoleDev.EnableControls();
    EXPECT_EQ(changes, 1);

    EXPECT_EQ(dm.qShaftLimits.RecordCount(), 1);
    dm.CloseFitsDatabase();
    EXPECT_FALSE(dm.conMain.Connected());
    EXPECT_FALSE(dm.dsHoleDev.OnDataChange);
}

TEST_F(Database, OpenFitsDatabaseFailsQuietlyAndQueriesReportClosed)
{
    TdmFits dm;
    EXPECT_FALSE(dm.OpenFitsDatabase(Path("missing.s3db"), {fkHole, fkShaft}));
    QFile junk(Path("junk.s3db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("SQLite format 3\0 but not really", 32);
    junk.close();
    EXPECT_FALSE(dm.OpenFitsDatabase(Path("junk.s3db"), {fkHole, fkShaft}));

    // A database without the tables: connected, but the chains fail.
    db::Connection empty;
    {
        QFile f(Path("empty.s3db"));
        f.open(QIODevice::WriteOnly);
    }
    empty.Open(Path("empty.s3db"), false);
    empty.Exec(QStringLiteral("CREATE TABLE other (x)"));
    EXPECT_FALSE(dm.OpenFitsDatabase(Path("empty.s3db"), {fkHole}));

    try {
        dm.qHoleDev.First();
        FAIL() << "a closed query moved";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("qHoleDev"))) << e.what();
    }
}

TEST_F(Database, OnlyTheKindsAskedForAreOpened)
{
    TdmFits dm;
    ASSERT_TRUE(dm.OpenFitsDatabase(MakeFitsDb(Path("fits.s3db")), {fkShaft}));
    EXPECT_FALSE(dm.qHoleDev.Active());
    EXPECT_TRUE(dm.qShaftDev.Active());
    EXPECT_TRUE(dm.qShaftLimits.Active());
}

// Damage the program must refuse, each built from the tiny database by one statement: the open fails,
// the reason names what is wrong, and every list that reads a query says it instead of only "closed".
TEST_F(Database, DamagedDatabasesAreRefusedWithTheirReason)
{
    const struct {
        const char* name;
        const char* damage;
        std::initializer_list<const char*> said;
    } cases[] = {
        {"no such table", "DROP TABLE tbShaftGrade", {"tbShaftGrade", "нет такой таблицы"}},
        {"a view in place of a table",
         "DROP TABLE tbHoleDev; CREATE VIEW tbHoleDev AS SELECT 11 AS ID, 'H' AS Deviation",
         {"tbHoleDev", "не таблица", "view"}},
        {"views that read each other",
         "DROP TABLE tbHoleGrade; DROP TABLE tbHoleLimits;"
         "CREATE VIEW tbHoleGrade AS SELECT * FROM tbHoleLimits; CREATE VIEW tbHoleLimits AS SELECT * FROM tbHoleGrade",
         {"tbHoleGrade", "не таблица"}},
        {"a column missing", "ALTER TABLE tbHoleLimits DROP COLUMN HighDev", {"tbHoleLimits", "HighDev"}},
        {"a text column for a number",
         "DROP TABLE tbShaftLimits; CREATE TABLE tbShaftLimits (ID INTEGER PRIMARY KEY, GradeID INTEGER, "
         "LowInt REAL, HighInt REAL, LowDev REAL, HighDev TEXT)",
         {"tbShaftLimits", "HighDev", "TEXT"}},
        {"NULL deviation", "UPDATE tbHoleLimits SET LowDev = NULL WHERE ID = 2", {"tbHoleLimits", "LowDev", "null"}},
        {"text deviation", "UPDATE tbShaftLimits SET HighDev = 'abc'", {"tbShaftLimits", "HighDev", "text"}},
        {"NULL size", "UPDATE tbHoleLimits SET HighInt = NULL WHERE ID = 3", {"tbHoleLimits", "HighInt", "null"}},
        {"text grade", "UPDATE tbHoleGrade SET Grade = 'seven' WHERE ID = 202", {"tbHoleGrade", "Grade", "text"}},
        {"NULL deviation letter", "UPDATE tbShaftDev SET Deviation = NULL", {"tbShaftDev", "Deviation", "null"}},
        // A STRICT table vouches only for NOT NULL columns of a fixed type.
        {"NULL in a STRICT table",
         "DROP TABLE tbShaftLimits; CREATE TABLE tbShaftLimits (ID INTEGER PRIMARY KEY, GradeID INTEGER NOT NULL, "
         "LowInt REAL NOT NULL, HighInt REAL NOT NULL, LowDev REAL NOT NULL, HighDev REAL) STRICT;"
         "INSERT INTO tbShaftLimits VALUES (1, 203, 18, 30, -0.021, NULL)",
         {"tbShaftLimits", "HighDev", "null"}},
        {"text in a STRICT table's column of any type",
         "DROP TABLE tbShaftLimits; CREATE TABLE tbShaftLimits (ID INTEGER PRIMARY KEY, GradeID INTEGER NOT NULL, "
         "LowInt REAL NOT NULL, HighInt REAL NOT NULL, LowDev ANY NOT NULL, HighDev REAL NOT NULL) STRICT;"
         "INSERT INTO tbShaftLimits VALUES (1, 203, 18, 30, 'abc', 0)",
         {"tbShaftLimits", "LowDev", "text"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = MakeFitsDb(dir.filePath(QStringLiteral("damaged%1.s3db").arg(++n)));
        {
            db::Connection w;
            w.Open(file, false);
            w.Exec(QString::fromUtf8(c.damage));
        }
        TdmFits dm;
        EXPECT_FALSE(dm.OpenFitsDatabase(file, {fkHole, fkShaft})) << c.name;
        for (const char* part : c.said)
            EXPECT_TRUE(dm.LastError().contains(QString::fromUtf8(part)))
                << c.name << ": " << dm.LastError().toStdString();
        try {
            dm.qHoleDev.First();
            ADD_FAILURE() << c.name << ": a query of a refused database moved";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("закрыт"))) << e.what();
            EXPECT_TRUE(e.Message().contains(dm.LastError())) << c.name << ": " << e.what();
        }
    }

    // The file itself: SQLite's own words, not a closed data set.
    QFile junk(Path("junk.s3db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    TdmFits dm;
    EXPECT_FALSE(dm.OpenFitsDatabase(junk.fileName(), {fkHole}));
    EXPECT_TRUE(dm.LastError().contains(QStringLiteral("file is not a database"))) << dm.LastError().toStdString();
    // A later open that works forgets the failure.
    EXPECT_TRUE(dm.OpenFitsDatabase(MakeFitsDb(Path("fits.s3db")), {fkHole}));
    EXPECT_EQ(dm.LastError(), QString());
    EXPECT_NO_THROW(dm.qHoleDev.First());
}

// A file that passed its check is checked again once it changes, however soon after the check and
// however little: a change in place, of the same size, and a new file in the place of the old one.
TEST_F(Database, AChangedDatabaseIsCheckedAgain)
{
    const QString file = MakeFitsDb(Path("fits.s3db"));
    TdmFits dm;
    // The data module holds its read lock while open.
    const auto change = [&](const char* sql) {
        dm.CloseFitsDatabase();
        db::Connection w;
        w.Open(file, false);
        w.Exec(QString::fromUtf8(sql));
    };
    ASSERT_TRUE(dm.OpenFitsDatabase(file, {fkHole, fkShaft})) << dm.LastError().toStdString();
    change("UPDATE tbHoleLimits SET LowDev = NULL WHERE ID = 2");
    EXPECT_FALSE(dm.OpenFitsDatabase(file, {fkHole, fkShaft}));
    EXPECT_TRUE(dm.LastError().contains(QStringLiteral("LowDev"))) << dm.LastError().toStdString();
    change("UPDATE tbHoleLimits SET LowDev = 0 WHERE ID = 2");
    ASSERT_TRUE(dm.OpenFitsDatabase(file, {fkHole, fkShaft})) << dm.LastError().toStdString();
    EXPECT_TRUE(dm.OpenFitsDatabase(file, {fkHole, fkShaft})) << "unchanged: passes as before";

    dm.CloseFitsDatabase();
    ASSERT_TRUE(QFile::remove(file));
    MakeFitsDb(file);
    change("UPDATE tbShaftDev SET Deviation = NULL");
    EXPECT_FALSE(dm.OpenFitsDatabase(file, {fkShaft}));
    EXPECT_TRUE(dm.LastError().contains(QStringLiteral("tbShaftDev"))) << dm.LastError().toStdString();
}

// A database in WAL mode, with rows a writer has committed to the log only, reads whole and read-only: the
// database file is not touched.
TEST_F(Database, WalDatabaseOpensReadOnly)
{
    const QString file = MakeFitsDb(Path("fits.s3db"));
    db::Connection writer;
    writer.Open(file, false);
    writer.Exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                               "INSERT INTO tbShaftDev VALUES (12, 'g');"));
    const QByteArray before = testsupport::Read(file);

    TdmFits dm;
    ASSERT_TRUE(dm.OpenFitsDatabase(file, {fkHole, fkShaft})) << dm.LastError().toStdString();
    EXPECT_EQ(dm.qShaftDev.RecordCount(), 2);
    EXPECT_TRUE(dm.qShaftDev.Locate(QStringLiteral("Deviation"), QStringLiteral("g")));
    EXPECT_EQ(dm.qHoleLimits.RecordCount(), 1);
    EXPECT_THROW(dm.conMain.Exec(QStringLiteral("DELETE FROM tbHoleDev")), db::Error);
    dm.CloseFitsDatabase();
    EXPECT_EQ(testsupport::Read(file), before);
}

} // namespace
