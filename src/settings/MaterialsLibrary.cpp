#include "settings/MaterialsLibrary.h"

#include "automation/Automation.h"
#include "automation/SafeFile.h"
#include "core/VeldorOptions.h"
#include "core/ulxUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

// ---- Nodes and the tree ----

int TMaterialItem::Depth() const
{
    int depth = 0;
    for (const TMaterialItem* p = FParent; p && p->FParent; p = p->FParent)
        ++depth;
    return depth;
}

TMaterialTree::TMaterialTree() : FRoot(std::make_unique<TMaterialItem>()) {}

TMaterialTree::TMaterialTree(TMaterialTree&& Other) noexcept
    : FRoot(std::exchange(Other.FRoot, std::make_unique<TMaterialItem>()))
{
}

TMaterialTree& TMaterialTree::operator=(TMaterialTree&& Other) noexcept
{
    if (this != &Other) {
        Clear();
        std::swap(FRoot, Other.FRoot);
    }
    return *this;
}

TMaterialTree::~TMaterialTree()
{
    Clear();
}

void TMaterialTree::Clear()
{
    // Each node's children are taken out before it goes, so no destructor recurses.
    std::vector<std::unique_ptr<TMaterialItem>> pending = std::move(FRoot->FChildren);
    FRoot->FChildren.clear();
    while (!pending.empty()) {
        std::unique_ptr<TMaterialItem> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->FChildren)
            pending.push_back(std::move(child));
        node->FChildren.clear();
    }
}

TMaterialItem* TMaterialTree::First() const
{
    return FRoot->FChildren.empty() ? nullptr : FRoot->FChildren.front().get();
}

TMaterialItem* TMaterialTree::Next(const TMaterialItem* Item)
{
    if (!Item)
        return nullptr;
    if (!Item->FChildren.empty())
        return Item->FChildren.front().get();
    for (const TMaterialItem* n = Item; n->FParent; n = n->FParent) {
        const TMaterialItem* parent = n->FParent;
        if (size_t(n->FIndex) + 1 < parent->FChildren.size())
            return parent->FChildren[size_t(n->FIndex) + 1].get();
    }
    return nullptr;
}

int TMaterialTree::LeafCount() const
{
    int count = 0;
    for (const TMaterialItem* n = First(); n; n = Next(n))
        count += n->FChildren.empty();
    return count;
}

int TMaterialTree::NodeCount() const
{
    int count = 0;
    for (const TMaterialItem* n = First(); n; n = Next(n))
        ++count;
    return count;
}

int TMaterialTree::Levels() const
{
    // In tree order without a list of pending nodes: down to the first child, else on to the next
    // sibling of the node or of its nearest ancestor that has one.
    int deepest = 0, level = 0;
    const TMaterialItem* n = FRoot.get();
    while (n) {
        if (!n->FChildren.empty()) {
            n = n->FChildren.front().get();
            deepest = std::max(deepest, ++level);
            continue;
        }
        while (n->FParent && size_t(n->FIndex) + 1 >= n->FParent->FChildren.size()) {
            n = n->FParent;
            --level;
        }
        n = n->FParent ? n->FParent->FChildren[size_t(n->FIndex) + 1].get() : nullptr;
    }
    return deepest;
}

void TMaterialTree::Renumber(TMaterialItem* Parent, int From)
{
    for (size_t i = size_t(std::max(From, 0)); i < Parent->FChildren.size(); ++i)
        Parent->FChildren[i]->FIndex = int(i);
}

TMaterialItem* TMaterialTree::InsertAt(TMaterialItem* Parent, int Row, const TMaterialNode& Data)
{
    if (!Parent)
        Parent = FRoot.get();
    Row = std::clamp(Row, 0, Parent->ChildCount());
    auto node = std::make_unique<TMaterialItem>();
    node->Data = Data;
    node->FParent = Parent;
    TMaterialItem* added = node.get();
    Parent->FChildren.insert(Parent->FChildren.begin() + Row, std::move(node));
    Renumber(Parent, Row);
    return added;
}

TMaterialItem* TMaterialTree::Insert(TMaterialItem* Target, TMaterialAttach Mode, const TMaterialNode& Data)
{
    if (!Target) {
        const bool first = Mode == TMaterialAttach::Before || Mode == TMaterialAttach::FirstChild;
        return InsertAt(FRoot.get(), first ? 0 : TopCount(), Data);
    }
    switch (Mode) {
    case TMaterialAttach::Before:
        return InsertAt(Target->FParent, Target->FIndex, Data);
    case TMaterialAttach::After:
        return InsertAt(Target->FParent, Target->FIndex + 1, Data);
    case TMaterialAttach::FirstChild:
        return InsertAt(Target, 0, Data);
    case TMaterialAttach::LastChild:
        break;
    }
    return InsertAt(Target, Target->ChildCount(), Data);
}

