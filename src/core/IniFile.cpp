#include "core/IniFile.h"

#include "core/ulxUtils.h"

#include "automation/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <sys/stat.h>

namespace {

// The key of the section index; one pass, as most names are ASCII.
QString Folded(QStringView Name)
{
    Name = Name.trimmed();
    QString folded(Name.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (const QChar c : Name) {
        const char16_t u = c.unicode();
        *out++ = u < 128 ? QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : c.toCaseFolded();
    }
    return folded;
}

// Case folding never changes a length here, and most names come in the stored spelling.
bool SameName(QStringView A, QStringView B)
{
    return A.size() == B.size() && (A == B || A.compare(B, Qt::CaseInsensitive) == 0);
}

// A line break inside a value would end its line and start foreign keys or sections.
QString OneLine(QString Text)
{
    if (!Text.contains(u'\n') && !Text.contains(u'\r'))
        return Text;
    for (QChar& c : Text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return Text;
}

bool IsComment(QStringView Line)
{
    return Line.isEmpty() || Line.front() == u';';
}

// The file's text, each line decoded on its own: UTF-8 where the line is valid UTF-8, else Windows-1251,
// so that one stray byte cannot change how every other line reads. CR LF, LF and CR alone all end a
// line; the lines come back ended by LF.
QString DecodeLines(QByteArrayView Bytes)
{
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        QString text = DecodeText(Bytes);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        return text;
    }
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        Bytes = Bytes.sliced(3);
    QString text;
    text.reserve(Bytes.size());
    qsizetype start = 0;
    auto take = [&](qsizetype end) {
        const QByteArrayView line = Bytes.sliced(start, end - start);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(line);
        text += utf8.hasError() ? textfiles::FromCp1251(line) : decoded;
    };
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        if (Bytes[i] != '\r' && Bytes[i] != '\n')
            continue;
        take(i);
        text += u'\n';
        if (Bytes[i] == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < Bytes.size())
        take(Bytes.size());
    return text;
}

// Something other than a regular file under the name (a FIFO, a directory, a device): never opened,
// as reading a FIFO waits for a writer, and never replaced.
bool IsOtherThanFile(const QString& FileName)
{
    struct stat st {};
    return ::stat(QFile::encodeName(FileName).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace

TIniFile::TIniFile(QString FileName) : FFileName(std::move(FileName))
{
    QFile file(FFileName);
    FExists = file.exists();
    if (!FExists)
        return;
    if (IsOtherThanFile(FFileName)) {
        FReadError = QStringLiteral("not a regular file");
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        FReadError = file.errorString();
        return;
    }
    FStamp = StampOf(FFileName);
    FOriginal = file.read(file.size());
    const QByteArray& bytes = FOriginal;
    if (file.error() != QFileDevice::NoError) {
        FReadError = file.errorString();
        return;
    }
    Parse(DecodeLines(bytes));
}

TIniFile::Entry TIniFile::Entry::FromLine(QString Line)
{
    Entry e;
    e.Raw = std::move(Line);
    const QStringView raw(e.Raw);
    const QStringView t = raw.trimmed();
    if (IsComment(t))
        return e;
    const qsizetype start = t.data() - raw.data();
    const qsizetype eq = t.indexOf(u'=');
    const QStringView key = (eq < 0 ? t : t.left(eq)).trimmed();
    e.IsKey = true;
    e.KeyPos = key.data() - raw.data();
    e.KeyLen = key.size();
    if (eq >= 0) {
        const QStringView value = t.mid(eq + 1).trimmed();
        e.ValuePos = value.isEmpty() ? start + eq + 1 : value.data() - raw.data();
        e.ValueLen = value.size();
    }
    return e;
}

void TIniFile::Parse(const QString& Text)
{
    FSections.push_back({}); // lines before the first header
    for (QStringView line : QStringView(Text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView t = line.trimmed();
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            SectionData s;
            s.Name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed().toString();
            s.Header = line.toString();
            FSections.push_back(std::move(s));
            continue;
        }
        FSections.back().Entries.push_back(Entry::FromLine(line.toString()));
    }
    // The split leaves one empty piece after the final line break.
    auto& last = FSections.back().Entries;
    if (!last.empty() && !last.back().IsKey && last.back().Raw.isEmpty() && Text.endsWith(u'\n'))
        last.pop_back();
    Reindex();
}

void TIniFile::Reindex()
{
    FIndex.clear();
    for (qsizetype i = 1; i < qsizetype(FSections.size()); ++i) {
        const QString key = Folded(FSections[i].Name);
        if (!FIndex.contains(key))
            FIndex.insert(key, i);
    }
}

TIniFile::SectionData* TIniFile::Find(QStringView Name)
{
    // The walkers read and write a section's keys one after another: try the last one first.
    if (FLast > 0 && SameName(FSections[FLast].Name, Name.trimmed()))
        return &FSections[FLast];
    const auto it = FIndex.constFind(Folded(Name));
    if (it == FIndex.cend())
        return nullptr;
    FLast = *it;
    return &FSections[FLast];
}

const TIniFile::SectionData* TIniFile::Find(QStringView Name) const
{
    return const_cast<TIniFile*>(this)->Find(Name);
}

TIniFile::SectionData& TIniFile::FindOrAdd(QStringView Name)
{
    if (SectionData* s = Find(Name))
        return *s;
    if (FSections.empty())
        FSections.push_back({});
    SectionData s;
    s.Name = Name.trimmed().toString();
    s.Header = u'[' + s.Name + u']';
    FSections.push_back(std::move(s));
    FLast = qsizetype(FSections.size()) - 1;
    FIndex.insert(Folded(Name), FLast);
    return FSections.back();
}

const TIniFile::Entry* TIniFile::FindKey(const SectionData& S, QStringView Ident)
{
    const QStringView key = Ident.trimmed();
    for (const Entry& e : S.Entries)
        if (e.IsKey && SameName(e.Key(), key))
            return &e;
    return nullptr;
}

bool TIniFile::SectionExists(QStringView Section) const
{
    const auto* s = Find(Section);
    return s && std::any_of(s->Entries.begin(), s->Entries.end(), [](const Entry& e) { return e.IsKey; });
}

bool TIniFile::ValueExists(QStringView Section, QStringView Ident) const
{
    const auto* s = Find(Section);
    return s && FindKey(*s, Ident);
}

std::optional<QStringView> TIniFile::Lookup(QStringView Section, QStringView Ident) const
{
    const auto* s = Find(Section);
    const Entry* e = s ? FindKey(*s, Ident) : nullptr;
    return e ? std::optional(e->Value()) : std::nullopt;
}

QString TIniFile::ReadString(QStringView Section, QStringView Ident, const QString& Default) const
{
    const auto value = Lookup(Section, Ident);
    return value ? value->toString() : Default;
}

int TIniFile::ReadInteger(QStringView Section, QStringView Ident, int Default) const
{
    const auto value = Lookup(Section, Ident);
    if (!value)
        return Default;
    QStringView t = *value;
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty() || t.front() == u'-' || t.front() == u'+')
        return Default;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return Default;
    const qlonglong r = negative ? -v : v;
    // Hexadecimal may spell a negative number through its 32 bits, as the runtime reads it.
    if (base == 16 && !negative && v <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<quint32>(v));
    return r >= INT_MIN && r <= INT_MAX ? static_cast<int>(r) : Default;
}

bool TIniFile::ReadBool(QStringView Section, QStringView Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

qsizetype TIniFile::SectionCount() const
{
    return std::count_if(FSections.begin() + (FSections.empty() ? 0 : 1), FSections.end(),
                         [](const SectionData& s) { return !s.Erased; });
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (qsizetype i = 1; i < qsizetype(FSections.size()); ++i)
        if (!FSections[i].Erased)
            names << FSections[i].Name;
    return names;
}

QStringList TIniFile::ReadSection(QStringView Section) const
{
    QStringList keys;
    if (const auto* s = Find(Section))
        for (const Entry& e : s->Entries)
            if (e.IsKey)
                keys << e.Key().toString();
    return keys;
}

QStringList TIniFile::ReadSectionValues(QStringView Section) const
{
    QStringList lines;
    if (const auto* s = Find(Section))
        for (const Entry& e : s->Entries)
            if (e.IsKey)
                lines << e.Raw.trimmed();
    return lines;
}

std::vector<std::pair<QStringView, QStringView>> TIniFile::ReadSectionPairs(QStringView Section) const
{
    std::vector<std::pair<QStringView, QStringView>> pairs;
    if (const auto* s = Find(Section)) {
        pairs.reserve(s->Entries.size());
        for (const Entry& e : s->Entries)
            if (e.IsKey)
                pairs.emplace_back(e.Key(), e.Value());
    }
    return pairs;
}

void TIniFile::WriteString(QStringView Section, QStringView Ident, const QString& Value)
{
    const QString value = OneLine(Value);
    SectionData& s = FindOrAdd(Section);
    const QStringView key = Ident.trimmed();
    auto last = s.Entries.end();
    for (auto it = s.Entries.begin(); it != s.Entries.end(); ++it) {
        if (!it->IsKey)
            continue;
        if (SameName(it->Key(), key)) {
            if (it->Value() != value) {
                *it = Entry::FromLine(it->Key().toString() + u'=' + value);
                FModified = true;
            }
            return;
        }
        last = it;
    }
    s.Entries.insert(last == s.Entries.end() ? s.Entries.begin() : last + 1,
                     Entry::FromLine(key.toString() + u'=' + value));
    FModified = true;
}

void TIniFile::WriteInteger(QStringView Section, QStringView Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(QStringView Section, QStringView Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(QStringView Section, QStringView Ident)
{
    if (auto* s = Find(Section)) {
        const QStringView key = Ident.trimmed();
        const auto n = std::erase_if(s->Entries, [&](const Entry& e) { return e.IsKey && SameName(e.Key(), key); });
        FModified |= n > 0;
    }
}

void TIniFile::EraseSection(QStringView Section)
{
    // Erased sections stay in place, empty and unwritten, so no index moves.
    if (!FIndex.remove(Folded(Section)))
        return;
    const QStringView name = Section.trimmed();
    for (qsizetype i = 1; i < qsizetype(FSections.size()); ++i)
        if (!FSections[i].Erased && SameName(FSections[i].Name, name)) {
            FSections[i].Erased = true;
            FSections[i].Entries.clear();
        }
    FLast = -1;
    FModified = true;
}

void TIniFile::WriteSectionValues(QStringView Section, const QStringList& Lines)
{
    EraseSection(Section);
    SectionData& s = FindOrAdd(Section);
    s.Entries.reserve(Lines.size());
    for (const QString& line : Lines)
        s.Entries.push_back(Entry::FromLine(OneLine(line)));
    FModified = true;
}

void TIniFile::ReplaceSectionValues(QStringView Section, const QStringList& Lines)
{
    SectionData* s = Find(Section);
    if (!s) {
        WriteSectionValues(Section, Lines);
        return;
    }
    const qsizetype at = FLast;
    // Most saves write back what was read: compared line by line before any entry is built.
    if (!std::ranges::equal(Lines, s->Entries, {}, {}, &Entry::Raw)) {
        std::vector<Entry> entries;
        entries.reserve(Lines.size());
        for (const QString& line : Lines)
            entries.push_back(Entry::FromLine(OneLine(line)));
        if (!std::ranges::equal(entries, s->Entries, {}, &Entry::Raw, &Entry::Raw)) {
            s->Entries = std::move(entries);
            FModified = true;
        }
    }
    // The file holds the section once: later ones of that name go.
    for (qsizetype i = at + 1; i < qsizetype(FSections.size()); ++i)
        if (!FSections[i].Erased && SameName(FSections[i].Name, FSections[at].Name)) {
            FSections[i].Erased = true;
            FSections[i].Entries.clear();
            FModified = true;
        }
}

QByteArray TIniFile::ToBytes() const
{
    QString text;
    for (const SectionData& s : FSections) {
        if (s.Erased)
            continue;
        if (!s.Header.isEmpty())
            text += s.Header + QLatin1String("\r\n");
        for (const Entry& e : s.Entries) {
            text += e.Raw;
            text += QLatin1String("\r\n");
        }
    }
    return text.toUtf8();
}

std::optional<TIniFile::Stamp> TIniFile::StampOf(const QString& FileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(FileName).constData(), &st) != 0)
        return std::nullopt;
    return Stamp{quint64(st.st_dev), quint64(st.st_ino), quint64(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

bool TIniFile::IsCurrent() const
{
    return FReadError.isEmpty() && StampOf(FFileName) == FStamp;
}

bool TIniFile::UpdateFile(QString* Error)
{
    if (!FModified && FExists)
        return true;
    const QByteArray bytes = ToBytes();
    if (FExists && bytes == FOriginal) {
        FModified = false;
        return true;
    }
    if (IsOtherThanFile(FFileName)) {
        if (Error)
            *Error = QStringLiteral("not a regular file");
        return false;
    }
    if (const QString error = safefile::WriteWhole(FFileName, bytes); !error.isEmpty()) {
        if (Error)
            *Error = error;
        return false;
    }
    FModified = false;
    FExists = true;
    FOriginal = bytes;
    FStamp = StampOf(FFileName);
    return true;
}
