// The materials library over a 10 000-entry file: loading into the dialog with the best match against
// pugixml's bare parse of the same bytes, a search that finds nothing with the distance test on, and
// the save against a plain synced write and rename of the same bytes.
#include "WidgetBenchmarkMain.h"
#include "settings/MaterialsLibrary.h"
#include "settings/UfrmEditMaterials.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 100 groups of 99 materials, every third one a three-line record.
struct Fixture {
    QTemporaryDir Dir;
    QByteArray Bytes;
    TMaterialTree Tree;
    Fixture()
    {
        for (int g = 0; g < 100; ++g) {
            TMaterialItem* group =
                Tree.Insert(nullptr, TMaterialAttach::LastChild, {QStringLiteral("Группа материалов %1").arg(g)});
            for (int m = 0; m < 99; ++m) {
                TMaterialNode d;
                if (m % 3 == 0) {
                    d.ATLeft = QStringLiteral("Круг");
                    d.ATUp = QStringLiteral("%1-В ГОСТ 2590-2006").arg(10 + m);
                    d.ATDown = QStringLiteral("Сталь %1 ГОСТ 1050-2013").arg(g);
                } else {
                    d.ATLeft = QStringLiteral("Сплав %1-%2 ГОСТ %3-2016").arg(g).arg(m).arg(1000 + g * 7 + m);
                }
                d.AComment = QStringLiteral("Описание материала %1 группы %2").arg(m).arg(g);
                Tree.Insert(group, TMaterialAttach::LastChild, d);
            }
        }
        Bytes = MaterialsToXml(Tree);
        QFile f(Dir.filePath(QStringLiteral("Materials.xml")));
        if (f.open(QIODevice::WriteOnly))
            f.write(Bytes);
    }
};

Fixture& Library()
{
    static Fixture f;
    return f;
}

// The picker opened on a designation near the end of the tree.
void BM_LoadIntoDialogWithBestMatch(benchmark::State& state)
{
    Fixture& f = Library();
    for (auto _ : state) {
        TfrmEditMaterials form;
        form.SetWorkDir(f.Dir.path());
        form.edLeft->setText(QStringLiteral("Круг"));
        form.edUp->setText(QStringLiteral("40-В ГОСТ 2590-2006"));
        form.edDown->setText(QStringLiteral("Сталь 98 ГОСТ 1050-2013"));
        form.LoadLibrary(form.LibraryFile());
        form.FocusBestMatch();
        benchmark::DoNotOptimize(form.FocusedNode());
    }
}
BENCHMARK(BM_LoadIntoDialogWithBestMatch)->Unit(benchmark::kMillisecond);

// The yardstick of loading: pugixml's parse of the same bytes alone.
void BM_PugixmlParse(benchmark::State& state)
{
    const QByteArray& bytes = Library().Bytes;
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
    }
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_SearchFindingNothingWithTypos(benchmark::State& state)
{
    Fixture& f = Library();
    const QString pattern = QStringLiteral("Полиэтилентерефталат ГОСТ 0000");
    for (auto _ : state)
        benchmark::DoNotOptimize(FindMaterial(f.Tree.First(), pattern, true));
}
BENCHMARK(BM_SearchFindingNothingWithTypos)->Unit(benchmark::kMillisecond);

// What the save adds to the synced write: the bytes of the library.
void BM_SaveBytesOnly(benchmark::State& state)
{
    Fixture& f = Library();
    for (auto _ : state)
        benchmark::DoNotOptimize(MaterialsToXml(f.Tree));
}
BENCHMARK(BM_SaveBytesOnly)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state)
{
    Fixture& f = Library();
    const QString path = f.Dir.filePath(QStringLiteral("Saved.xml"));
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveMaterials(path, f.Tree));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// The yardstick of saving: the same bytes written to a temporary file, synced and renamed, and the
// rename made to last by syncing the folder.
void PlainSyncedWriteAndRename(const Fixture& f)
{
    const QByteArray target = QFile::encodeName(f.Dir.filePath(QStringLiteral("Plain.xml")));
    const QByteArray temp = target + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, f.Bytes.constData(), size_t(f.Bytes.size())));
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.constData(), target.constData());
    const int dir = ::open(QFile::encodeName(f.Dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}

void BM_PlainSyncedWriteAndRename(benchmark::State& state)
{
    Fixture& f = Library();
    for (auto _ : state)
        PlainSyncedWriteAndRename(f);
}
BENCHMARK(BM_PlainSyncedWriteAndRename)->Unit(benchmark::kMillisecond);

// Both in turn in every iteration, so that the disk's ups and downs fall on both alike.
void BM_SaveToPlainRatio(benchmark::State& state)
{
    Fixture& f = Library();
    const QString path = f.Dir.filePath(QStringLiteral("Saved.xml"));
    using Clock = std::chrono::steady_clock;
    Clock::duration save{}, plain{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(SaveMaterials(path, f.Tree));
        const auto t1 = Clock::now();
        PlainSyncedWriteAndRename(f);
        const auto t2 = Clock::now();
        save += t1 - t0;
        plain += t2 - t1;
    }
    state.counters["ratio"] = double(save.count()) / double(plain.count());
}
BENCHMARK(BM_SaveToPlainRatio)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::None);
}
