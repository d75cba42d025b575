#include "dimtext/UdmFits.h"

#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

TdmFits* dmFits = nullptr;

namespace {

// Table and column names of the database; only these constants ever reach the SQL text.
constexpr auto kSelectAll = "SELECT * FROM %1 ORDER BY ID";
constexpr auto kSelectDetail = "SELECT * FROM %1 WHERE %2 %3 ORDER BY %4";

enum class Kind { Key, Integer, Number, Text };

struct ColumnRule {
    const char* name;
    Kind kind;
};

// The columns the program reads, and what each must hold.
struct TableRule {
    const char* suffix;
    std::initializer_list<ColumnRule> columns;
};

const TableRule kTables[] = {
    {"Dev", {{"ID", Kind::Key}, {"Deviation", Kind::Text}}},
    {"Grade", {{"ID", Kind::Key}, {"DevID", Kind::Integer}, {"Grade", Kind::Integer}}},
    {"Limits",
     {{"GradeID", Kind::Integer},
      {"LowInt", Kind::Number},
      {"HighInt", Kind::Number},
      {"LowDev", Kind::Number},
      {"HighDev", Kind::Number}}},
};

// SQLite's type affinity of a declared column type.
QString Affinity(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

[[noreturn]] void Refuse(const QString& table, const QString& what)
{
    throw db::Error(QStringLiteral("Таблица %1 базы допусков: %2").arg(table, what));
}

// The table must be a table (a view could name itself or another view without end), hold every column the
// program reads with a fitting type, and hold in each only values of that kind: a NULL or a text where a
// number belongs would read as 0 and give a fit that is not in the standard.
void CheckTable(const db::Connection& con, const QString& table, std::initializer_list<ColumnRule> columns)
{
    db::Statement type(con, QStringLiteral("SELECT type FROM sqlite_master WHERE name = :name COLLATE NOCASE"));
    type.Bind(QStringLiteral(":name"), table);
    if (!type.Step())
        Refuse(table, QStringLiteral("нет такой таблицы"));
    if (const QString t = type.Column(0).toString(); t != QLatin1String("table"))
        Refuse(table, QStringLiteral("это не таблица (%1)").arg(t));

    db::Statement info(con, QStringLiteral("SELECT name, type FROM pragma_table_info(:name)"));
    info.Bind(QStringLiteral(":name"), table);
    std::vector<std::pair<QString, QString>> present;
    while (info.Step())
        present.emplace_back(info.Column(0).toString(), info.Column(1).toString());
    for (const ColumnRule& c : columns) {
        const QString name = QLatin1String(c.name);
        const auto it = std::find_if(present.begin(), present.end(),
                                     [&](const auto& p) { return p.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == present.end())
            Refuse(table, QStringLiteral("нет столбца %1").arg(name));
        const QString affinity = Affinity(it->second);
        const bool fits = c.kind == Kind::Text ? affinity == QLatin1String("TEXT")
                                               : affinity != QLatin1String("TEXT") && affinity != QLatin1String("BLOB");
        if (!fits)
            Refuse(table, QStringLiteral("столбец %1 имеет тип \"%2\"").arg(name, it->second));
        // Only our constant names reach the SQL text.
        const QString allowed = c.kind == Kind::Text     ? QStringLiteral("'text'")
                                : c.kind == Kind::Number ? QStringLiteral("'integer', 'real'")
                                                         : QStringLiteral("'integer'");
        db::Statement bad(con, QStringLiteral("SELECT rowid, typeof(%1) FROM %2 WHERE typeof(%1) NOT IN (%3) LIMIT 1")
                                   .arg(name, table, allowed));
        if (bad.Step())
            Refuse(table, QStringLiteral("в столбце %1 строки %2 не %3, а %4")
                              .arg(name, bad.Column(0).toString(),
                                   c.kind == Kind::Text ? QStringLiteral("текст") : QStringLiteral("число"),
                                   bad.Column(1).toString()));
    }
}

// The chains whose tables passed the check, by the file's stamp: a file is checked once a process for
// as long as it stays as it was (the check reads every row, and the dialog opens the file each time).
bool CheckedBefore(const db::FileStamp& stamp, const char* prefix, bool remember)
{
    static std::vector<std::pair<db::FileStamp, std::string_view>> checked;
    const std::pair<db::FileStamp, std::string_view> entry{stamp, prefix};
    if (std::find(checked.begin(), checked.end(), entry) != checked.end())
        return true;
    if (remember)
        checked.push_back(entry);
    return false;
}

void OpenChain(db::Query& dev, db::Query& grade, db::Query& limits, const char* prefix)
{
    const QString p = QLatin1String(prefix);
    const db::Connection& con = dev.GetConnection();
    // Stamped after the open: the connection holds its read lock from then on, so no writer changes the
    // file under the check.
    db::FileStamp stamp;
    const bool stamped = con.Stamp(stamp);
    if (!stamped || !CheckedBefore(stamp, prefix, false)) {
        for (const TableRule& t : kTables)
            CheckTable(con, p + QLatin1String(t.suffix), t.columns);
        if (stamped)
            CheckedBefore(stamp, prefix, true);
    }
    dev.SetSQL(QString::fromLatin1(kSelectAll).arg(p + QStringLiteral("Dev")));
    dev.Open();
    grade.SetSQL(
        QString::fromLatin1(kSelectDetail)
            .arg(p + QStringLiteral("Grade"), QStringLiteral("DevID"), QStringLiteral("= :ID"), QStringLiteral("ID")));
    grade.Open();
    // Ascending sizes, so a size on a boundary meets the lower range first.
    limits.SetSQL(QString::fromLatin1(kSelectDetail)
                      .arg(p + QStringLiteral("Limits"), QStringLiteral("GradeID"), QStringLiteral("= :ID"),
                           QStringLiteral("LowInt, HighInt")));
    limits.Open();
}

} // namespace

TdmFits::TdmFits()
    : qHoleDev(conMain, QStringLiteral("qHoleDev")), qHoleGrade(conMain, QStringLiteral("qHoleGrade")),
      qHoleLimits(conMain, QStringLiteral("qHoleLimits")), qShaftDev(conMain, QStringLiteral("qShaftDev")),
      qShaftGrade(conMain, QStringLiteral("qShaftGrade")), qShaftLimits(conMain, QStringLiteral("qShaftLimits")),
      dsHoleDev(qHoleDev), dsHoleGrade(qHoleGrade), dsHoleLimits(qHoleLimits), dsShaftDev(qShaftDev),
      dsShaftGrade(qShaftGrade), dsShaftLimits(qShaftLimits)
{
    qHoleGrade.SetMaster(dsHoleDev);
    qHoleLimits.SetMaster(dsHoleGrade);
    qShaftGrade.SetMaster(dsShaftDev);
    qShaftLimits.SetMaster(dsShaftGrade);
}

TdmFits::~TdmFits()
{
    CloseFitsDatabase();
}

bool TdmFits::OpenFitsDatabase(const QString& DbFile, TFeaturesKinds Kinds)
{
    if (!QFileInfo::exists(DbFile)) {
        FLastError = QStringLiteral("Файл базы данных не найден: \"%1\"").arg(DbFile);
        return false;
    }
    bool result = false;
    try {
        for (db::Query* q : {&qHoleLimits, &qHoleGrade, &qHoleDev, &qShaftLimits, &qShaftGrade, &qShaftDev})
            q->Close();
        conMain.Close();
        conMain.Open(DbFile);
        result = conMain.Connected();
        if (Kinds.Has(fkHole))
            OpenChain(qHoleDev, qHoleGrade, qHoleLimits, "tbHole");
        if (Kinds.Has(fkShaft))
            OpenChain(qShaftDev, qShaftGrade, qShaftLimits, "tbShaft");
        FLastError.clear();
    } catch (const std::exception& e) {
        // The Part's quiet failure stays, but the lists that read the closed queries say why.
        FLastError = QString::fromUtf8(e.what());
        for (db::Query* q : {&qHoleLimits, &qHoleGrade, &qHoleDev, &qShaftLimits, &qShaftGrade, &qShaftDev})
            q->Close(FLastError);
        result = false;
    }
    return result;
}

void TdmFits::CloseFitsDatabase()
{
    dsHoleDev.OnDataChange = nullptr;
    dsHoleGrade.OnDataChange = nullptr;
    dsShaftDev.OnDataChange = nullptr;
    dsShaftGrade.OnDataChange = nullptr;
    for (db::Query* q : {&qHoleLimits, &qHoleGrade, &qHoleDev, &qShaftLimits, &qShaftGrade, &qShaftDev})
        q->Close();
    conMain.Close();
}
