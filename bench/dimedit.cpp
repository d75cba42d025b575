// The dimension text editor from the pick to a scripted OK, on a dimension whose record holds every part
// and three signs of a 30 000-shape unifont (each sign button draws one of its glyphs), beside the same
// run's options load and save, which every command dialog pays.
#include "WidgetBenchmarkMain.h"
#include "core/MainImpl.h"
#include "core/Veldor.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "dimtext/DimAssistant.h"
#include "dimtext/UfrmEditDim.h"
#include "forms/Forms.h"
#include "host/Host.h"
#include "support/ShxFontBuilder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <stdexcept>

using namespace automation;

namespace {

constexpr int ShapeCount = 30000;

struct Fixture {
    QTemporaryDir dir;
    Variant app, dim;
    Ptr<TMain> main = MakePtr<TMain>();

    Fixture()
    {
        ShxFontBuilder::Write(dir.filePath(QStringLiteral("bench.shx")), ShxFontBuilder::BenchUniFont(ShapeCount));
        ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));

        app = Variant(host::CreateApplication());
        app.Get(u"Preferences").Get(u"Files").Put(u"SupportPath", dir.path() + u';' + host::DefaultSupportPath());
        std::int32_t out = -1;
        main->SetOwner(app, &out);
        if (out != 0)
            throw std::runtime_error("SetOwner failed");
        const Variant doc = app.Get(u"ActiveDocument");
        doc.Get(u"TextStyles").Call(u"Item", QStringLiteral("Standard")).Put(u"FontFile", QStringLiteral("bench.shx"));
        dim = doc.Get(u"ModelSpace")
                  .Call(u"AddDimRotated", Variant::Doubles({0, 0, 0}), Variant::Doubles({25, 0, 0}),
                        Variant::Doubles({12.5, 10, 0}), 0.0);

        // A full record: every part, brackets, a fit in view 5 and three signs far into the font.
        DimText = TDimTextRec();
        DimText.CurDim = dim;
        ReadDimXData();
        LoadDimensionValue();
        DimText.Prefix = QStringLiteral("2 отв.");
        DimText.Value = QStringLiteral("30");
        DimText.Suffix = QStringLiteral("x45");
        DimText.Tolerance = QStringLiteral("H7");
        DimText.UpDev = QStringLiteral("+0.021");
        DimText.DownDev = QStringLiteral("-0.010");
        DimText.Notes = QStringLiteral("*");
        DimText.DownText = QStringLiteral("ГОСТ");
        DimText.BracketKind = bkRound;
        DimText.TolView = 5;
        for (int slot = 0; slot < 3; ++slot)
            DimText.Symbols[std::size_t(slot)] = {skOther, QStringLiteral("bench.shx"), 0x21 + 9000 * (slot + 1)};
        dim.Put(u"TextOverride", BuildDimText());
        WriteDimXData(dim);
    }
};

Fixture& Drawing()
{
    static Fixture f;
    return f;
}

void BM_DimEditPickToOk(benchmark::State& state)
{
    Fixture& f = Drawing();
    for (auto _ : state) {
        host::QueueAnswer({host::Answer::Pick, {12.5, 10}, {}});
        forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
        if (RunDimEdit() != 0)
            throw std::runtime_error("DimEdit failed");
    }
    benchmark::DoNotOptimize(f.dim.Get(u"TextOverride").ToString().size());
}
BENCHMARK(BM_DimEditPickToOk)->Unit(benchmark::kMillisecond);

// What the dialog's options cost inside that run: the options file read and written once.
void BM_OptionsLoadAndSave(benchmark::State& state)
{
    Drawing();
    const QString file = ChangeFileExt(ModuleFileName, QStringLiteral(".ini"));
    for (auto _ : state) {
        TVeldorOpt options(file);
        benchmark::DoNotOptimize(&options);
    }
}
BENCHMARK(BM_OptionsLoadAndSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::Started);
}
