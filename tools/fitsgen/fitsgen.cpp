// fitsgen: writes the limits-and-fits database from the plain-text tables in its data folder.
//
//   fitsgen DATA_DIR OUTPUT.s3db
//
// grades.txt holds the standard tolerances, deviations.txt the fundamental deviations of every letter and the
// rules that derive the hole letters from the shaft letters; delta.txt is only read to check delta. The tool
// checks the tables against the standard's own formulas and orderings before it writes anything, so a typing
// slip in a table stops the build instead of reaching a drawing.

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Nanometres: every tabulated micrometre value, and half of it, is whole in this unit.
using Nm = std::int64_t;
constexpr Nm kMicron = 1000;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw Failure(where + ": " + what);
}

// "12", "-1.5", "0.25" in micrometres, exactly.
Nm ParseMicrons(const std::string& text, const std::string& where)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    Nm whole = 0, frac = 0, scale = kMicron;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (!point) {
                whole = whole * 10 + (c - '0');
            } else {
                scale /= 10;
                if (scale == 0)
                    Fail(where, "too many decimals in \"" + text + "\"");
                frac += (c - '0') * scale;
            }
        } else {
            Fail(where, "not a number: \"" + text + "\"");
        }
    }
    if (!digits)
        Fail(where, "not a number: \"" + text + "\"");
    const Nm v = whole * kMicron + frac;
    return negative ? -v : v;
}

int ParseInt(const std::string& text, const std::string& where)
{
    const Nm v = ParseMicrons(text, where);
    if (v % kMicron != 0)
        Fail(where, "a whole number is needed: \"" + text + "\"");
    return static_cast<int>(v / kMicron);
}

std::vector<std::string> Split(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// Lines of a table file without comments and blank lines, each with its "file:line" for messages.
std::vector<std::pair<std::string, std::string>> ReadLines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        Fail(file.string(), "cannot be read");
    std::vector<std::pair<std::string, std::string>> lines;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        lines.emplace_back(file.filename().string() + ":" + std::to_string(number), line);
    }
    return lines;
}

struct Range {
    int lo = 0, hi = 0; // millimetres, above lo up to and including hi
    bool operator==(const Range&) const = default;
};

std::string Text(const Range& r)
{
    return std::to_string(r.lo) + "-" + std::to_string(r.hi);
}

// Columns of grades.txt: IT01, IT0, IT1 .. IT18.
constexpr int kItColumns = 20;
int ItColumn(int grade)
{
    return grade + 1;
}

struct ToleranceTable {
    std::vector<Range> ranges; // the standard ranges, ascending
    std::vector<std::array<std::optional<Nm>, kItColumns>> it;

    std::size_t MainIndex(const Range& r) const
    {
        for (std::size_t i = 0; i < ranges.size(); ++i)
            if (r.lo >= ranges[i].lo && r.hi <= ranges[i].hi)
                return i;
        Fail(Text(r), "lies in no standard range");
    }

    Nm It(const Range& r, int grade) const
    {
        const auto& v = it[MainIndex(r)][ItColumn(grade)];
        if (!v)
            Fail(Text(r), "IT" + std::to_string(grade) + " is not defined");
        return *v;
    }

    // Delta of a hole grade: the step from the grade below; nothing up to 3 mm; not defined above 500 mm.
    Nm Delta(const Range& r, int grade) const
    {
        const Range& main = ranges[MainIndex(r)];
        if (main.hi <= 3)
            return 0;
        if (main.hi > 500)
            Fail(Text(r), "delta is not defined above 500 mm");
        if (grade < 3 || grade > 8)
            Fail(Text(r), "delta is not defined for grade " + std::to_string(grade));
        return It(r, grade) - It(r, grade - 1);
    }
};