void TMaterialTree::Remove(TMaterialItem* Item)
{
    if (!Item || !Item->FParent)
        return;
    TMaterialItem* parent = Item->FParent;
    const int row = Item->FIndex;
    std::unique_ptr<TMaterialItem> node = std::move(parent->FChildren[size_t(row)]);
    parent->FChildren.erase(parent->FChildren.begin() + row);
    Renumber(parent, row);
    TMaterialTree gone; // frees the subtree without recursion
    gone.FRoot->FChildren.push_back(std::move(node));
}

bool TMaterialTree::IsSelfOrAncestor(const TMaterialItem* Ancestor, const TMaterialItem* Item)
{
    for (const TMaterialItem* n = Item; n; n = n->FParent)
        if (n == Ancestor)
            return true;
    return false;
}

bool TMaterialTree::MoveTo(TMaterialItem* Item, TMaterialItem* Parent, int Row)
{
    if (!Parent)
        Parent = FRoot.get();
    if (!Item || !Item->FParent || IsSelfOrAncestor(Item, Parent))
        return false;
    TMaterialItem* from = Item->FParent;
    const int oldRow = Item->FIndex;
    Row = std::clamp(Row, 0, Parent->ChildCount());
    if (from == Parent && Row > oldRow)
        --Row; // counted before the node left its place
    std::unique_ptr<TMaterialItem> node = std::move(from->FChildren[size_t(oldRow)]);
    from->FChildren.erase(from->FChildren.begin() + oldRow);
    Renumber(from, oldRow);
    node->FParent = Parent;
    Parent->FChildren.insert(Parent->FChildren.begin() + Row, std::move(node));
    Renumber(Parent, std::min(Row, from == Parent ? oldRow : Row));
    return true;
}

TMaterialItem* TMaterialTree::CopyTo(const TMaterialItem* Item, TMaterialItem* Parent, int Row)
{
    if (!Item)
        return nullptr;
    // The source's nodes are listed before anything is added, so a copy into the node's own subtree
    // does not copy itself again. Each entry: a node and the place of its parent in the list.
    std::vector<std::pair<const TMaterialItem*, size_t>> order{{Item, 0}};
    for (size_t i = 0; i < order.size(); ++i)
        for (const auto& child : order[i].first->FChildren)
            order.emplace_back(child.get(), i);
    std::vector<TMaterialItem*> made(order.size(), nullptr);
    made[0] = InsertAt(Parent, Row, Item->Data);
    for (size_t i = 1; i < order.size(); ++i) {
        TMaterialItem* parent = made[order[i].second];
        made[i] = InsertAt(parent, parent->ChildCount(), order[i].first->Data);
    }
    return made[0];
}

// ---- The file ----

namespace {

QString Attr(const pugi::xml_node& Node, const char* Name)
{
    return QString::fromUtf8(Node.attribute(Name).value());
}

double NumberAttr(const pugi::xml_node& Node, const char* Name, double Default)
{
    const pugi::xml_attribute a = Node.attribute(Name);
    double v = 0;
    if (!a || !IniTextToFloat(QString::fromUtf8(a.value()), v) || !std::isfinite(v))
        return Default;
    return v;
}

// Line and column (from 1) of a byte offset.
std::pair<int, int> PlaceOf(const QByteArray& Bytes, qsizetype Offset)
{
    Offset = std::clamp<qsizetype>(Offset, 0, Bytes.size());
    int line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Offset; ++i)
        if (Bytes[i] == '\n') {
            ++line;
            start = i + 1;
        }
    return {line, int(QString::fromUtf8(Bytes.mid(start, Offset - start)).size()) + 1};
}

} // namespace

namespace {

// The offset of the first byte that is not part of well-formed UTF-8 (overlong forms, surrogates and
// codes above U+10FFFF included); -1 when there is none.
qsizetype FirstBadUtf8(QByteArrayView Bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const qsizetype size = Bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + more >= size)
            return i;
        if (p[i + 1] < low || p[i + 1] > high)
            return i;
        for (int k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += more + 1;
    }
    return -1;
}

