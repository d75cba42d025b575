// What opening the settings dialog costs: the form's creation, the default option tree shown in its grid
// and the first paint of the whole form into an offscreen image; then the rebuild that a new number of
// decimals asks for. Against them, in the same run, the root options object created from the default
// options file (and freed), which every command dialog pays before its settings button can be pressed.
#include "WidgetBenchmarkMain.h"
#include "core/Veldor.h"
#include "core/VeldorOptions.h"
#include "forms/Messages.h"
#include "settings/UfrmSettings.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Veldor.ini"));

    Fixture()
    {
        forms::SetMessageResponder([](const forms::MessageRecord&) { return forms::IDOK; });
        delete new TVeldorOpt(ini); // the default file
    }
};

Fixture& Files()
{
    static Fixture fixture;
    return fixture;
}

void BM_OptionsFromDefaultFile(benchmark::State& state)
{
    for (auto _ : state) {
        TVeldorOpt opt(Files().ini);
        benchmark::DoNotOptimize(&opt);
    }
}
BENCHMARK(BM_OptionsFromDefaultFile)->Unit(benchmark::kMillisecond);

void BM_SettingsDialogOpen(benchmark::State& state)
{
    TVeldorOpt opt(Files().ini);
    QImage screen(712, 526, QImage::Format_RGB32);
    int rows = 0;
    for (auto _ : state) {
        TfrmSettings form;
        form.SetObject(&opt);
        form.render(&screen);
        rows = form.ObjectInspector->ItemCount();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SettingsDialogOpen)->Unit(benchmark::kMillisecond);

// Precision typed into its row, 2 and 4 in turn: the rows are rebuilt with the new float format.
void BM_PrecisionRebuild(benchmark::State& state)
{
    TVeldorOpt opt(Files().ini);
    TfrmSettings form;
    form.SetObject(&opt);
    QImage screen(712, 526, QImage::Format_RGB32);
    form.render(&screen);
    bool four = false;
    for (auto _ : state) {
        four = !four;
        form.ObjectInspector->SetItemValue(QStringLiteral("Precision"),
                                           four ? QStringLiteral("0.0000") : QStringLiteral("0.00"));
        form.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["rows"] = form.ObjectInspector->ItemCount();
}
BENCHMARK(BM_PrecisionRebuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::Started);
}
