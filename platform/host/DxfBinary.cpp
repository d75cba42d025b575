#include "host/DxfBinary.h"

#include "host/Dxf.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace host {

using namespace automation;

namespace {

constexpr char Sentinel[] = "AutoCAD Binary DXF\r\n\x1a";
constexpr std::size_t SentinelSize = sizeof Sentinel; // with its NUL

enum class Form { Text, Real, Int16, Int32, Int64, Byte, Chunk };

// The form of a code's value, by the ranges of the DXF reference; codes it assigns nothing are texts.
Form FormOf(int code)
{
    auto in = [&](int lo, int hi) { return code >= lo && code <= hi; };
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return Form::Real;
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
        return Form::Int16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071)
        return Form::Int32;
    if (in(160, 169))
        return Form::Int64;
    if (in(290, 299))
        return Form::Byte;
    if (in(310, 319) || code == 1004)
        return Form::Chunk;
    return Form::Text;
}

class BinaryReader {
public:
    explicit BinaryReader(QByteArrayView bytes) : bytes_(bytes) {}

    void Run(std::string& values, std::vector<BinaryDxfGroup>& groups)
    {
        pos_ = SentinelSize;
        // The first group is the 0 that opens a section: its code's second byte is 0 where codes take two.
        const bool wide = bytes_.size() > static_cast<qsizetype>(pos_ + 1) && bytes_[pos_ + 1] == 0;
        values.reserve(static_cast<std::size_t>(bytes_.size()));
        while (pos_ < static_cast<std::size_t>(bytes_.size())) {
            int code = 0;
            if (wide) {
                code = static_cast<std::int16_t>(Unsigned(2));
            } else {
                code = static_cast<int>(Unsigned(1));
                if (code == 255)
                    code = static_cast<std::int16_t>(Unsigned(2));
            }
            const std::size_t start = values.size();
            switch (FormOf(code)) {
            case Form::Real: {
                const std::uint64_t bits = Unsigned(8);
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                AppendDxfNumber(values, d);
                break;
            }
            case Form::Int16: values += std::to_string(static_cast<std::int16_t>(Unsigned(2))); break;
            case Form::Int32: values += std::to_string(static_cast<std::int32_t>(Unsigned(4))); break;
            case Form::Int64: values += std::to_string(static_cast<std::int64_t>(Unsigned(8))); break;
            case Form::Byte: values += std::to_string(Unsigned(1)); break;
            case Form::Chunk: {
                const std::size_t n = Unsigned(1);
                Need(n);
                static constexpr char Hex[] = "0123456789ABCDEF";
                for (std::size_t k = 0; k < n; ++k) {
                    const auto b = static_cast<unsigned char>(bytes_[static_cast<qsizetype>(pos_ + k)]);
                    values += Hex[b >> 4];
                    values += Hex[b & 15];
                }
                pos_ += n;
                break;
            }
            case Form::Text: {
                const char* at = bytes_.data() + pos_;
                const void* nul = std::memchr(at, 0, static_cast<std::size_t>(bytes_.size()) - pos_);
                if (!nul)
                    Short();
                const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nul) - at);
                for (std::size_t k = 0; k < n; ++k) {
                    // A text file's value is one line.
                    if (at[k] == '\n')
                        values += "\\U+000A";
                    else if (at[k] == '\r')
                        values += "\\U+000D";
                    else
                        values += at[k];
                }
                pos_ += n + 1;
                break;
            }
            }
            groups.push_back({code, start, values.size() - start});
        }
    }

private:
    [[noreturn]] void Short() const
    {
        Raise(ErrFile, QStringLiteral("DXF: incomplete drawing: the binary file ends inside a group at byte %1").arg(pos_));
    }
    void Need(std::size_t n) const
    {
        if (n > static_cast<std::size_t>(bytes_.size()) - pos_)
            Short();
    }
    // A little-endian unsigned value of n bytes.
    std::uint64_t Unsigned(std::size_t n)
    {
        Need(n);
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < n; ++k)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[static_cast<qsizetype>(pos_ + k)])) << (8 * k);
        pos_ += n;
        return v;
    }

    QByteArrayView bytes_;
    std::size_t pos_ = 0;
};

} // namespace

bool IsBinaryDxf(QByteArrayView bytes)
{
    return bytes.size() >= static_cast<qsizetype>(SentinelSize) &&
           std::memcmp(bytes.data(), Sentinel, SentinelSize) == 0;
}

void ReadBinaryDxf(QByteArrayView bytes, std::string& values, std::vector<BinaryDxfGroup>& groups)
{
    BinaryReader(bytes).Run(values, groups);
}

} // namespace host
