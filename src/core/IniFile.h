#pragma once
// The options file: sections of name=value keys, found without regard to case (Cyrillic included),
// kept in file order. A new section goes to the end of the file, a new key to the end of its section.
// Reading accepts UTF-8 (UTF-16 with a byte-order mark) and, for a file that is not valid UTF-8, the
// Windows Cyrillic code page; writing is UTF-8 with CRLF line ends. Changes live in memory until
// UpdateFile, which replaces the file through a complete temporary file in the same folder, so a
// failed write never leaves half a file.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class TIniFile {
public:
    // Reads FileName when it exists; a missing file is an empty one.
    explicit TIniFile(QString FileName);

    const QString& FileName() const { return FFileName; }
    // Non-empty when the file exists but could not be read (the object is then empty).
    const QString& ReadError() const { return FReadError; }

    // A section "exists" when it holds at least one key.
    bool SectionExists(QStringView Section) const;
    bool ValueExists(QStringView Section, QStringView Ident) const;
    QString ReadString(QStringView Section, QStringView Ident, const QString& Default) const;
    // Decimal, or hexadecimal as "$1F" or "0x1F"; anything else (or beyond 32 bits) gives Default.
    int ReadInteger(QStringView Section, QStringView Ident, int Default) const;
    bool ReadBool(QStringView Section, QStringView Ident, bool Default) const;
    // The key's value; nothing when the key is missing. Valid until the next change.
    std::optional<QStringView> Lookup(QStringView Section, QStringView Ident) const;
    qsizetype SectionCount() const;
    QStringList ReadSections() const;
    QStringList ReadSection(QStringView Section) const; // the key names, in file order
    // The section's lines as name=value, in file order, duplicated names included.
    QStringList ReadSectionValues(QStringView Section) const;
    // The section's keys with their values, in file order, duplicated names included: one walk for a
    // reader of many keys of one section, where a lookup for each would walk the section each time.
    // Valid until the next change.
    std::vector<std::pair<QStringView, QStringView>> ReadSectionPairs(QStringView Section) const;

    // A line break in a value (or a raw line) is written as a space: it cannot break the file apart.
    void WriteString(QStringView Section, QStringView Ident, const QString& Value);
    void WriteInteger(QStringView Section, QStringView Ident, int Value);
    void WriteBool(QStringView Section, QStringView Ident, bool Value);
    void DeleteKey(QStringView Section, QStringView Ident);
    void EraseSection(QStringView Section);
    // Erases the section and appends it at the end of the file with Lines exactly as given (raw
    // name=value lines; a repeated name stays repeated).
    void WriteSectionValues(QStringView Section, const QStringList& Lines);
    // The same where the section stands (a section not in the file yet goes to the end), so that a file
    // saved twice keeps its order; nothing changes when the section already holds exactly these lines.
    void ReplaceSectionValues(QStringView Section, const QStringList& Lines);

    bool Modified() const { return FModified; }
    // True while the file on disk is the one this object read or wrote last (same identity, size and
    // modification time), so that the object may stand for it again.
    bool IsCurrent() const;
    // The whole file as it would be written.
    QByteArray ToBytes() const;
    // Writes the file when anything changed (or it does not exist yet). On failure the old file is
    // left as it was and Error (when given) says why.
    bool UpdateFile(QString* Error = nullptr);

private:
    struct Entry {
        QString Raw; // the line as it stands in the file
        bool IsKey = false;
        qsizetype KeyPos = 0, KeyLen = 0, ValuePos = 0, ValueLen = 0; // trimmed, within Raw

        static Entry FromLine(QString Line);
        QStringView Key() const { return QStringView(Raw).mid(KeyPos, KeyLen); }
        QStringView Value() const { return QStringView(Raw).mid(ValuePos, ValueLen); }
    };
    struct SectionData {
        QString Name;
        QString Header; // "[Name]" as read, or empty for the lines before the first header
        bool Erased = false;
        std::vector<Entry> Entries;
    };

    void Parse(const QString& Text);
    SectionData* Find(QStringView Name);
    const SectionData* Find(QStringView Name) const;
    SectionData& FindOrAdd(QStringView Name);
    static const Entry* FindKey(const SectionData& S, QStringView Ident);
    void Reindex();

    QString FFileName;
    QString FReadError;
    bool FModified = false;
    bool FExists = false;
    struct Stamp {
        quint64 Device = 0, Inode = 0, Size = 0;
        qint64 Seconds = 0, Nanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> StampOf(const QString& FileName);
    std::optional<Stamp> FStamp;
    QByteArray FOriginal; // the file's bytes as last read or written
    std::vector<SectionData> FSections;
    QHash<QString, qsizetype> FIndex; // case-folded name -> first section of that name
    mutable qsizetype FLast = -1;     // the section found last
};
