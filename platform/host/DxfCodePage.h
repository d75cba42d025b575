#pragma once
// How a DXF file holds its texts: before AutoCAD 2007 in the Windows code page its $DWGCODEPAGE
// names, from then on in UTF-8; a character the page lacks travels as \U+XXXX.

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <string_view>

namespace host {

class DxfCodePage {
public:
    // A new drawing's page: ANSI_1251.
    DxfCodePage();
    // The page a $DWGCODEPAGE value names ("ANSI_1252"); texts in UTF-8 when utf8 (the name is then
    // only kept). A name the host does not know is read as ANSI_1251 and written back as it came.
    DxfCodePage(std::string_view dwgCodePage, bool utf8);
    ~DxfCodePage();
    DxfCodePage(DxfCodePage&&) noexcept;
    DxfCodePage& operator=(DxfCodePage&&) noexcept;

    // The page of a copy's text, which never leaves the process.
    static const DxfCodePage& Utf8();

    const std::string& Name() const { return name_; }
    bool IsUtf8() const { return utf8_; }
    bool Known() const; // the host reads the page by its own table or a codec

    // A file's value as text, its \U+XXXX decoded. A value with such escapes is noted: while its text
    // stays, it is written as it came.
    QString Decode(std::string_view bytes) const;
    // Appends the text as the file holds it: printable ASCII as is, other characters in the page or
    // as \U+XXXX, line breaks and tabs as \U+XXXX, other control characters as '?'.
    void Append(std::string& out, QStringView text) const;

private:
    struct Codec;
    std::string name_;
    bool utf8_ = false;
    std::unique_ptr<Codec> codec_; // null: the Windows-1251 of the host's text files
    mutable QHash<QString, std::string> escaped_; // the file's values with \U+XXXX, by their text
};

} // namespace host
