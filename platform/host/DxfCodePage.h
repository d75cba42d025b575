#pragma once
// How a DXF file holds its texts: before AutoCAD 2007 in the Windows code page its $DWGCODEPAGE
// names, from then on in UTF-8; a character the page lacks travels as \U+XXXX.

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Texts of a file that its page would not write back as they came (bytes the page cannot decode, an
// escape of a character the page has, a character's second spelling): their bytes, by group code and
// text, kept by the object that read them and written instead of the text while it stays.
class AsReadTexts {
public:
    bool Empty() const { return texts_.empty(); }
    void Add(int code, const QString& text, std::string_view bytes);
    // The bytes read for that text in a group of that code; null when it has none.
    const std::string* Find(int code, QStringView text) const;

private:
    struct Text {
        int code;
        QString text;
        std::string bytes;
    };
    std::vector<Text> texts_;
};

class DxfCodePage {
public:
    // A new drawing's page: ANSI_1251.
    DxfCodePage();
    // The page a $DWGCODEPAGE value names ("ANSI_1252"); texts in UTF-8 when utf8 (the name is then
    // only kept). A name the host does not know is read as ANSI_1251 and written back as it came.
    DxfCodePage(std::string_view dwgCodePage, bool utf8);

    // The page of a copy's text, which never leaves the process, and of a file that holds UTF-8
    // whatever page it names.
    static const DxfCodePage& Utf8();

    // How the file's writer spelled the escapes' digits beyond 9: writing them so gives its escapes
    // back as read (ezdxf writes small letters, AutoCAD capitals).
    void SpellEscapesSmall(bool small) { smallHex_ = small; }

    const std::string& Name() const { return name_; }
    bool IsUtf8() const { return table_ == nullptr; }
    bool Known() const { return known_; }

    // A file's value as text, its \U+XXXX decoded, in one pass; what the page does not define reads
    // as U+FFFD. `asRead` (when given) is cleared when Append would not give these bytes back.
    QString Decode(std::string_view bytes, bool* asRead = nullptr) const;
    // Whether every byte sequence of the value is one the page defines.
    bool Defines(std::string_view bytes) const;
    // The length of the longest UTF-8 sequence of the value (1 for ASCII); 0 when it is no UTF-8.
    static int LongestUtf8(std::string_view bytes);
    // Appends the text as the file holds it: printable ASCII as is, other characters in the page or
    // as \U+XXXX, line breaks and tabs as \U+XXXX, other control characters as '?'. True when it
    // wrote a byte beyond ASCII.
    bool Append(std::string& out, QStringView text) const;

    struct Table;

private:
    // Decodes bytes from i on (those before it are printable ASCII) into out, which has room for them
    // all; gives the characters written.
    std::size_t DecodeInto(char16_t* out, std::string_view bytes, std::size_t i, bool& same) const;


    std::string name_;
    const Table* table_ = nullptr; // shared by every drawing of the page; null: UTF-8
    bool known_ = true;
    bool smallHex_ = false;
};

} // namespace host
