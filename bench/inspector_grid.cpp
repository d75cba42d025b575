// The inspector grid over trees of 276 rows (the size of the settings tree) and of 10 000 rows: the
// enumeration of NewObject, and one paint of the first screen into an offscreen image. Only painted rows
// are read, so the large tree's paint should cost no more than 1.2 times the small one's.
#include "Inspector/KroObjectInspectorGrid.h"
#include "WidgetBenchmarkMain.h"
#include "core/VeldorOptions.h"

#include <QApplication>
#include <QImage>

#include <memory>

namespace {

// A tree of folders with ten values each, every folder expanded: all rows are displayed.
struct Tree {
    TLineOpt Object;
    TKroObjectInspectorPropertyInfo Scratch;
    TKroObjectInspectorGrid Grid;
    int Rows;

    explicit Tree(int ARows) : Rows(ARows)
    {
        Grid.resize(400, 600);
        Grid.OnEnumProperties = [this](QObject*, int Index, PKroObjectInspectorPropertyInfo& Info) {
            Info = nullptr;
            if (Index >= Rows)
                return;
            const bool folder = Index % 11 == 0;
            Scratch = {};
            Scratch.Name = QStringLiteral("Row%1").arg(Index);
            Scratch.Caption = Scratch.Name;
            Scratch.Kind = folder ? pkFolder : Index % 3 ? pkText : pkBoolean;
            Scratch.Level = folder ? 0 : 1;
            Scratch.TheObject = &Object;
            Info = &Scratch;
        };
        Grid.OnGetStringValue = [](QObject*, PKroObjectInspectorPropertyInfo Info, QString& Value) {
            Value = Info->Name + QStringLiteral(" значение");
        };
        Grid.OnGetIntegerValue = [](QObject*, PKroObjectInspectorPropertyInfo Info, int& Value) {
            Value = int(Info->Name.size());
        };
        Grid.NewObject();
        Grid.ExpandAll();
    }
};

void BM_NewObject(benchmark::State& state)
{
    Tree tree(int(state.range(0)));
    for (auto _ : state)
        tree.Grid.NewObject();
    state.counters["rows"] = tree.Grid.RowsCount();
}
BENCHMARK(BM_NewObject)->Arg(276)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Paint(benchmark::State& state)
{
    Tree tree(int(state.range(0)));
    QImage screen(tree.Grid.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        tree.Grid.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["rows"] = tree.Grid.RowsCount();
}
BENCHMARK(BM_Paint)->Arg(276)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::None);
}
