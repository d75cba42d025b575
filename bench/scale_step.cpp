// The scale dialog follows the thumb: one step over 10 000 selected lines against a bare late-bound
// loop of the same calls, and the dialog's opening (every scale read) against the bare reads.

#include "WidgetBenchmarkMain.h"
#include "automation/Automation.h"
#include "commands/UfrmLineScale.h"
#include "host/Host.h"

#include <QApplication>

using automation::Variant;

namespace {

constexpr int kLines = 10000;

struct Selection {
    Variant app = Variant(host::CreateApplication());
    Variant doc = app.Get(u"ActiveDocument");
    Variant set;
    Selection()
    {
        const Variant space = doc.Get(u"ModelSpace");
        std::vector<automation::Ptr<automation::IDispatch>> lines;
        for (int i = 0; i < kLines; ++i)
            lines.push_back(
                space.Call(u"AddLine", Variant::Doubles({0, double(i), 0}), Variant::Doubles({10, double(i), 0}))
                    .ToDispatch());
        set = doc.Get(u"SelectionSets").Call(u"Add", QStringLiteral("ulxSelSet"));
        set.Call(u"AddItems", Variant::Objects(lines));
    }
};

void BM_ApplyScale(benchmark::State& state)
{
    Selection s;
    TfrmLineScale form;
    form.FSelSet = s.set;
    // The dialog as the command opens it: every object's scale read, so that a step reaches them all.
    if (!form.InitScales()) {
        state.SkipWithError("the scales of the selection could not be read");
        return;
    }
    int turn = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(form.ApplyScale((turn ^= 1) ? 2.5 : 5));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ApplyScale)->Unit(benchmark::kMillisecond);

void BM_BareStep(benchmark::State& state)
{
    Selection s;
    int turn = 0;
    for (auto _ : state) {
        const double value = (turn ^= 1) ? 2.5 : 5;
        const int n = s.set.Get(u"Count").ToInt();
        for (int i = 0; i < n; ++i) {
            const Variant item = s.set.Call(u"Item", i);
            item.Put(u"LinetypeScale", value);
            item.Call(u"Update");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BareStep)->Unit(benchmark::kMillisecond);

void BM_OpenDialog(benchmark::State& state)
{
    Selection s;
    TfrmLineScale form;
    form.FSelSet = s.set;
    for (auto _ : state)
        benchmark::DoNotOptimize(form.InitScales());
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);

void BM_BareReads(benchmark::State& state)
{
    Selection s;
    std::vector<double> scales;
    for (auto _ : state) {
        const int n = s.set.Get(u"Count").ToInt();
        scales.assign(n, 0.0);
        for (int i = 0; i < n; ++i)
            scales[i] = s.set.Call(u"Item", i).Get(u"LinetypeScale").ToDouble();
        benchmark::DoNotOptimize(scales.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BareReads)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::None);
}
