#pragma once
// Text files that the host and the library both read, decoded one way for both: the code pages they
// come in and the LIN format of line types.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace textfiles {

// The Windows Cyrillic code page, for bytes known to be in it (0x98 is unassigned and kept as the C1
// control).
QString FromCp1251(QByteArrayView Bytes);
// The code page's byte of a character; '?' for a character it lacks.
char ToCp1251(QChar C);
QByteArray ToCp1251(QStringView S);

// Text files written on the original platform are in the Windows Cyrillic code page; ours are UTF-8.
// A byte-order mark decides (UTF-8, UTF-16 LE or BE); otherwise UTF-8 when the bytes are valid UTF-8,
// CP1251 when not.
QString DecodeText(QByteArrayView Bytes);

// One line type of a LIN file: the header "*NAME,description" and the line that follows it ("A,...").
struct LinDefinition {
    QString name;        // between the "*" and the first ","
    QString description; // after that ","
    QString pattern;     // the next non-empty line unless it is a header or a comment; "" when none
};

// The definitions of a LIN file in file order. CR, LF and CR LF all end a line; a line that does not
// begin with "*" or has no "," is no header. Bytes that decode to text with a NUL are no LIN file:
// nothing.
std::optional<std::vector<LinDefinition>> ReadLin(QByteArrayView Bytes);

// ReadLin in its two steps, for a reader of many files that keeps few of the definitions: the text
// of the bytes (nothing when it holds a NUL), and its definitions as views into it (Out cleared first).
struct LinDefinitionView {
    QStringView name, description, pattern;
};
std::optional<QString> LinText(QByteArrayView Bytes);
void ParseLin(QStringView Text, std::vector<LinDefinitionView>& Out);

} // namespace textfiles
