#include "host/DxfCodePage.h"

#include "automation/TextFiles.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace host {

void AsReadTexts::Add(int code, const QString& text, std::string_view bytes)
{
    texts_.push_back({code, text, std::string(bytes)});
}

const std::string* AsReadTexts::Find(int code, QStringView text) const
{
    for (const Text& t : texts_)
        if (t.code == code && t.text == text)
            return &t.bytes;
    return nullptr;
}

namespace {

// The pages a drawing names, by the codec the platform's converter knows them under. ANSI_1251 is
// missing here: the host's text files' own table reads it.
struct PageCodec {
    const char* page;
    const char* codec;
};
constexpr PageCodec PageCodecs[] = {
    {"ANSI_874", "windows-874"},   {"ANSI_1250", "windows-1250"}, {"ANSI_1252", "windows-1252"},
    {"ANSI_1253", "windows-1253"}, {"ANSI_1254", "windows-1254"}, {"ANSI_1255", "windows-1255"},
    {"ANSI_1256", "windows-1256"}, {"ANSI_1257", "windows-1257"}, {"ANSI_1258", "windows-1258"},
    {"ANSI_932", "windows-31j"},   {"ANSI_936", "windows-936"},   {"ANSI_949", "windows-949"},
    {"ANSI_950", "windows-950"},
};

bool SamePage(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr char16_t Replacement = 0xFFFD;

// By byte: a hexadecimal digit's value, marked when it is a capital or a small letter; NotHex for
// every other byte. An escape's four digits are looked up and their marks joined at once.
enum : std::uint8_t { Capital = 0x10, Small = 0x20, NotHex = 0x40 };
constexpr std::array<std::uint8_t, 256> HexDigits = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(NotHex);
    for (int c = 0; c < 10; ++c)
        t['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        t['A' + c] = static_cast<std::uint8_t>(Capital | (10 + c));
        t['a' + c] = static_cast<std::uint8_t>(Small | (10 + c));
    }
    return t;
}();

// By byte, for each of an escape's four digits in turn: the digit's value in its place in the
// character, and the byte's marks above those 16 bits. The four looked up and joined give the
// character, whether all four are digits and in which case they are spelled.
constexpr auto EscapeDigits = [] {
    std::array<std::array<std::uint32_t, 256>, 4> t{};
    for (unsigned k = 0; k < 4; ++k)
        for (unsigned c = 0; c < 256; ++c) {
            const std::uint32_t h = HexDigits[c];
            t[k][c] = (h & 0xF0u) << 16 | (h & NotHex ? 0u : (h & 15u) << (12 - 4 * k));
        }
    return t;
}();

// Whether a writer of the page escapes the character (lacks: the page has no bytes for it), where
// it writes other control characters as '?'.
constexpr bool WritesEscaped(char16_t u, bool lacks)
{
    return u == '\r' || u == '\n' || u == '\t' || u == 0x7F || (u >= 0x80 && lacks);
}

// By character, a bit each: what a writer escapes. A UTF-8 file's writer escapes control characters only.
using EscapedSet = std::array<std::uint64_t, 0x10000 / 64>;
constexpr EscapedSet Utf8Escaped = [] {
    EscapedSet set{};
    for (const char16_t u : {u'\t', u'\n', u'\r', u'\x7F'})
        set[u >> 6] |= std::uint64_t(1) << (u & 63);
    return set;
}();

void AppendEscape(std::string& out, char16_t u, bool small)
{
    const char* Hex = small ? "0123456789abcdef" : "0123456789ABCDEF";
    const char e[7] = {'\\', 'U', '+', Hex[(u >> 12) & 15], Hex[(u >> 8) & 15], Hex[(u >> 4) & 15], Hex[u & 15]};
    out.append(e, sizeof e);
}

} // namespace

// A page's characters both ways, made once from the platform's converter (or the host's own
// Windows-1251 table): a byte or a lead and a trail byte to its character, and each character to the
// bytes the converter writes for it. Bytes below 0x80 are ASCII in every page.
struct DxfCodePage::Table {
    std::array<char16_t, 128> single{}; // by byte - 0x80; 0: none
    std::array<bool, 128> lead{};
    std::vector<char16_t> pairs;        // by (lead - 0x80) * 256 + trail; 0: none
    std::vector<std::uint16_t> bytes;   // by character: a byte, or lead << 8 | trail; 0: the page lacks it
    EscapedSet escaped{};               // what the page's writer escapes: set once bytes is made

