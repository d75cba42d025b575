// The single break's trim pass over a drawing of 100 000 lines, a few hundred of which the break line
// crosses, against a bare late-bound loop of Item, EntityType and IntersectWith over the same lines,
// both timed in the same run. The counters give both times and their ratio. Then the double and the
// pocket break, the whole command, over 10 000 and 100 000 lines made by ezdxf that each one cuts. Their
// yardstick is what the host takes to read that same drawing: opening its DXF file through the host's
// Documents, which parses the file and builds every line, timed in the same iteration so that both meet
// the same load; and both again as the first command of a fresh process (cold).

#include "EzdxfDrawing.h"
#include "WidgetBenchmarkMain.h"

#include "commands/BreakTrim.h"
#include "commands/UfrmBreakLine.h"
#include "core/ulxAcadIntf.h"
#include "host/Host.h"
#include "support/CommandSession.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <stdexcept>

using automation::Variant;

namespace {

Variant Pt(double x, double y)
{
    return Variant::Doubles({x, y, 0});
}

struct Drawing {
    Variant app = Variant(host::CreateApplication());
    Variant space = app.Get(u"ActiveDocument").Get(u"ModelSpace");
    Variant P1 = Pt(50000, -100), P2 = Pt(50000, 100);
    Variant spline;
    int crossing = 300;
    int lines = 100000;
    Drawing()
    {
        // A break line's wave from P1 to P2, as the command builds it with a bending of 5 degrees.
        spline = space.Call(u"AddSpline",
                            Variant::Doubles({50000, -100, 0, 49995.64, -50.19, 0, 50013.07, 49.43, 0, 50000, 100, 0}),
                            Pt(-0.0872, 0.9962), Pt(-0.2503, 0.9682));
        for (int i = 0; i < crossing; ++i) {
            const double y = -90 + 180.0 * i / crossing;
            space.Call(u"AddLine", Pt(49950, y), Pt(50050, y));
        }
        // The rest lie beside the break line, none crossing it.
        for (int i = crossing; i < lines; ++i) {
            const double x = (i % 2 ? 49000 : 51000) + (i % 1000) * 0.5;
            space.Call(u"AddLine", Pt(x, -50), Pt(x + 0.3, 50));
        }
        AcadApp = app;
    }
};

Drawing& Shared()
{
    static Drawing d;
    return d;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The page faults of the process so far.
double Faults()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_minflt + r.ru_majflt);
}

void BM_SingleTrimPassAgainstBareLoop(benchmark::State& state)
{
    Drawing& d = Shared();
    double bare = 0, trim = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const int n = d.space.Get(u"Count").ToInt();
        for (int i = 0; i < n; ++i) {
            const Variant e = d.space.Call(u"Item", i);
            if (e.Get(u"EntityType").ToInt() == 19)
                found += std::size_t(VarArrayLength(d.spline.Call(u"IntersectWith", e, 0)));
        }
        auto t1 = std::chrono::steady_clock::now();
        const TTrimPlan plan = PlanSingleTrim(d.space, d.spline, d.P1, d.P2, false);
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plan.Empty());
        bare += Seconds(t1 - t0);
        trim += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t1));
    }
    benchmark::DoNotOptimize(found);
    const double runs = double(state.iterations());
    state.counters["bare_ms"] = bare / runs * 1e3;
    state.counters["trim_ms"] = trim / runs * 1e3;
    state.counters["ratio"] = trim / bare;
}
BENCHMARK(BM_SingleTrimPassAgainstBareLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Horizontal lines from x = -10 to 50 between y = 1 and 19, made by ezdxf: both break lines of a double
// break at x = 0 and x = 30 cross each, and the pocket's outline crosses each twice.
QString LinesDrawing(int count)
{
    const std::string name = "break-lines-" + std::to_string(count);
    const std::string body = "n = " + std::to_string(count) + R"(
for i in range(n):
    y = 1 + 18.0 * i / n
    msp.add_line((-10, y), (50, y))
)";
    return EzdxfDrawing(name.c_str(), body.c_str());
}

