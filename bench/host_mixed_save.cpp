// A drawing of 100 000 mixed entities as a user's drawing has them (lines, circles, arcs, four-vertex
// polylines, texts), made by ezdxf: the whole save of the host's command line (the DXF and its SVG
// picture) beside the DXF alone, and the whole save in a fresh process (cold).

#include "ColdRun.h"
#include "EzdxfDrawing.h"
#include "WholeSave.h"
#include "automation/Automation.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

using automation::Variant;

namespace {

struct Fixture {
    QString path = EzdxfMixed(100000);
    Variant app = Variant(host::CreateApplication());
    Variant doc = app.Get(u"Documents").Call(u"Open", path);
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_WholeSaveMixed100k(benchmark::State& state)
{
    Fixture& f = Shared();
    TimeWholeSave(state, f.doc, f.path + QStringLiteral(".save"));
}
BENCHMARK(BM_WholeSaveMixed100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

COLD_BENCHMARK(BM_WholeSaveMixed100k_Cold, [](cold::Sample& s) {
    const QString path = EzdxfMixed(100000);
    const Variant app = Variant(host::CreateApplication());
    const Variant doc = app.Get(u"Documents").Call(u"Open", path);
    const QString base = path + QStringLiteral(".cold");
    const double dxf = s.Time([&] { return SaveWhole(doc, base); });
    RemoveWholeSave(base);
    s.Note("dxf_ms", dxf * 1e3);
    s.Note("ratio", s.seconds / dxf);
});

} // namespace

int main(int argc, char** argv)
{
    return cold::RunBenchmarks(argc, argv);
}
