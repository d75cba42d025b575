// Reads any bytes as a DXF drawing; what is read must write, draw and read back again: nothing may
// crash, hang, recurse without end or read out of bounds.
#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Host.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using automation::MakePtr;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const auto doc = MakePtr<host::Document>(nullptr, QStringLiteral("fuzz.dxf"));
    try {
        host::ReadDxf(*doc, bytes);
    } catch (const automation::Exception&) {
        host::ClearTranscript();
        return 0;
    }
    const std::string text = host::WriteDxf(*doc);
    (void)host::SvgOf(*doc);
    const auto again = MakePtr<host::Document>(nullptr, QStringLiteral("again.dxf"));
    try {
        host::ReadDxf(*again, QByteArray::fromStdString(text));
    } catch (const automation::Exception& e) {
        // The host wrote a drawing it cannot read.
        std::fprintf(stderr, "written drawing refused: %s\n", e.Message().toUtf8().constData());
        std::abort();
    }
    host::ClearTranscript();
    return 0;
}
