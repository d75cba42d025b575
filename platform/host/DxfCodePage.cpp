#include "host/DxfCodePage.h"

#include "automation/TextFiles.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>

namespace host {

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

void AppendEscape(std::string& out, char16_t u)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\U+%04X", static_cast<unsigned>(u));
    out += buf;
}

} // namespace

struct DxfCodePage::Codec {
    explicit Codec(const char* name)
        : encoder(name, QStringConverter::Flag::Stateless), decoder(name, QStringConverter::Flag::Stateless)
    {
    }
    // The bytes of one character in the page; empty when the page lacks it.
    const QByteArray& Bytes(QStringView c)
    {
        const QString key = c.toString();
        auto it = bytes.constFind(key);
        if (it != bytes.constEnd())
            return *it;
        encoder.resetState();
        QByteArray b = encoder.encode(c);
        if (encoder.hasError())
            b.clear();
        // A converter may stand in a near character or '?' for one the page lacks: only what reads
        // back the same counts.
        decoder.resetState();
        if (!b.isEmpty() && QString(decoder.decode(b)) != key)
            b.clear();
        return *bytes.insert(key, b);
    }
    QStringEncoder encoder;
    QStringDecoder decoder;
    QHash<QString, QByteArray> bytes;
};

DxfCodePage::DxfCodePage() : name_("ANSI_1251") {}

DxfCodePage::DxfCodePage(std::string_view dwgCodePage, bool utf8) : name_(dwgCodePage), utf8_(utf8)
{
    if (utf8_)
        return;
    for (const PageCodec& p : PageCodecs)
        if (SamePage(dwgCodePage, p.page)) {
            auto codec = std::make_unique<Codec>(p.codec);
            if (codec->encoder.isValid() && codec->decoder.isValid())
                codec_ = std::move(codec);
        }
}

DxfCodePage::~DxfCodePage() = default;
DxfCodePage::DxfCodePage(DxfCodePage&&) noexcept = default;
DxfCodePage& DxfCodePage::operator=(DxfCodePage&&) noexcept = default;

const DxfCodePage& DxfCodePage::Utf8()
{
    static const DxfCodePage page("ANSI_1251", true);
    return page;
}

bool DxfCodePage::Known() const
{
    return utf8_ || codec_ || SamePage(name_, "ANSI_1251");
}

QString DxfCodePage::Decode(std::string_view bytes) const
{
    const bool ascii = std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; });
    const auto size = static_cast<qsizetype>(bytes.size());
    if (ascii)
        return QString::fromLatin1(bytes.data(), size);
    QString s;
    if (utf8_) {
        s = QString::fromUtf8(bytes.data(), size);
    } else if (codec_) {
        codec_->decoder.resetState();
        s = codec_->decoder.decode(QByteArrayView(bytes.data(), size));
    } else {
        s = textfiles::FromCp1251(QByteArrayView(bytes.data(), size));
    }
    bool escapes = false;
    for (qsizetype i = s.indexOf(QLatin1StringView("\\U+")); i >= 0; i = s.indexOf(QLatin1StringView("\\U+"), i + 1)) {
        bool ok = false;
        const char16_t u = static_cast<char16_t>(s.mid(i + 3, 4).toUInt(&ok, 16));
        if (ok && s.size() >= i + 7) {
            s.replace(i, 7, QChar(u));
            escapes = true;
        }
    }
    if (escapes && this != &Utf8())
        escaped_.insert(s, std::string(bytes));
    return s;
}

void DxfCodePage::Append(std::string& out, QStringView text) const
{
    if (!escaped_.isEmpty())
        if (auto it = escaped_.constFind(text.toString()); it != escaped_.constEnd()) {
            out += *it;
            return;
        }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
            continue;
        }
        if (u >= 0x80) {
            // A surrogate pair's halves go together.
            const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            if (utf8_) {
                out += text.mid(i, n).toUtf8().toStdString();
                i += n - 1;
                continue;
            }
            if (codec_) {
                const QByteArray& b = codec_->Bytes(text.mid(i, n));
                if (!b.isEmpty()) {
                    out.append(b.constData(), static_cast<std::size_t>(b.size()));
                    i += n - 1;
                    continue;
                }
            } else if (const char b = textfiles::ToCp1251(c); b != '?') {
                out += b;
                continue;
            }
        }
        // What the page cannot hold, and line breaks, travel as \U+XXXX, as AutoCAD's files carry them.
        if (u == '\r' || u == '\n' || u == '\t' || u >= 0x7F)
            AppendEscape(out, u);
        else
            out += '?';
    }
}

} // namespace host
