// Reads any bytes as a Hershey font file, as the host's font build reads the Hershey data: nothing may
// crash, hang or read out of bounds, and whatever the reader takes the SHX writer turns into a unifont
// that the library's SHX reader loads with every glyph drawn.
#include "HersheyFont.h"
#include "ShxWriter.h"
#include "core/ulxShxFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString File;
int Round = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    File = QStringLiteral("%1/jhf_fuzz_%2").arg(base).arg(QCoreApplication::applicationPid());
    std::atexit([] {
        QFile::remove(File + QStringLiteral(".a.shx"));
        QFile::remove(File + QStringLiteral(".b.shx"));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<HersheyGlyph> glyphs;
    try {
        glyphs = ReadJhf(QByteArrayView(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    } catch (const EHersheyError&) {
        return 0;
    }
    std::vector<ShxOutline> outlines;
    for (std::size_t i = 0; i < glyphs.size() && i < 2000; ++i) {
        ShxOutline o{std::uint16_t(32 + i), {}, QPoint(glyphs[i].Right - glyphs[i].Left, 0)};
        for (const auto& stroke : glyphs[i].Strokes) {
            std::vector<QPoint> points;
            for (const QPoint& p : stroke)
                points.emplace_back(p.x() - glyphs[i].Left, 9 - p.y());
            o.Strokes.push_back(std::move(points));
        }
        outlines.push_back(std::move(o));
    }
    QByteArray font;
    try {
        font = ShxUniFontFile({"FUZZ", 21, 7}, std::move(outlines));
    } catch (const EShxWriteError&) {
        return 0;
    }
    // A new name each time: the reader keeps a font it has loaded under the same name.
    const QString file = File + (++Round % 2 ? QStringLiteral(".a.shx") : QStringLiteral(".b.shx"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(font) != font.size())
        std::abort();
    out.close();
    TShxFont shx;
    if (!shx.LoadFromFile(file) || shx.Count() != int(std::min<std::size_t>(glyphs.size(), 2000)))
        std::abort();
    for (int i = 0; i < shx.Count(); ++i) {
        double x = 0;
        shx.DoDrawChar(nullptr, shx.GetShape(i)->Number, x, 0, 1.0, TMapInfo{});
    }
    return 0;
}
