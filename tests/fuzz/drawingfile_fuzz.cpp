// Reads any bytes as a drawing file: its preview as a preview reader reads it, and the drawing text
// it carries as the host opens it. Nothing may crash, hang or read out of bounds.
#include "host/Document.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"
#include "host/Host.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    namespace df = host::drawingfile;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
    if (const auto preview = df::Preview(bytes))
        (void)preview->pixel(0, 0);
    try {
        const QByteArray text = df::TextOf(bytes, QStringLiteral("fuzz.dwg"));
        const auto doc = automation::MakePtr<host::Document>(nullptr, QStringLiteral("fuzz.dwg"));
        host::ReadDxf(*doc, text);
    } catch (const automation::Exception&) {
    }
    host::ClearTranscript();
    return 0;
}
