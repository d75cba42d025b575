// Builds a format library from any bytes (a table of one of several schemas, rows with any IDs, names,
// previews and drawings) and reads it as the formats dialog does: the rows by their key, each row's
// temporary drawing made under its name and removed, its preview, and a change, a deletion and an
// insertion through the key. Nothing may crash or hang; a key must tell every row apart, a name must
// make one new file in the folder and nowhere else, and each change must touch exactly one row.
#include "FuzzBytes.h"

#include "automation/SafeFile.h"
#include "core/Database.h"
#include "sheets/DwgPreviewReader.h"
#include "sheets/UfrmFormats.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char* const Columns = "BlockName TEXT, ActiveLayer TEXT, ActiveTextStyle TEXT, ActiveDimStyle TEXT, "
                            "Description TEXT, Thumbnail BLOB, DwgFile BLOB";

struct Schema {
    const char* table; // %1: the other columns
    bool usable;       // whether the rows can be told apart (by rowid, or by ID as the whole key)
};
const Schema Schemas[] = {
    {"CREATE TABLE Formats (ID INTEGER PRIMARY KEY, %1)", true},
    {"CREATE TABLE Formats (ID INTEGER, %1)", true},
    {"CREATE TABLE Formats (ID TEXT, %1)", true},
    {"CREATE TABLE Formats (ID, rowid TEXT, %1)", true},
    {"CREATE TABLE Formats (ID INTEGER PRIMARY KEY, %1) WITHOUT ROWID", true}, // but a new row is refused
    {"CREATE TABLE Formats (ID INTEGER, %1, PRIMARY KEY (ID, BlockName)) WITHOUT ROWID", false},
    {"CREATE TABLE Formats (ID INTEGER, rowid, oid, _rowid_, %1)", false},
};

QString Folder()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QStringLiteral("%1/formats_fuzz_%2").arg(base).arg(QCoreApplication::applicationPid());
}

// A text of the input: its length, then UTF-16 code units (any of them: NUL, controls, lone halves).
QString Text(FuzzBytes& In)
{
    QString text;
    for (int n = In.Byte() % 48; n > 0 && In.More(); --n)
        text += QChar(char16_t(In.Short()));
    return text;
}

QByteArray Blob(FuzzBytes& In)
{
    QByteArray blob;
    for (int n = In.Short() & 0x3FF; n > 0 && In.More(); --n)
        blob += char(In.Byte());
    return blob;
}

QVariant Id(FuzzBytes& In, const QVariant& Previous)
{
    switch (In.Byte() % 5) {
    case 0:
        return QVariant();
    case 1:
        return Previous;
    case 2:
        return QVariant(qlonglong(In.Int()));
    case 3:
        return QVariant(Text(In));
    default:
        return QVariant(qlonglong(In.Byte() % 4));
    }
}

// The table as its rows' IDs and names, in an order of their own: what a change did is told by
// comparing two of them.
QStringList Rows(const db::Connection& C)
{
    db::Statement s(C, QStringLiteral("SELECT quote(ID), quote(BlockName) FROM Formats"));
    QStringList rows;
    while (s.Step())
        rows << s.Column(0).toString() + u'|' + s.Column(1).toString();
    rows.sort();
    return rows;
}

