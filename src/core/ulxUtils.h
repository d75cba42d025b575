#pragma once
// Small string and bit helpers shared by the whole system.

#include "automation/TextFiles.h"

#include <QByteArray>
#include <QString>

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class QColor;
class QIcon;
class QWidget;

// Names, keys and property names compare without regard to case, Cyrillic included.
bool SameText(QStringView A, QStringView B);

// S without every character whose code is below 256 and in Chars; other characters are kept.
QString RemoveChars(const QString& S, const std::bitset<256>& Chars);

// The text with blanks and control characters trimmed at both ends.
QString TrimControls(const QString& Text);
QStringView TrimControls(QStringView Text);

// The edit distance of S and T; code units are compared with their case.
int LevenshteinDistance(const QString& S, const QString& T);
// The same when it is below Limit, else Limit; the work stops as soon as the distance cannot fall
// below Limit any more (searches over many texts).
int LevenshteinDistance(QStringView S, QStringView T, int Limit);

// Gives the form the host's small icon, as every dialog of the system shows it.
void SetHostIcon(QWidget* Form);
// The stand-in host's application icon, drawn by us at whatever size is asked for.
QIcon DrawnHostIcon();

inline bool IsBitSet(std::uint32_t Value, int N) { return (Value >> (N & 31)) & 1u; }
inline void SetBit(std::uint32_t& Value, int N) { Value |= 1u << (N & 31); }
inline void ClearBit(std::uint32_t& Value, int N) { Value &= ~(1u << (N & 31)); }

// A colour as the options file stores it: blue, green, red in the low three bytes (red lowest); a value
// whose high byte is 0xFF names a system colour, taken from the palette.
QColor ColorFromTColor(int Value);

// Eight characters "0" or "1", bit 7 first.
QString ByteToBinStr(std::uint8_t B);

// The text decoding the host shares: a byte-order mark, else UTF-8, else the Windows Cyrillic code page.
using textfiles::DecodeText;
using textfiles::FromCp1251;

// The names of the visible normal files of Folder whose extension is Ext (".lin"), in any case, as
// the original platform matches them; sorted without regard to case (ties by code) so that every
// file system gives the same order. An unreadable folder gives none.
QStringList FindFilesByExt(const QString& Folder, QStringView Ext);

// Orders texts without regard to case, ties by code: the fixed order of folder walks and font lists.
bool TextLess(const QString& A, const QString& B);
// Text folded as SameText compares, code point by code point: comparing two keys by code orders the
// texts as a comparison without regard to case does.
QString FoldedText(QStringView Text);
// The same appended to Key, each code unit as two bytes, high first: keys compared as bytes order as
// FoldedText keys do. Keys of many texts go into one buffer, or one buffer serves each text in turn.
void AppendFoldedKey(QStringView Text, std::string& Key);
// Sorts into TextLess order, each text folded once rather than at every comparison.
void SortTexts(QStringList& Texts);

// A string list's comma text, as the platform's lists write and read it: entries joined by commas, an
// entry holding a blank, control character, comma or double quote put in double quotes (a quote
// doubled). Reading also takes blanks as separators outside quotes.
QString GetCommaText(const QStringList& List);
QStringList SetCommaText(QStringView Text);

// A string list set from one text, as the platform's lists take it: a line per line break, a final
// break ending the last line, so an empty text is an empty list (never one empty line).
QStringList SetStringsText(const QString& Text);