    void SetEscaped()
    {
        for (unsigned u = 0; u < 0x10000; ++u)
            if (WritesEscaped(static_cast<char16_t>(u), u >= 0x80 && !bytes[u]))
                escaped[u >> 6] |= std::uint64_t(1) << (u & 63);
    }

    char16_t Pair(unsigned char l, unsigned char t) const { return pairs.empty() ? 0 : pairs[(l - 0x80u) * 256u + t]; }

    static Table Cp1251()
    {
        Table t;
        t.bytes.assign(0x10000, 0);
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = static_cast<char>(b);
            const char16_t u = textfiles::FromCp1251(QByteArrayView(&c, 1)).at(0).unicode();
            t.single[b - 0x80] = u;
            if (!t.bytes[u])
                t.bytes[u] = static_cast<std::uint16_t>(b);
        }
        t.SetEscaped();
        return t;
    }

    static std::unique_ptr<Table> Of(const char* codec)
    {
        QStringDecoder decoder(codec, QStringConverter::Flag::Stateless);
        QStringEncoder encoder(codec, QStringConverter::Flag::Stateless);
        if (!decoder.isValid() || !encoder.isValid())
            return nullptr;
        auto t = std::make_unique<Table>();
        t->bytes.assign(0x10000, 0);
        // A converter stands U+FFFD or the substitute U+001A in for what the page leaves undefined (its
        // error flag stays set once raised, so the result alone tells).
        const auto one = [&](const char* b, qsizetype n) -> char16_t {
            decoder.resetState();
            const QString s = decoder.decode(QByteArrayView(b, n));
            if (s.size() != 1 || s[0].unicode() == Replacement || s[0].unicode() < 0x80)
                return 0;
            return s[0].unicode();
        };
        std::vector<std::pair<char16_t, std::uint16_t>> twice; // characters of two spellings
        const auto define = [&](char16_t u, std::uint16_t seq) {
            if (t->bytes[u])
                twice.emplace_back(u, seq);
            else
                t->bytes[u] = seq;
        };
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = static_cast<char>(b);
            if (const char16_t u = one(&c, 1)) {
                t->single[b - 0x80] = u;
                define(u, static_cast<std::uint16_t>(b));
            }
        }
        for (int l = 0x81; l < 0x100; ++l) {
            if (t->single[l - 0x80])
                continue;
            for (int r = 0x40; r < 0x100; ++r) {
                const char b[2] = {static_cast<char>(l), static_cast<char>(r)};
                const char16_t u = one(b, 2);
                if (!u)
                    continue;
                if (t->pairs.empty())
                    t->pairs.assign(128 * 256, 0);
                t->pairs[(l - 0x80) * 256 + r] = u;
                t->lead[l - 0x80] = true;
                define(u, static_cast<std::uint16_t>(l << 8 | r));
            }
        }
        // Of a character's two spellings the page writes the one its converter writes.
        for (const auto& [u, seq] : twice) {
            encoder.resetState();
            const QByteArray b = encoder.encode(QStringView(&u, 1));
            const auto written = b.size() == 1   ? static_cast<std::uint16_t>(static_cast<unsigned char>(b[0]))
                                 : b.size() == 2 ? static_cast<std::uint16_t>(static_cast<unsigned char>(b[0]) << 8 |
                                                                              static_cast<unsigned char>(b[1]))
                                                 : 0;
            if (written == seq)
                t->bytes[u] = seq;
        }
        t->SetEscaped();
        return t;
    }
};

namespace {

// Tables by codec name ("" for Windows-1251), made when a drawing first names the page.
const DxfCodePage::Table* TableOf(const char* codec)
{
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<DxfCodePage::Table>, std::less<>> tables;
    const std::lock_guard guard(lock);
    auto it = tables.find(std::string_view(codec));
    if (it == tables.end())
        it = tables
                 .emplace(codec, *codec ? DxfCodePage::Table::Of(codec)
                                        : std::make_unique<DxfCodePage::Table>(DxfCodePage::Table::Cp1251()))
                 .first;
    return it->second.get();
}

} // namespace