// The current row of the query as the file holds it, found by the key.
QString RowOf(const db::Query& Q, const QString& Key)
{
    db::Statement s(Q.GetConnection(),
                    QStringLiteral("SELECT quote(ID), quote(BlockName) FROM Formats WHERE %1 = ?").arg(Key));
    s.Bind(1, Q.FieldByName(Key));
    if (!s.Step())
        std::abort();
    return s.Column(0).toString() + u'|' + s.Column(1).toString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FuzzBytes in(Data, Size);
    const QString folder = Folder();
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return 0;
    const QString file = folder + QStringLiteral("/Formats.s3db");
    QFile(file).open(QIODevice::WriteOnly);
    const Schema& schema = Schemas[in.Byte() % std::size(Schemas)];

    db::Connection c;
    c.Open(file, false);
    c.Exec(QString::fromLatin1(schema.table).arg(QLatin1StringView(Columns)));
    QVariant id;
    for (int n = in.Byte() % 8; n > 0; --n) {
        id = Id(in, id);
        db::Statement s(c,
                        QStringLiteral("INSERT INTO Formats (ID, BlockName, Thumbnail, DwgFile) VALUES (?, ?, ?, ?)"));
        s.Bind(1, id);
        s.Bind(2, in.Byte() % 4 == 0 ? QVariant() : QVariant(Text(in)));
        s.Bind(3, Blob(in));
        s.Bind(4, Blob(in));
        try {
            s.Step();
        } catch (const db::Error&) {
            // a key the table refuses twice
        }
    }

    db::Query q(c, QStringLiteral("qFormats"));
    const QString key = OpenFormatsQuery(q);
    if (key.isEmpty() != !schema.usable)
        std::abort();
    if (key.isEmpty()) {
        QDir(folder).removeRecursively();
        return 0;
    }
    const QString dir = folder + u'/';
    std::vector<QVariant> keys;
    for (q.First(); !q.Eof(); q.Next()) {
        const QVariant k = q.FieldByName(key);
        if (k.isNull() || std::find(keys.begin(), keys.end(), k) != keys.end())
            std::abort();
        keys.push_back(k);
        // The temporary drawing: one new file in the folder, gone again.
        const QString name = SheetFileName(dir, q.FieldByName(QStringLiteral("BlockName")));
        const QFileInfo info(name);
        if (info.absolutePath() != folder || !name.startsWith(dir) || name.indexOf(u'/', dir.size()) >= 0 ||
            QFile::encodeName(info.fileName()).size() > 255 || info.fileName().contains(QChar(u'\0')) ||
            !info.fileName().endsWith(SheetFormatAppName + QStringLiteral(".dwg")))
            std::abort();
        const QVariant drawing = q.FieldByName(QStringLiteral("DwgFile"));
        if (!safefile::CreateNew(name, drawing.toByteArray()).isEmpty())
            std::abort();
        if (QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size() != 2 || !QFile::remove(name))
            std::abort();
        // The previews: the stored picture, and the drawing's own.
        if (StoredPreview(q.FieldByName(QStringLiteral("Thumbnail")), QSize(105, 105)).isNull())
            std::abort();
        QByteArray bytes = drawing.toByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        (void)dwgpreview::ReadPreview(buffer);
    }
    for (std::size_t r = 0; r < keys.size(); ++r)
        if (!q.Locate(key, keys[r]) || q.RecNo() != int(r))
            std::abort();

    // A change, a deletion and an insertion through the key touch one row each.
    if (!keys.empty()) {
        q.Locate(key, keys[in.Byte() % keys.size()]);
        QStringList expected = Rows(c);
        expected.removeOne(RowOf(q, key));
        c.StartTransaction();
        q.Edit();
        q.SetFieldValue(QStringLiteral("BlockName"), QStringLiteral("changed"));
        q.Post();
        expected << RowOf(q, key);
        c.Commit();
        expected.sort();
        if (Rows(c) != expected)
            std::abort();
        q.Locate(key, keys[in.Byte() % keys.size()]);
        expected.removeOne(RowOf(q, key));
        q.Delete();
        if (Rows(c) != expected)
            std::abort();
    }
    // A row the database does not take is not shown either: the query holds what the file holds.
    c.StartTransaction();
    try {
        q.Insert();
        q.SetFieldValue(QStringLiteral("BlockName"), QStringLiteral("new"));
        q.Post();
        c.Commit();
    } catch (const db::Error&) {
        c.Rollback(); // a table whose key the database does not give
    }
    if (Rows(c).size() != q.RecordCount())
        std::abort();
    q.Close();
    c.Close();
    QDir(folder).removeRecursively();
    return 0;
}