ToleranceTable ReadTolerances(const std::filesystem::path& file)
{
    ToleranceTable t;
    int lo = 0;
    for (const auto& [where, line] : ReadLines(file)) {
        const auto cells = Split(line);
        if (cells.size() != 1 + kItColumns)
            Fail(where, "needs the upper size and " + std::to_string(kItColumns) + " grades");
        const int hi = ParseInt(cells[0], where);
        if (hi <= lo)
            Fail(where, "sizes must ascend");
        std::array<std::optional<Nm>, kItColumns> row;
        for (int c = 0; c < kItColumns; ++c)
            if (cells[c + 1] != "-")
                row[c] = ParseMicrons(cells[c + 1], where);
        t.ranges.push_back({lo, hi});
        t.it.push_back(row);
        lo = hi;
    }
    if (t.ranges.empty() || t.ranges.back().hi != 3150)
        Fail(file.string(), "must run up to 3150 mm");
    return t;
}

struct Row {
    Range range;
    Nm deviation = 0; // the fundamental deviation
};

struct Letter {
    std::string name;
    std::map<int, std::vector<Row>> grades; // grade -> rows
};

struct Side {
    bool hole = false;
    std::vector<Letter> letters; // in file order, which numbers them

    Letter* Find(const std::string& name)
    {
        for (auto& l : letters)
            if (l.name == name)
                return &l;
        return nullptr;
    }
};

// Which limit the fundamental deviation is: the upper one (shafts a to h, holes J to ZC), the lower one, or
// neither (js, JS: symmetric).
enum class Fundamental { Upper, Lower, Symmetric };

Fundamental KindOf(const std::string& name, bool hole)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "js")
        return Fundamental::Symmetric;
    const bool beforeJ = lower < "j";
    return beforeJ != hole ? Fundamental::Upper : Fundamental::Lower;
}

struct Block {
    std::string where;
    bool hole = false;
    std::string letter;
    int gradeFrom = 0, gradeTo = 0;
    Range window;
    bool override = false;
    std::vector<std::string> rule; // the words after "="
    std::vector<std::pair<std::string, std::string>> rows;
};

void AddRows(Side& side, const Block& b, int grade, const std::vector<Row>& rows)
{
    Letter* letter = side.Find(b.letter);
    if (!letter) {
        side.letters.push_back({b.letter, {}});
        letter = &side.letters.back();
    }
    auto& target = letter->grades[grade];
    for (const Row& row : rows) {
        auto same = std::find_if(target.begin(), target.end(), [&](const Row& r) { return r.range == row.range; });
        if (b.override) {
            if (same == target.end())
                Fail(b.where, "override of a row that does not exist: " + Text(row.range));
            *same = row;
            continue;
        }
        if (same != target.end())
            Fail(b.where, "row given twice: " + b.letter + std::to_string(grade) + " " + Text(row.range));
        target.push_back(row);
    }
}

// The standard ranges inside a block's window, the first one starting at the window.
std::vector<Range> StandardRanges(const ToleranceTable& t, const Block& b)
{
    std::vector<Range> out;
    for (const Range& r : t.ranges) {
        if (r.hi <= b.window.lo || r.lo >= b.window.hi)
            continue;
        if (r.hi > b.window.hi)
            Fail(b.where, "the window ends inside a standard range");
        out.push_back({std::max(r.lo, b.window.lo), r.hi});
    }
    return out;
}

