#include "dimtext/UdmFits.h"

#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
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

// The declared types that a STRICT table holds to: a value of another type is refused when written.
bool StrictlyOfKind(const QString& declared, Kind kind)
{
    const QString t = declared.toUpper();
    if (kind == Kind::Text)
        return t == QLatin1String("TEXT");
    const bool integer = t == QLatin1String("INT") || t == QLatin1String("INTEGER");
    return kind == Kind::Number ? integer || t == QLatin1String("REAL") : integer;
}

// The table must be a table (a view could name itself or another view without end), hold every column the
// program reads with a fitting type, and hold in each only values of that kind: a NULL or a text where a
// number belongs would read as 0 and give a fit that is not in the standard. Where the schema itself holds
// the values to their kind (a STRICT table, the column NOT NULL or the rowid) no row is read; the other
// columns are checked over the rows in one pass of the table.
void CheckTable(const db::Connection& con, const QString& table, std::initializer_list<ColumnRule> columns)
{
    db::Statement type(con, QStringLiteral("SELECT type FROM sqlite_master WHERE name = :name COLLATE NOCASE"));
    type.Bind(QStringLiteral(":name"), table);
    if (!type.Step())
        Refuse(table, QStringLiteral("нет такой таблицы"));
    if (const QString t = type.Column(0).toString(); t != QLatin1String("table"))
        Refuse(table, QStringLiteral("это не таблица (%1)").arg(t));
    db::Statement strict(con, QStringLiteral("SELECT strict FROM pragma_table_list(:name)"));
    strict.Bind(QStringLiteral(":name"), table);
    const bool strictTable = strict.Step() && strict.Column(0).toInt() != 0;

    struct Present {
        QString name, type;
        bool notNull, key;
    };
    db::Statement info(con, QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(:name)"));
    info.Bind(QStringLiteral(":name"), table);
    std::vector<Present> present;
    while (info.Step())
        present.push_back({info.Column(0).toString(), info.Column(1).toString(), info.Column(2).toInt() != 0,
                           info.Column(3).toInt() != 0});
    const bool oneKey = std::count_if(present.begin(), present.end(), [](const Present& p) { return p.key; }) == 1;
    std::vector<const ColumnRule*> unchecked;
    for (const ColumnRule& c : columns) {
        const QString name = QLatin1String(c.name);
        const auto it = std::find_if(present.begin(), present.end(),
                                     [&](const Present& p) { return p.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == present.end())
            Refuse(table, QStringLiteral("нет столбца %1").arg(name));
        const QString affinity = Affinity(it->type);
        const bool fits = c.kind == Kind::Text ? affinity == QLatin1String("TEXT")
                                               : affinity != QLatin1String("TEXT") && affinity != QLatin1String("BLOB");
        if (!fits)
            Refuse(table, QStringLiteral("столбец %1 имеет тип \"%2\"").arg(name, it->type));
        // INTEGER PRIMARY KEY is the rowid: never NULL, always a whole number.
        const bool rowid = it->key && oneKey && it->type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        if (!rowid && !(strictTable && it->notNull && StrictlyOfKind(it->type, c.kind)))
            unchecked.push_back(&c);
    }
    if (unchecked.empty())
        return;
    // Only our constant names reach the SQL text.
    const auto allowed = [](Kind kind) {
        return kind == Kind::Text     ? QStringLiteral("'text'")
               : kind == Kind::Number ? QStringLiteral("'integer', 'real'")
                                      : QStringLiteral("'integer'");
    };
    QStringList types, wrong;
    for (const ColumnRule* c : unchecked) {
        types << QStringLiteral("typeof(%1)").arg(QLatin1String(c->name));
        wrong << QStringLiteral("typeof(%1) NOT IN (%2)").arg(QLatin1String(c->name), allowed(c->kind));
    }
    db::Statement bad(con, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3 LIMIT 1")
                               .arg(types.join(u','), table, wrong.join(QLatin1String(" OR "))));
    if (!bad.Step())
        return;
    for (std::size_t i = 0; i < unchecked.size(); ++i) {
        const Kind kind = unchecked[i]->kind;
        const QString got = bad.Column(int(i) + 1).toString();
        if (!allowed(kind).contains(u'\'' + got + u'\''))
            Refuse(table, QStringLiteral("в столбце %1 строки %2 не %3, а %4")
                              .arg(QLatin1String(unchecked[i]->name), bad.Column(0).toString(),
                                   kind == Kind::Text ? QStringLiteral("текст") : QStringLiteral("число"), got));
    }
}

void OpenChain(db::Query& dev, db::Query& grade, db::Query& limits, const char* prefix)
{
    const QString p = QLatin1String(prefix);
    // Checked at every opening: what the file held the last time says nothing of what it holds now.
    for (const TableRule& t : kTables)
        CheckTable(dev.GetConnection(), p + QLatin1String(t.suffix), t.columns);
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
