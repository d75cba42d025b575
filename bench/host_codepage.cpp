// Reading a drawing of 100 000 Cyrillic texts made by ezdxf: in ANSI_1252, where every letter is a
// \U+XXXX escape, beside the same drawing in ANSI_1251, where each is one byte.

#include "automation/Automation.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>

using automation::Variant;

namespace {

const char* const Make = R"py(import sys, ezdxf
for path, encoding in ((sys.argv[1], 'cp1252'), (sys.argv[2], 'cp1251')):
    doc = ezdxf.new('R2000')
    doc.encoding = encoding
    msp = doc.modelspace()
    for i in range(100000):
        msp.add_text('Сталь %d, шероховатость' % i, dxfattribs={'insert': (i * 0.5, 1.25), 'height': 2.5})
    doc.saveas(path)
)py";

struct Fixture {
    Variant app = Variant(host::CreateApplication());
    QString escaped = QDir::tempPath() + QStringLiteral("/veldor-bench-cp1252.dxf");
    QString plain = QDir::tempPath() + QStringLiteral("/veldor-bench-cp1251.dxf");
    Fixture()
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(Make), escaped, plain});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            qFatal("ezdxf could not make the drawings: %s", p.readAllStandardError().constData());
    }
    ~Fixture()
    {
        QFile::remove(escaped);
        QFile::remove(plain);
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void Read(benchmark::State& state, const QString& path)
{
    Fixture& f = Shared();
    // Untimed: the first open grows the heap, and both drawings are to be compared warm.
    f.app.Get(u"Documents").Call(u"Open", path).Call(u"Close");
    for (auto _ : state) {
        Variant opened = f.app.Get(u"Documents").Call(u"Open", path);
        benchmark::DoNotOptimize(opened);
        opened.Call(u"Close");
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_DxfReadEscaped100k(benchmark::State& state) { Read(state, Shared().escaped); }
BENCHMARK(BM_DxfReadEscaped100k)->Unit(benchmark::kMillisecond);

void BM_DxfReadPage100k(benchmark::State& state) { Read(state, Shared().plain); }
BENCHMARK(BM_DxfReadPage100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