void Materialise(const ToleranceTable& t, Side& shafts, Side& side, const Block& b)
{
    for (int grade = b.gradeFrom; grade <= b.gradeTo; ++grade) {
        std::vector<Row> rows;
        if (b.rule.empty()) {
            int lo = b.window.lo;
            for (const auto& [where, line] : b.rows) {
                const auto cells = Split(line);
                if (cells.size() != 2)
                    Fail(where, "a row is \"upper value\"");
                const int hi = ParseInt(cells[0], where);
                if (hi <= lo)
                    Fail(where, "sizes must ascend");
                rows.push_back({{lo, hi}, ParseMicrons(cells[1], where)});
                lo = hi;
            }
            if (rows.empty() || lo != b.window.hi)
                Fail(b.where, "the rows must end at " + std::to_string(b.window.hi));
        } else if (b.rule.size() == 1 && (b.rule[0] == "0" || b.rule[0] == "IT/2")) {
            if ((b.rule[0] == "IT/2") != (KindOf(b.letter, b.hole) == Fundamental::Symmetric))
                Fail(b.where, "IT/2 is the rule of js and JS only");
            for (const Range& r : StandardRanges(t, b))
                rows.push_back({r, 0});
        } else {
            // "-p6" or "-p6 +D": the shaft class with the opposite sign.
            const std::string& ref = b.rule[0];
            const bool delta = b.rule.size() == 2 && b.rule[1] == "+D";
            if (ref.size() < 3 || ref[0] != '-' || (b.rule.size() == 2 && !delta) || b.rule.size() > 2)
                Fail(b.where, "unknown rule");
            const auto digit = ref.find_first_of("0123456789");
            const std::string name = ref.substr(1, digit - 1);
            const int refGrade = ParseInt(ref.substr(digit), b.where);
            Letter* shaft = shafts.Find(name);
            if (!shaft || !shaft->grades.count(refGrade))
                Fail(b.where, "no shaft class " + ref.substr(1));
            for (const Row& r : shaft->grades[refGrade]) {
                if (r.range.lo < b.window.lo || r.range.hi > b.window.hi)
                    continue;
                rows.push_back({r.range, -r.deviation + (delta ? t.Delta(r.range, grade) : 0)});
            }
            if (rows.empty())
                Fail(b.where, "the shaft class has no rows in the window");
        }
        AddRows(side, b, grade, rows);
    }
}

void ReadDeviations(const std::filesystem::path& file, const ToleranceTable& t, Side& shafts, Side& holes)
{
    std::vector<Block> blocks;
    for (const auto& [where, line] : ReadLines(file)) {
        auto words = Split(line);
        if (words[0] != "shaft" && words[0] != "hole") {
            if (blocks.empty())
                Fail(where, "a row before the first block");
            blocks.back().rows.emplace_back(where, line);
            continue;
        }
        if (words.size() < 4)
            Fail(where, "a block is \"side letter grades from-to [override] [= rule]\"");
        Block b;
        b.where = where;
        b.hole = words[0] == "hole";
        b.letter = words[1];
        const auto dash = words[2].find('-');
        b.gradeFrom = ParseInt(words[2].substr(0, dash), where);
        b.gradeTo = dash == std::string::npos ? b.gradeFrom : ParseInt(words[2].substr(dash + 1), where);
        const auto wdash = words[3].find('-');
        if (wdash == std::string::npos)
            Fail(where, "sizes are \"from-to\"");
        b.window = {ParseInt(words[3].substr(0, wdash), where), ParseInt(words[3].substr(wdash + 1), where)};
        std::size_t i = 4;
        if (i < words.size() && words[i] == "override") {
            b.override = true;
            ++i;
        }
        if (i < words.size()) {
            if (words[i] != "=" || i + 1 == words.size())
                Fail(where, "expected \"= rule\"");
            b.rule.assign(words.begin() + static_cast<long>(i) + 1, words.end());
        }
        if (b.gradeFrom < 1 || b.gradeTo > 18 || b.gradeFrom > b.gradeTo || b.window.lo >= b.window.hi)
            Fail(where, "grades or sizes out of order");
        blocks.push_back(std::move(b));
    }
    for (const Block& b : blocks) {
        if (!b.rule.empty() && !b.rows.empty())
            Fail(b.where, "a block has a rule or rows, not both");
        Materialise(t, shafts, b.hole ? holes : shafts, b);
    }
    for (Side* side : {&shafts, &holes})
        for (auto& letter : side->letters)
            for (auto& [grade, rows] : letter.grades) {
                std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.range.lo < b.range.lo; });
                for (std::size_t i = 1; i < rows.size(); ++i)
                    if (rows[i].range.lo < rows[i - 1].range.hi)
                        Fail(letter.name + std::to_string(grade), "ranges overlap");
            }
}

