// Changing a table through a query: insert, edit, post and delete by bound statements, the rows held
// equal to the file after a commit or a rollback, BLOBs read when a row's value is asked for.

#include "core/Database.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

class DatabaseChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.filePath(QStringLiteral("lib.s3db"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        db::Connection c;
        c.Open(file, false);
        c.Exec(QStringLiteral("CREATE TABLE Items (ID INTEGER PRIMARY KEY, Name TEXT, Data BLOB);"
                              "INSERT INTO Items VALUES (5, 'A4', x'0102'), (9, 'A3', x'03');"));
    }
    void OpenQuery()
    {
        con.Open(file, false);
        q.SetSQL(QStringLiteral("SELECT * FROM Items"));
        q.SetUpdateTable(QStringLiteral("Items"));
        q.Open();
    }
    // The table as another connection reads it: "ID:Name" in key order.
    QStringList FileRows() const
    {
        db::Connection other;
        other.Open(file);
        db::Statement s(other, QStringLiteral("SELECT ID, Name FROM Items ORDER BY ID"));
        QStringList rows;
        while (s.Step())
            rows << s.Column(0).toString() + u':' + s.Column(1).toString();
        return rows;
    }
    QStringList HeldRows()
    {
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << q.FieldByName(QStringLiteral("ID")).toString() + u':' +
                        q.FieldByName(QStringLiteral("Name")).toString();
        return rows;
    }

    QTemporaryDir dir;
    QString file;
    db::Connection con;
    db::Query q{con, QStringLiteral("qItems")};
};

TEST_F(DatabaseChange, InsertEditDeleteAreWrittenAndReadBack)
{
    OpenQuery();
    int changes = 0;
    db::DataSource ds(q);
    ds.OnDataChange = [&] { ++changes; };

    // A stored name is a value, never SQL.
    const QString hostile = QStringLiteral("x'); DROP TABLE Items; --");
    q.Insert();
    q.SetFieldValue(QStringLiteral("Name"), hostile);
    q.SetFieldValue(QStringLiteral("Data"), QByteArray("\0\1\2", 3));
    q.Post();
    EXPECT_EQ(q.GetState(), db::Query::State::Browse);
    const int id = q.FieldByName(QStringLiteral("ID")).toInt();
    EXPECT_GT(id, 9); // given by the database
    EXPECT_EQ(q.FieldByName(QStringLiteral("Data")).toByteArray(), QByteArray("\0\1\2", 3));
    EXPECT_EQ(FileRows(),
              (QStringList{QStringLiteral("5:A4"), QStringLiteral("9:A3"), QString::number(id) + u':' + hostile}));

    // Edit keeps the key.
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 9));
    q.Edit();
    q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("A3 new"));
    q.Post();
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).toInt(), 9);
    EXPECT_EQ(FileRows()[1], QStringLiteral("9:A3 new"));

    // Delete removes the current row only.
    q.Delete();
    EXPECT_EQ(FileRows(), (QStringList{QStringLiteral("5:A4"), QString::number(id) + u':' + hostile}));
    EXPECT_EQ(HeldRows(), FileRows());
    EXPECT_GT(changes, 0);

    // A change outside a change state is refused.
    EXPECT_THROW(q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("x")), db::Error);
    // A read-only query changes nothing.
    db::Query plain(con);
    plain.SetSQL(QStringLiteral("SELECT * FROM Items"));
    plain.Open();
    EXPECT_THROW(plain.Insert(), db::Error);
}

TEST_F(DatabaseChange, RowsHeldMatchTheFileAfterCommitAndRollback)
{
    OpenQuery();
    con.StartTransaction();
    q.Insert();
    q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("A2"));
    q.Post();
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 5));
    q.Edit();
    q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("changed"));
    q.Post();
    con.Rollback();
    EXPECT_FALSE(con.InTransaction());
    EXPECT_EQ(HeldRows(), (QStringList{QStringLiteral("5:A4"), QStringLiteral("9:A3")}));
    EXPECT_EQ(FileRows(), HeldRows());

    // A change left pending when the transaction rolls back is dropped too.
    con.StartTransaction();
    q.Insert();
    q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("pending"));
    con.Rollback();
    EXPECT_EQ(q.GetState(), db::Query::State::Browse);
    EXPECT_EQ(HeldRows(), FileRows());

    con.StartTransaction();
    q.Insert();
    q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("A1"));
    q.Post();
    con.Commit();
    EXPECT_EQ(HeldRows().size(), 3);
    EXPECT_EQ(HeldRows(), FileRows());
}

TEST_F(DatabaseChange, BlobsAreReadWhenARowNeedsThem)
{
    OpenQuery();
    // Changed by another program after the rows were read: the value asked for is the file's.
    {
        db::Connection other;
        other.Open(file, false);
        db::Statement s(other, QStringLiteral("UPDATE Items SET Data = ? WHERE ID = 9"));
        s.Bind(1, QByteArray("late"));
        s.Step();
    }
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 9));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Data")).toByteArray(), QByteArray("late"));
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("Data")).toByteArray(), QByteArray("\1\2"));
}

TEST_F(DatabaseChange, OpeningForWritingNeverCreatesAndALockedFileFailsAtOnce)
{
    db::Connection c;
    const QString missing = dir.filePath(QStringLiteral("none.s3db"));
    EXPECT_THROW(c.Open(missing, false), db::Error);
    EXPECT_FALSE(QFile::exists(missing));

    OpenQuery();
    db::Connection other;
    other.Open(file, false);
    other.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    EXPECT_THROW(con.StartTransaction(), db::Error);
    other.Exec(QStringLiteral("ROLLBACK"));
    con.StartTransaction();
    con.Commit();
}

} // namespace

