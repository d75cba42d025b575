// The MText preview: material designations rendered into a 1000 x 200 image against drawing the same
// characters with one drawText each in the same fonts, and a long text against a short one.

#include "WidgetBenchmarkMain.h"
#include "sheets/ulxAcMtextRender.h"

#include <QApplication>
#include <QImage>

namespace {

const QString OneLine = QStringLiteral("Сталь 45 ГОСТ 1050-2013");
const QString Stacked = QStringLiteral("{\\H1.5x;Круг}{\\S20-h12 ГОСТ 2590-2006^45-2б ГОСТ 1050-2013;}");

QFont Font(int Pixels)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(Pixels);
    return f;
}

void BM_Render(benchmark::State& state, const QString& text)
{
    QImage image(1000, 200, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        TMTextCanvas canvas(&image);
        canvas.SetFont(Font(20));
        benchmark::DoNotOptimize(RenderMText(canvas, text));
    }
}
BENCHMARK_CAPTURE(BM_Render, OneLine, OneLine)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Render, Stacked, Stacked)->Unit(benchmark::kMicrosecond);

// The floor: every character of the text drawn alone, in the fonts the renderer would use.
void BM_DrawTextPerCharacter(benchmark::State& state, const QString& text, int pixels)
{
    QImage image(1000, 200, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(Font(pixels));
        const QFontMetrics fm(p.font());
        int x = 0;
        for (QChar c : text) {
            const int w = fm.horizontalAdvance(c);
            p.drawText(QRect(x, 0, w, 40), Qt::AlignLeft | Qt::AlignBottom | Qt::TextDontClip | Qt::TextSingleLine,
                       QString(c));
            x += w;
        }
    }
}
BENCHMARK_CAPTURE(BM_DrawTextPerCharacter, OneLine, OneLine, 20)->Unit(benchmark::kMicrosecond);
// The stacked designation's characters: "Круг" at 30 pixels and both stacked parts at 20.
BENCHMARK_CAPTURE(BM_DrawTextPerCharacter, Stacked, QStringLiteral("Круг20-h12 ГОСТ 2590-200645-2б ГОСТ 1050-2013"), 20)
    ->Unit(benchmark::kMicrosecond);

QString Paragraphs(int Characters)
{
    QString s;
    while (s.size() < Characters)
        s += QStringLiteral("Строка текста в сорок знаков, не более.\\P");
    return s.left(Characters);
}

void BM_Long(benchmark::State& state)
{
    const QString text = Paragraphs(static_cast<int>(state.range(0)));
    QImage image(1000, 200, QImage::Format_RGB32);
    for (auto _ : state) {
        TMTextCanvas canvas(&image);
        canvas.SetFont(Font(12));
        benchmark::DoNotOptimize(RenderMText(canvas, text));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Long)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::None);
}
