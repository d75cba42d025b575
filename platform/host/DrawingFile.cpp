#include "host/DrawingFile.h"

#include "automation/Automation.h"
#include "automation/SafeFile.h"
#include "host/Document.h"
#include "host/Dxf.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace host::drawingfile {

namespace {

constexpr char Version[] = "AC1015";
constexpr int SeekerOffset = 13;
constexpr int ImageOffset = 0x40;
// The sentinels around the image data of the native format.
constexpr unsigned char StartSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                             0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
constexpr unsigned char EndSentinel[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                           0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
// What follows the image data in our files: this mark, the text's length, the text.
constexpr char PayloadMark[16] = {'V', 'E', 'L', 'D', 'O', 'R', ' ', 'D', 'X', 'F', ' ', '1', '\r', '\n', 0x1A, 0};
constexpr int HeaderEntrySize = 80; // the header entry of the image directory: kept, all zero
constexpr int EntryHeader = 1, EntryBmp = 2;

void PutU8(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
}
void PutU16(QByteArray& b, int v)
{
    PutU8(b, v);
    PutU8(b, v >> 8);
}
void PutI32(QByteArray& b, qint64 v)
{
    PutU16(b, int(v & 0xFFFF));
    PutU16(b, int((v >> 16) & 0xFFFF));
}
void SetI32(QByteArray& b, qsizetype at, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Little-endian reads that never leave the bytes.
class Reader {
public:
    explicit Reader(const QByteArray& b) : b_(b) {}
    bool Has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= b_.size() && n <= b_.size() - at; }
    std::optional<qint64> I32(qint64 at) const
    {
        if (!Has(at, 4))
            return std::nullopt;
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | quint8(b_[at + i]);
        return qint64(qint32(v));
    }
    std::optional<int> U8(qint64 at) const
    {
        if (!Has(at, 1))
            return std::nullopt;
        return quint8(b_[at]);
    }
    bool Equals(qint64 at, const void* what, qint64 n) const
    {
        return Has(at, n) && std::memcmp(b_.constData() + at, what, size_t(n)) == 0;
    }

private:
    const QByteArray& b_;
};

// An 8-bit bitmap with its colour table, bottom-up rows, without a file header.
QByteArray Dib(const QImage& preview)
{
    QImage img = preview.isNull() ? QImage(1, 1, QImage::Format_RGB32) : preview;
    if (preview.isNull())
        img.fill(Qt::white);
    img = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const QList<QRgb> colours = img.colorTable();
    const int w = img.width(), h = img.height(), stride = (w + 3) & ~3;
    QByteArray dib;
    PutI32(dib, 40);
    PutI32(dib, w);
    PutI32(dib, h);
    PutU16(dib, 1);
    PutU16(dib, 8);
    PutI32(dib, 0); // uncompressed
    PutI32(dib, qint64(stride) * h);
    PutI32(dib, 2835); // 72 dpi
    PutI32(dib, 2835);
    PutI32(dib, colours.size());
    PutI32(dib, 0);
    for (QRgb c : colours) {
        PutU8(dib, qBlue(c));
        PutU8(dib, qGreen(c));
        PutU8(dib, qRed(c));
        PutU8(dib, 0);
    }
    for (int y = h - 1; y >= 0; --y) {
        dib.append(reinterpret_cast<const char*>(img.constScanLine(y)), w);
        dib.append(stride - w, '\0');
    }
    return dib;
}

std::optional<QImage> FromDib(const QByteArray& bytes, qint64 at, qint64 size)
{
    const Reader r(bytes);
    if (size <= 0 || !r.Has(at, size))
        return std::nullopt;
    const QByteArray dib = bytes.mid(at, size);
    const Reader d(dib);
    if (!d.Has(0, 40))
        return std::nullopt;
    const qint64 hdr = *d.I32(0), w = *d.I32(4), h = *d.I32(8), comp = *d.I32(16), used = *d.I32(32);
    const int bits = quint8(dib[14]) | quint8(dib[15]) << 8;
    if (hdr != 40 || comp != 0 || w <= 0 || h == 0 || used < 0 || w > 1 << 14 || std::abs(h) > 1 << 14)
        return std::nullopt;
    const qint64 height = std::abs(h);
    const qint64 stride = ((w * bits + 31) / 32) * 4, pixels = 40 + 4 * used;
    if (!d.Has(pixels, stride * height) || (bits != 8 && bits != 24 && bits != 32))
        return std::nullopt;
    QImage img(int(w), int(height), QImage::Format_RGB32);
    for (qint64 row = 0; row < height; ++row) {
        const int y = int(h > 0 ? height - 1 - row : row);
        const auto* src = reinterpret_cast<const uchar*>(dib.constData() + pixels + row * stride);
        for (int x = 0; x < w; ++x) {
            if (bits == 8) {
                const int i = src[x];
                if (i >= used)
                    return std::nullopt;
                const auto* c = reinterpret_cast<const uchar*>(dib.constData() + 40 + 4 * i);
                img.setPixel(x, y, qRgb(c[2], c[1], c[0]));
            } else {
                const uchar* c = src + x * (bits / 8);
                img.setPixel(x, y, qRgb(c[2], c[1], c[0]));
            }
        }
    }
    return img;
}

struct ImageSection {
    qint64 directory; // the entry count's offset
    qint64 end;       // just past the image data
};

std::optional<ImageSection> Section(const QByteArray& bytes)
{
    const Reader r(bytes);
    const auto seeker = r.I32(SeekerOffset);
    if (!IsNative(bytes) || !seeker || !r.Equals(*seeker, StartSentinel, 16))
        return std::nullopt;
    const auto overall = r.I32(*seeker + 16);
    const qint64 directory = *seeker + 20;
    if (!overall || *overall < 1 || !r.Has(directory, *overall))
        return std::nullopt;
    return ImageSection{directory, directory + *overall};
}

[[noreturn]] void Fail(const QString& message)
{
    Raise(ErrFile, message);
}

} // namespace

QByteArray Pack(const QByteArray& dxf, const QImage& preview)
{
    QByteArray out(Version);
    out.append(SeekerOffset - out.size(), '\0');
    PutI32(out, ImageOffset);
    PutU16(out, 30); // code page
    PutI32(out, 0);  // no section locators of our own
    out.append(ImageOffset - out.size(), '\0');

    const QByteArray dib = Dib(preview);
    out.append(reinterpret_cast<const char*>(StartSentinel), 16);
    const qsizetype overallAt = out.size();
    PutI32(out, 0);
    const qsizetype directory = out.size();
    PutU8(out, 2);
    const qsizetype headerStart = directory + 1 + 2 * 9, dibStart = headerStart + HeaderEntrySize;
    PutU8(out, EntryHeader);
    PutI32(out, headerStart);
    PutI32(out, HeaderEntrySize);
    PutU8(out, EntryBmp);
    PutI32(out, dibStart);
    PutI32(out, dib.size());
    out.append(HeaderEntrySize, '\0');
    out.append(dib);
    SetI32(out, overallAt, out.size() - directory);
    out.append(reinterpret_cast<const char*>(EndSentinel), 16);

    out.append(PayloadMark, 16);
    PutI32(out, dxf.size());
    out.append(dxf);
    return out;
}

bool IsNative(const QByteArray& bytes)
{
    if (bytes.size() < 6 || !bytes.startsWith("AC10"))
        return false;
    return std::isdigit(quint8(bytes[4])) && std::isdigit(quint8(bytes[5]));
}

std::optional<QImage> Preview(const QByteArray& bytes)
{
    const auto section = Section(bytes);
    if (!section)
        return std::nullopt;
    const Reader r(bytes);
    const int count = r.U8(section->directory).value_or(0);
    for (int i = 0; i < count; ++i) {
        const qint64 at = section->directory + 1 + 9 * i;
        const auto code = r.U8(at);
        const auto start = r.I32(at + 1), size = r.I32(at + 5);
        if (!code || !start || !size)
            return std::nullopt;
        if (*code == EntryBmp && *start > 0)
            return FromDib(bytes, *start, *size);
    }
    return std::nullopt;
}

namespace {

// What a drawing file's bytes hold: our text, or why there is none (damaged tells a file of ours, or
// one whose own structure runs past its end, from a native drawing we cannot read).
struct Contents {
    std::optional<QByteArray> text;
    bool damaged = false;
    QString why;
};

Contents Examine(const QByteArray& bytes)
{
    const bool ours = bytes.contains(QByteArray::fromRawData(PayloadMark, 16));
    const Reader r(bytes);
    const auto seeker = r.I32(SeekerOffset);
    if (seeker && r.Equals(*seeker, StartSentinel, 16)) {
        const auto overall = r.I32(*seeker + 16);
        if (!overall || *overall < 1 || !r.Has(*seeker + 20, *overall + 16))
            return {std::nullopt, true,
                    QStringLiteral("incomplete drawing: the image section runs past the end of the file")};
    }
    const auto section = Section(bytes);
    if (!section || !r.Equals(section->end, EndSentinel, 16) || !r.Equals(section->end + 16, PayloadMark, 16)) {
        if (ours)
            return {std::nullopt, true, QStringLiteral("damaged drawing: its image section is broken")};
        return {std::nullopt, false, QString()};
    }
    const qint64 mark = section->end + 16;
    const auto size = r.I32(mark + 16);
    if (!size || *size < 0 || !r.Has(mark + 20, *size))
        return {std::nullopt, true,
                QStringLiteral("incomplete drawing: the drawing text runs past the end of the file")};
    return {bytes.mid(mark + 20, *size), false, QString()};
}

} // namespace

std::optional<QByteArray> Payload(const QByteArray& bytes)
{
    return Examine(bytes).text;
}

QByteArray TextOf(const QByteArray& bytes, const QString& name)
{
    if (!IsNative(bytes))
        return bytes;
    Contents c = Examine(bytes);
    if (c.text)
        return *std::move(c.text);
    if (c.damaged)
        Fail(QStringLiteral("The drawing file %1 is damaged: %2").arg(name, c.why));
    Fail(QStringLiteral("The drawing file %1 is of the native format (%2), which this host cannot read")
             .arg(name, QString::fromLatin1(bytes.left(6))));
}

QByteArray ReadText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot open the drawing file %1: %2").arg(path, f.errorString()));
    return TextOf(f.readAll(), path);
}

