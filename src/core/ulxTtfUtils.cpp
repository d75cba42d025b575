#include "core/ulxTtfUtils.h"

#include "core/ulxUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <QStandardPaths>
#include <QtEndian>

#include <fontconfig/fontconfig.h>

#include <limits>

#include <algorithm>
#include <cmath>

TTtfRanges* TtfRanges = nullptr;

int TTtfRanges::Add(TTtfRange ARange)
{
    FList.push_back(ARange);
    return int(FList.size()) - 1;
}

void TTtfRanges::Insert(int Index, TTtfRange ARange)
{
    if (Index < 0 || Index > Count())
        throw std::out_of_range("TTtfRanges::Insert");
    FList.insert(FList.begin() + Index, ARange);
}

void TTtfRanges::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("TTtfRanges::Delete");
    FList.erase(FList.begin() + Index);
}

int TTtfRanges::GetCharIdx(int CharNum) const
{
    int sum = 0;
    for (const TTtfRange& r : FList) {
        if (r.Org + r.Count - 1 >= CharNum)
            return CharNum < r.Org ? -1 : sum + CharNum - r.Org;
        sum += r.Count;
    }
    return -1;
}

int TTtfRanges::GetCharNum(int Index) const
{
    int sum = 0;
    for (const TTtfRange& r : FList) {
        if (sum + r.Count > Index)
            return r.Org + (Index - sum);
        sum += r.Count;
    }
    return -1;
}

namespace {

// Big-endian fields of the font file, read in order.
class FontReader {
public:
    explicit FontReader(QFile& file) : file_(file) {}
    bool Read(int count)
    {
        buf_ = file_.read(count);
        pos_ = 0;
        return buf_.size() == count;
    }
    std::uint16_t U16()
    {
        const auto v = qFromBigEndian<std::uint16_t>(buf_.constData() + pos_);
        pos_ += 2;
        return v;
    }
    std::uint32_t U32()
    {
        const auto v = qFromBigEndian<std::uint32_t>(buf_.constData() + pos_);
        pos_ += 4;
        return v;
    }
    const QByteArray& Bytes() const { return buf_; }

private:
    QFile& file_;
    QByteArray buf_;
    int pos_ = 0;
};

} // namespace

QString GetTtfFontName(const QString& FileName)
{
    return GetTtfName(FileName, 4);
}

QString GetTtfName(const QString& FileName, int NameId)
{
    if (FileName.isEmpty()) // no font file found: nothing to open (Qt would warn of the empty name)
        return {};
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    FontReader in(file);
    // Offset table: version 1.0 only, so CFF-outline fonts give no name.
    if (!in.Read(12) || in.U16() != 1 || in.U16() != 0)
        return {};
    const int tableCount = in.U16();
    std::int64_t nameOffset = -1;
    for (int i = 0; i < tableCount && nameOffset < 0; ++i) {
        if (!in.Read(16))
            return {};
        const std::uint32_t tag = in.U32();
        in.U32(); // checksum
        const std::uint32_t offset = in.U32();
        if (tag == 0x6E616D65) // "name"
            nameOffset = offset;
    }
    if (nameOffset < 0 || !file.seek(nameOffset) || !in.Read(6) || in.U16() != 0)
        return {};
    const int recordCount = in.U16();
    const std::uint32_t storage = in.U16();
    for (int i = 0; i < recordCount; ++i) {
        if (!in.Read(12))
            return {};
        const std::uint16_t platform = in.U16();
        in.U16(); // encoding
        in.U16(); // language
        const std::uint16_t nameId = in.U16();
        const std::uint16_t length = in.U16();
        const std::uint16_t offset = in.U16();
        if (nameId != NameId)
            continue;
        if (!file.seek(nameOffset + storage + offset) || !in.Read(length))
            return {};
        const QByteArray& bytes = in.Bytes();
        // Macintosh records are 8-bit text, read in the code page of the original platform; all
        // others are UTF-16 big-endian.
        if (platform == 1)
            return FromCp1251(bytes);
        QString name(length / 2, Qt::Uninitialized);
        for (int k = 0; k < length / 2; ++k)
            name[k] = QChar(qFromBigEndian<std::uint16_t>(bytes.constData() + 2 * k));
        return name;
    }
    return {};
}

namespace {

QString WithSlash(const QString& Folder)
{
    return Folder.endsWith(u'/') ? Folder : Folder + u'/';
}

// The folder that holds most of the installed TrueType files, as the platform's fonts folder holds
// them all; fontconfig's own folders may be empty ones that only could hold fonts.
QString TrueTypeFolder()
{
    if (!FcInit())
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!fonts)
        return {};
    QMap<QString, int> counts; // sorted, so a tie goes the same way on every run
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            ++counts[QFileInfo(QFile::decodeName(reinterpret_cast<const char*>(file))).absolutePath()];
    }
    FcFontSetDestroy(fonts);
    QString best;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (best.isEmpty() || it.value() > counts.value(best))
            best = it.key();
    return best;
}

} // namespace