// The encoding that the XML declaration at the start of the bytes names; empty without one.
QByteArray DeclaredEncoding(QByteArrayView Bytes)
{
    if (!Bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = Bytes.first(std::min<qsizetype>(Bytes.size(), 512)).indexOf("?>");
    if (end < 0)
        return {};
    const QByteArrayView declaration = Bytes.first(end);
    qsizetype i = declaration.indexOf("encoding");
    if (i < 0)
        return {};
    i += 8;
    auto blanks = [&] {
        while (i < declaration.size() && QByteArrayView(" \t\r\n").contains(declaration[i]))
            ++i;
    };
    blanks();
    if (i >= declaration.size() || declaration[i] != '=')
        return {};
    ++i;
    blanks();
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const char quote = declaration[i++];
    const qsizetype close = declaration.indexOf(quote, i);
    return close < 0 ? QByteArray() : declaration.sliced(i, close - i).toByteArray();
}

bool IsUtf8Name(QByteArrayView Name)
{
    return Name.compare("UTF-8", Qt::CaseInsensitive) == 0 || Name.compare("UTF8", Qt::CaseInsensitive) == 0;
}

// The library's bytes as the UTF-8 that the parser reads. A byte-order mark decides first; bytes that
// are well-formed UTF-8 are taken as they are; other bytes are decoded from the encoding that the XML
// declaration names when that is a known one. Anything else is refused (Why and At, an offset into
// Bytes, say why and where), never read with characters replaced: the next save would write the
// replacements over the file.
std::optional<QByteArray> LibraryUtf8(const QByteArray& Bytes, QString& Why, qsizetype& At)
{
    At = 0;
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(Bytes, u'<');
    if (marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decode(*marked);
        const QString decoded = decode(Bytes);
        if (decode.hasError()) {
            Why = QStringLiteral("текст не читается в кодировке %1")
                      .arg(QLatin1StringView(QStringConverter::nameForEncoding(*marked)));
            return std::nullopt;
        }
        return decoded.toUtf8();
    }
    const qsizetype skipped = Bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArray text = Bytes.sliced(skipped);
    const qsizetype bad = FirstBadUtf8(text);
    if (bad < 0)
        return text;
    const QByteArray declared = DeclaredEncoding(text);
    if (declared.isEmpty() || IsUtf8Name(declared) || !QStringDecoder(declared.constData()).isValid()) {
        At = skipped + bad;
        Why = declared.isEmpty() || IsUtf8Name(declared)
                  ? QStringLiteral("текст не в кодировке UTF-8")
                  : QStringLiteral("неизвестная кодировка \"%1\"").arg(QString::fromLatin1(declared));
        return std::nullopt;
    }
    QStringDecoder decode(declared.constData());
    const QString decoded = decode(text);
    if (decode.hasError() || decoded.contains(QChar::ReplacementCharacter)) {
        Why = QStringLiteral("текст не читается в кодировке %1").arg(QString::fromLatin1(declared));
        return std::nullopt;
    }
    return decoded.toUtf8();
}

// The first character reference that names no character XML can hold: the character 0 (it would end
// the value it stands in), a half of a surrogate pair (a pair written as two references included) or
// a code above U+10FFFF. The parser lets each through as U+FFFD, which the next save would write over
// the file. References are read as the parser reads them ("&#" and decimal digits, or "&#x" and hex
// digits, then ";"); comments, CDATA sections and processing instructions hold none. At is -1 when
// every reference is sound.
struct TBadReference {
    qsizetype At = -1;
    QString Why;
};

TBadReference FirstBadReference(const QByteArray& Text)
{
    if (!Text.contains("&#"))
        return {};
    const qsizetype size = Text.size();
    auto skipTo = [&](qsizetype from, const char* end) {
        const qsizetype at = Text.indexOf(end, from);
        return at < 0 ? size : at + qsizetype(std::strlen(end));
    };
    // Inside a tag, and inside one of its quoted values: there a "<" starts no comment or section.
    bool inTag = false;
    char quote = 0;
    for (qsizetype i = 0; i < size;) {
        const char c = Text[i];
        if (inTag) {
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                inTag = false;
        } else if (c == '<') {
            const QByteArrayView rest = QByteArrayView(Text).sliced(i);
            if (rest.startsWith("<!--"))
                i = skipTo(i + 4, "-->");
            else if (rest.startsWith("<![CDATA["))
                i = skipTo(i + 9, "]]>");
            else if (rest.startsWith("<?"))
                i = skipTo(i + 2, "?>");
            else {
                inTag = true;
                ++i;
            }
            continue;
        }
        if (c != '&' || i + 2 >= size || Text[i + 1] != '#') {
            ++i;
            continue;
        }
        const bool hex = Text[i + 2] == 'x';
        qsizetype j = i + (hex ? 3 : 2);
        const qsizetype digits = j;
        constexpr char32_t Beyond = 0x110000; // every larger code is as bad
        char32_t code = 0;
        for (; j < size; ++j) {
            const char d = Text[j];
            int value = -1;
            if (d >= '0' && d <= '9')
                value = d - '0';
            else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f')
                value = (d | 0x20) - 'a' + 10;
            if (value < 0)
                break;
            code = std::min<char32_t>(code * (hex ? 16 : 10) + char32_t(value), Beyond);
        }
        if (j == digits || j >= size || Text[j] != ';') { // no reference: the parser keeps it as text
            i = j;
            continue;
        }
        if (code == 0)
            return {i, QStringLiteral("ссылка на символ с кодом 0")};
        if (code >= 0xD800 && code <= 0xDFFF)
            return {i, QStringLiteral("ссылка на половину суррогатной пары U+%1, а не на символ")
                           .arg(QString::number(uint(code), 16).toUpper())};
        if (code >= Beyond)
            return {i, QStringLiteral("ссылка на код больше U+10FFFF, а не на символ")};
        i = j + 1;
    }
    return {};
}

} // namespace

