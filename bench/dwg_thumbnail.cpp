// The preview of a 20 MB drawing against a 20 KB one with the same preview: the reader goes to the
// image section and reads the bitmap only, whatever the drawing's size.

#include "WidgetBenchmarkMain.h"
#include "host/DrawingFile.h"
#include "sheets/ulxAcDwgThumbnail.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Drawings {
    QTemporaryDir dir;
    QString small = dir.filePath(QStringLiteral("small.dwg"));
    QString large = dir.filePath(QStringLiteral("large.dwg"));

    Drawings()
    {
        QImage preview(160, 120, QImage::Format_RGB32);
        preview.fill(Qt::white);
        for (int x = 0; x < 160; ++x)
            preview.setPixel(x, x * 120 / 160, qRgb(0, 0, 0));
        for (const auto& [path, size] : {std::pair{small, 20 << 10}, std::pair{large, 20 << 20}}) {
            const QByteArray bytes = host::drawingfile::Pack(QByteArray(size, ' '), preview);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
    }
};

Drawings& TheDrawings()
{
    static Drawings drawings;
    return drawings;
}

void BM_LoadThumbnail(benchmark::State& state)
{
    const QString path = state.range(0) ? TheDrawings().large : TheDrawings().small;
    TulxAcDwgThumbnail control;
    for (auto _ : state)
        benchmark::DoNotOptimize(control.LoadThumbnail(path));
    state.SetLabel(state.range(0) ? "20 MB drawing" : "20 KB drawing");
}
BENCHMARK(BM_LoadThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::None);
}
