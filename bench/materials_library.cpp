// The materials library over a 10 000-entry file: loading into the dialog with the best match against
// pugixml's bare parse of the same bytes, and a search that finds nothing with the distance test on.
// The save as the dialog makes it (the file checked for another user's save, then replaced through a
// synced copy), of the delivered library and of the large one, against a plain synced write of the
// same bytes in the same folder.
#include "WidgetBenchmarkMain.h"
#include "settings/MaterialsLibrary.h"
#include "settings/UfrmEditMaterials.h"
#include "support/HostProcess.h"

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

// The library delivered beside the program (313 entries).
struct Delivered {
    QTemporaryDir Dir;
    TMaterialTree Tree;
    Delivered() { LoadMaterials(testsupport::SourceDir() + QStringLiteral("/tools/materials/Materials.xml"), Tree); }
};

// The save's library: 0 the delivered one, 1 the large one; each in a folder of its own, opened from
// its file there as the dialog opens it (the tree and what it was read from), so that a save finds the
// file as the dialog left it, as a user's save mostly does. A tree built in memory and saved over a
// file it was not read from would be taken for another user's library and merged with it.
struct Saved {
    const QTemporaryDir& Dir;
    const TMaterialTree& Tree;
    TMaterialsSource& Read;
};

struct Opened {
    TMaterialTree Tree;
    TMaterialsSource Read;
    Opened(const QTemporaryDir& Dir, const TMaterialTree& Built)
    {
        const QString path = Dir.filePath(QStringLiteral("Materials.xml"));
        if (!QFile::exists(path)) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(MaterialsToXml(Built));
        }
        LoadMaterials(path, Tree, &Read);
    }
};

Saved SavedLibrary(benchmark::State& state)
{
    static Delivered delivered;
    static Opened small(delivered.Dir, delivered.Tree);
    static Opened large(Library().Dir, Library().Tree);
    if (state.range(0) == 0)
        return {delivered.Dir, small.Tree, small.Read};
    return {Library().Dir, large.Tree, large.Read};
}

// What the save adds to the synced write: the bytes of the library.
void BM_SaveBytesOnly(benchmark::State& state)
{
    const Saved library = SavedLibrary(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(MaterialsToXml(library.Tree));
}
BENCHMARK(BM_SaveBytesOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The save as the dialog makes it, over the file it read.
void BM_Save(benchmark::State& state)
{
    const Saved library = SavedLibrary(state);
    const QString path = library.Dir.filePath(QStringLiteral("Materials.xml"));
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveMaterials(path, library.Tree, nullptr, &library.Read));
}
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick of saving: the same bytes written to a file of the same folder and synced.
void PlainSyncedWrite(const QTemporaryDir& Dir, const QByteArray& Bytes)
{
    const QByteArray target = QFile::encodeName(Dir.filePath(QStringLiteral("Plain.xml")));
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, Bytes.constData(), size_t(Bytes.size())));
    ::fsync(fd);
    ::close(fd);
}

void BM_PlainSyncedWrite(benchmark::State& state)
{
    const Saved library = SavedLibrary(state);
    const QByteArray bytes = MaterialsToXml(library.Tree);
    for (auto _ : state)
        PlainSyncedWrite(library.Dir, bytes);
}
BENCHMARK(BM_PlainSyncedWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor of any save that replaces a file whole: the same bytes written to a new file, synced,
// renamed over the old one and the rename made to last by syncing the folder, with none of the save's
// own work.
void BareReplace(const QTemporaryDir& Dir, const QByteArray& Bytes)
{
    const QByteArray target = QFile::encodeName(Dir.filePath(QStringLiteral("Replaced.xml")));
    const QByteArray temp = target + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    benchmark::DoNotOptimize(::write(fd, Bytes.constData(), size_t(Bytes.size())));
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.constData(), target.constData());
    const int dir = ::open(QFile::encodeName(Dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}

// The three in turn in every iteration, so that the disk's ups and downs fall on all alike: "ratio" is
// the save against the plain synced write, "floor" the bare replace against it, "over_floor" the save
// against the bare replace. The time reported is the save's alone.
void BM_SaveToPlainRatio(benchmark::State& state)
{
    const Saved library = SavedLibrary(state);
    const QString path = library.Dir.filePath(QStringLiteral("Materials.xml"));
    const QByteArray bytes = MaterialsToXml(library.Tree);
    using Clock = std::chrono::steady_clock;
    Clock::duration save{}, plain{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(SaveMaterials(path, library.Tree, nullptr, &library.Read));
        const auto t1 = Clock::now();
        PlainSyncedWrite(library.Dir, bytes);
        const auto t2 = Clock::now();
        BareReplace(library.Dir, bytes);
        const auto t3 = Clock::now();
        save += t1 - t0;
        plain += t2 - t1;
        bare += t3 - t2;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // A save that merged would have written more than the tree: the figure would not be the save's.
    if (library.Read.Bytes != bytes)
        state.SkipWithError("the save wrote other bytes than its tree's");
    state.counters["ratio"] = double(save.count()) / double(plain.count());
    state.counters["floor"] = double(bare.count()) / double(plain.count());
    state.counters["over_floor"] = double(save.count()) / double(bare.count());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_SaveToPlainRatio)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::None);
}
