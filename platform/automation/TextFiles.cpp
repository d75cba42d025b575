#include "automation/TextFiles.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>

namespace textfiles {

namespace {

// 0x80..0xBF; 0xC0..0xFF are А..я in order.
constexpr char16_t Cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

} // namespace

QString FromCp1251(QByteArrayView Bytes)
{
    QString s(Bytes.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (char ch : Bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        *out++ = QChar(b < 0x80 ? char16_t(b) : b < 0xC0 ? Cp1251High[b - 0x80] : char16_t(0x0410 + (b - 0xC0)));
    }
    return s;
}

char ToCp1251(QChar C)
{
    const char16_t u = C.unicode();
    if (u < 0x80)
        return char(u);
    if (u >= 0x0410 && u <= 0x044F)
        return char(0xC0 + (u - 0x0410));
    for (int i = 0; i < 64; ++i)
        if (Cp1251High[i] == u)
            return char(0x80 + i);
    return '?';
}

QByteArray ToCp1251(QStringView S)
{
    QByteArray out(S.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < S.size(); ++i)
        out[i] = ToCp1251(S[i]);
    return out;
}

QString DecodeText(QByteArrayView Bytes)
{
    // UTF-16 marks come from editors that save "Unicode" text.
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.sliced(3));
    if (Bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(Bytes.sliced(2));
    if (Bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(Bytes.sliced(2));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(Bytes);
    return utf8.hasError() ? FromCp1251(Bytes) : text;
}

std::optional<QString> LinText(QByteArrayView Bytes)
{
    // Decoded first: a UTF-16 file is full of NUL bytes and still text.
    QString text = DecodeText(Bytes);
    if (text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

void ParseLin(QStringView Text, std::vector<LinDefinitionView>& Out)
{
    Out.clear();
    bool open = false; // the last header still waits for its pattern line
    const QChar* const end = Text.end();
    for (const QChar* p = Text.begin(); p != end;) {
        // CR and LF each end a line; the empty line between a CR and its LF is skipped as blank.
        const QChar* eol = std::find_if(p, end, [](QChar c) { return c == u'\n' || c == u'\r'; });
        const QStringView line(p, eol);
        p = eol == end ? end : eol + 1;
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (line.front() == u'*') {
            const qsizetype comma = line.indexOf(u',');
            open = comma >= 0;
            if (open)
                Out.push_back({line.mid(1, comma - 1), line.mid(comma + 1), {}});
            continue;
        }
        if (open && line.front() != u';')
            Out.back().pattern = trimmed;
        open = false;
    }
}

std::optional<std::vector<LinDefinition>> ReadLin(QByteArrayView Bytes)
{
    const std::optional<QString> text = LinText(Bytes);
    if (!text)
        return std::nullopt;
    std::vector<LinDefinitionView> views;
    ParseLin(*text, views);
    std::vector<LinDefinition> out;
    out.reserve(views.size());
    for (const LinDefinitionView& d : views)
        out.push_back({d.name.toString(), d.description.toString(), d.pattern.toString()});
    return out;
}

} // namespace textfiles
