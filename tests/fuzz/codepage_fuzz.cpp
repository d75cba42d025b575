// Decodes any bytes as a value of a file in one of the pages a drawing names (the first byte picks the
// page and how the file spells its escapes): a value said to be kept as read is written back byte for
// byte, and a value decoded on the stack reads as the same value decoded in a text's own room.
#include "host/DxfCodePage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const char* const Pages[] = {"ANSI_874", "ANSI_1250", "ANSI_1251", "ANSI_1252", "ANSI_1253",
                             "ANSI_1254", "ANSI_1255", "ANSI_1256", "ANSI_1257", "ANSI_1258",
                             "ANSI_932",  "ANSI_936",  "ANSI_949",  "ANSI_950",  "UTF-8"};
constexpr std::size_t PageCount = sizeof Pages / sizeof *Pages;

[[noreturn]] void Fail(const char* what, std::string_view bytes)
{
    std::fprintf(stderr, "%s: %zu bytes\n", what, bytes.size());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    const unsigned pick = Data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
    const std::size_t p = pick % PageCount;
    host::DxfCodePage page(Pages[p], p == PageCount - 1);
    page.SpellEscapesSmall(pick / PageCount % 2 != 0);

    bool asRead = true;
    const QString text = page.Decode(bytes, &asRead);
    if (static_cast<std::size_t>(text.size()) > bytes.size())
        Fail("more characters than bytes", bytes);
    if (asRead) {
        std::string back;
        page.Append(back, text);
        if (back != bytes)
            Fail("a value kept as read is written back otherwise", bytes);
    }
    // Behind 512 bytes of letters the value is decoded in the text's own room, not on the stack.
    const std::string longer = std::string(512, 'a') + std::string(bytes);
    bool longerAsRead = true;
    const QString longerText = page.Decode(longer, &longerAsRead);
    if (longerText != QString(512, u'a') + text || longerAsRead != asRead)
        Fail("a value decoded on the stack and in its own room differ", bytes);
    return 0;
}