// Limits of one class on one range: lower and upper deviation.
struct Limits {
    Nm low = 0, high = 0;
};

Limits LimitsOf(const ToleranceTable& t, const std::string& name, bool hole, int grade, const Row& row)
{
    const Nm it = t.It(row.range, grade);
    switch (KindOf(name, hole)) {
    case Fundamental::Upper:
        return {row.deviation - it, row.deviation};
    case Fundamental::Lower:
        return {row.deviation, row.deviation + it};
    case Fundamental::Symmetric:
        break;
    }
    // ±IT/2; in grades 7 to 11 an odd tolerance is first rounded down to even, so the deviations stay whole.
    Nm half = it / 2;
    if (grade >= 7 && grade <= 11 && it % (2 * kMicron) == kMicron)
        half = (it - kMicron) / 2;
    return {-half, half};
}

// ---- checks against the standard's formulas and orderings ----

double Mean(const Range& r)
{
    return std::sqrt(std::max(r.lo, 1) * static_cast<double>(r.hi));
}

void Check(bool ok, const std::string& where, const std::string& what)
{
    if (!ok)
        Fail(where, what);
}

double Microns(Nm v)
{
    return static_cast<double>(v) / kMicron;
}

// The tabulated value must lie near the formula; the standard rounds, and smooths a few values, so the
// allowance is loose, but a slipped digit falls far outside it.
void Near(double tabulated, double formula, double relative, const std::string& where)
{
    const double allowed = std::max(relative * std::abs(formula), 3.0);
    if (std::abs(tabulated - formula) > allowed) {
        char text[160];
        std::snprintf(text, sizeof text, "tabulated %g, formula gives %.2f", tabulated, formula);
        Fail(where, text);
    }
}

void CheckTolerances(const ToleranceTable& t, const std::filesystem::path& deltaFile)
{
    static constexpr double kFactor[19] = {0,  2,   2.7, 3.7, 5,   7,   10,   16,   25,  40,
                                           64, 100, 160, 250, 400, 640, 1000, 1600, 2500};
    for (std::size_t i = 0; i < t.ranges.size(); ++i) {
        const Range& r = t.ranges[i];
        const double d = Mean(r);
        for (int g = 12; g <= 18; ++g) // from grade 12 on each fifth grade is ten times larger
            Check(t.It(r, g) == 10 * t.It(r, g - 5), Text(r),
                  "IT" + std::to_string(g) + " is not ten times IT" + std::to_string(g - 5));
        for (int g = 2; g <= 18; ++g)
            Check(t.It(r, g) > t.It(r, g - 1), Text(r), "grades must ascend");
        if (r.hi <= 3)
            continue;
        const std::string where = "IT " + Text(r);
        if (r.hi <= 500) {
            const double i5 = 0.45 * std::cbrt(d) + 0.001 * d;
            for (int g = 5; g <= 18; ++g)
                Near(Microns(t.It(r, g)), kFactor[g] * i5, 0.06, where + " IT" + std::to_string(g));
            Near(Microns(*t.it[i][0]), 0.3 + 0.008 * d, 0.25, where + " IT01");
            Near(Microns(*t.it[i][1]), 0.5 + 0.012 * d, 0.25, where + " IT0");
            Near(Microns(t.It(r, 1)), 0.8 + 0.020 * d, 0.25, where + " IT1");
        } else {
            const double big = 0.004 * d + 2.1;
            for (int g = 1; g <= 18; ++g)
                Near(Microns(t.It(r, g)), kFactor[g] * big, 0.06, where + " IT" + std::to_string(g));
        }
    }
    // Delta as tabulated must be the step of the tolerances.
    for (const auto& [where, line] : ReadLines(deltaFile)) {
        const auto cells = Split(line);
        if (cells.size() != 7)
            Fail(where, "needs the upper size and delta for grades 3 to 8");
        const int hi = ParseInt(cells[0], where);
        const auto it = std::find_if(t.ranges.begin(), t.ranges.end(), [&](const Range& r) { return r.hi == hi; });
        if (it == t.ranges.end())
            Fail(where, "not a standard range");
        for (int g = 3; g <= 8; ++g)
            Check(t.Delta(*it, g) == ParseMicrons(cells[g - 2], where), where,
                  "delta of IT" + std::to_string(g) + " differs from the tolerances");
    }
}

