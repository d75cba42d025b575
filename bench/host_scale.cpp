// The host at scale: a drawing of 1 000 000 mixed entities made by ezdxf against one of 100 000, each
// opened and saved whole (its DXF and its SVG picture) in a fresh process, as veldor-host does with a
// user's drawing. The save of ten times the entities should take about ten times as long, and the
// process's peak memory is what opening and saving the drawing needs.

#include "ColdRun.h"
#include "EzdxfDrawing.h"
#include "WholeSave.h"
#include "automation/Automation.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <chrono>

using automation::Variant;

namespace {

void OpenAndSave(cold::Sample& s, int Count)
{
    const QString path = EzdxfMixed(Count);
    const Variant app = Variant(host::CreateApplication());
    const auto t0 = std::chrono::steady_clock::now();
    const Variant doc = app.Get(u"Documents").Call(u"Open", path);
    s.Note("open_ms", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e3);
    const QString base = path + QStringLiteral(".scale");
    const double dxf = s.Time([&] { return SaveWhole(doc, base); });
    RemoveWholeSave(base);
    s.Note("dxf_ms", dxf * 1e3);
}

// The iteration's time is the whole save; the counters give the open, the DXF part and the peak memory.
COLD_BENCHMARK(BM_OpenAndSave100k_Cold, [](cold::Sample& s) { OpenAndSave(s, 100000); });
[[maybe_unused]] const int registered1M = cold::Register(
    "BM_OpenAndSave1M_Cold", [](cold::Sample& s) { OpenAndSave(s, 1000000); }, 1);

} // namespace

int main(int argc, char** argv)
{
    return cold::RunBenchmarks(argc, argv);
}