namespace {

// Writes the file directly, escaped as the XML parser reads it back: the library is saved whenever the
// dialog closes changed, and a document tree built only to be written doubles the cost of a save.
class TXmlOut {
public:
    // The bytes are kept whole, or, with a sink, handed to it whenever about Reserve of them are ready
    // (and, with Copy, added to it too).
    explicit TXmlOut(qsizetype Reserve, safefile::Writer* Sink = nullptr, QByteArray* Copy = nullptr)
        : FSink(Sink), FCopy(Copy)
    {
        FBytes.resize(std::max<qsizetype>(Reserve, 256));
    }

    void Raw(const char* Text, qsizetype Size)
    {
        char* out = Room(Size);
        std::memcpy(out, Text, size_t(Size));
        FLength += Size;
    }
    template <qsizetype N> void Raw(const char (&Text)[N]) { Raw(Text, N - 1); }
    void Indent(int Depth)
    {
        const qsizetype size = qsizetype(Depth) * 2;
        std::memset(Room(size), ' ', size_t(size));
        FLength += size;
    }
    // An attribute's value, written as UTF-8 straight from the text; markup and control characters as
    // references.
    void Attribute(const char* Name, const QString& Value)
    {
        // At most six bytes ("&quot;") per code unit, and the name with its quotes.
        char* const start = Room(Value.size() * 6 + 8);
        char* out = start;
        *out++ = ' ';
        *out++ = Name[0];
        *out++ = Name[1];
        *out++ = '=';
        *out++ = '"';
        auto put = [&out](const char* text, int size) {
            std::memcpy(out, text, size_t(size));
            out += size;
        };
        const char16_t* p = reinterpret_cast<const char16_t*>(Value.constData());
        const char16_t* end = p + Value.size();
        // Markup characters and controls among the first 64 codes; every other code below 0x80 is
        // written as it is. Letters, the bulk of a library, take the first two branches.
        constexpr quint64 Marked = 0xFFFFFFFFull | 1ull << '"' | 1ull << '&' | 1ull << '<' | 1ull << '>';
        for (; p < end; ++p) {
            const char16_t c = *p;
            if (c < 0x80 && (c >= 64 || !(Marked >> c & 1))) {
                *out++ = char(c);
                continue;
            }
            if (c >= 0x80 && c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
                continue;
            }
            if (c >= 0x800) {
                char32_t u = c;
                if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1]))
                    u = QChar::surrogateToUcs4(c, *++p);
                else if (QChar::isSurrogate(c))
                    u = 0xFFFD; // a lone half of a pair cannot be written
                if (u < 0x10000) {
                    *out++ = char(0xE0 | (u >> 12));
                } else {
                    *out++ = char(0xF0 | (u >> 18));
                    *out++ = char(0x80 | ((u >> 12) & 0x3F));
                }
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
                continue;
            }
            switch (c) {
            case u'&':
                put("&amp;", 5);
                break;
            case u'<':
                put("&lt;", 4);
                break;
            case u'>':
                put("&gt;", 4);
                break;
            case u'"':
                put("&quot;", 6);
                break;
            case 0:
                break; // NUL cannot be written in XML at all
            default:   // control characters as references, so the parser keeps them
                *out++ = '&';
                *out++ = '#';
                if (c >= 10)
                    *out++ = char('0' + c / 10);
                *out++ = char('0' + c % 10);
                *out++ = ';';
            }
        }
        *out++ = '"';
        FLength += out - start;
    }
    // Numbers repeat through a library: each distinct one is formatted once.
    void Number(const char* Name, double Value)
    {
        const QByteArray* text = nullptr;
        for (const auto& [value, formatted] : FNumbers)
            if (value == Value) {
                text = &formatted;
                break;
            }
        QByteArray once;
        if (!text) {
            once = FloatToIniText(Value).toUtf8();
            if (FNumbers.size() < 16 && std::isfinite(Value))
                FNumbers.emplace_back(Value, once);
            text = &once;
        }
        char* out = Room(text->size() + 6);
        *out++ = ' ';
        *out++ = Name[0];
        *out++ = '=';
        *out++ = '"';
        std::memcpy(out, text->constData(), size_t(text->size()));
        out[text->size()] = '"';
        FLength += text->size() + 5;
    }
    QByteArray Take()
    {
        FBytes.truncate(FLength);
        return std::move(FBytes);
    }
    // Drops every byte made so far, the sink's and the copy's too, to make the text anew.
    void Restart()
    {
        FLength = 0;
        if (FSink)
            FSink->Restart();
        if (FCopy)
            FCopy->clear();
    }
    // Hands the bytes made so far to the sink.
    void Flush()
    {
        if (FSink && FLength > 0) {
            FSink->Append(QByteArrayView(FBytes.constData(), FLength));
            if (FCopy)
                FCopy->append(FBytes.constData(), FLength);
        }
        FLength = 0;
    }

private:
    // Where the next Size bytes go.
    char* Room(qsizetype Size)
    {
        if (FLength + Size > FBytes.size()) {
            if (FSink)
                Flush();
            if (FLength + Size > FBytes.size())
                FBytes.resize(std::max(FBytes.size() * 2, FLength + Size));
        }
        return FBytes.data() + FLength;
    }

    safefile::Writer* FSink;
    QByteArray* FCopy;
    QByteArray FBytes;
    qsizetype FLength = 0;
    std::vector<std::pair<double, QByteArray>> FNumbers;
};

} // namespace