// The fundamental deviation of a shaft letter at the size s, in the class of the first grade that has it.
std::optional<std::pair<Row, int>> At(const Side& side, const std::string& name, double s)
{
    for (const auto& l : side.letters) {
        if (l.name != name)
            continue;
        for (const auto& [grade, rows] : l.grades)
            for (const Row& r : rows)
                if (s > r.range.lo && s <= r.range.hi)
                    return std::make_pair(r, grade);
    }
    return std::nullopt;
}

void CheckShaftDeviations(const ToleranceTable& t, const Side& shafts)
{
    // Formulas of the fundamental deviations, micrometres, D the geometric mean of the range.
    auto formula = [&](const std::string& n, const Range& r) -> std::optional<double> {
        const double d = Mean(r);
        auto it = [&](int g) { return Microns(t.It(r, g)); };
        const bool big = r.lo >= 500;
        if (n == "a")
            return -(d <= 120 ? 265 + 1.3 * d : 3.5 * d);
        if (n == "b")
            return -(d <= 160 ? 140 + 0.85 * d : 1.8 * d);
        if (n == "c")
            return -(d <= 40 ? 52 * std::pow(d, 0.2) : 95 + 0.8 * d);
        if (n == "d")
            return -16 * std::pow(d, 0.44);
        if (n == "e")
            return -11 * std::pow(d, 0.41);
        if (n == "f")
            return -5.5 * std::pow(d, 0.41);
        if (n == "g")
            return -2.5 * std::pow(d, 0.34);
        if (n == "m")
            return big ? 0.024 * d + 12.6 : it(7) - it(6);
        if (n == "n")
            return big ? 0.04 * d + 21 : 5 * std::pow(d, 0.34);
        if (n == "p") // IT7 + 0 to 5
            return big ? 0.072 * d + 37.8 : it(7) + 2.5;
        if (n == "s") // IT8 + 1 to 4 up to 50 mm
            return d <= 50 ? it(8) + 2.5 : it(7) + 0.4 * d;
        static const std::map<std::string, std::pair<int, double>> linear = {
            {"t", {7, 0.63}}, {"u", {7, 1}},     {"v", {7, 1.25}}, {"x", {7, 1.6}}, {"y", {7, 2}},
            {"z", {7, 2.5}},  {"za", {8, 3.15}}, {"zb", {9, 4}},   {"zc", {10, 5}}};
        if (auto l = linear.find(n); l != linear.end())
            return it(l->second.first) + l->second.second * d;
        return std::nullopt;
    };
    for (const auto& l : shafts.letters)
        for (const auto& [grade, rows] : l.grades)
            for (const Row& r : rows) {
                // The smallest sizes are tabulated apart from the formulas: up to 3 mm, and up to 10 mm for the
                // letters from u on, whose formulas grow with the size alone.
                const bool farLetter = l.name >= "u";
                if (r.range.hi <= 3 || (farLetter && r.range.hi <= 10))
                    continue;
                if (auto f = formula(l.name, r.range))
                    Near(Microns(r.deviation), *f, 0.15, l.name + " " + Text(r.range));
            }
    // r is the geometric mean of p and s.
    for (const auto& l : shafts.letters)
        if (l.name == "r")
            for (const Row& r : l.grades.at(6)) {
                const double mid = (r.range.lo + r.range.hi) / 2.0;
                const double p = Microns(At(shafts, "p", mid)->first.deviation);
                const double s = Microns(At(shafts, "s", mid)->first.deviation);
                if (r.range.hi > 3)
                    Near(Microns(r.deviation), std::sqrt(p * s), 0.12, "r " + Text(r.range));
            }

    // Within a letter the deviation grows with the size; across letters it grows away from h.
    std::vector<double> samples;
    for (const auto& l : shafts.letters)
        for (const auto& [grade, rows] : l.grades)
            for (const Row& r : rows)
                samples.push_back((r.range.lo + r.range.hi) / 2.0);
    for (const auto& l : shafts.letters)
        for (const auto& [grade, rows] : l.grades)
            for (std::size_t i = 1; i < rows.size() && l.name != "k"; ++i) // k drops to zero above 500 mm
                Check(std::abs(rows[i].deviation) >= std::abs(rows[i - 1].deviation),
                      l.name + std::to_string(grade) + " " + Text(rows[i].range),
                      "the deviation shrinks with the size");
    const std::vector<std::vector<std::string>> chains = {
        {"h", "g", "fg", "f", "ef", "e", "d", "cd", "c", "b", "a"},
        {"n", "p", "r", "s", "t", "u", "v", "x", "y", "z", "za", "zb", "zc"}};
    for (double s : samples)
        for (const auto& chain : chains) {
            double last = -1;
            std::string lastName;
            for (const auto& name : chain) {
                const auto at = At(shafts, name, s);
                if (!at)
                    continue;
                const double v = std::abs(Microns(at->first.deviation));
                char where[64];
                std::snprintf(where, sizeof where, "%s at %g mm", name.c_str(), s);
                Check(v > last, where, "not beyond " + lastName);
                last = v;
                lastName = name;
            }
        }
}