bool Open(Document& doc, const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    const Contents c = Examine(f.readAll());
    if (!c.text) {
        *error = c.damaged ? c.why : QStringLiteral("a drawing of the native format, which this host cannot read");
        return false;
    }
    ReadDxf(doc, *c.text);
    return true;
}

void WriteWhole(const QString& path, std::string_view bytes)
{
    if (const QString why = safefile::WriteWhole(path, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        !why.isEmpty())
        Fail(QStringLiteral("Cannot write %1: %2").arg(path, why));
}

void WriteDxfFile(const QString& path, Document& doc)
{
    safefile::Writer file(path);
    WriteDxf(doc, [&](std::string_view piece) {
        return file.Append(QByteArrayView(piece.data(), qsizetype(piece.size())));
    });
    if (const QString why = file.Commit(); !why.isEmpty())
        Fail(QStringLiteral("Cannot write %1: %2").arg(path, why));
}

void Write(const QString& path, const QByteArray& dxf, const QImage& preview)
{
    const QByteArray bytes = Pack(dxf, preview);
    WriteWhole(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

QImage PreviewOf(Document& doc)
{
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QSvgRenderer svg(SvgOf(doc).toUtf8());
    if (svg.isValid()) {
        // The whole drawing, centred, its proportions kept.
        QSizeF size = svg.defaultSize();
        size.scale(QSizeF(img.size()) * 0.94, Qt::KeepAspectRatio);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(QPointF((img.width() - size.width()) / 2, (img.height() - size.height()) / 2), size));
    }
    return img;
}

void PackFile(const QString& drawingPath, const QString& outPath)
{
    const Ptr<Document> doc = automation::MakePtr<Document>(nullptr, QFileInfo(drawingPath).fileName());
    ReadDxf(*doc, ReadText(drawingPath));
    Write(outPath, QByteArray::fromStdString(WriteDxf(*doc)), PreviewOf(*doc));
}

} // namespace host::drawingfile