namespace {

// The indentation would grow with the square of the depth: a tree nested deeper than any real library
// is written without it.
constexpr int IndentedLevels = 64;

void WriteHead(const TMaterialTree& Tree, bool Indent, TXmlOut& out)
{
    out.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (Tree.IsEmpty()) {
        out.Raw("<MaterialsTree-1.0 />\n");
    } else {
        out.Raw("<MaterialsTree-1.0>");
        if (Indent)
            out.Raw("\n");
    }
}

void WriteTail(const TMaterialTree& Tree, TXmlOut& out)
{
    if (!Tree.IsEmpty())
        out.Raw("</MaterialsTree-1.0>\n");
}

// The entries: each node, then its children; a node's closing tag once its last child is written.
// Indented, it stops with false at the first entry deeper than IndentedLevels.
bool WriteEntries(const TMaterialTree& Tree, bool Indent, TXmlOut& out)
{
    auto endLine = [&] {
        if (Indent)
            out.Raw("\n");
    };
    for (int top = 0; top < Tree.TopCount(); ++top) {
        const TMaterialItem* n = Tree.Root()->Child(top);
        int level = 1;
        while (n) {
            if (Indent)
                out.Indent(level);
            const TMaterialNode& d = n->Data;
            out.Raw("<Item");
            out.Attribute("TL", d.ATLeft);
            out.Attribute("TU", d.ATUp);
            out.Attribute("TD", d.ATDown);
            out.Attribute("TR", d.ATRight);
            out.Attribute("DP", d.AComment);
            out.Number("H", d.AHeight);
            out.Number("W", d.AWidth);
            if (n->ChildCount() > 0) {
                out.Raw(">");
                endLine();
                n = n->Child(0);
                if (++level > IndentedLevels && Indent)
                    return false;
                continue;
            }
            out.Raw(" />");
            endLine();
            // Up to the next sibling, closing every parent left behind, until the top-level entry is done.
            while (n) {
                if (level == 1) {
                    n = nullptr;
                    break;
                }
                const TMaterialItem* parent = n->Parent();
                if (n->Index() + 1 < parent->ChildCount()) {
                    n = parent->Child(n->Index() + 1);
                    break;
                }
                n = parent;
                --level;
                if (Indent)
                    out.Indent(level);
                out.Raw("</Item>");
                endLine();
            }
        }
    }
    return true;
}

// The whole file, indented unless the tree turns out too deep for it: its depth is found by the writing
// itself, as a walk of its own would cost as much again.
void WriteLibrary(const TMaterialTree& Tree, TXmlOut& out)
{
    for (const bool indent : {true, false}) {
        WriteHead(Tree, indent, out);
        if (WriteEntries(Tree, indent, out))
            break;
        out.Restart();
    }
    WriteTail(Tree, out);
}

} // namespace

QByteArray MaterialsToXml(const TMaterialTree& Tree)
{
    TXmlOut out(qsizetype(Tree.TopCount()) * 4096 + 1024);
    WriteLibrary(Tree, out);
    return out.Take();
}

