// Renders any UTF-8 text as MText into a 1000 x 200 image: nothing may crash, hang or grow without bound.
#include "sheets/ulxAcMtextRender.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The colour table lives in the host access layer, which the renderer alone does not link: every colour
// draws grey here.
std::uint32_t AciToColor(int)
{
    return 0x808080;
}

// The library's colour routine lives with its utilities, which the renderer alone does not link either:
// a value is a plain BGR colour here.
QColor ColorFromTColor(int Value)
{
    const auto v = static_cast<std::uint32_t>(Value);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Qt's font database keeps fontconfig's patterns for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Faces that do not exist make Qt talk on every character; the findings are all that matters here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication app(*argc, *argv);
    ulxAcMtextRender_Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static QImage image(1000, 200, QImage::Format_RGB32);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    TMTextCanvas canvas(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    canvas.SetFont(font);
    RenderMText(canvas, text);
    return 0;
}
