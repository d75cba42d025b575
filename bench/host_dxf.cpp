// DXF of 100 000 lines: writing and reading, each beside the raw write or read of the same bytes; and
// the whole save of the host's command line (the DXF and its SVG picture) beside the DXF alone.

#include "WholeSave.h"
#include "automation/Automation.h"
#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>


using automation::Variant;

namespace {

struct Fixture {
    Variant app = Variant(host::CreateApplication());
    Variant doc = app.Get(u"ActiveDocument");
    QString path = QDir::tempPath() + QStringLiteral("/veldor-bench-100k.dxf");
    std::string text;
    Fixture()
    {
        const Variant space = doc.Get(u"ModelSpace");
        for (int i = 0; i < 100000; ++i)
            space.Call(u"AddLine", Variant::Doubles({i * 0.5, 1.25, 0}), Variant::Doubles({i * 0.5 + 3.75, 20.125, 0}));
        text = host::WriteDxf(*host::HostCast<host::Document>(doc));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    ~Fixture() { QFile::remove(path); }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void WriteFile(const QString& path, const std::string& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), static_cast<qint64>(text.size()));
}

void BM_DxfWrite100k(benchmark::State& state)
{
    Fixture& f = Shared();
    const QString out = f.path + QStringLiteral(".out");
    for (auto _ : state) {
        QString error;
        host::SaveDxf(f.doc.ToDispatch(), out, &error);
    }
    QFile::remove(out);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.text.size()));
}
BENCHMARK(BM_DxfWrite100k)->Unit(benchmark::kMillisecond);

void BM_WholeSave100k(benchmark::State& state)
{
    Fixture& f = Shared();
    TimeWholeSave(state, f.doc, f.path + QStringLiteral(".save"));
}
BENCHMARK(BM_WholeSave100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawWrite(benchmark::State& state)
{
    Fixture& f = Shared();
    const QString out = f.path + QStringLiteral(".raw");
    for (auto _ : state)
        WriteFile(out, f.text);
    QFile::remove(out);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.text.size()));
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);

void BM_DxfRead100k(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        Variant opened = f.app.Get(u"Documents").Call(u"Open", f.path);
        benchmark::DoNotOptimize(opened);
        opened.Call(u"Close");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.text.size()));
}
BENCHMARK(BM_DxfRead100k)->Unit(benchmark::kMillisecond);

void BM_RawRead(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.text.size()));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
