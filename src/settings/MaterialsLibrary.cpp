#include "settings/MaterialsLibrary.h"

#include "automation/Automation.h"
#include "automation/SafeFile.h"
#include "core/VeldorOptions.h"
#include "core/ulxUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <numeric>
#include <optional>
#include <thread>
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
    int deepest = 0;
    std::vector<std::pair<const TMaterialItem*, int>> pending{{FRoot.get(), 0}};
    while (!pending.empty()) {
        const auto [item, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const auto& child : item->FChildren)
            pending.emplace_back(child.get(), level + 1);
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

// The offset of the first reference to the character 0 ("&#0;", "&#x00;"), which XML cannot hold and
// which would end the value it stands in; -1 when there is none.
qsizetype FirstNulReference(const QByteArray& Text)
{
    for (qsizetype i = Text.indexOf("&#"); i >= 0; i = Text.indexOf("&#", i + 2)) {
        qsizetype j = i + 2;
        if (j < Text.size() && (Text[j] == 'x' || Text[j] == 'X'))
            ++j;
        const qsizetype digits = j;
        while (j < Text.size() && Text[j] == '0')
            ++j;
        if (j > digits && j < Text.size() && Text[j] == ';')
            return i;
    }
    return -1;
}

} // namespace

namespace {

// Writes the file directly, escaped as the XML parser reads it back: the library is saved whenever the
// dialog closes changed, and a document tree built only to be written doubles the cost of a save.
class TXmlOut {
public:
    // The bytes are kept whole, or, with a sink, handed to it whenever about Reserve of them are ready.
    explicit TXmlOut(qsizetype Reserve, safefile::Writer* Sink = nullptr) : FSink(Sink)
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
    // Hands the bytes made so far to the sink.
    void Flush()
    {
        if (FSink && FLength > 0)
            FSink->Append(QByteArrayView(FBytes.constData(), FLength));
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
    QByteArray FBytes;
    qsizetype FLength = 0;
    std::vector<std::pair<double, QByteArray>> FNumbers;
};

} // namespace

namespace {

// The levels of the deepest entry, and the entries of each top-level entry's subtree (itself included).
struct TShape {
    int Levels = 0;
    std::vector<int> Sizes;
};

TShape ShapeOf(const TMaterialTree& Tree)
{
    TShape shape;
    std::vector<std::pair<const TMaterialItem*, int>> pending;
    for (int top = 0; top < Tree.TopCount(); ++top) {
        int size = 0;
        pending.emplace_back(Tree.Root()->Child(top), 1);
        while (!pending.empty()) {
            const auto [n, level] = pending.back();
            pending.pop_back();
            ++size;
            shape.Levels = std::max(shape.Levels, level);
            for (int c = 0; c < n->ChildCount(); ++c)
                pending.emplace_back(n->Child(c), level + 1);
        }
        shape.Sizes.push_back(size);
    }
    return shape;
}

// The indentation would grow with the square of the depth: a tree nested deeper than any real library
// is written without it.
bool Indented(const TShape& Shape)
{
    constexpr int IndentedLevels = 64;
    return Shape.Levels <= IndentedLevels;
}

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

// The top-level entries From up to To with their subtrees: each node, then its children; a node's
// closing tag once its last child is written.
void WriteEntries(const TMaterialTree& Tree, int From, int To, bool Indent, TXmlOut& out)
{
    auto endLine = [&] {
        if (Indent)
            out.Raw("\n");
    };
    for (int top = From; top < To; ++top) {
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
                ++level;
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
}

// Where the parts of a library that are written side by side begin (top-level entries, the first 0),
// and the end (the number of top-level entries). A part holds about as many entries as any other;
// a small library is one part, as a thread would cost more than it saves.
std::vector<int> PartStarts(const TShape& Shape)
{
    constexpr int LeastEntries = 2000;
    constexpr unsigned MostParts = 4;
    const int top = int(Shape.Sizes.size());
    const qint64 total = std::accumulate(Shape.Sizes.begin(), Shape.Sizes.end(), qint64(0));
    const int parts =
        int(std::clamp(std::min(unsigned(total / LeastEntries), std::thread::hardware_concurrency()), 1u, MostParts));
    std::vector<int> starts{0};
    qint64 done = 0;
    for (int i = 0; i + 1 < top && int(starts.size()) < parts; ++i) {
        done += Shape.Sizes[size_t(i)];
        if (done * parts >= total * qint64(starts.size()))
            starts.push_back(i + 1);
    }
    starts.push_back(top);
    return starts;
}

} // namespace

QByteArray MaterialsToXml(const TMaterialTree& Tree)
{
    const bool indent = Indented(ShapeOf(Tree));
    TXmlOut out(qsizetype(Tree.TopCount()) * 4096 + 1024);
    WriteHead(Tree, indent, out);
    WriteEntries(Tree, 0, Tree.TopCount(), indent, out);
    WriteTail(Tree, out);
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
    if (const qsizetype nul = FirstNulReference(*text); nul >= 0)
        return fail(nul, QStringLiteral("ссылка на символ с кодом 0"));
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

void LoadMaterials(const QString& FileName, TMaterialTree& Tree)
{
    Tree.Clear();
    QFile file(FileName);
    if (!file.exists())
        return;
    if (!QFileInfo(FileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw automation::Exception(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw automation::Exception(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(FileName, file.errorString()));
    QString error;
    if (!MaterialsFromXml(bytes, Tree, &error))
        throw automation::Exception(QStringLiteral("Ошибка в файле %1: %2").arg(FileName, error));
}

bool SaveMaterials(const QString& FileName, const TMaterialTree& Tree, QString* Error)
{
    // The bytes go to the file in pieces as they are made, so that the disk writes while the rest is
    // made. The parts of a large library after the first are made by other threads meanwhile, each
    // taking the next part that no one has taken; this thread writes the parts in order and makes
    // itself a part that is still untaken when its turn comes.
    constexpr qsizetype Piece = 256 * 1024;
    const TShape shape = ShapeOf(Tree);
    const bool indent = Indented(shape);
    const std::vector<int> starts = PartStarts(shape);
    const int parts = int(starts.size()) - 1;
    std::atomic<int> next{1};
    std::vector<std::promise<QByteArray>> made{size_t(parts)};
    auto makeParts = [&] {
        for (int k; (k = next.fetch_add(1)) < parts;) {
            try {
                // Room for a usual entry's bytes, so that the part is seldom moved as it grows.
                constexpr qsizetype EntryBytes = 256, MostRoom = 64 << 20;
                const auto sizes = shape.Sizes.begin();
                const qsizetype entries = std::accumulate(sizes + starts[size_t(k)], sizes + starts[size_t(k) + 1], 0);
                TXmlOut part(std::min(EntryBytes * entries, MostRoom));
                WriteEntries(Tree, starts[size_t(k)], starts[size_t(k) + 1], indent, part);
                made[size_t(k)].set_value(part.Take());
            } catch (...) {
                made[size_t(k)].set_exception(std::current_exception());
            }
        }
    };
    std::vector<std::future<void>> helpers;
    for (int i = 1; i < parts; ++i) // when no thread can be started, this thread makes every part
        helpers.push_back(std::async(std::launch::async | std::launch::deferred, makeParts));

    safefile::Writer file(FileName);
    TXmlOut out(Piece, &file);
    WriteHead(Tree, indent, out);
    for (int k = 0; k < parts; ++k) {
        int untaken = k;
        if (k == 0 || next.compare_exchange_strong(untaken, k + 1)) {
            WriteEntries(Tree, starts[size_t(k)], starts[size_t(k) + 1], indent, out);
        } else {
            out.Flush();
            file.Append(made[size_t(k)].get_future().get());
        }
    }
    WriteTail(Tree, out);
    out.Flush();
    const QString error = file.Commit();
    if (!error.isEmpty() && Error)
        *Error = error;
    return error.isEmpty();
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