bool MaterialsFromXml(const QByteArray& Bytes, TMaterialTree& Tree, QString* Error)
{
    Tree.Clear();
    // A place in the text the parser read: its lines and characters are the file's.
    const QByteArray* placesOf = &Bytes;
    auto fail = [&](qsizetype offset, const QString& reason) {
        if (Error) {
            const auto [line, column] = PlaceOf(*placesOf, offset);
            *Error = QStringLiteral("строка %1, позиция %2: %3").arg(line).arg(column).arg(reason);
        }
        return false;
    };
    QString why;
    qsizetype at = 0;
    const std::optional<QByteArray> text = LibraryUtf8(Bytes, why, at);
    if (!text)
        return fail(at, why);
    placesOf = &*text;
    if (const TBadReference bad = FirstBadReference(*text); bad.At >= 0)
        return fail(bad.At, bad.Why);
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(text->constData(), size_t(text->size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        return fail(qsizetype(result.offset), QString::fromUtf8(result.description()));
    // The parser takes a fragment of several elements; a document has one.
    int elements = 0;
    for (pugi::xml_node e = doc.first_child(); e; e = e.next_sibling())
        if (e.type() == pugi::node_element && ++elements == 2)
            return fail(std::max<qsizetype>(e.offset_debug() - 1, 0), QStringLiteral("more than one document element"));
    std::vector<std::pair<pugi::xml_node, TMaterialItem*>> pending{{doc.document_element(), Tree.Root()}};
    while (!pending.empty()) {
        auto [element, item] = pending.back();
        pending.pop_back();
        for (pugi::xml_node e = element.first_child(); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element)
                continue;
            TMaterialNode d;
            d.ATLeft = Attr(e, "TL");
            d.ATUp = Attr(e, "TU");
            d.ATDown = Attr(e, "TD");
            d.ATRight = Attr(e, "TR");
            d.AComment = Attr(e, "DP");
            d.AHeight = NumberAttr(e, "H", MaterialDefaultHeight);
            d.AWidth = NumberAttr(e, "W", MaterialDefaultWidth);
            TMaterialItem* added = Tree.InsertAt(item, item->ChildCount(), d);
            if (e.first_child())
                pending.emplace_back(e, added);
        }
    }
    return true;
}

namespace {

// The file's bytes now; false with Why when it is there but cannot be read.
bool ReadSource(const QString& FileName, TMaterialsSource& Source, QString& Why)
{
    Source = {};
    QFile file(FileName);
    if (!file.exists())
        return true;
    if (!QFileInfo(FileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        Why = QStringLiteral("Не удалось прочитать файл %1: %2").arg(FileName, file.errorString());
        return false;
    }
    Source.Bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Why = QStringLiteral("Не удалось прочитать файл %1: %2").arg(FileName, file.errorString());
        return false;
    }
    Source.Exists = true;
    return true;
}

// ---- Two changes of one library ----

// Lines A0..A1 of one text replaced by lines B0..B1 of another.
struct THunk {
    int A0, A1, B0, B1;
};

// The changes that turn the lines A into the lines B (each line a number standing for its text), by
// Myers' shortest edit walk; none when more than Most lines differ, which no two users' edits of one
// library come near.
std::optional<std::vector<THunk>> LineChanges(const std::vector<int>& A, const std::vector<int>& B, int Most)
{
    const int n = int(A.size()), m = int(B.size());
    int pre = 0;
    while (pre < n && pre < m && A[size_t(pre)] == B[size_t(pre)])
        ++pre;
    int post = 0;
    while (post < n - pre && post < m - pre && A[size_t(n - 1 - post)] == B[size_t(m - 1 - post)])
        ++post;
    const int N = n - pre - post, M = m - pre - post;
    std::vector<THunk> hunks;
    if (N == 0 && M == 0)
        return hunks;
    if (N == 0 || M == 0) {
        hunks.push_back({pre, pre + N, pre, pre + M});
        return hunks;
    }
    const int* a = A.data() + pre;
    const int* b = B.data() + pre;
    // v[k + offset]: how far along A the walk has come on diagonal k; each step's values are kept for the
    // way back (those of step d for the diagonals -d..d only).
    const int most = std::min(N + M, Most);
    const int offset = most + 1;
    std::vector<int> v(size_t(2 * offset + 1), 0);
    std::vector<std::vector<int>> steps;
    int found = -1;
    for (int d = 0; d <= most && found < 0; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = k == -d || (k != d && v[size_t(k - 1 + offset)] < v[size_t(k + 1 + offset)])
                        ? v[size_t(k + 1 + offset)]
                        : v[size_t(k - 1 + offset)] + 1;
            int y = x - k;
            while (x < N && y < M && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[size_t(k + offset)] = x;
            if (x >= N && y >= M) {
                found = d;
                break;
            }
        }
        steps.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    }
    if (found < 0)
        return std::nullopt;
    // Back from the end: the lines that stay, last first.
    std::vector<std::pair<int, int>> kept;
    int x = N, y = M;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& before = steps[size_t(d - 1)];
        auto at = [&](int k) { return before[size_t(k + d - 1)]; };
        const int k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int from = down ? k + 1 : k - 1;
        const int px = at(from);
        for (const int start = down ? px : px + 1; x > start;) {
            --x;
            --y;
            kept.emplace_back(x, y);
        }
        x = px;
        y = px - from;
    }
    while (x > 0) {
        --x;
        --y;
        kept.emplace_back(x, y);
    }
    int ax = 0, by = 0;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (it->first > ax || it->second > by)
            hunks.push_back({pre + ax, pre + it->first, pre + by, pre + it->second});
        ax = it->first + 1;
        by = it->second + 1;
    }
    if (ax < N || by < M)
        hunks.push_back({pre + ax, pre + N, pre + by, pre + M});
    return hunks;
}

