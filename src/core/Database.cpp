#include "core/Database.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace db {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

QString Message(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool Same(const QVariant& a, const QVariant& b)
{
    if (IsNumber(a) && IsNumber(b))
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

// Changes when another connection commits to the file.
long long DataVersion(const Connection& connection)
{
    Statement version(connection, QStringLiteral("PRAGMA data_version"));
    return version.Step() ? version.Column(0).toLongLong() : -1;
}

} // namespace

Connection::~Connection()
{
    Close();
}

void Connection::StartTransaction()
{
    // Immediate: the write lock is taken now, so a file another program holds fails here, not half way.
    Exec(QStringLiteral("BEGIN IMMEDIATE"));
    FWriter = nullptr;
    FOtherWrites = false;
    FChangesAtStart = sqlite3_total_changes64(FDb);
    FOwnChanges = 0;
}

bool Connection::NoteWrite(const Query* writer, long long changes) const
{
    if (!InTransaction())
        return changes == 1;
    // One row by one query is what its own read-back already shows; anything else is read again.
    if (changes != 1 || (FWriter && FWriter != writer))
        FOtherWrites = true;
    FWriter = writer;
    FOwnChanges += changes;
    return true;
}

bool Connection::InTransaction() const
{
    return FDb && !sqlite3_get_autocommit(FDb);
}

void Connection::Commit()
{
    // The changes of the transaction are all one query's own rows (no trigger or other statement wrote):
    // that query may keep what it holds, if the file still gives its rows in the same order.
    const Query* own =
        FWriter && !FOtherWrites && sqlite3_total_changes64(FDb) - FChangesAtStart == FOwnChanges ? FWriter : nullptr;
    Exec(QStringLiteral("COMMIT"));
    RefreshQueries(own);
}

void Connection::Rollback()
{
    // SQLite may have rolled back already (a full disk, an I/O error); the queries read again all the same.
    if (InTransaction())
        Exec(QStringLiteral("ROLLBACK"));
    RefreshQueries(nullptr);
}

void Connection::RefreshQueries(const Query* own) const
{
    const std::vector<Query*> queries = FQueries;
    for (Query* q : queries)
        if (q->Active() && !q->FMaster && !(q == own && q->HoldsTheFilesRows()))
            q->Refresh();
}

void Connection::Open(const QString& file, bool readOnly)
{
    Close();
    // SQLite would report a missing file only as "unable to open"; say which file and why.
    if (!QFileInfo(file).isFile())
        throw Error(QStringLiteral("Файл базы данных не найден: \"%1\"").arg(file));
    sqlite3* handle = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const QByteArray path = file.toUtf8();
    if (sqlite3_open_v2(path.constData(), &handle, flags, nullptr) != SQLITE_OK) {
        const QString reason = Message(handle);
        sqlite3_close(handle);
        throw Error(QStringLiteral("Не удалось открыть базу данных \"%1\": %2").arg(file, reason));
    }
    auto refuse = [&] {
        const QString reason = Message(handle);
        sqlite3_close(handle);
        throw Error(QStringLiteral("Не удалось открыть базу данных \"%1\": %2").arg(file, reason));
    };
    // A reader keeps its shared lock between statements instead of taking it for each one (a file lock and
    // a journal check per query); writers wait while it is open. Not in WAL mode: a read-only connection
    // cannot hold that lock there and every read would fail, so it reads as any WAL reader does.
    if (readOnly) {
        bool wal = false;
        auto isWal = [](void* out, int, char** values, char**) {
            *static_cast<bool*>(out) = values[0] && sqlite3_stricmp(values[0], "wal") == 0;
            return 0;
        };
        if (sqlite3_exec(handle, "PRAGMA journal_mode", isWal, &wal, nullptr) != SQLITE_OK)
            refuse();
        if (!wal && sqlite3_exec(handle, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            refuse();
    }
    // SQLite reads the file lazily: reading the schema now turns a damaged file into an error here.
    if (sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        refuse();
    FDb = handle;
    FFile = file;
}

void Connection::Close()
{
    if (FDb)
        sqlite3_close_v2(FDb);
    FDb = nullptr;
    FFile.clear();
}

void Connection::Exec(const QString& sql)
{
    if (!FDb)
        throw Error(QStringLiteral("База данных не открыта"));
    char* error = nullptr;
    if (sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString reason = error ? QString::fromUtf8(error) : Message(FDb);
        sqlite3_free(error);
        throw Error(QStringLiteral("Ошибка базы данных \"%1\": %2").arg(FFile, reason));
    }
}

Statement::Statement(const Connection& connection, const QString& sql) : FDb(connection.Handle())
{
    if (!FDb)
        throw Error(QStringLiteral("База данных не открыта"));
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(FDb, text.constData(), static_cast<int>(text.size()), &FStmt, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("Ошибка базы данных \"%1\": %2").arg(connection.FileName(), Message(FDb)));
}

Statement::~Statement()
{
    sqlite3_finalize(FStmt);
}

void Statement::Bind(int index, const QVariant& value)
{
    int rc;
    if (value.isNull()) {
        rc = sqlite3_bind_null(FStmt, index);
    } else if (value.typeId() == QMetaType::Double) {
        rc = sqlite3_bind_double(FStmt, index, value.toDouble());
    } else if (IsNumber(value) || value.typeId() == QMetaType::Bool) {
        rc = sqlite3_bind_int64(FStmt, index, value.toLongLong());
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        rc = sqlite3_bind_blob64(FStmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                 SQLITE_TRANSIENT);
    } else {
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(FStmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Ошибка базы данных: %1").arg(Message(FDb)));
}

void Statement::Bind(const QString& name, const QVariant& value)
{
    const int index = sqlite3_bind_parameter_index(FStmt, name.toUtf8().constData());
    if (index == 0)
        throw Error(QStringLiteral("Нет параметра %1").arg(name));
    Bind(index, value);
}

bool Statement::Step()
{
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw Error(QStringLiteral("Ошибка базы данных: %1").arg(Message(FDb)));
}

void Statement::Reset()
{
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
}

int Statement::ColumnCount() const
{
    return sqlite3_column_count(FStmt);
}

QString Statement::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(FStmt, column));
}

QString Statement::DeclaredType(int column) const
{
    return QString::fromUtf8(sqlite3_column_decltype(FStmt, column));
}

QVariant Statement::Column(int column) const
{
    switch (sqlite3_column_type(FStmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(FStmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(FStmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column)),
                                          sqlite3_column_bytes(FStmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(FStmt, column)),
                                   sqlite3_column_bytes(FStmt, column)));
    default:
        return QVariant();
    }
}

DataSource::DataSource(Query& dataSet) : FDataSet(dataSet)
{
    dataSet.FSources.push_back(this);
}

void DataSource::Changed()
{
    for (Query* detail : FDetails)
        if (detail->Active())
            detail->Fetch();
    if (OnDataChange)
        OnDataChange();
}

Query::Query(const Connection& connection, QString name) : FConnection(connection), FName(std::move(name))
{
    FConnection.FQueries.push_back(this);
}

Query::~Query()
{
    std::erase(FConnection.FQueries, this);
}

namespace {

QString QuotedName(const QString& name)
{
    QString n = name;
    return u'"' + n.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

void Query::SetUpdateTable(const QString& table, const QString& keyField)
{
    Close();
    FTable = table;
    FKeyField = keyField;
}

void Query::SetSQL(const QString& sql)
{
    Close();
    FSQL = sql;
}

void Query::SetMaster(DataSource& source, const QString& masterField, const QString& param)
{
    FMaster = &source;
    FMasterField = masterField;
    FParam = param;
    source.FDetails.push_back(this);
}

void Query::Open()
{
    Close();
    FStmt = std::make_unique<Statement>(FConnection, FSQL);
    FColumns.clear();
    FLazy.clear();
    bool lazy = false;
    for (int c = 0; c < FStmt->ColumnCount(); ++c) {
        FColumns.push_back(FStmt->ColumnName(c));
        const bool blob =
            !FTable.isEmpty() && FStmt->DeclaredType(c).contains(QStringLiteral("BLOB"), Qt::CaseInsensitive);
        FLazy.push_back(blob);
        lazy = lazy || blob;
    }
    if (lazy) {
        // The rows are read without their BLOBs: a list of names need not read every stored file.
        Column(FKeyField);
        QStringList fields;
        for (std::size_t c = 0; c < FColumns.size(); ++c)
            fields << (FLazy[c] ? QStringLiteral("NULL") : QuotedName(FColumns[c]));
        FStmt = std::make_unique<Statement>(FConnection,
                                            QStringLiteral("SELECT %1 FROM (%2)").arg(fields.join(u','), FSQL));
    }
    FActive = true;
    try {
        Fetch();
    } catch (...) {
        Close();
        throw;
    }
}

void Query::Fetch()
{
    FetchRows();
    Notify();
}

void Query::FetchRows()
{
    FState = State::Browse;
    FStmt->Reset();
    if (FMaster) {
        const Query& master = FMaster->DataSet();
        // An empty or closed master has no key: the detail is empty.
        const QVariant key = master.Active() && master.FRow >= 0 ? master.FieldByName(FMasterField) : QVariant();
        FStmt->Bind(QLatin1Char(':') + FParam, key);
    }
    FRows.clear();
    FUnread.clear();
    if (!FTable.isEmpty())
        FDataVersion = DataVersion(FConnection);
    while (FStmt->Step()) {
        std::vector<QVariant> row(FColumns.size());
        for (std::size_t c = 0; c < row.size(); ++c)
            if (!FLazy[c])
                row[c] = FStmt->Column(static_cast<int>(c));
        FRows.push_back(std::move(row));
        FUnread.push_back(FLazy);
    }
    FStmt->Reset();
    FRow = FRows.empty() ? -1 : 0;
    FEof = FRows.empty();
}

void Query::Close(const QString& why)
{
    const bool was = FActive;
    FActive = false;
    FWhyClosed = why;
    FState = State::Browse;
    FStmt.reset();
    FRows.clear();
    FUnread.clear();
    FRow = -1;
    FEof = true;
    if (was)
        Notify();
}

void Query::Require() const
{
    if (!FActive && FWhyClosed.isEmpty())
        throw Error(QStringLiteral("Операция невозможна: набор данных %1 закрыт").arg(FName));
    if (!FActive)
        throw Error(QStringLiteral("Операция невозможна: набор данных %1 закрыт (%2)").arg(FName, FWhyClosed));
}

int Query::RecordCount() const
{
    Require();
    return static_cast<int>(FRows.size());
}

bool Query::Eof() const
{
    Require();
    return FEof;
}

int Query::RecNo() const
{
    Require();
    return FRow;
}

void Query::First()
{
    Require();
    FEof = FRows.empty();
    MoveTo(FRows.empty() ? -1 : 0);
}

void Query::Next()
{
    Require();
    if (FRow + 1 < static_cast<int>(FRows.size()))
        MoveTo(FRow + 1);
    else
        FEof = true;
}

int Query::Column(const QString& field) const
{
    for (std::size_t c = 0; c < FColumns.size(); ++c)
        if (FColumns[c].compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    throw Error(QStringLiteral("%1: нет поля \"%2\"").arg(FName, field));
}

QVariant Query::FieldByName(const QString& field) const
{
    Require();
    const int c = Column(field);
    if (FRow < 0)
        return {};
    LoadField(FRow, c);
    return FRows[static_cast<std::size_t>(FRow)][static_cast<std::size_t>(c)];
}

void Query::LoadField(int row, int column) const
{
    const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
    if (!FUnread[r][c])
        return;
    const QVariant key = FRows[r][static_cast<std::size_t>(Column(FKeyField))];
    Statement read(FConnection, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                    .arg(QuotedName(FColumns[c]), QuotedName(FTable), QuotedName(FKeyField)));
    read.Bind(1, key);
    FRows[r][c] = read.Step() ? read.Column(0) : QVariant();
    FUnread[r][c] = false;
}

void Query::RequireTable() const
{
    Require();
    if (FTable.isEmpty())
        throw Error(QStringLiteral("%1: набор данных только для чтения").arg(FName));
}

std::vector<QVariant> Query::ReadRow(const QString& where, const QVariant& value) const
{
    QStringList fields;
    for (std::size_t c = 0; c < FColumns.size(); ++c)
        fields << (FLazy[c] ? QStringLiteral("NULL") : QuotedName(FColumns[c]));
    Statement read(FConnection,
                   QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(fields.join(u','), QuotedName(FTable), where));
    read.Bind(1, value);
    if (!read.Step())
        throw Error(QStringLiteral("%1: записи нет в таблице").arg(FName));
    std::vector<QVariant> row(FColumns.size());
    for (std::size_t c = 0; c < row.size(); ++c)
        row[c] = read.Column(static_cast<int>(c));
    return row;
}

void Query::Insert()
{
    RequireTable();
    Cancel();
    FRows.emplace_back(FColumns.size());
    FUnread.emplace_back(FColumns.size(), false);
    FRow = static_cast<int>(FRows.size()) - 1;
    FEof = false;
    FEditKey = QVariant();
    FModified.assign(FColumns.size(), false);
    FState = State::Insert;
}

void Query::Edit()
{
    RequireTable();
    if (FState != State::Browse)
        return;
    if (FRow < 0)
        throw Error(QStringLiteral("%1: нет текущей записи").arg(FName));
    FEditKey = FRows[static_cast<std::size_t>(FRow)][static_cast<std::size_t>(Column(FKeyField))];
    FSaved = FRows[static_cast<std::size_t>(FRow)];
    FSavedUnread = FUnread[static_cast<std::size_t>(FRow)];
    FModified.assign(FColumns.size(), false);
    FState = State::Edit;
}

void Query::SetFieldValue(const QString& field, const QVariant& value)
{
    RequireTable();
    if (FState == State::Browse)
        throw Error(QStringLiteral("%1: запись не в режиме изменения").arg(FName));
    const auto c = static_cast<std::size_t>(Column(field));
    FRows[static_cast<std::size_t>(FRow)][c] = value;
    FUnread[static_cast<std::size_t>(FRow)][c] = false;
    FModified[c] = true;
}

void Query::Post()
{
    RequireTable();
    if (FState == State::Browse)
        return;
    const auto r = static_cast<std::size_t>(FRow);
    QStringList names;
    std::vector<QVariant> values;
    for (std::size_t c = 0; c < FColumns.size(); ++c)
        if (FModified[c]) {
            names << QuotedName(FColumns[c]);
            values.push_back(FRows[r][c]);
        }
    std::vector<QVariant> stored;
    bool alone = true;
    if (FState == State::Insert) {
        QString sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuotedName(FTable));
        if (!names.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(QuotedName(FTable), names.join(u','),
                           QStringList(names.size(), QStringLiteral("?")).join(u','));
        Statement insert(FConnection, sql);
        for (std::size_t i = 0; i < values.size(); ++i)
            insert.Bind(static_cast<int>(i) + 1, values[i]);
        alone = ChangeOneRow(insert, QStringLiteral("не добавлена"));
        stored = ReadRow(QStringLiteral("rowid"),
                         QVariant(static_cast<qlonglong>(sqlite3_last_insert_rowid(FConnection.Handle()))));
    } else {
        if (!names.isEmpty()) {
            Statement update(FConnection,
                             QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                 .arg(QuotedName(FTable), names.join(QStringLiteral(" = ?, ")), QuotedName(FKeyField)));
            int i = 1;
            for (const QVariant& v : values)
                update.Bind(i++, v);
            update.Bind(i, FEditKey);
            alone = ChangeOneRow(update, QStringLiteral("не изменена"));
        }
        stored = ReadRow(QuotedName(FKeyField), FRows[r][static_cast<std::size_t>(Column(FKeyField))]);
    }
    FRows[r] = std::move(stored);
    FUnread[r] = FLazy;
    FState = State::Browse;
    Notify();
    if (!alone)
        FConnection.RefreshQueries(nullptr);
}

void Query::Cancel()
{
    if (FState == State::Insert) {
        FRows.pop_back();
        FUnread.pop_back();
        FRow = FRows.empty() ? -1 : static_cast<int>(FRows.size()) - 1;
        FEof = FRows.empty();
    } else if (FState == State::Edit) {
        FRows[static_cast<std::size_t>(FRow)] = FSaved;
        FUnread[static_cast<std::size_t>(FRow)] = FSavedUnread;
    }
    FState = State::Browse;
}

void Query::Delete()
{
    RequireTable();
    Cancel();
    if (FRow < 0)
        throw Error(QStringLiteral("%1: нет текущей записи").arg(FName));
    const auto r = static_cast<std::size_t>(FRow);
    Statement remove(FConnection,
                     QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QuotedName(FTable), QuotedName(FKeyField)));
    remove.Bind(1, FRows[r][static_cast<std::size_t>(Column(FKeyField))]);
    const bool alone = ChangeOneRow(remove, QStringLiteral("не удалена"));
    FRows.erase(FRows.begin() + FRow);
    FUnread.erase(FUnread.begin() + FRow);
    if (FRow >= static_cast<int>(FRows.size()))
        FRow = static_cast<int>(FRows.size()) - 1;
    FEof = FRows.empty();
    Notify();
    if (!alone)
        FConnection.RefreshQueries(nullptr);
}

bool Query::ChangeOneRow(Statement& statement, const QString& what)
{
    sqlite3* handle = FConnection.Handle();
    const long long before = sqlite3_total_changes64(handle);
    statement.Step();
    // The rows the statement itself changed; a trigger's writes count only in the total.
    const long long made = sqlite3_changes64(handle);
    const bool alone = FConnection.NoteWrite(this, sqlite3_total_changes64(handle) - before);
    if (made != 1) {
        FConnection.RefreshQueries(nullptr);
        throw NotMade(QStringLiteral("%1: запись %2, база данных изменила записей: %3").arg(FName, what).arg(made));
    }
    return alone;
}

bool Query::HoldsTheFilesRows() const
{
    if (FTable.isEmpty() || FState != State::Browse || DataVersion(FConnection) != FDataVersion)
        return false;
    // The same keys in the same order: the rows it posted lie where a new read would put them.
    const std::size_t key = static_cast<std::size_t>(Column(FKeyField));
    Statement keys(FConnection, QStringLiteral("SELECT %1 FROM (%2)").arg(QuotedName(FColumns[key]), FSQL));
    std::size_t row = 0;
    for (; keys.Step(); ++row)
        if (row >= FRows.size() || !Same(FRows[row][key], keys.Column(0)))
            return false;
    return row == FRows.size();
}

void Query::Refresh()
{
    Require();
    const QString key = FTable.isEmpty() ? QString() : FKeyField;
    const QVariant at = !key.isEmpty() && FRow >= 0 && FState != State::Insert ? FieldByName(key) : QVariant();
    FetchRows();
    if (!at.isNull())
        for (std::size_t r = 0; r < FRows.size(); ++r)
            if (Same(FRows[r][static_cast<std::size_t>(Column(key))], at)) {
                FRow = static_cast<int>(r);
                break;
            }
    Notify();
}

bool Query::Locate(const QString& field, const QVariant& value)
{
    Require();
    const auto c = static_cast<std::size_t>(Column(field));
    for (std::size_t r = 0; r < FRows.size(); ++r)
        if (Same(FRows[r][c], value)) {
            FEof = false;
            MoveTo(static_cast<int>(r));
            return true;
        }
    return false;
}

bool Query::Locate(const std::function<bool(const Query&)>& match)
{
    Require();
    const int current = FRow;
    for (std::size_t r = 0; r < FRows.size(); ++r) {
        FRow = static_cast<int>(r); // the match reads the row through FieldByName
        if (match(*this)) {
            FRow = current;
            FEof = false;
            MoveTo(static_cast<int>(r));
            return true;
        }
    }
    FRow = current;
    return false;
}

void Query::MoveTo(int row)
{
    if (row == FRow)
        return;
    FRow = row;
    Notify();
}

void Query::Notify()
{
    if (FDisabled > 0) {
        FPending = true;
        return;
    }
    for (DataSource* source : FSources)
        source->Changed();
}

void Query::DisableControls()
{
    ++FDisabled;
}

void Query::EnableControls()
{
    if (FDisabled > 0 && --FDisabled == 0 && FPending) {
        FPending = false;
        Notify();
    }
}

} // namespace db
