// DXF of 100 000 lines made by ezdxf: writing and reading, each beside the raw write or read of the same
// bytes; the whole save of the host's command line (the DXF and its SVG picture) beside the DXF alone;
// and the first open and the first save in a fresh process (cold), as a user's first command meets them.

#include "ColdRun.h"
#include "EzdxfDrawing.h"
#include "WholeSave.h"
#include "automation/Automation.h"
#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <QFile>

using automation::Variant;

namespace {

struct Fixture {
    QString path = EzdxfLines100k();
    Variant app = Variant(host::CreateApplication());
    Variant doc = app.Get(u"Documents").Call(u"Open", path);
    // What the host writes of the drawing, for the raw write of the same bytes.
    std::string text = host::WriteDxf(*host::HostCast<host::Document>(doc));
    qint64 size = QFile(path).size();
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

void Save(const Variant& doc, const QString& path)
{
    QString error;
    if (!host::SaveDxf(doc.ToDispatch(), path, &error))
        throw std::runtime_error(error.toStdString());
}

void BM_DxfWrite100k(benchmark::State& state)
{
    Fixture& f = Shared();
    const QString out = f.path + QStringLiteral(".out");
    for (auto _ : state)
        Save(f.doc, out);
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
    state.SetBytesProcessed(state.iterations() * f.size);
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
    state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

// The first open in a fresh process, the host's application made first.
COLD_BENCHMARK(BM_DxfRead100k_Cold, [](cold::Sample& s) {
    const QString path = EzdxfLines100k();
    const Variant app = Variant(host::CreateApplication());
    const Variant documents = app.Get(u"Documents");
    benchmark::DoNotOptimize(s.Time([&] { return documents.Call(u"Open", path); }));
});

// The first save in a fresh process, of the drawing it opened.
COLD_BENCHMARK(BM_DxfWrite100k_Cold, [](cold::Sample& s) {
    const QString path = EzdxfLines100k();
    const Variant app = Variant(host::CreateApplication());
    const Variant doc = app.Get(u"Documents").Call(u"Open", path);
    const QString out = path + QStringLiteral(".cold");
    s.Time([&] { Save(doc, out); });
    QFile::remove(out);
});

} // namespace

int main(int argc, char** argv)
{
    return cold::RunBenchmarks(argc, argv);
}