namespace {

// After a commit the rows held are what a new read gives, in its order, whether the query may keep its
// own posted rows (the first case) or must read again: a row that sorts elsewhere, a trigger, another
// program's commit before the transaction, another statement in it.
// Triggers that make a change other than the one asked, outside a transaction: a change not made raises
// NotMade, and the rows held are the file's whichever way it went.
TEST_F(DatabaseChange, ChangesNotMadeAsAskedAreSaidAndTheRowsReadAgain)
{
    const struct {
        const char* what;
        const char* trigger;
        std::function<void(db::Query&)> change;
        bool made;
        QStringList rows;
    } cases[] = {
        {"a deletion ignored",
         "CREATE TRIGGER t BEFORE DELETE ON Items BEGIN SELECT RAISE(IGNORE); END",
         [](db::Query& q) { q.Delete(); },
         false,
         {QStringLiteral("5:A4"), QStringLiteral("9:A3")}},
        {"a deletion that takes another row",
         "CREATE TRIGGER t AFTER DELETE ON Items BEGIN DELETE FROM Items WHERE ID = 9; END",
         [](db::Query& q) { q.Delete(); },
         true,
         {}},
        {"an insertion ignored",
         "CREATE TRIGGER t BEFORE INSERT ON Items BEGIN SELECT RAISE(IGNORE); END",
         [](db::Query& q) {
             q.Insert();
             q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("A2"));
             q.Post();
         },
         false,
         {QStringLiteral("5:A4"), QStringLiteral("9:A3")}},
        {"a change ignored",
         "CREATE TRIGGER t BEFORE UPDATE ON Items BEGIN SELECT RAISE(IGNORE); END",
         [](db::Query& q) {
             q.Edit();
             q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("A2"));
             q.Post();
         },
         false,
         {QStringLiteral("5:A4"), QStringLiteral("9:A3")}},
        {"a change that changes another row",
         "CREATE TRIGGER t AFTER UPDATE ON Items WHEN NEW.ID = 5 BEGIN UPDATE Items SET Name = 'A1' WHERE ID = 9; END",
         [](db::Query& q) {
             q.Edit();
             q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("A2"));
             q.Post();
         },
         true,
         {QStringLiteral("5:A2"), QStringLiteral("9:A1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        q.Close();
        con.Close();
        SetUp(); // the table anew
        {
            db::Connection w;
            w.Open(file, false);
            w.Exec(QString::fromUtf8(c.trigger));
        }
        OpenQuery();
        q.First();
        if (c.made)
            EXPECT_NO_THROW(c.change(q));
        else
            EXPECT_THROW(c.change(q), db::NotMade);
        EXPECT_EQ(q.GetState(), db::Query::State::Browse);
        EXPECT_EQ(FileRows(), c.rows);
        EXPECT_EQ(HeldRows(), c.rows);
    }
}

TEST(DatabaseCommit, RowsHeldAreWhatANewReadGives)
{
    const struct {
        const char* name;
        const char* sql;
        const char* prepare; // run on the file before the query opens
        const char* before;  // committed by another connection after the query opened
        const char* inside;  // run by the connection inside the transaction, after the post
    } cases[] = {
        {"own row only", "SELECT * FROM Items", "", "", ""},
        {"a row that sorts first", "SELECT * FROM Items ORDER BY Name", "", "", ""},
        {"a trigger", "SELECT * FROM Items",
         "CREATE TRIGGER touch AFTER INSERT ON Items BEGIN UPDATE Items SET Name = 'touched' WHERE ID = 5; END", "",
         ""},
        {"another program's commit", "SELECT * FROM Items", "", "UPDATE Items SET Name = 'other' WHERE ID = 9", ""},
        {"another statement", "SELECT * FROM Items", "", "", "UPDATE Items SET Name = 'also' WHERE ID = 9"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("commit%1.s3db").arg(++n));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        {
            db::Connection w;
            w.Open(file, false);
            w.Exec(QStringLiteral("CREATE TABLE Items (ID INTEGER PRIMARY KEY, Name TEXT, Data BLOB);"
                                  "INSERT INTO Items VALUES (5, 'A4', x'0102'), (9, 'A3', x'03');") +
                   QString::fromUtf8(c.prepare));
        }
        db::Connection con;
        con.Open(file, false);
        db::Query q(con, QStringLiteral("qItems"));
        q.SetSQL(QString::fromUtf8(c.sql));
        q.SetUpdateTable(QStringLiteral("Items"));
        q.Open();
        if (*c.before) {
            db::Connection other;
            other.Open(file, false);
            other.Exec(QString::fromUtf8(c.before));
        }
        con.StartTransaction();
        q.Insert();
        q.SetFieldValue(QStringLiteral("Name"), QStringLiteral("A0"));
        q.Post();
        if (*c.inside)
            con.Exec(QString::fromUtf8(c.inside));
        con.Commit();

        QStringList held, fresh;
        for (q.First(); !q.Eof(); q.Next())
            held << q.FieldByName(QStringLiteral("ID")).toString() + u':' +
                        q.FieldByName(QStringLiteral("Name")).toString();
        db::Connection reader;
        reader.Open(file);
        db::Statement s(reader, QStringLiteral("SELECT ID, Name FROM (%1)").arg(QString::fromUtf8(c.sql)));
        while (s.Step())
            fresh << s.Column(0).toString() + u':' + s.Column(1).toString();
        EXPECT_EQ(held, fresh) << c.name;
        EXPECT_EQ(held.size(), 3) << c.name;
    }
}

} // namespace
