#pragma once
// A thin layer over SQLite for the library's databases: a connection, prepared statements whose values are
// always bound (never written into the SQL), and a query that holds its rows with a current row, locates
// rows, and follows a master query through a data source (detail rows re-read on the master's key).
// A query over one table may also change it: insert, edit, post and delete of the current row, each
// written by bound statements; after a transaction ends, every open query of the connection reads its
// rows again, so that what it holds is what the file holds.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// Every failure of this layer: a missing or damaged file, bad SQL, a closed query.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// A change the database did not make as it was asked: the statement reached no row or more than one (a
// trigger that ignores it, a view's trigger that does something else). The rows of the connection's
// queries are read again before it is raised, so they show what the file holds.
class NotMade : public Error {
public:
    using Error::Error;
};

class Query;

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing database file; read-only unless asked otherwise (a database in WAL mode too).
    // Raises Error with SQLite's reason when the file is missing or is not a database.
    void Open(const QString& file, bool readOnly = true);
    void Close();
    bool Connected() const { return FDb != nullptr; }
    QString FileName() const { return FFile; }
    sqlite3* Handle() const { return FDb; }
    // Runs statements without parameters (transactions, pragmas).
    void Exec(const QString& sql);
    // A write transaction (taken at once, so a locked file fails here); Commit and Rollback end it and
    // every open query of the connection reads its rows again.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

private:
    friend class Query;
    // Every open query reads its rows again, but for Own when it still holds what the file holds.
    void RefreshQueries(const Query* own) const;
    // A query's own write, and how many rows the file changed with it (a trigger's included); false when
    // the file changed more than that one row outside a transaction, so that the rows are to be read again.
    bool NoteWrite(const Query* writer, long long changes) const;
    sqlite3* FDb = nullptr;
    QString FFile;
    mutable std::vector<Query*> FQueries;
    // The writes of the open transaction: the query that wrote, whether anything else did.
    mutable const Query* FWriter = nullptr;
    mutable bool FOtherWrites = false;
    long long FChangesAtStart = 0;
    mutable long long FOwnChanges = 0;
};

class Statement {
public:
    Statement(const Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters by position from 1 or by name (":ID"); a null QVariant binds NULL, a QByteArray a blob.
    void Bind(int index, const QVariant& value);
    void Bind(const QString& name, const QVariant& value);
    // Next row; false when the statement is done.
    bool Step();
    // Ready to run again, with every parameter unbound.
    void Reset();
    int ColumnCount() const;
    QString ColumnName(int column) const;
    // The column's type as its table declares it; empty for an expression.
    QString DeclaredType(int column) const;
    QVariant Column(int column) const;

private:
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
};

// Tells the queries that follow a query, and its change handler, that the query's current row moved.
class DataSource {
public:
    explicit DataSource(Query& dataSet);
    Query& DataSet() const { return FDataSet; }
    std::function<void()> OnDataChange;

private:
    friend class Query;
    void Changed();
    Query& FDataSet;
    std::vector<Query*> FDetails;
};

class Query {
public:
    explicit Query(const Connection& connection, QString name = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    QString Name() const { return FName; }
    const db::Connection& GetConnection() const { return FConnection; }
    // The statement; a parameter named like the master link's parameter takes the master's key.
    void SetSQL(const QString& sql);
    // Follow a master: whenever its current row moves, re-read with its field as the parameter.
    void SetMaster(DataSource& source, const QString& masterField = QStringLiteral("ID"),
                   const QString& param = QStringLiteral("ID"));
    // The table whose rows the query shows (its columns are the table's) and the field that tells them
    // apart: Insert, Edit, Post and Delete write it, and BLOB columns are read when a row's value is
    // asked for, not when the rows are read.
    void SetUpdateTable(const QString& table, const QString& keyField = QStringLiteral("ID"));

    void Open();
    // Closes; a reason given (the failure that closed it) is told by every access until the next Open.
    void Close(const QString& why = {});
    bool Active() const { return FActive; }

    // Row access; each raises Error on a closed query.
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    bool Eof() const;
    int RecNo() const; // 0-based, -1 when empty
    void First();
    void Next();
    QVariant FieldByName(const QString& field) const;
    // Moves to the first row whose field equals value (numbers compared as numbers); false and no move when
    // none does.
    bool Locate(const QString& field, const QVariant& value);
    // Moves to the first row that matches; false and no move when none does.
    bool Locate(const std::function<bool(const Query&)>& match);

    // While disabled, a move tells nobody; enabling tells once, if the row moved meanwhile.
    void DisableControls();
    void EnableControls();

    // Changing the table's rows (SetUpdateTable first). Insert appends an empty row and makes it current;
    // Edit changes the current row; SetFieldValue writes a field of that row; Post stores it with bound
    // statements and reads it back as the table has it (a new row's key from the database); Cancel drops
    // the change. Delete removes the current row from the table. Each raises Error on failure, leaving
    // the change pending, and NotMade when the statement changed no row or several. A statement that
    // made the file change more than that row (a trigger's own writes) has the rows read again, at once
    // or, inside a transaction, when it ends.
    enum class State { Browse, Insert, Edit };
    State GetState() const { return FState; }
    void Insert();
    void Edit();
    void SetFieldValue(const QString& field, const QVariant& value);
    void Post();
    void Cancel();
    void Delete();
    // Reads the rows again, staying on the current row's key when it is still there.
    void Refresh();

private:
    friend class DataSource;
    friend class Connection;
    void Require() const;
    int Column(const QString& field) const;
    void MoveTo(int row);
    void Notify();
    void Fetch();
    void FetchRows();
    void RequireTable() const;
    std::vector<QVariant> ReadRow(const QString& where, const QVariant& value) const;
    // Runs a statement that is to change exactly one row of the table; raises NotMade (the rows read
    // again) when it changed none or several. False when the file changed more than that row and the
    // rows were read again.
    bool ChangeOneRow(Statement& statement, const QString& what);
    void LoadField(int row, int column) const;
    // After a commit of its own rows only: the file has written nothing else since the rows were read
    // and gives the same keys in the same order, so a new read would give what it holds.
    bool HoldsTheFilesRows() const;

    const Connection& FConnection;
    QString FName;
    QString FSQL;
    std::unique_ptr<Statement> FStmt;
    DataSource* FMaster = nullptr;
    QString FMasterField, FParam;
    std::vector<DataSource*> FSources;
    bool FActive = false;
    QString FWhyClosed;
    std::vector<QString> FColumns;
    QString FTable, FKeyField;
    std::vector<bool> FLazy; // BLOB columns of the update table, read on demand
    // Each row's values; a lazy column not read yet is marked in FUnread.
    mutable std::vector<std::vector<QVariant>> FRows;
    mutable std::vector<std::vector<bool>> FUnread;
    State FState = State::Browse;
    QVariant FEditKey; // the key of the row being edited, as read
    std::vector<bool> FModified;
    std::vector<QVariant> FSaved;
    std::vector<bool> FSavedUnread;
    int FRow = -1;
    bool FEof = true;
    int FDisabled = 0;
    bool FPending = false;
    long long FDataVersion = -1; // the file's data version when the rows were read
};

} // namespace db