// ---- output ----

struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close(db); }

    void Exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "unknown error";
            sqlite3_free(error);
            Fail("sqlite", text);
        }
    }
};

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(Db& db, const char* sql)
    {
        if (sqlite3_prepare_v2(db.db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            Fail("sqlite", sqlite3_errmsg(db.db));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    void Run(sqlite3* db)
    {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            Fail("sqlite", sqlite3_errmsg(db));
        sqlite3_reset(stmt);
    }
};

double Millimetres(Nm v)
{
    return static_cast<double>(v) / 1e6;
}

// The editor's default fit, classes H12 and h12, names deviation row 11 and grade row 203 on both sides.
constexpr int kDefaultDevId = 11;
constexpr int kDefaultGrade = 12;
constexpr int kDefaultGradeId = 203;

void WriteSide(Db& db, const ToleranceTable& t, const Side& side, std::size_t& limitsRows)
{
    const std::string prefix = side.hole ? "tbHole" : "tbShaft";
    // "@" stands for the side: Hole or Shaft.
    // STRICT and NOT NULL: every value is of its column's type, so the program trusts the schema rather
    // than reading every row when it opens the file.
    std::string schema = R"(
CREATE TABLE tb@Dev (ID INTEGER PRIMARY KEY, Deviation TEXT NOT NULL UNIQUE) STRICT;
CREATE TABLE tb@Grade (ID INTEGER PRIMARY KEY, DevID INTEGER NOT NULL REFERENCES tb@Dev(ID),
    Grade INTEGER NOT NULL) STRICT;
CREATE TABLE tb@Limits (ID INTEGER PRIMARY KEY, GradeID INTEGER NOT NULL REFERENCES tb@Grade(ID),
    LowInt REAL NOT NULL, HighInt REAL NOT NULL, LowDev REAL NOT NULL, HighDev REAL NOT NULL) STRICT;
-- the reads: grades of a deviation in ID order, limits of a grade in ascending sizes
CREATE INDEX ix@GradeDev ON tb@Grade(DevID);
CREATE INDEX ix@LimitsGrade ON tb@Limits(GradeID, LowInt, HighInt);
)";
    for (auto at = schema.find('@'); at != std::string::npos; at = schema.find('@', at))
        schema.replace(at, 1, prefix.substr(2));
    db.Exec(schema.c_str());

    // Grade rows are numbered in order, placed so that grade 12 of the eleventh letter is row 203.
    Check(side.letters.size() >= kDefaultDevId &&
              (side.letters[kDefaultDevId - 1].name == "H" || side.letters[kDefaultDevId - 1].name == "h"),
          prefix, "the eleventh letter must be H");
    int before = 0;
    for (int i = 0; i < kDefaultDevId - 1; ++i)
        before += static_cast<int>(side.letters[i].grades.size());
    const auto& hGrades = side.letters[kDefaultDevId - 1].grades;
    Check(hGrades.count(kDefaultGrade) == 1, prefix, "H has no grade 12");
    before += static_cast<int>(std::distance(hGrades.begin(), hGrades.find(kDefaultGrade)));
    int gradeId = kDefaultGradeId - before;

    Statement dev(db, ("INSERT INTO " + prefix + "Dev (ID, Deviation) VALUES (?, ?)").c_str());
    Statement grade(db, ("INSERT INTO " + prefix + "Grade (ID, DevID, Grade) VALUES (?, ?, ?)").c_str());
    Statement limits(
        db, ("INSERT INTO " + prefix + "Limits (GradeID, LowInt, HighInt, LowDev, HighDev) VALUES (?, ?, ?, ?, ?)")
                .c_str());
    int devId = 0;
    for (const auto& letter : side.letters) {
        ++devId;
        sqlite3_bind_int(dev.stmt, 1, devId);
        sqlite3_bind_text(dev.stmt, 2, letter.name.c_str(), -1, SQLITE_TRANSIENT);
        dev.Run(db.db);
        for (const auto& [g, rows] : letter.grades) {
            sqlite3_bind_int(grade.stmt, 1, gradeId);
            sqlite3_bind_int(grade.stmt, 2, devId);
            sqlite3_bind_int(grade.stmt, 3, g);
            grade.Run(db.db);
            for (const Row& row : rows) {
                const Limits l = LimitsOf(t, letter.name, side.hole, g, row);
                sqlite3_bind_int(limits.stmt, 1, gradeId);
                sqlite3_bind_double(limits.stmt, 2, row.range.lo);
                sqlite3_bind_double(limits.stmt, 3, row.range.hi);
                sqlite3_bind_double(limits.stmt, 4, Millimetres(l.low));
                sqlite3_bind_double(limits.stmt, 5, Millimetres(l.high));
                limits.Run(db.db);
                ++limitsRows;
            }
            ++gradeId;
        }
    }
}

void Write(const std::filesystem::path& out, const ToleranceTable& t, const Side& shafts, const Side& holes)
{
    // Written beside the target and renamed over it, so a reader never sees half a database.
    const std::filesystem::path tmp = out.string() + ".tmp";
    std::filesystem::remove(tmp);
    Db db;
    if (sqlite3_open_v2(tmp.c_str(), &db.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        Fail(tmp.string(), db.db ? sqlite3_errmsg(db.db) : "cannot be created");
    db.Exec("PRAGMA journal_mode=OFF; BEGIN;");
    std::size_t rows = 0;
    WriteSide(db, t, holes, rows);
    WriteSide(db, t, shafts, rows);
    db.Exec("COMMIT; VACUUM;");
    sqlite3_close(db.db);
    db.db = nullptr;
    std::filesystem::rename(tmp, out);
    std::printf("fits.s3db: %zu hole and %zu shaft letters, %zu limits rows\n", holes.letters.size(),
                shafts.letters.size(), rows);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fitsgen DATA_DIR OUTPUT.s3db\n");
        return 2;
    }
    try {
        const std::filesystem::path data = argv[1];
        const ToleranceTable t = ReadTolerances(data / "grades.txt");
        CheckTolerances(t, data / "delta.txt");
        Side shafts, holes;
        holes.hole = true;
        ReadDeviations(data / "deviations.txt", t, shafts, holes);
        CheckShaftDeviations(t, shafts);
        Write(argv[2], t, shafts, holes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fitsgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
