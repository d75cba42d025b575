// The fit dialog's clicks over the full generated database: opening it (a first opening each time), a
// deviation change (deviation locate, grade re-read, grade list by number, limits re-read and size search)
// and a grade change. The first opening again as the user meets it, in a fresh process (cold).

#include "ColdRun.h"
#include "dimtext/UdmFits.h"
#include "fits/FitsFile.h"

#include <benchmark/benchmark.h>

namespace {

bool ShowLimits(db::Query& limits, double size)
{
    return limits.Locate([size](const db::Query& q) {
        return q.FieldByName(QStringLiteral("HighInt")).toDouble() >= size &&
               q.FieldByName(QStringLiteral("LowInt")).toDouble() <= size;
    });
}

// The user's first opening: a new data module each time, as the dimension editor makes one, freed after.
void BM_OpenFitsDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        TdmFits dm;
        benchmark::DoNotOptimize(dm.OpenFitsDatabase(FitsFile(), {fkHole, fkShaft}));
    }
}
BENCHMARK(BM_OpenFitsDatabase)->Unit(benchmark::kMicrosecond);

COLD_BENCHMARK(BM_OpenFitsDatabase_Cold, [](cold::Sample& s) {
    const QString file = FitsFile();
    benchmark::DoNotOptimize(s.Time([&] {
        TdmFits dm;
        return dm.OpenFitsDatabase(file, {fkHole, fkShaft});
    }));
});

// What a click on the deviation list runs: H and G taken in turn, grade 7 kept.
void BM_DeviationClick(benchmark::State& state)
{
    TdmFits dm;
    dm.OpenFitsDatabase(FitsFile(), {fkHole, fkShaft});
    int devs[2] = {11, 10};
    int turn = 0;
    for (auto _ : state) {
        dm.qHoleDev.Locate(QStringLiteral("ID"), devs[turn ^= 1]);
        int keep = -1;
        dm.qHoleGrade.DisableControls();
        for (dm.qHoleGrade.First(); !dm.qHoleGrade.Eof(); dm.qHoleGrade.Next())
            if (keep < 0 && dm.qHoleGrade.FieldByName(QStringLiteral("Grade")).toInt() == 7)
                keep = dm.qHoleGrade.FieldByName(QStringLiteral("ID")).toInt();
        dm.qHoleGrade.EnableControls();
        dm.qHoleGrade.Locate(QStringLiteral("ID"), keep);
        benchmark::DoNotOptimize(ShowLimits(dm.qHoleLimits, 25));
    }
}
BENCHMARK(BM_DeviationClick)->Unit(benchmark::kMicrosecond);

// What a click on the grade list runs: H7 and H8 in turn.
void BM_GradeClick(benchmark::State& state)
{
    TdmFits dm;
    dm.OpenFitsDatabase(FitsFile(), {fkHole, fkShaft});
    dm.qHoleDev.Locate(QStringLiteral("ID"), 11);
    dm.qHoleGrade.Locate(QStringLiteral("Grade"), 7);
    const int h7 = dm.qHoleGrade.FieldByName(QStringLiteral("ID")).toInt();
    int grades[2] = {h7, h7 + 1};
    int turn = 0;
    for (auto _ : state) {
        dm.qHoleGrade.Locate(QStringLiteral("ID"), grades[turn ^= 1]);
        benchmark::DoNotOptimize(ShowLimits(dm.qHoleLimits, 25));
    }
}
BENCHMARK(BM_GradeClick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (int code = 0; cold::RunChild(argc, argv, code))
        return code;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
