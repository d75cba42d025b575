#include "DrawingBytes.h"

namespace formatstest {

void PutInt32(QByteArray& Bytes, qsizetype At, std::int32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[At + i] = char((static_cast<std::uint32_t>(Value) >> (8 * i)) & 0xFF);
}

namespace {

void Append32(QByteArray& Bytes, std::uint32_t Value)
{
    Bytes.append(4, '\0');
    PutInt32(Bytes, Bytes.size() - 4, static_cast<std::int32_t>(Value));
}

void Append16(QByteArray& Bytes, std::uint16_t Value)
{
    Bytes.append(char(Value & 0xFF));
    Bytes.append(char(Value >> 8));
}

} // namespace

QByteArray Dib::Bytes() const
{
    QByteArray b;
    Append32(b, headerSize);
    Append32(b, static_cast<std::uint32_t>(width));
    Append32(b, static_cast<std::uint32_t>(topDown ? -height : height));
    Append16(b, 1);
    Append16(b, static_cast<std::uint16_t>(bits));
    Append32(b, compression);
    Append32(b, 0); // image size
    Append32(b, 2835);
    Append32(b, 2835);
    Append32(b, clrUsed);
    Append32(b, 0);
    int entries = tableEntries;
    if (entries < 0)
        entries = clrUsed ? int(clrUsed) : bits <= 8 ? 1 << bits : 0;
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t rgb = i < int(palette.size()) ? palette[std::size_t(i)] : std::uint32_t(i * 0x010101);
        b.append(char(rgb & 0xFF)).append(char(rgb >> 8 & 0xFF)).append(char(rgb >> 16 & 0xFF)).append('\0');
    }
    // A damaged header's huge stride is not padded to: its rows stay as given, too short for it.
    const qint64 stride = (qint64(width) * bits + 31) / 32 * 4;
    for (const QByteArray& row : rows) {
        QByteArray padded = row;
        if (stride <= 1 << 20)
            padded.append(qMax<qint64>(0, stride - row.size()), '\0');
        b += padded;
    }
    return b;
}

QByteArray Drawing::Bytes() const
{
    QByteArray b = version.leftJustified(6, '\0', true);
    b.append(64 - b.size(), '\0');
    const qsizetype section = b.size();
    PutInt32(b, 13, seeker == -1 ? std::int32_t(section) : seeker);
    static const unsigned char sentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                               0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
    QByteArray s(reinterpret_cast<const char*>(sentinel), 16);
    if (!goodSentinel)
        s[5] = 0;
    b += s;
    const qsizetype overallAt = b.size();
    b.append(4, '\0');
    b.append(char(count < 0 ? int(entries.size()) : count));
    const qsizetype directory = b.size();
    b.append(qsizetype(entries.size()) * 9, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const qsizetype at = directory + qsizetype(i) * 9;
        b[at] = e.code;
        PutInt32(b, at + 1, e.start == -1 ? std::int32_t(b.size()) : e.start);
        PutInt32(b, at + 5, e.size == -1 ? std::int32_t(e.data.size()) : e.size);
        b += e.data;
    }
    PutInt32(b, overallAt, overall == -1 ? std::int32_t(b.size() - overallAt - 5) : overall);
    b.append(trailing, 'x');
    return b;
}

QByteArray DrawingWith(const Dib& Bitmap)
{
    Drawing d;
    d.entries = {Entry{1, -1, -1, QByteArray(80, 'h')}, Entry{2, -1, -1, Bitmap.Bytes()}};
    return d.Bytes();
}

} // namespace formatstest
