// The character map: opening on a 30 000-shape unifont (one whose shapes repeat one arc, and one whose arcs
// vary from shape to shape) and on DejaVu Sans up to the first painted screen of the grid, and one cell
// click, against drawing one shape into a cell of the preview's size (and the whole-font bounds a click
// worked out while it fitted the font afresh); and the first opening in a fresh process (cold).
#include "WidgetBenchmarkMain.h"
#include "core/Veldor.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxShxCanvas.h"
#include "core/ulxShxFont.h"
#include "core/ulxShxUtils.h"
#include "dimtext/UfrmAcCharMap.h"
#include "support/ShxFontBuilder.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

constexpr int ShapeCount = 30000;

// Two copies of each font in a support folder of the font list: the shared font reloads only another file.
struct Fixture {
    QTemporaryDir Dir;
    QString Paths[2];
    QString VariedPaths[2];
    Fixture()
    {
        SupportPaths->append(Dir.path() + u'/');
        const auto add = [this](const QByteArray& Data, const char* Stem, QString* Paths) {
            for (int i = 0; i < 2; ++i) {
                const QString name = QStringLiteral("%1%2.shx").arg(QLatin1StringView(Stem)).arg(i);
                Paths[i] = Dir.filePath(name);
                ShxFontBuilder::Write(Paths[i], Data);
                FontList->push_back({name, int(SupportPaths->size()) - 1});
            }
        };
        add(ShxFontBuilder::BenchUniFont(ShapeCount), "bench", Paths);
        add(ShxFontBuilder::VariedArcUniFont(ShapeCount), "arcs", VariedPaths);
        FontList->push_back({QStringLiteral("DejaVu Sans"), -1});
    }
};

Fixture& Fonts()
{
    static Fixture f;
    return f;
}

// Opens the map and paints the grid's first screen.
void OpenAndPaint(const QString& Font, int Code)
{
    TfrmAcCharMap form;
    form.Open(Font, Code);
    QImage screen(form.dgCharMap->viewport()->size(), QImage::Format_RGB32);
    form.dgCharMap->viewport()->render(&screen);
    benchmark::DoNotOptimize(screen.constBits());
}

// Opens the two copies of a font in turn, so that each opening reads its file.
void OpenInTurn(benchmark::State& state, const QString (&Paths)[2])
{
    int turn = 0;
    for (auto _ : state)
        OpenAndPaint(Paths[turn ^= 1], 0x21 + 40);
}

void BM_OpenShxUnifont(benchmark::State& state)
{
    OpenInTurn(state, Fonts().Paths);
}
BENCHMARK(BM_OpenShxUnifont)->Unit(benchmark::kMillisecond);

// The first opening in a fresh process, the font files made first.
COLD_BENCHMARK(BM_OpenShxUnifont_Cold, [](cold::Sample& s) {
    const QString path = Fonts().Paths[0];
    s.Time([&] { OpenAndPaint(path, 0x21 + 40); });
});

// The same on a font whose octant and bulge arcs differ from shape to shape: no two arcs share their angles.
void BM_OpenShxVariedArcs(benchmark::State& state)
{
    OpenInTurn(state, Fonts().VariedPaths);
}
BENCHMARK(BM_OpenShxVariedArcs)->Unit(benchmark::kMillisecond);

void BM_OpenDejaVuSans(benchmark::State& state)
{
    Fonts();
    for (auto _ : state)
        OpenAndPaint(QStringLiteral("DejaVu Sans"), 0xD8);
}
BENCHMARK(BM_OpenDejaVuSans)->Unit(benchmark::kMillisecond);

// A click on a cell of the unifont: the preview fits the whole font.
void BM_ClickShxCell(benchmark::State& state)
{
    TfrmAcCharMap form;
    form.Open(Fonts().Paths[0], 0x21);
    int turn = 0;
    for (auto _ : state)
        form.SelectMapCell((turn ^= 1) ? 5 : 9, 3);
}
BENCHMARK(BM_ClickShxCell)->Unit(benchmark::kMillisecond);

// What a click cost while it fitted the whole font to the preview each time: the shapes' bounds at the
// fitting height, taken afresh.
void BM_WholeFontFit(benchmark::State& state)
{
    ShxFont->LoadFromFile(Fonts().Paths[0]);
    for (auto _ : state) {
        ShxFont->CalcBounds(true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WholeFontFit)->Unit(benchmark::kMillisecond);

// The yardstick of a click: one shape drawn into a cell of the preview's size.
void BM_DrawPreviewCell(benchmark::State& state)
{
    ShxFont->LoadFromFile(Fonts().Paths[0]);
    FitShxFontToCell(135, 135);
    QImage image(135, 135, QImage::Format_RGB32);
    QPainter painter(&image);
    TShxPainterCanvas canvas(painter);
    int turn = 0;
    for (auto _ : state)
        DrawShxShapeToBitmap(canvas, QRect(0, 0, 135, 135), (turn ^= 1) ? 85 : 57, 135, 135);
}
BENCHMARK(BM_DrawPreviewCell)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::Started);
}