DxfCodePage::DxfCodePage() : name_("ANSI_1251"), table_(TableOf("")) {}

DxfCodePage::DxfCodePage(std::string_view dwgCodePage, bool utf8) : name_(dwgCodePage)
{
    if (utf8)
        return;
    for (const PageCodec& p : PageCodecs)
        if (SamePage(dwgCodePage, p.page))
            table_ = TableOf(p.codec);
    known_ = table_ || SamePage(dwgCodePage, "ANSI_1251");
    if (!table_)
        table_ = TableOf("");
}

const DxfCodePage& DxfCodePage::Utf8()
{
    static const DxfCodePage page("ANSI_1251", true);
    return page;
}

namespace {

// The length of the UTF-8 sequence at the start of s and its character; 0 when it is none.
std::size_t Utf8Sequence(std::string_view s, char32_t& c)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(0);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    if (n == 0 || n > s.size())
        return 0;
    c = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
    for (std::size_t k = 1; k < n; ++k) {
        if ((at(k) & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (at(k) & 0x3Fu);
    }
    // Overlong forms, surrogates and what lies beyond U+10FFFF are no characters.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c < 0xE000))
        return 0;
    return n;
}

// The \U+XXXX at p (a backslash, `left` bytes before the value's end): its character in the low 16
// bits and its digits' marks above them, NotHex among them when no escape is there.
constexpr std::uint32_t NoEscape = std::uint32_t{NotHex} << 16;
[[gnu::always_inline]] inline std::uint32_t EscapeAt(const char* p, std::size_t left)
{
    constexpr auto UPlus = std::bit_cast<std::uint16_t>(std::array<char, 2>{'U', '+'});
    std::uint16_t up = 0;
    if (left >= 7)
        std::memcpy(&up, p + 1, 2);
    if (up != UPlus)
        return NoEscape;
    const auto digit = [&](unsigned k) { return EscapeDigits[k][static_cast<unsigned char>(p[3 + k])]; };
    return digit(0) | digit(1) | digit(2) | digit(3);
}

} // namespace

std::size_t DxfCodePage::DecodeInto(char16_t* const begin, std::string_view bytes, std::size_t i, bool& same) const
{
    const std::size_t n = bytes.size();
    const char* const d = bytes.data();
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(d[k]); };
    // An escape is written back as read when the page's writer escapes its character and spells its
    // digits in the file's case: both are looked at once the value is read.
    const std::uint64_t* const escaped = (table_ ? table_->escaped : Utf8Escaped).data();
    std::uint32_t marks = 0;
    std::uint64_t unescaped = 0;
    bool kept = same;
    char16_t* o = begin;
    for (std::size_t k = 0; k < i; ++k)
        *o++ = at(k);
    while (i < n) {
        const unsigned char b = at(i);
        if (b == '\\') {
            if (const std::uint32_t e = EscapeAt(d + i, n - i); !(e & NoEscape)) {
                const unsigned u = e & 0xFFFF;
                marks |= e;
                unescaped |= ~(escaped[u >> 6] >> (u & 63));
                *o++ = static_cast<char16_t>(u);
                i += 7;
                continue;
            }
        }
        if (b < 0x80) {
            kept &= b >= 0x20 && b < 0x7F;
            *o++ = b;
            ++i;
            continue;
        }
        if (!table_) {
            char32_t c = 0;
            const std::size_t len = Utf8Sequence(bytes.substr(i), c);
            if (len == 0) {
                kept = false;
                *o++ = Replacement;
                ++i;
            } else if (c >= 0x10000) {
                *o++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                *o++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
                i += len;
            } else {
                *o++ = static_cast<char16_t>(c);
                i += len;
            }
            continue;
        }
        if (const char16_t u = table_->single[b - 0x80]) {
            kept &= table_->bytes[u] == b;
            *o++ = u;
            ++i;
        } else if (const char16_t p = i + 1 < n && table_->lead[b - 0x80] ? table_->Pair(b, at(i + 1)) : 0) {
            kept &= table_->bytes[p] == (b << 8 | at(i + 1));
            *o++ = p;
            i += 2;
        } else {
            // Undefined: the byte alone, so that an ASCII byte after it still reads as itself.
            kept = false;
            *o++ = Replacement;
            ++i;
        }
    }
    same = kept && !(unescaped & 1) && !(marks >> 16 & (smallHex_ ? Capital : Small));
    return static_cast<std::size_t>(o - begin);
}