// A connected session of the break-line command, set up as its tests set it up.
class BreakSession : public testsupport::CommandSession {
public:
    BreakSession() { SetUp(); }
    ~BreakSession() override { TearDown(); }
    void TestBody() override {}
    // Opens the drawing through the host's Documents as the active one; gives the seconds it took.
    double Open(const QString& file)
    {
        const auto t0 = std::chrono::steady_clock::now();
        doc = app.Get(u"Documents").Call(u"Open", file);
        const auto t1 = std::chrono::steady_clock::now();
        space = doc.Get(u"ModelSpace");
        utility = doc.Get(u"Utility");
        if (app.Get(u"ActiveDocument").Get(u"ModelSpace").Get(u"Count").ToInt() != Count())
            throw std::runtime_error("the opened drawing is not the active one");
        return Seconds(t1 - t0);
    }
    int Count() const { return space.Get(u"Count").ToInt(); }
    void Close() const { doc.Call(u"Close"); }
    int Run(const char* kind, const std::vector<const char*>& input)
    {
        const int code = RunCommand(
            RunDrawBreakLine,
            {{QString::fromLatin1(kind), QStringLiteral("1")}, {QStringLiteral("chbTrimming"), QStringLiteral("1")}},
            input, QStringLiteral("btnOk"));
        host::ClearAnswers();
        if (code != 0)
            throw std::runtime_error("the break ended with " + std::to_string(code));
        return code;
    }
};

const std::vector<const char*> DoubleInput = {"point 0,0", "point 0,20", "point 30,20", "select all"};
const std::vector<const char*> PocketInput = {"point 10,-5", "point 10,25", "point 40,-5"};

// Each iteration opens its own copy of the drawing (the yardstick) and breaks it; the copy is closed
// only after the command, so that the command does not run in the memory of a closed one. Before the
// open the process hands its free memory back to the system, so that the open and the command each
// pay for every page they touch, whatever an earlier iteration or benchmark left free: a run of 10 000
// lines after one of 100 000 would otherwise find its memory touched already, and the figures would
// depend on the order of the benchmarks.
void BreakOverLines(benchmark::State& state, const char* kind, const std::vector<const char*>& input)
{
    const QString file = LinesDrawing(static_cast<int>(state.range(0)));
    BreakSession session;
    double open = 0, command = 0, openFaults = 0, commandFaults = 0;
    int after = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double f0 = Faults();
        open += session.Open(file);
        const double f1 = Faults();
        const auto t0 = std::chrono::steady_clock::now();
        session.Run(kind, input);
        const double t = Seconds(std::chrono::steady_clock::now() - t0);
        openFaults += f1 - f0;
        commandFaults += Faults() - f1;
        command += t;
        state.SetIterationTime(t);
        state.PauseTiming();
        after = session.Count();
        session.Close();
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["lines"] = double(state.range(0));
    state.counters["entities_after"] = after;
    state.counters["open_ms"] = open / runs * 1e3;
    state.counters["break_ms"] = command / runs * 1e3;
    state.counters["ratio"] = command / open;
    state.counters["open_faults"] = openFaults / runs;
    state.counters["break_faults"] = commandFaults / runs;
}

void BM_DoubleBreak(benchmark::State& state)
{
    BreakOverLines(state, "btnDouble", DoubleInput);
}
BENCHMARK(BM_DoubleBreak)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PocketBreak(benchmark::State& state)
{
    BreakOverLines(state, "btnPocket", PocketInput);
}
BENCHMARK(BM_PocketBreak)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The user's first command in a fresh process: the drawing opened, then broken.
void ColdBreak(cold::Sample& s, const char* kind, const std::vector<const char*>& input)
{
    const QString file = LinesDrawing(10000);
    BreakSession session;
    const double open = session.Open(file);
    const double faults = s.faults;
    const double command = s.Time([&] { return session.Run(kind, input); });
    benchmark::DoNotOptimize(command);
    s.Note("open_ms", open * 1e3);
    s.Note("break_ms", s.seconds * 1e3);
    s.Note("break_faults", s.faults - faults);
    s.Note("ratio", s.seconds / open);
}

COLD_BENCHMARK(BM_DoubleBreak10000_Cold, [](cold::Sample& s) { ColdBreak(s, "btnDouble", DoubleInput); });
COLD_BENCHMARK(BM_PocketBreak10000_Cold, [](cold::Sample& s) { ColdBreak(s, "btnPocket", PocketInput); });

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::Started);
}
