// The title-block editor opening on a format with all 55 tags and the material cell: LoadValues with the
// material drawn (target 5 ms), and the material cell alone (target 2 ms), so the dialog opens without a
// wait.
#include "WidgetBenchmarkMain.h"
#include "core/MainImpl.h"
#include "core/Veldor.h"
#include "core/VeldorCommon.h"
#include "core/VeldorConst.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "host/Host.h"
#include "sheets/UfrmTitleBlock.h"

#include <QApplication>
#include <QTemporaryDir>

#include <stdexcept>

using namespace automation;

namespace {

const QString Material = QStringLiteral("\\A1;Круг\\SВ 20 ГОСТ 2590-2006/Сталь 45 ГОСТ 1050-2013;");

struct Fixture {
    QTemporaryDir dir;
    Variant app;
    Ptr<TMain> main = MakePtr<TMain>();
    Variant ref;

    Fixture()
    {
        ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
        app = Variant(host::CreateApplication());
        std::int32_t out = -1;
        main->SetOwner(app, &out);
        if (out != 0)
            throw std::runtime_error("SetOwner failed");
        const Variant doc = app.Get(u"ActiveDocument");
        const Variant def = doc.Get(u"Blocks").Call(u"Add", Variant::Doubles({0, 0, 0}), QStringLiteral("FORMAT"));
        for (int i = 1; i <= TitleBlockTagCount; ++i)
            def.Call(u"AddAttribute", 3.5, i == 3 ? 32 : 0, QString(), Variant::Doubles({0, -5.0 * i, 0}),
                     QString::fromLatin1(TitleBlockTags[std::size_t(i)]), QStringLiteral("Значение %1").arg(i));
        def.Call(u"AddAttribute", 3.5, 32, QString(), Variant::Doubles({0, -300, 0}), QStringLiteral("MATERIAL"),
                 Material);
        ref = doc.Get(u"ModelSpace")
                  .Call(u"InsertBlock", Variant::Doubles({0, 0, 0}), QStringLiteral("FORMAT"), 1.0, 1.0, 1.0, 0.0);
    }
};

Fixture& Drawing()
{
    static Fixture f;
    return f;
}

void BM_TitleLoadValues(benchmark::State& state)
{
    Fixture& f = Drawing();
    TfrmTitleBlock form;
    form.FSetEnable = true;
    form.FBlock = f.ref;
    for (auto _ : state)
        if (!form.LoadValues())
            throw std::runtime_error("LoadValues failed");
}
BENCHMARK(BM_TitleLoadValues)->Unit(benchmark::kMillisecond);

void BM_TitleRenderMaterial(benchmark::State& state)
{
    Drawing();
    TfrmTitleBlock form;
    for (auto _ : state)
        form.RenderMaterial(Material, true);
}
BENCHMARK(BM_TitleRenderMaterial)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::Started);
}