QString DxfCodePage::Decode(std::string_view bytes, bool* asRead) const
{
    const std::size_t n = bytes.size();
    // Most values are plain ASCII, which every page reads alike.
    std::size_t i = 0;
    while (i < n && bytes[i] >= 0x20 && bytes[i] < 0x7F && bytes[i] != '\\')
        ++i;
    if (i == n)
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(n));
    // A text never has more characters than bytes, but an escaped one has a seventh of them: decoded
    // on the stack first, it is given the room it needs, where room for every byte would make the
    // drawing's memory grow by the escapes' length.
    bool same = true;
    QString s;
    constexpr std::size_t OnStack = 512;
    if (n <= OnStack) {
        char16_t buffer[OnStack];
        const std::size_t len = DecodeInto(buffer, bytes, i, same);
        s = QString(reinterpret_cast<const QChar*>(buffer), static_cast<qsizetype>(len));
    } else {
        s = QString(static_cast<qsizetype>(n), Qt::Uninitialized);
        const std::size_t len = DecodeInto(reinterpret_cast<char16_t*>(s.data()), bytes, i, same);
        s.truncate(static_cast<qsizetype>(len));
        if (len < n / 2)
            s.squeeze();
    }
    if (asRead)
        *asRead = same;
    return s;
}

bool DxfCodePage::Defines(std::string_view bytes) const
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t c = 0;
        std::size_t len = 1;
        if (b < 0x80)
            ;
        else if (!table_)
            len = Utf8Sequence(bytes.substr(i), c);
        else if (table_->single[b - 0x80])
            ;
        else if (i + 1 < bytes.size() && table_->lead[b - 0x80] && table_->Pair(b, static_cast<unsigned char>(bytes[i + 1])))
            len = 2;
        else
            len = 0;
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

int DxfCodePage::LongestUtf8(std::string_view bytes)
{
    int longest = 1;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t len = Utf8Sequence(bytes.substr(i), c);
        if (len == 0)
            return 0;
        longest = std::max(longest, static_cast<int>(len));
        i += len;
    }
    return longest;
}

bool DxfCodePage::Append(std::string& out, QStringView text) const
{
    bool high = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
            continue;
        }
        if (u >= 0x80) {
            if (table_) {
                if (const std::uint16_t b = table_->bytes[u]) {
                    if (b > 0xFF)
                        out += static_cast<char>(b >> 8);
                    out += static_cast<char>(b & 0xFF);
                    high = true;
                    continue;
                }
            } else if (u < 0xD800 || u >= 0xE000) {
                char e[3];
                if (u < 0x800) {
                    e[0] = static_cast<char>(0xC0 | u >> 6);
                    e[1] = static_cast<char>(0x80 | (u & 0x3F));
                    out.append(e, 2);
                } else {
                    e[0] = static_cast<char>(0xE0 | u >> 12);
                    e[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                    e[2] = static_cast<char>(0x80 | (u & 0x3F));
                    out.append(e, 3);
                }
                high = true;
                continue;
            } else if (u < 0xDC00 && i + 1 < n && text[i + 1].isLowSurrogate()) {
                const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1].unicode() - 0xDC00);
                const char e[4] = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                                   static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
                out.append(e, 4);
                ++i;
                high = true;
                continue;
            }
        }
        // What the page cannot hold, and line breaks, travel as \U+XXXX, as AutoCAD's files carry them.
        if (WritesEscaped(u, true))
            AppendEscape(out, u, smallHex_);
        else
            out += '?';
    }
    return high;
}

} // namespace host