// Base with the changes that made Theirs and those that made Ours: lines only one side changed take
// that side's change; lines both changed alike take it once; lines both only added at one place are
// both kept, theirs first. None when both sides changed the same lines, or lines next to each other,
// differently.
std::optional<std::vector<int>> MergeLines(const std::vector<int>& Base, const std::vector<int>& Theirs,
                                           const std::vector<THunk>& TheirChanges, const std::vector<int>& Ours,
                                           const std::vector<THunk>& OurChanges)
{
    std::vector<int> out;
    size_t t = 0, o = 0;
    int done = 0;
    while (t < TheirChanges.size() || o < OurChanges.size()) {
        const bool theirsFirst =
            o >= OurChanges.size() || (t < TheirChanges.size() && TheirChanges[t].A0 <= OurChanges[o].A0);
        const int from = theirsFirst ? TheirChanges[t].A0 : OurChanges[o].A0;
        int to = from;
        const size_t t0 = t, o0 = o;
        for (bool grew = true; grew;) {
            grew = false;
            if (t < TheirChanges.size() && TheirChanges[t].A0 <= to) {
                to = std::max(to, TheirChanges[t++].A1);
                grew = true;
            }
            if (o < OurChanges.size() && OurChanges[o].A0 <= to) {
                to = std::max(to, OurChanges[o++].A1);
                grew = true;
            }
        }
        // Base's lines from..to as one side has them.
        auto side = [&](const std::vector<int>& Lines, const std::vector<THunk>& Changes, size_t First, size_t Last) {
            std::vector<int> made;
            int at = from;
            for (size_t i = First; i < Last; ++i) {
                made.insert(made.end(), Base.begin() + at, Base.begin() + Changes[i].A0);
                made.insert(made.end(), Lines.begin() + Changes[i].B0, Lines.begin() + Changes[i].B1);
                at = Changes[i].A1;
            }
            made.insert(made.end(), Base.begin() + at, Base.begin() + to);
            return made;
        };
        const std::vector<int> theirs = side(Theirs, TheirChanges, t0, t);
        const std::vector<int> ours = side(Ours, OurChanges, o0, o);
        out.insert(out.end(), Base.begin() + done, Base.begin() + from);
        const bool bothAdded = t - t0 == 1 && o - o0 == 1 && from == to;
        if (o == o0 || theirs == ours) {
            out.insert(out.end(), theirs.begin(), theirs.end());
        } else if (t == t0) {
            out.insert(out.end(), ours.begin(), ours.end());
        } else if (bothAdded) {
            out.insert(out.end(), theirs.begin(), theirs.end());
            out.insert(out.end(), ours.begin(), ours.end());
        } else {
            return std::nullopt;
        }
        done = to;
    }
    out.insert(out.end(), Base.begin() + done, Base.end());
    return out;
}

// Ours's changes of Base made on Theirs, line by line of the entries as the file holds them (each
// entry's opening and each group's closing on a line of its own); none when they touch the same
// entries, or when a tree is too deep to be written a line an entry.
std::optional<TMaterialTree> MergeLibraries(const TMaterialTree& Base, const TMaterialTree& Theirs,
                                            const TMaterialTree& Ours)
{
    const TMaterialTree* trees[] = {&Base, &Theirs, &Ours};
    QByteArray texts[3];
    std::vector<int> lines[3];
    QHash<QByteArrayView, int> numbers;
    std::vector<QByteArrayView> text; // of each number
    for (int i = 0; i < 3; ++i) {
        TXmlOut out(qsizetype(trees[i]->TopCount()) * 4096 + 1024);
        if (!WriteEntries(*trees[i], true, out))
            return std::nullopt;
        texts[i] = out.Take();
        for (qsizetype at = 0; at < texts[i].size();) {
            qsizetype end = texts[i].indexOf('\n', at);
            if (end < 0)
                end = texts[i].size();
            const QByteArrayView line = QByteArrayView(texts[i]).sliced(at, end - at);
            auto place = numbers.constFind(line);
            if (place == numbers.cend()) {
                place = numbers.insert(line, int(text.size()));
                text.push_back(line);
            }
            lines[i].push_back(*place);
            at = end + 1;
        }
    }
    constexpr int MostLines = 2000;
    const auto theirChanges = LineChanges(lines[0], lines[1], MostLines);
    const auto ourChanges = LineChanges(lines[0], lines[2], MostLines);
    if (!theirChanges || !ourChanges)
        return std::nullopt;
    const auto merged = MergeLines(lines[0], lines[1], *theirChanges, lines[2], *ourChanges);
    if (!merged)
        return std::nullopt;
    QByteArray xml = "<MaterialsTree-1.0>\n";
    for (const int line : *merged)
        xml.append(text[size_t(line)]).append('\n');
    xml.append("</MaterialsTree-1.0>\n");
    // Lines of whole entries merged so can still pair an opening with another's closing: only a tree
    // that reads is taken.
    TMaterialTree tree;
    if (!MaterialsFromXml(xml, tree))
        return std::nullopt;
    return tree;
}

} // namespace

void LoadMaterials(const QString& FileName, TMaterialTree& Tree, TMaterialsSource* Source)
{
    Tree.Clear();
    TMaterialsSource read;
    QString why;
    if (!ReadSource(FileName, read, why))
        throw automation::Exception(why);
    QString error;
    if (read.Exists && !MaterialsFromXml(read.Bytes, Tree, &error))
        throw automation::Exception(QStringLiteral("Ошибка в файле %1: %2").arg(FileName, error));
    if (Source)
        *Source = std::move(read);
}

