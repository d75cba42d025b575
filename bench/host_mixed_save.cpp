// The whole save of the host's command line (the DXF and its SVG picture) of a drawing of 100 000 mixed
// entities as a user's drawing has them (lines, circles, arcs, four-vertex polylines, texts), made by
// ezdxf and opened by the host, beside the DXF alone. The drawing is made once into the build folder.

#include "WholeSave.h"
#include "automation/Automation.h"
#include "host/Document.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>

#include <filesystem>
#include <stdexcept>

using automation::Variant;

namespace {

QString MixedDrawing()
{
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const QString path = QString::fromStdString((folder / "bench-mixed-100k.dxf").string());
    if (QFile::exists(path))
        return path;
    static const char* script = R"(
import sys, ezdxf
doc = ezdxf.new("R2000")
msp = doc.modelspace()
for i in range(20000):
    x, y = (i % 200) * 12.0, (i // 200) * 12.0
    msp.add_line((x, y), (x + 8, y + 3))
    msp.add_circle((x + 4, y + 6), 2.5)
    msp.add_arc((x + 6, y + 2), 3, 15, 160)
    msp.add_lwpolyline([(x, y + 8), (x + 5, y + 8), (x + 5, y + 11), (x, y + 11)], close=True)
    msp.add_text("Деталь %d" % i, dxfattribs={"height": 2.5, "insert": (x + 1, y + 4)})
doc.saveas(sys.argv[1] + ".part")
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0 || !QFile::rename(path + QStringLiteral(".part"), path))
        throw std::runtime_error("ezdxf could not make the mixed drawing: " + p.readAllStandardError().toStdString());
    return path;
}

struct Fixture {
    QString path = MixedDrawing();
    Variant app = Variant(host::CreateApplication());
    Variant doc = app.Get(u"Documents").Call(u"Open", path);
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_WholeSaveMixed100k(benchmark::State& state)
{
    Fixture& f = Shared();
    TimeWholeSave(state, f.doc, f.path + QStringLiteral(".save"));
}
BENCHMARK(BM_WholeSaveMixed100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
