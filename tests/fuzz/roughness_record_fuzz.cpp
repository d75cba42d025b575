// Any bytes as the code and value arrays of a roughness sign's record, and as attribute texts and pick
// list lines: the readers answer without a crash, take a record only whole, and a record they take
// writes and reads back to the same marks.
#include "FuzzBytes.h"
#include "automation/Automation.h"
#include "commands/RoughnessSign.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace automation;

namespace {

// Text in the shapes the records hold: short Latin and Cyrillic runs.
struct Reader : FuzzBytes {
    using FuzzBytes::FuzzBytes;
    QString Text()
    {
        const int n = Byte() % 16;
        QString s;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t b = Byte();
            s += b % 5 == 0 ? QChar(u",\" -\n"[b / 5 % 5]) : QChar(char16_t(b < 200 ? 0x20 + b % 0x60 : 0x400 + b));
        }
        return s;
    }
};

Variant Value(Reader& in, int depth = 0)
{
    switch (in.Byte() % 9) {
    case 0:
        return Variant::I2(in.Short());
    case 1:
        return Variant(in.Int());
    case 2:
        return Variant(in.Real());
    case 3:
        return Variant(in.Text());
    case 4:
        return Variant();
    case 5:
        return Variant::Null();
    case 6:
        return Variant(bool(in.Byte() & 1));
    case 7:
        return depth ? Variant() : Variant::Variants({Value(in, 1), Value(in, 1)});
    default:
        return Variant::I2(std::int16_t(in.Byte() % 10 - 1)); // a lay, mostly in range
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    Reader in(Data, Size);
    const std::uint8_t mode = in.Byte();
    const int codeCount = in.Byte() % 12, valueCount = mode & 1 ? codeCount : in.Byte() % 12;
    std::vector<std::int16_t> codes;
    for (int i = 0; i < codeCount; ++i)
        codes.push_back(in.Short());
    std::vector<Variant> items;
    for (int i = 0; i < valueCount; ++i)
        items.push_back(Value(in));
    const Variant codeArray =
        mode & 2 ? Variant::Shorts(std::move(codes), in.Byte() % 3 - 1) : (mode & 4 ? Variant() : Variant(in.Text()));
    const Variant valueArray = mode & 8 ? Variant::Variants(std::move(items), in.Byte() % 3 - 1) : Value(in);

    TRoughnessMarks marks{rmMachining, true, false, rfCorner, rslRadial};
    const TRoughnessMarks before = marks;
    try {
        const TRecordRead read = ReadRoughnessXData(codeArray, valueArray, marks);
        if (read != TRecordRead::Marks && !(marks == before))
            std::abort(); // a record not taken changes nothing
        if (read == TRecordRead::Marks) {
            Variant c, v;
            BuildRoughnessXData(marks, c, v);
            TRoughnessMarks back;
            if (ReadRoughnessXData(c, v, back) != TRecordRead::Marks || !(back == marks))
                std::abort();
        }
    } catch (const Exception&) {
        // the runtime's conversion errors of odd values
    }

    std::vector<std::pair<QString, QString>> attributes;
    QStringList lines;
    for (int i = in.Byte() % 8; i > 0; --i) {
        attributes.emplace_back(in.Text(), in.Text());
        lines << in.Text();
    }
    ReadRoughnessTexts(attributes);
    for (const QString& entry : SplitPickList(lines))
        if (entry.isEmpty())
            std::abort();
    return 0;
}