QString GetSpecialFolder(int CSIDL)
{
    const auto standard = [](QStandardPaths::StandardLocation l) { return QStandardPaths::writableLocation(l); };
    switch (CSIDL) {
    case CSIDL_FONTS:
        if (const QString env = qEnvironmentVariable(FontsFolderVariable); !env.isEmpty())
            return env.endsWith(u'/') && env.size() > 1 ? env.chopped(1) : env;
        return TrueTypeFolder();
    case CSIDL_PERSONAL:
        return standard(QStandardPaths::DocumentsLocation);
    case CSIDL_DESKTOPDIRECTORY:
        return standard(QStandardPaths::DesktopLocation);
    case CSIDL_APPDATA:
        return standard(QStandardPaths::GenericConfigLocation);
    case CSIDL_LOCAL_APPDATA:
        return standard(QStandardPaths::GenericDataLocation);
    case CSIDL_PROFILE:
        return standard(QStandardPaths::HomeLocation);
    default:
        return {};
    }
}

QStringList GetFontsFolders()
{
    QStringList folders;
    if (const QString first = GetFontsFolder(); !first.isEmpty())
        folders << first;
    if (!qEnvironmentVariableIsEmpty(FontsFolderVariable) || !FcInit())
        return folders;
    if (FcStrList* dirs = FcConfigGetFontDirs(nullptr)) {
        while (FcChar8* dir = FcStrListNext(dirs)) {
            const QString folder = QFile::decodeName(reinterpret_cast<const char*>(dir));
            if (QFileInfo(folder).isDir() && !folders.contains(WithSlash(folder)))
                folders << WithSlash(folder);
        }
        FcStrListDone(dirs);
    }
    return folders;
}

QString GetFontsFolder()
{
    const QString folder = GetSpecialFolder(CSIDL_FONTS);
    return folder.isEmpty() ? QString() : WithSlash(folder);
}

QString FindFontFile(const QString& FileName)
{
    if (FileName.isEmpty())
        return {};
    if (QFileInfo(FileName).isAbsolute())
        return QFileInfo(FileName).isFile() ? FileName : QString();
    const QStringList folders = GetFontsFolders();
    for (const QString& folder : folders)
        if (QFileInfo(folder + FileName).isFile())
            return folder + FileName;
    for (const QString& folder : folders) {
        const QStringList names = QDir(folder).entryList(QDir::Files);
        const auto it = std::find_if(names.begin(), names.end(),
                                     [&](const QString& n) { return n.compare(FileName, Qt::CaseInsensitive) == 0; });
        if (it != names.end())
            return folder + *it;
    }
    return {};
}

void DrawTtfChar(QPainter& Canvas, const QString& FontName, char32_t CharCode, int Width, int Height)
{
    Canvas.fillRect(QRect(0, 0, Width, Height), Canvas.brush());
    // Only the name and the height change; a half rounds to even (8.5 gives 8).
    QFont font = Canvas.font();
    font.setFamily(FontName);
    font.setPixelSize(std::max(1, int(std::lrint(std::min(Width, Height) * 0.85))));
    Canvas.setFont(font);
    Canvas.drawText(QRect(1, 1, Width - 2, Height - 2), Qt::AlignCenter | Qt::TextSingleLine,
                    QString::fromUcs4(&CharCode, 1));
}

bool GetFamilyRanges(const QString& Family, std::vector<TTtfRange>& Ranges)
{
    Ranges.clear();
    if (Family.isEmpty() || !FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = Family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
    // Listing, unlike matching, names only the fonts of that family.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!fonts)
        return false;
    FcCharSet* coverage = FcCharSetCreate();
    for (int i = 0; i < fonts->nfont; ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch)
            FcCharSetMerge(coverage, charset, nullptr);
    }
    const bool listed = fonts->nfont > 0;
    FcFontSetDestroy(fonts);

    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 base = FcCharSetFirstPage(coverage, map, &next); base != FC_CHARSET_DONE && base <= 0xFFFF;
         base = FcCharSetNextPage(coverage, map, &next)) {
        for (int word = 0; word < FC_CHARSET_MAP_SIZE; ++word)
            for (int bit = 0; bit < 32; ++bit) {
                if (!(map[word] >> bit & 1u))
                    continue;
                const int code = int(base) + word * 32 + bit;
                if (code < 1 || code > 0xFFFF)
                    continue;
                if (!Ranges.empty() && Ranges.back().Org + Ranges.back().Count == code &&
                    Ranges.back().Count < std::numeric_limits<std::int16_t>::max())
                    ++Ranges.back().Count;
                else
                    Ranges.push_back({code, 1});
            }
    }
    FcCharSetDestroy(coverage);
    return listed;
}

void ulxTtfUtils_Start()
{
    TtfRanges = new TTtfRanges;
}

void ulxTtfUtils_Stop()
{
    delete TtfRanges;
    TtfRanges = nullptr;
}
