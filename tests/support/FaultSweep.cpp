#include "support/FaultSweep.h"

#include "core/MainImpl.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace testsupport {

using automation::Variant;

namespace {

// What a faulted run must give back: the drawing's entities and block definitions as the host writes
// them (keyed by handle, so that an entity is the same one in every run), the selection sets and the
// system variables.
struct DrawingState {
    std::vector<std::pair<QString, QString>> items; // handle, the item's groups
    // The handles of the items inside dimension pictures ("*D" blocks), drawn anew on every change.
    std::set<QString> pictures;
    int selectionSets = 0;
    std::map<QString, QString> variables;
    QString error; // the state could not be read
};

// "TEXT 2A": an item for findings.
QString ItemName(const QString& Handle, const QString& Groups)
{
    return Groups.section(u'\n', 0, 0).section(u' ', 1) + u' ' + Handle;
}

DrawingState ReadState(const QString& DxfPath)
{
    DrawingState state;
    const Variant doc = AcadApp.Get(u"ActiveDocument");
    QString error;
    if (!host::SaveDxf(doc.ToDispatch(), DxfPath, &error)) {
        state.error = QStringLiteral("the drawing could not be written: ") + error;
        return state;
    }
    QFile file(DxfPath);
    if (!file.open(QIODevice::ReadOnly)) {
        state.error = QStringLiteral("the drawing could not be read back");
        return state;
    }
    const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    QString section;
    bool inItems = false;
    bool inPicture = false; // between a "*D" block's BLOCK and ENDBLK
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QString code = lines[i].trimmed();
        const QString value = lines[i + 1].trimmed();
        if (code == u"2" && section == u"SECTION") {
            inItems = value == u"BLOCKS" || value == u"ENTITIES";
            section = value;
            continue;
        }
        if (code == u"0") {
            section = value == u"SECTION" ? value : section;
            if (inItems && value != u"ENDSEC")
                state.items.push_back({QString(), QString()});
            if (value == u"ENDSEC")
                inItems = false;
            if (value == u"ENDBLK")
                inPicture = false;
        }
        if (!inItems || state.items.empty())
            continue;
        auto& [handle, groups] = state.items.back();
        if (code == u"2" && groups.startsWith(u"0 BLOCK\n"))
            inPicture = value.startsWith(u"*D", Qt::CaseInsensitive);
        if (code == u"5" && handle.isEmpty()) {
            handle = value;
            if (inPicture && !groups.startsWith(u"0 BLOCK\n"))
                state.pictures.insert(handle);
        }
        groups += code + u' ' + value + u'\n';
    }
    state.selectionSets = doc.Get(u"SelectionSets").Get(u"Count").ToInt();
    for (const QString& name : host::SystemVariableNames()) {
        try {
            state.variables[name] = doc.Call(u"GetVariable", name).ToString();
        } catch (const std::exception& e) {
            state.variables[name] = QStringLiteral("(not read: ") + QString::fromUtf8(e.what()) + u')';
        }
    }
    return state;
}

// What a run may leave beyond the drawing it started from.
struct Leeway {
    bool drawn = false;    // entities that the clean run keeps
    bool anything = false; // any new entity
    bool changed = false;  // objects of the drawing changed (a dimension's picture drawn anew included)
    bool removed = false;  // objects of the drawing gone
};

