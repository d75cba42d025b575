// The fuzzer's bytes read as little-endian numbers; past the end every read gives zero, so a target
// never has to check the length before it asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzBytes {
public:
    FuzzBytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool More() const { return p_ < end_; }
    std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    std::int16_t Short() { return std::int16_t(Byte() | Byte() << 8); }
    std::int32_t Int() { return std::int32_t(std::uint32_t(Short() & 0xFFFF) | std::uint32_t(Short() & 0xFFFF) << 16); }
    double Real()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t(Byte()) << (8 * i);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};
