// DimSum over 10 000 selected dimensions (half of them with the program's record) and TextScale over
// 10 000 texts, each beside the selection alone and beside the bare late-bound calls the command cannot
// do without: the same selection, each entity taken from it, and the entity's own reads and writes.
// DimTxtColor over the same dimensions: the 5 000 whose typed text hides the value are recoloured.
#include "WidgetBenchmarkMain.h"
#include "core/MainImpl.h"
#include "core/Veldor.h"
#include "core/VeldorCommon.h"
#include "dimtext/DimAssistant.h"
#include "dimtext/DimSum.h"
#include "dimtext/DimTxtCommands.h"
#include "dimtext/TextTools.h"
#include "forms/Forms.h"
#include "host/Host.h"

#include <QApplication>

#include <stdexcept>

using namespace automation;

namespace {

// VELDOR_BENCH_COUNT runs the same measure on fewer entities.
const int Count =
    qEnvironmentVariableIsSet("VELDOR_BENCH_COUNT") ? qEnvironmentVariableIntValue("VELDOR_BENCH_COUNT") : 10000;

Variant Pt(double x, double y)
{
    return Variant::Doubles({x, y, 0});
}

struct Fixture {
    Variant app, doc, space;
    Ptr<TMain> main = MakePtr<TMain>();

    Fixture()
    {
        app = Variant(host::CreateApplication());
        std::int32_t out = -1;
        main->SetOwner(app, &out);
        if (out != 0)
            throw std::runtime_error("SetOwner failed");
        doc = app.Get(u"ActiveDocument");
        space = doc.Get(u"ModelSpace");
        for (int i = 0; i < Count; ++i) {
            const double x = (i % 100) * 50, y = (i / 100) * 30;
            const Variant dim = space.Call(u"AddDimRotated", Pt(x, y), Pt(x + 10 + i % 7, y), Pt(x + 5, y + 10), 0.0);
            if (i % 2) {
                DimText = TDimTextRec();
                DimText.CurDim = dim;
                ReadDimXData();
                LoadDimensionValue();
                DimText.Value = QString::number(i % 50);
                dim.Put(u"TextOverride", BuildDimText());
                WriteDimXData(dim);
            }
            space.Call(u"AddText", QStringLiteral("T%1").arg(i), Pt(x, y - 100000), 2.5);
        }
    }
};

Fixture& Drawing()
{
    static Fixture f;
    return f;
}

void Queue(std::initializer_list<const char*> Lines)
{
    for (const char* line : Lines)
        host::QueueAnswer(*host::ParseAnswer(QString::fromLatin1(line)));
}

void BM_DimSum(benchmark::State& state)
{
    Fixture& f = Drawing();
    for (auto _ : state) {
        Queue({"select all", "point 0,-500"});
        if (RunDimSum() != 0)
            throw std::runtime_error("DimSum failed");
        state.PauseTiming();
        f.space.Call(u"Item", f.space.Get(u"Count").ToInt() - 1).Call(u"Delete");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DimSum)->Unit(benchmark::kMillisecond);

// The selection with the same filter, and Each called on every entity taken from it.
template <class F> void OverSelection(const char16_t* Type, F&& Each)
{
    Queue({"select all"});
    const Variant set = NewTempSelectionSet();
    SelectOnScreen(set, Type);
    const int count = set.Get(u"Count").ToInt();
    for (int i = 0; i < count; ++i)
        Each(set.Call(u"Item", i));
    set.Call(u"Delete");
}

// The selection alone.
void SelectionOnly(const char16_t* Type)
{
    Queue({"select all"});
    const Variant set = NewTempSelectionSet();
    SelectOnScreen(set, Type);
    benchmark::DoNotOptimize(set.Get(u"Count").ToInt());
    set.Call(u"Delete");
}

void BM_DimSumSelectionOnly(benchmark::State& state)
{
    Drawing();
    for (auto _ : state)
        SelectionOnly(u"DIMENSION");
}
BENCHMARK(BM_DimSumSelectionOnly)->Unit(benchmark::kMillisecond);

void BM_DimSumBareCalls(benchmark::State& state)
{
    Drawing();
    const QString app = QString::fromUtf16(DimXDataAppName);
    for (auto _ : state) {
        double sum = 0;
        OverSelection(u"DIMENSION", [&](const Variant& d) {
            Variant codes, values;
            d.Call(u"GetXData", app, Variant::ByRef(&codes), Variant::ByRef(&values));
            benchmark::DoNotOptimize(d.Get(u"TextOverride").ToString().size());
            benchmark::DoNotOptimize(d.Get(u"EntityType").ToInt());
            sum += d.Get(u"Measurement").ToDouble() * d.Get(u"LinearScaleFactor").ToDouble();
        });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DimSumBareCalls)->Unit(benchmark::kMillisecond);

void BM_TextScale(benchmark::State& state)
{
    Drawing();
    for (auto _ : state) {
        // A factor of 1 keeps the drawing as it was for the next round.
        Queue({"select all", "real 1", "enter"});
        if (RunTextScale() != 0)
            throw std::runtime_error("TextScale failed");
    }
}
BENCHMARK(BM_TextScale)->Unit(benchmark::kMillisecond);

void BM_TextScaleSelectionOnly(benchmark::State& state)
{
    Drawing();
    for (auto _ : state)
        SelectionOnly(u"TEXT");
}
BENCHMARK(BM_TextScaleSelectionOnly)->Unit(benchmark::kMillisecond);

void BM_TextScaleBareCalls(benchmark::State& state)
{
    Drawing();
    for (auto _ : state)
        OverSelection(u"TEXT", [](const Variant& t) {
            benchmark::DoNotOptimize(t.Get(u"Alignment").ToInt());
            t.Call(u"ScaleEntity", t.Get(u"InsertionPoint"), 1.0);
            t.Call(u"Update");
        });
}
BENCHMARK(BM_TextScaleBareCalls)->Unit(benchmark::kMillisecond);

// The whole command: the colour picked in the picker (two colours in turn, so each run changes every
// typed dimension), the selection, and each dimension's override read, colour written and update.
void BM_DimTxtColor(benchmark::State& state)
{
    Drawing();
    int turn = 0;
    for (auto _ : state) {
        forms::QueueDialogAnswer({{}, QStringLiteral("AcColorGrid1[%1]").arg((turn ^= 1) ? 44 : 45)});
        forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
        Queue({"select all"});
        if (RunDimTxtColor() != 0)
            throw std::runtime_error("DimTxtColor failed");
    }
}
BENCHMARK(BM_DimTxtColor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::Started);
}