// The rules' breaches of one run; Kept holds the handles a clean run leaves in the drawing.
QStringList Compare(const DrawingState& Before, const DrawingState& After, const Leeway& May,
                    const std::set<QString>& Kept)
{
    QStringList problems;
    if (!After.error.isEmpty())
        return {After.error};
    const std::map<QString, QString> before(Before.items.begin(), Before.items.end());
    const std::map<QString, QString> after(After.items.begin(), After.items.end());
    for (const auto& [handle, groups] : before) {
        const auto it = after.find(handle);
        if (it == after.end()) {
            if (!May.removed && !(May.changed && Before.pictures.contains(handle)))
                problems << QStringLiteral("removed ") + ItemName(handle, groups);
        } else if (it->second != groups && !May.changed)
            problems << QStringLiteral("changed ") + ItemName(handle, groups);
    }
    for (const auto& [handle, groups] : after) {
        if (before.contains(handle) || (May.changed && After.pictures.contains(handle)))
            continue;
        if (!May.drawn && !May.anything)
            problems << QStringLiteral("left ") + ItemName(handle, groups);
        else if (!Kept.contains(handle) && !May.anything)
            problems << QStringLiteral("left a provisional ") + ItemName(handle, groups);
    }
    if (After.selectionSets != Before.selectionSets)
        problems
            << QStringLiteral("selection sets %1 instead of %2").arg(After.selectionSets).arg(Before.selectionSets);
    for (const auto& [name, value] : Before.variables) {
        const QString now = After.variables.at(name);
        if (now != value)
            problems << QStringLiteral("%1 is %2 instead of %3").arg(name, now, value);
    }
    return problems;
}

// The items' groups without their handles, in order: a drawing by content.
QStringList Content(const DrawingState& State)
{
    QStringList content;
    for (const auto& [handle, groups] : State.items) {
        QStringList lines = groups.split(u'\n');
        lines.removeAll(QStringLiteral("5 ") + handle);
        content << lines.join(u'\n');
    }
    content.sort();
    return content;
}

// The breaches of a run of a command that changes what was there: the items as Expected holds them by
// content, the selection sets and system variables as Before holds them.
QStringList CompareContent(const DrawingState& Before, const DrawingState& Expected, const DrawingState& After,
                           const QString& Wanted)
{
    if (!After.error.isEmpty())
        return {After.error};
    DrawingState same = After;
    same.items = Before.items;
    QStringList problems = Compare(Before, same, {}, {});
    if (Content(After) != Content(Expected))
        problems << QStringLiteral("the drawing is not ") + Wanted;
    return problems;
}

struct Run {
    int code = -1;
    QString failure; // the method failed or raised
};

Run RunCommand(const Sweep& S, const Variant& Main)
{
    Run run;
    try {
        run.code = Main.Call(S.method).ToInt();
    } catch (const automation::EOleSysError& e) {
        run.failure = QStringLiteral("failed with HRESULT 0x%1 (%2)")
                          .arg(static_cast<uint>(e.ErrorCode()), 8, 16, QChar(u'0'))
                          .arg(e.Message());
    } catch (const std::exception& e) {
        run.failure = QStringLiteral("raised ") + QString::fromUtf8(e.what());
    }
    return run;
}

// Everything a run may leave queued or set.
void ClearRun()
{
    host::ClearFaults();
    host::ClearAnswers();
    forms::ClearDialogAnswers();
    if (VeldorOpt) {
        delete VeldorOpt;
        VeldorOpt = nullptr;
    }
}

} // namespace

void PrintTo(const SweepFinding& Finding, std::ostream* Out)
{
    *Out << "call " << Finding.call << " (" << Finding.member.toStdString() << " #" << Finding.nth
         << "): " << Finding.problem.toStdString();
}

