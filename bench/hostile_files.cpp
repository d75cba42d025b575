// Files a hostile hand wrote, at the sizes the library still takes: the deepest entry of a library
// nested as deep as the tree view shows, found and shown in the dialog (a library twenty times deeper
// took seconds and then crashed the view); an options file whose lists and tables claim a hundred
// million items and hold one far away (it used to take minutes and gigabytes); an options file whose
// list holds every item it claims, 5 000 and 50 000 of them (each item used to walk its whole section).
#include "WidgetBenchmarkMain.h"
#include "core/VeldorOptions.h"
#include "forms/Messages.h"
#include "settings/MaterialsLibrary.h"
#include "settings/UfrmEditMaterials.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

void BM_FindTheDeepestEntry(benchmark::State& state)
{
    QTemporaryDir dir;
    {
        TMaterialTree tree;
        TMaterialItem* parent = nullptr;
        for (int i = 1; i <= MaterialsViewLevels; ++i)
            parent = tree.Insert(parent, TMaterialAttach::LastChild,
                                 {i == MaterialsViewLevels ? QStringLiteral("дно") : QString::number(i)});
        QFile f(dir.filePath(QStringLiteral("Materials.xml")));
        if (f.open(QIODevice::WriteOnly))
            f.write(MaterialsToXml(tree));
    }
    forms::SetMessageResponder([](const forms::MessageRecord&) { return forms::IDOK; });
    for (auto _ : state) {
        TfrmEditMaterials form;
        form.Tune(dir.path(), false);
        form.show();
        form.FindDlg->SetFindText(QStringLiteral("дно"));
        form.FindDlg->SetWholeWord(true);
        form.FindNext();
        benchmark::DoNotOptimize(form.FocusedNode());
    }
    forms::SetMessageResponder({});
}
BENCHMARK(BM_FindTheDeepestEntry)->Unit(benchmark::kMillisecond);

void BM_LoadOptionsWithFarCounts(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Veldor.ini"));
    const QByteArray file = "[Roughness.ValuesList]\r\nCount=100000000\r\nItem99999999=x\r\n"
                            "[Layers]\r\nCount=2147483647\r\n[Layers2147483646]\r\nName=far\r\n"
                            "[TextStyles]\r\nCount=100000000\r\n[TextStyles0]\r\nName=A\r\n[TextStyles99999999]\r\n";
    for (auto _ : state) {
        {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(file);
        }
        const TVeldorOpt options(path);
        benchmark::DoNotOptimize(options.Layers.Count());
    }
}
BENCHMARK(BM_LoadOptionsWithFarCounts)->Unit(benchmark::kMillisecond);

void BM_LoadOptionsWithLongList(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Veldor.ini"));
    const qsizetype items = state.range(0);
    QByteArray file = "[Roughness.ValuesList]\r\nCount=" + QByteArray::number(items) + "\r\n";
    for (qsizetype i = 0; i < items; ++i)
        file += "Item" + QByteArray::number(i) + "=Ra " + QByteArray::number(i % 100) + ",5\r\n";
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(file);
    }
    for (auto _ : state) {
        const TVeldorOpt options(path);
        benchmark::DoNotOptimize(options.Roughness.ValuesList.size());
    }
}
BENCHMARK(BM_LoadOptionsWithLongList)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::None);
}