bool SaveMaterials(const QString& FileName, const TMaterialTree& Tree, QString* Error, TMaterialsSource* Source)
{
    auto fail = [&](const QString& why) {
        if (Error)
            *Error = why;
        return false;
    };
    // Another user's save between reading the file and replacing it is taken in, under a lock every
    // save of the folder takes, so that no two saves check and replace at once.
    std::optional<safefile::FolderLock> lock;
    std::optional<TMaterialTree> merged;
    if (Source) {
        lock.emplace(FileName);
        if (!lock->Held())
            return fail(lock->Why() + QStringLiteral("; ваши изменения не сохранены"));
        TMaterialsSource now;
        QString why;
        if (!ReadSource(FileName, now, why))
            return fail(why);
        if (now.Exists != Source->Exists || now.Bytes != Source->Bytes) {
            TMaterialTree base, theirs;
            QString error;
            if (Source->Exists && !MaterialsFromXml(Source->Bytes, base))
                return fail(QStringLiteral("прочитанный ранее текст файла не читается снова"));
            if (now.Exists && !MaterialsFromXml(now.Bytes, theirs, &error))
                return fail(QStringLiteral("после открытия библиотеки файл изменён и теперь содержит ошибку (%1); "
                                           "ваши изменения не сохранены")
                                .arg(error));
            merged = MergeLibraries(base, theirs, Tree);
            if (!merged)
                return fail(QStringLiteral("после открытия библиотеки файл изменён другим пользователем, и его "
                                           "изменения касаются тех же записей, что и ваши; ваши изменения не "
                                           "сохранены"));
        }
    }
    const TMaterialTree& written = merged ? *merged : Tree;
    // The bytes go to the file in pieces as they are made, so that the disk writes while the rest is made.
    constexpr qsizetype Piece = 256 * 1024;
    QByteArray copy;
    if (Source)
        copy.reserve(Source->Bytes.size() + Piece);
    safefile::Writer file(FileName);
    TXmlOut out(Piece, &file, Source ? &copy : nullptr);
    WriteLibrary(written, out);
    out.Flush();
    const QString error = file.Commit();
    if (!error.isEmpty())
        return fail(error);
    if (Source) {
        Source->Exists = true;
        Source->Bytes = std::move(copy);
    }
    return true;
}

// ---- Search ----

int MaterialDistanceLimit(qsizetype Length)
{
    return int(double(Length) * 0.2 + 0.5);
}

bool MaterialMatches(const TMaterialNode& Node, const QString& Pattern, bool Typos)
{
    const QString* parts[] = {&Node.ATLeft, &Node.ATUp, &Node.ATDown, &Node.ATRight};
    for (const QString* part : parts)
        if (part->contains(Pattern, Qt::CaseInsensitive))
            return true;
    if (!Typos || Pattern.size() < 4)
        return false;
    const int limit = MaterialDistanceLimit(Pattern.size());
    for (const QString* part : parts)
        if (LevenshteinDistance(TrimControls(QStringView(*part)), Pattern, limit) < limit)
            return true;
    return false;
}

TMaterialItem* FindMaterial(TMaterialItem* Start, const QString& Pattern, bool Typos)
{
    for (TMaterialItem* n = Start; n; n = TMaterialTree::Next(n))
        if (MaterialMatches(n->Data, Pattern, Typos))
            return n;
    return nullptr;
}

TMaterialItem* BestMaterialMatch(const TMaterialTree& Tree, const QString& Left, const QString& Up, const QString& Down,
                                 const QString& Right)
{
    if (Left.isEmpty() && Up.isEmpty() && Down.isEmpty() && Right.isEmpty())
        return nullptr;
    const QString pattern = TrimControls(Left) + TrimControls(Up) + TrimControls(Down) + TrimControls(Right);
    // Of the entries close enough, the closest (the first of equals): a long designation allows a few
    // letters, and the entry itself must win over a neighbour that differs in one of them.
    TMaterialItem* best = nullptr;
    int bestDistance = MaterialDistanceLimit(pattern.size());
    QString key;
    for (TMaterialItem* n = Tree.First(); n; n = TMaterialTree::Next(n)) {
        const TMaterialNode& d = n->Data;
        key.clear();
        key.append(TrimControls(QStringView(d.ATLeft)))
            .append(TrimControls(QStringView(d.ATUp)))
            .append(TrimControls(QStringView(d.ATDown)))
            .append(TrimControls(QStringView(d.ATRight)));
        const QStringView k = TrimControls(QStringView(key));
        if (k.size() < 4 || pattern.size() < 4) {
            if (!best && k.contains(pattern, Qt::CaseInsensitive))
                return n;
            continue;
        }
        if (const int found = LevenshteinDistance(k, pattern, bestDistance); found < bestDistance) {
            best = n;
            bestDistance = found;
            if (found == 0)
                break;
        }
    }
    return best;
}

// ---- The title block's text ----

QString BuildMaterialMText(const QString& Left, const QString& Up, const QString& Down, const QString& Right,
                           std::uint8_t StackIndex)
{
    if (Up.isEmpty() && Down.isEmpty())
        return Left + Right; // empty too when all four are
    const QChar separator = StackIndex == 0 ? u'^' : StackIndex == 2 ? u'#' : u'/';
    return QStringLiteral("\\A1;") + Left + QStringLiteral("\\S") + Up + separator + Down + u';' + Right;
}
