// The LIN reader that the library's line-type list and the host's Linetypes.Load share: which lines
// are headers, what the name, description and pattern of each are, and which bytes are no LIN file.

#include "automation/TextFiles.h"

#include <QStringEncoder>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace {

// "name|description|pattern" of each definition; nothing when the bytes are no LIN file.
std::optional<QStringList> Read(const QByteArray& Bytes)
{
    const auto read = textfiles::ReadLin(Bytes);
    if (!read)
        return std::nullopt;
    QStringList out;
    for (const textfiles::LinDefinition& d : *read)
        out << d.name + u'|' + d.description + u'|' + d.pattern;
    return out;
}

QByteArray Utf16(QStringView Text)
{
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    return "\xFF\xFE" + QByteArray(utf16.encode(Text));
}

TEST(LinReader, HeadersPatternsAndLines)
{
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList definitions;
    } cases[] = {
        {"empty", "", {}},
        {"LF", "*A,dash\nA,1,-1\n", {"A|dash|A,1,-1"}},
        {"CR LF, no final break", "*A,dash\r\nA,1,-1\r\n*B,dot\r\nA,0,-1", {"A|dash|A,1,-1", "B|dot|A,0,-1"}},
        {"CR alone", "*A,d\rA,1\r*B,e\r", {"A|d|A,1", "B|e|"}},
        {"mixed breaks", "\n\r\n\r*A,d\n\r\r\nA,1\r\r", {"A|d|A,1"}},
        {"blank lines before the pattern", "*A,d\n\n \t\v\f\nA,1\n", {"A|d|A,1"}},
        {"a no-break space is blank", "*A,d\n\xC2\xA0\nA,1", {"A|d|A,1"}},
        {"a comment ends the wait", "*A,d\n;comment\nA,1\n", {"A|d|"}},
        {"an indented comment is a pattern", "*A,d\n ;c \n", {"A|d|;c"}},
        {"a header after a header", "*A,d\n*B,e\nB,2", {"A|d|", "B|e|B,2"}},
        {"a header without a comma", "*A,d\n*NOCOMMA\nA,1\n*B,e\nB,1", {"A|d|", "B|e|B,1"}},
        {"name and description as written", "* A , d \n  A,1 \t\n", {" A | d |A,1"}},
        {"only the first comma splits", "*A,d, e,f\n", {"A|d, e,f|"}},
        {"empty name and description", "*,\n*,x\n", {"||", "|x|"}},
        {"an indented header is none", "  *A,d\nA,1\n", {}},
        {"any line is a pattern", "*A,d\nx*y\nA,2\n", {"A|d|x*y"}},
        {"lines before the first header", "A,1\n;c\n*A,d\nA,2", {"A|d|A,2"}},
        {"Windows Cyrillic",
         "*\xEE\xF1\xE5\xE2\xE0\xFF,\xCE\xF1\xE5\xE2\xE0\xFF\r\nA,1\r\n",
         {QString::fromUtf16(u"осевая|Осевая|A,1")}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF*\xD1\x88,\xD0\xA8\nA,1", {QString::fromUtf16(u"ш|Ш|A,1")}},
        {"UTF-16 with its mark", Utf16(u"*W,UЖ\r\nA,1,-1\r\n"), {QString::fromUtf16(u"W|UЖ|A,1,-1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.bytes), std::optional(c.definitions));
    }
}

TEST(LinReader, TextWithANulIsNoLinFile)
{
    for (const QByteArray& bytes :
         {QByteArray("*A,d\nA,1\0", 9), QByteArray("\0", 1), Utf16(QStringView(u"*A,d\0x", 6))}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(Read(bytes), std::nullopt);
    }
}

} // namespace
