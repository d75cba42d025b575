// Reading a drawing of 100 000 Cyrillic texts made by ezdxf: in ANSI_1252, where every letter is a
// \U+XXXX escape, beside the same drawing in ANSI_1251, where each is one byte.

#include "ColdRun.h"
#include "EzdxfDrawing.h"

#include "automation/Automation.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using automation::Variant;

namespace {

QString Cyrillic100k(const char* encoding)
{
    const std::string name = std::string("cyrillic-") + encoding + "-100k";
    const std::string body = std::string("doc.encoding = '") + encoding + R"('
for i in range(100000):
    msp.add_text('Сталь %d, шероховатость' % i, dxfattribs={'insert': (i * 0.5, 1.25), 'height': 2.5})
)";
    return EzdxfDrawing(name.c_str(), body.c_str());
}

QString Escaped() { return Cyrillic100k("cp1252"); }
QString Plain() { return Cyrillic100k("cp1251"); }

long Faults()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt + r.ru_majflt;
}

void OpenAndClose(const Variant& documents, const QString& path)
{
    Variant opened = documents.Call(u"Open", path);
    benchmark::DoNotOptimize(opened);
    opened.Call(u"Close");
}

// A warm reading, in a process that has read both drawings before (both files are cached), each timed
// reading after an untimed one of the other drawing: the two rows meet the same heap and the same load
// from the rest of the machine, however it changes while they run. The pages each reading touches
// (faults) are counted.
void Read(benchmark::State& state, const QString& path, const QString& other)
{
    static const Variant app = Variant(host::CreateApplication());
    const Variant documents = app.Get(u"Documents");
    OpenAndClose(documents, Escaped());
    OpenAndClose(documents, Plain());
    OpenAndClose(documents, path);
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenAndClose(documents, other);
        const long before = Faults();
        state.ResumeTiming();
        OpenAndClose(documents, path);
        state.PauseTiming();
        faults += Faults() - before;
        state.ResumeTiming();
    }
    state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_DxfReadEscaped100k(benchmark::State& state) { Read(state, Escaped(), Plain()); }
BENCHMARK(BM_DxfReadEscaped100k)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_DxfReadPage100k(benchmark::State& state) { Read(state, Plain(), Escaped()); }
BENCHMARK(BM_DxfReadPage100k)->Unit(benchmark::kMillisecond)->MinTime(2);

// A user's reading: the first open of a fresh process, which takes every page it touches anew.
void ReadCold(cold::Sample& s, const QString& path)
{
    const Variant app = Variant(host::CreateApplication());
    const Variant documents = app.Get(u"Documents");
    s.Time([&] { OpenAndClose(documents, path); });
}

COLD_BENCHMARK(BM_DxfReadEscaped100k_Cold, [](cold::Sample& s) { ReadCold(s, Escaped()); }, 5);
COLD_BENCHMARK(BM_DxfReadPage100k_Cold, [](cold::Sample& s) { ReadCold(s, Plain()); }, 5);

} // namespace

// The repetitions of the rows run in a random order among each other: a row's repetitions in one
// stretch would meet another load of the machine than its yardstick's in the next.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string interleaved = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) { return std::strstr(a, "random_interleaving"); }))
        args.insert(args.begin() + 1, interleaved.data());
    args.push_back(nullptr);
    return cold::RunBenchmarks(static_cast<int>(args.size()) - 1, args.data());
}