SweepResult FaultSweep(const Sweep& S)
{
    SweepResult result;
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("state.dxf"));
    const Variant main(automation::MakePtr<TMain>());

    auto prepare = [&] {
        ClearRun();
        S.setup();
        for (const QString& line : S.input) {
            const auto answer = host::ParseAnswer(line);
            if (answer)
                host::QueueAnswer(*answer);
        }
        return ReadState(dxf);
    };

    // The clean run: its calls and what it keeps.
    const DrawingState start = prepare();
    host::RecordCalls(true);
    const Run clean = RunCommand(S, main);
    result.calls = host::RecordedCalls();
    host::RecordCalls(false);
    result.cleanCode = clean.code;
    const bool cleanOptionsLeft = VeldorOpt != nullptr;
    ClearRun();
    const DrawingState finish = ReadState(dxf);
    std::set<QString> kept;
    for (const auto& item : finish.items)
        kept.insert(item.first);
    for (const auto& item : start.items)
        kept.erase(item.first);
    // The clean run itself answers to the same rules (call 0).
    auto cleanFinding = [&](const QString& problem) { result.findings.push_back({0, QString(), 0, problem}); };
    if (!clean.failure.isEmpty())
        cleanFinding(clean.failure);
    if (cleanOptionsLeft)
        cleanFinding(QStringLiteral("the options object was not freed"));
    const Leeway cleanMay{.drawn = true, .changed = S.edits, .removed = S.edits};
    for (const QString& problem :
         S.changes ? CompareContent(start, finish, finish, QString()) : Compare(start, finish, cleanMay, kept))
        cleanFinding(problem);

    // The 1-based place of the clean run's last call of Member (0 when it made none).
    auto lastCall = [&](const QString& Member) {
        for (int i = int(result.calls.size()); i > 0; --i)
            if (result.calls[i - 1].compare(Member, Qt::CaseInsensitive) == 0)
                return i;
        return 0;
    };
    std::map<QString, int> seen;
    for (int call = 1; call <= result.calls.size(); ++call) {
        const QString& member = result.calls[call - 1];
        const int nth = ++seen[member];
        auto finding = [&](const QString& problem) { result.findings.push_back({call, member, nth, problem}); };

        const DrawingState before = prepare();
        host::FailCall(member, nth, S.fault);
        host::RecordCalls(true);
        const Run run = RunCommand(S, main);
        const QStringList made = host::RecordedCalls();
        host::RecordCalls(false);
        const bool optionsLeft = VeldorOpt != nullptr;
        ClearRun();

        // The allowances that name this failed call and the way the run ended.
        std::vector<const SweepAllowance*> allows;
        for (const SweepAllowance& a : S.allowed) {
            const bool ended = a.fails ? !run.failure.isEmpty() : run.failure.isEmpty() && run.code == a.code;
            if (ended && (a.nth == 0 || a.nth == nth) &&
                (a.member.isEmpty() || a.member.compare(member, Qt::CaseInsensitive) == 0) &&
                (a.afterLast.isEmpty() || call > lastCall(a.afterLast)))
                allows.push_back(&a);
        }
        if (made.count(member) < nth)
            finding(QStringLiteral("the failed call was not made: the runs differ before it"));
        if (!run.failure.isEmpty()) {
            if (allows.empty())
                finding(run.failure);
        } else if (!S.codes.contains(run.code))
            finding(QStringLiteral("returned %1").arg(run.code));
        if (optionsLeft)
            finding(QStringLiteral("the options object was not freed"));
        const DrawingState after = ReadState(dxf);
        QStringList problems;
        if (S.changes) {
            const bool asClean = run.failure.isEmpty() && run.code == result.cleanCode;
            DrawingState expected = before;
            if (asClean)
                expected.items = finish.items;
            problems = CompareContent(before, expected, after,
                                      asClean ? QStringLiteral("the clean run's") : QStringLiteral("as it was"));
            // A repeating command stopped by the fault ends as it ends normally, having changed nothing.
            if (asClean && S.repeats && !CompareContent(before, before, after, QString()).size())
                problems.clear();
        } else if (run.failure.isEmpty() && run.code == result.cleanCode && !S.repeats) {
            // Done despite the fault: the same drawing as the clean run's.
            DrawingState expected = before;
            expected.items = finish.items;
            problems = Compare(expected, after, {}, {});
        } else {
            Leeway may;
            may.drawn = run.failure.isEmpty() &&
                        (S.keepsDrawn.contains(run.code) || (S.repeats && run.code == result.cleanCode));
            for (const SweepAllowance* a : allows) {
                may.changed = may.changed || a->changes;
                may.anything = may.anything || a->keeps;
                may.removed = may.removed || a->removes;
            }
            problems = Compare(before, after, may, kept);
        }
        for (const QString& problem : problems)
            finding(problem);
    }
    host::ClearFaults();
    return result;
}

} // namespace testsupport
