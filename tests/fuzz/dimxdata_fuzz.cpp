// Any bytes as the code and value arrays of a dimension's record: read, loaded, composed and written on a
// stand-in dimension. Only the runtime's conversion errors and the host's refusals may come out; a record
// the model wrote must read back to the same model.
#include "FuzzBytes.h"
#include "automation/Automation.h"
#include "core/ulxAcadIntf.h"
#include "dimtext/DimAssistant.h"
#include "host/Host.h"

#include <QApplication>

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
        const int n = Byte() % 40 == 39 ? 300 : Byte() % 12;
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(char16_t(Byte() < 200 ? 0x20 + Byte() % 0x60 : 0x400 + Byte()));
        return s;
    }
};

Variant Value(Reader& in, const Variant& object, int depth = 0)
{
    switch (in.Byte() % 11) {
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
        return Variant::Error(DISP_E_PARAMNOTFOUND);
    case 7:
        return Variant(bool(in.Byte() & 1));
    case 8:
        return object;
    case 9:
        return depth ? Variant() : Variant::Variants({Value(in, object, 1), Value(in, object, 1)});
    default:
        return Variant::I2(std::int16_t(in.Byte() % 8)); // an ordinal, mostly in range
    }
}

// Codes of the record's table or random, as 16-bit integers or as variants, with random bounds.
Variant Codes(Reader& in, int count)
{
    static const std::int16_t table[] = {1001, 1002, 1070, 1000, 1070, 1000, 1071, 1000, 1070, 1000, 1071, 1000,
                                         1070, 1000, 1071, 1000, 1000, 1000, 1000, 1000, 1070, 1070, 1071, 1071,
                                         1071, 1071, 1070, 1000, 1040, 1040, 1000, 1040, 1040, 1002};
    const std::uint8_t mode = in.Byte();
    std::vector<std::int16_t> codes;
    for (int i = 0; i < count; ++i)
        codes.push_back(mode & 1 && i < 34 ? table[i] : in.Short());
    const std::int32_t low = mode & 2 ? in.Byte() % 3 - 1 : 0;
    if (mode & 4) {
        std::vector<Variant> v(codes.begin(), codes.end());
        return Variant::Variants(std::move(v), low);
    }
    return Variant::Shorts(std::move(codes), low);
}

Variant dimension;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QApplication app(*argc, *argv); // the library's modules started when it was loaded
    AcadApp = Variant(host::CreateApplication());
    const Variant space = AcadApp.Get(u"ActiveDocument").Get(u"ModelSpace");
    dimension = space.Call(u"AddDimRotated", Variant::Doubles({0, 0, 0}), Variant::Doubles({25, 0, 0}),
                           Variant::Doubles({0, 10, 0}), 0.0);
    std::atexit([] {
        DimText = TDimTextRec();
        dimension = Variant();
        AcadApp = Variant();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    Reader in(Data, Size);
    const int codeCount = in.Byte() % 48;
    const int valueCount = in.Byte() & 0x80 ? codeCount : in.Byte() % 48;
    const Variant codes = Codes(in, codeCount);
    std::vector<Variant> items;
    for (int i = 0; i < valueCount; ++i)
        items.push_back(in.Byte() & 1 ? Value(in, dimension) : Variant(in.Text()));
    const Variant values = Variant::Variants(std::move(items), in.Byte() & 1);

    DimText = TDimTextRec();
    try {
        ReadDimXDataArrays(codes, values);
    } catch (const Exception&) {
    }
    // The same arrays on the dimension, when the host takes them, then the whole round of a tool.
    try {
        dimension.Call(u"SetXData", codes, values);
    } catch (const Exception&) {
    }
    DimText.CurDim = dimension;
    try {
        ReadDimXData();
        LoadDimensionValue();
        BuildDimText();
        const TDimTextRec written = DimText;
        WriteDimXData(dimension);
        ReadDimXData();
        const TDimTextRec& read = DimText;
        const bool same = read.Prefix == written.Prefix && read.Suffix == written.Suffix &&
                          read.Tolerance == written.Tolerance && read.UpDev == written.UpDev &&
                          read.DownDev == written.DownDev && read.Notes == written.Notes &&
                          read.DownText == written.DownText && read.Symbols[0] == written.Symbols[0] &&
                          read.Symbols[1] == written.Symbols[1] && read.Symbols[2] == written.Symbols[2] &&
                          read.BracketKind == written.BracketKind && read.TolView == written.TolView &&
                          read.Fit.Kind == written.Fit.Kind && read.Fit.HoleTolCls == written.Fit.HoleTolCls &&
                          read.Fit.ShaftTolCls == written.Fit.ShaftTolCls && !read.NoXData;
        if (!same)
            std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
