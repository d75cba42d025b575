// The single break's trim pass over a drawing of 100 000 lines, a few hundred of which the break line
// crosses, against a bare late-bound loop of Item, EntityType and IntersectWith over the same lines,
// both timed in the same run. The counters give both times and their ratio.

#include "commands/BreakTrim.h"
#include "core/ulxAcadIntf.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

} // namespace

BENCHMARK_MAIN();
