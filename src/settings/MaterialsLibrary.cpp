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
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    : FRoot(std::exchange(Other.FRoot, std::make_unique<TMaterialItem>())), FLastTag(std::exchange(Other.FLastTag, 0)),
      FEdits(std::exchange(Other.FEdits, {})), FWritten(std::move(Other.FWritten))
{
}

TMaterialTree& TMaterialTree::operator=(TMaterialTree&& Other) noexcept
{
    if (this != &Other) {
        Clear();
        std::swap(FRoot, Other.FRoot);
        std::swap(FLastTag, Other.FLastTag);
        std::swap(FEdits, Other.FEdits);
        std::swap(FWritten, Other.FWritten);
    }
    return *this;
}

TMaterialTree::~TMaterialTree()
{
    Clear();
}

void TMaterialTree::Clear()
{
    FEdits.clear();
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
    FWritten.reset();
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

TMaterialItem* TMaterialTree::Place(TMaterialItem* Parent, int Row, const TMaterialNode& Data, std::uint64_t Tag)
{
    if (!Parent)
        Parent = FRoot.get();
    Row = std::clamp(Row, 0, Parent->ChildCount());
    auto node = std::make_unique<TMaterialItem>();
    node->Data = Data;
    node->FParent = Parent;
    node->FTag = Tag ? Tag : ++FLastTag;
    FLastTag = std::max(FLastTag, node->FTag);
    TMaterialItem* added = node.get();
    Parent->FChildren.insert(Parent->FChildren.begin() + Row, std::move(node));
    Renumber(Parent, Row);
    return added;
}

TMaterialItem* TMaterialTree::InsertAt(TMaterialItem* Parent, int Row, const TMaterialNode& Data)
{
    TMaterialItem* added = Place(Parent, Row, Data);
    FEdits.push_back({TMaterialEdit::TKind::Add, 0, added->FParent->FTag, added->FIndex, {{-1, added->FTag, Data}}});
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
    FEdits.push_back({TMaterialEdit::TKind::Remove, Item->FTag, 0, 0, {}});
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
    FEdits.push_back({TMaterialEdit::TKind::Move, Item->FTag, Parent->FTag, Row, {}});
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
    made[0] = Place(Parent, Row, Item->Data);
    TMaterialEdit edit{TMaterialEdit::TKind::Add, 0, made[0]->FParent->FTag, made[0]->FIndex, {}};
    edit.Added.reserve(order.size());
    edit.Added.push_back({-1, made[0]->FTag, Item->Data});
    for (size_t i = 1; i < order.size(); ++i) {
        TMaterialItem* parent = made[order[i].second];
        made[i] = Place(parent, parent->ChildCount(), order[i].first->Data);
        edit.Added.push_back({int(order[i].second), made[i]->FTag, order[i].first->Data});
    }
    FEdits.push_back(std::move(edit));
    return made[0];
}

// What a save over another user's save needs of the trees beyond their public face.
struct TMaterialsMergeAccess {
    static void SetTag(TMaterialItem* Item, std::uint64_t Tag) { Item->FTag = Tag; }
    // Places an entry with the tag it has in another tree, unrecorded.
    static TMaterialItem* Place(TMaterialTree& Tree, TMaterialItem* Parent, int Row, const TMaterialNode& Data,
                                std::uint64_t Tag)
    {
        return Tree.Place(Parent, Row, Data, Tag);
    }
    // A copy of every entry with its tag.
    static TMaterialTree Copy(const TMaterialTree& Tree)
    {
        TMaterialTree copy;
        std::vector<std::pair<const TMaterialItem*, TMaterialItem*>> pending{{Tree.Root(), copy.Root()}};
        while (!pending.empty()) {
            const auto [from, to] = pending.back();
            pending.pop_back();
            for (int i = 0; i < from->ChildCount(); ++i) {
                const TMaterialItem* child = from->Child(i);
                TMaterialItem* made = copy.Place(to, i, child->Data, child->Tag());
                if (child->ChildCount() > 0)
                    pending.emplace_back(child, made);
            }
        }
        return copy;
    }
};

// ---- The file ----

namespace {

bool IsXmlChar(char16_t C)
{
    return C >= 0x20 ? C < 0xFFFE : C == 9 || C == 10 || C == 13;
}

} // namespace

QString KeepXmlChars(const QString& Text)
{
    const auto bad = std::find_if_not(Text.cbegin(), Text.cend(), [](QChar c) { return IsXmlChar(c.unicode()); });
    if (bad == Text.cend())
        return Text;
    QString kept = Text;
    for (QChar& c : kept)
        if (!IsXmlChar(c.unicode()))
            c = u' ';
    return kept;
}

namespace {

QString Attr(const pugi::xml_node& Node, const char* Name)
{
    // A file written before such characters were kept out may hold them; they go, the rest stays.
    return KeepXmlChars(QString::fromUtf8(Node.attribute(Name).value()));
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

// One code unit of an attribute's value (with the next one when the two are a surrogate pair) as
// UTF-8 at Out, markup and control characters as references; P moves past what was written.
char* PutUnit(char* Out, const char16_t*& P, const char16_t* End)
{
    auto put = [&Out](const char* text, int size) {
        std::memcpy(Out, text, size_t(size));
        Out += size;
    };
    const char16_t c = *P++;
    // Markup characters and controls among the first 64 codes; every other code below 0x80 is
    // written as it is.
    constexpr quint64 Marked = 0xFFFFFFFFull | 1ull << '"' | 1ull << '&' | 1ull << '<' | 1ull << '>';
    if (c < 0x80 && (c >= 64 || !(Marked >> c & 1))) {
        *Out++ = char(c);
        return Out;
    }
    if (c >= 0x80 && c < 0x800) {
        *Out++ = char(0xC0 | (c >> 6));
        *Out++ = char(0x80 | (c & 0x3F));
        return Out;
    }
    if (c >= 0xFFFE) { // no character in XML 1.0
        *Out++ = ' ';
        return Out;
    }
    if (c >= 0x800) {
        char32_t u = c;
        if (QChar::isHighSurrogate(c) && P < End && QChar::isLowSurrogate(*P))
            u = QChar::surrogateToUcs4(c, *P++);
        else if (QChar::isSurrogate(c))
            u = 0xFFFD; // a lone half of a pair cannot be written
        if (u < 0x10000) {
            *Out++ = char(0xE0 | (u >> 12));
        } else {
            *Out++ = char(0xF0 | (u >> 18));
            *Out++ = char(0x80 | ((u >> 12) & 0x3F));
        }
        *Out++ = char(0x80 | ((u >> 6) & 0x3F));
        *Out++ = char(0x80 | (u & 0x3F));
        return Out;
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
    case u'\t':
        put("&#9;", 4);
        break;
    case u'\n':
        put("&#10;", 5);
        break;
    case u'\r':
        put("&#13;", 5);
        break;
    default: // XML 1.0 holds no other control character, not even as a reference
        *Out++ = ' ';
    }
    return Out;
}

// The texts of an entry in the file's order, with their attributes' names.
constexpr QString TMaterialNode::*EntryTexts[] = {&TMaterialNode::ATLeft, &TMaterialNode::ATUp, &TMaterialNode::ATDown,
                                                  &TMaterialNode::ATRight, &TMaterialNode::AComment};
constexpr const char* EntryTextNames[] = {"TL", "TU", "TD", "TR", "DP"};

// The room an attribute with Value takes at most: six bytes ("&quot;") a code unit, and the name with
// its quotes.
qsizetype AttributeRoom(const QString& Value)
{
    return Value.size() * 6 + 8;
}

// An attribute with a two-letter name at Out, its value written as UTF-8 straight from the text; markup
// and control characters as references. Where writing ends.
char* PutAttribute(char* Out, const char* Name, const QString& Value)
{
    *Out++ = ' ';
    *Out++ = Name[0];
    *Out++ = Name[1];
    *Out++ = '=';
    *Out++ = '"';
    const char16_t* p = reinterpret_cast<const char16_t*>(Value.constData());
    for (const char16_t* const end = p + Value.size(); p < end;)
        Out = PutUnit(Out, p, end);
    *Out++ = '"';
    return Out;
}

} // namespace

// An entry's texts as a save writes them (bytes At to At + Size of its tree's TMaterialWritten), with the
// data and sizes of the texts they were made from. While the data is held, an edit of any text shows as
// other data or another size: a copy on write never writes into data held twice.
struct TMaterialWrittenEntry {
    const QChar* Of[std::size(EntryTexts)];
    qsizetype OfSize[std::size(EntryTexts)];
    qsizetype At;
    qsizetype Size;

    bool Writes(const TMaterialNode& Data) const
    {
        for (size_t i = 0; i < std::size(EntryTexts); ++i) {
            const QString& now = Data.*EntryTexts[i];
            if (now.size() != OfSize[i] || (OfSize[i] != 0 && now.constData() != Of[i]))
                return false;
        }
        return true;
    }
};

// The entries of a tree in the order read, their texts one after another as a save reads them.
struct TMaterialWritten {
    std::vector<QString> Held; // the texts the entries were made from
    std::vector<TMaterialWrittenEntry> Entries;
    QByteArray Utf8;
};

struct TMaterialsFileAccess {
    static bool Kept(const TMaterialItem& Item) { return Item.FWritten; }
    // What a save writes of Item's texts while they are those it was made from; null otherwise.
    static const char* Written(const TMaterialTree& Tree, const TMaterialItem& Item, qsizetype& Size)
    {
        const TMaterialWrittenEntry* e = Item.FWritten;
        if (!e || !e->Writes(Item.Data))
            return nullptr;
        Size = e->Size;
        return Tree.FWritten->Utf8.constData() + e->At;
    }

    // Makes what a save writes of the texts of every entry of Tree (Count of them, read from a file of
    // Bytes).
    static void Remember(TMaterialTree& Tree, qsizetype Count, qsizetype Bytes)
    {
        auto w = std::make_unique<TMaterialWritten>();
        w->Held.reserve(size_t(Count) * std::size(EntryTexts));
        w->Entries.reserve(size_t(Count));
        w->Utf8.reserve(Bytes);
        qsizetype length = 0;
        for (TMaterialItem* n = Tree.First(); n; n = TMaterialTree::Next(n)) {
            TMaterialWrittenEntry& e = w->Entries.emplace_back();
            qsizetype room = 0;
            for (size_t i = 0; i < std::size(EntryTexts); ++i) {
                const QString& text = w->Held.emplace_back(n->Data.*EntryTexts[i]);
                e.Of[i] = text.constData();
                e.OfSize[i] = text.size();
                room += AttributeRoom(text);
            }
            if (w->Utf8.size() < length + room)
                w->Utf8.resize(std::max(w->Utf8.size() * 2, length + room));
            char* const start = w->Utf8.data() + length;
            char* out = start;
            for (size_t i = 0; i < std::size(EntryTexts); ++i)
                out = PutAttribute(out, EntryTextNames[i], n->Data.*EntryTexts[i]);
            e.At = length;
            e.Size = out - start;
            length += e.Size;
        }
        w->Utf8.truncate(length);
        // The entries stay where they are made only once all are made.
        auto e = w->Entries.cbegin();
        for (TMaterialItem* n = Tree.First(); n; n = TMaterialTree::Next(n))
            n->FWritten = &*e++;
        Tree.FWritten = std::move(w);
    }
};

namespace {

// Writes the file directly, escaped as the XML parser reads it back: the library is saved whenever the
// dialog closes changed, and a document tree built only to be written doubles the cost of a save.
class TXmlOut {
public:
    // The bytes are kept whole in room for Reserve of them to start with; with a sink, handed to it
    // whenever about Piece of them are ready, and then let go unless Keep: a save that keeps what it
    // wrote makes it where it is kept, without copying it there.
    explicit TXmlOut(qsizetype Reserve, safefile::Writer* Sink = nullptr, qsizetype Piece = 0, bool Keep = false)
        : FSink(Sink), FPiece(Sink ? std::max<qsizetype>(Piece, 256) : 0), FKeep(Keep)
    {
        FBytes.resize(std::max<qsizetype>(Sink && !Keep ? FPiece : Reserve, 256));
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
    // The texts of an entry: what was made of them when the tree was read while they are the same.
    void Texts(const TMaterialTree& Tree, const TMaterialItem& Item)
    {
        qsizetype size = 0;
        if (const char* written = TMaterialsFileAccess::Written(Tree, Item, size)) {
            Raw(written, size);
            return;
        }
        for (size_t i = 0; i < std::size(EntryTexts); ++i) {
            const QString& value = Item.Data.*EntryTexts[i];
            char* const start = Room(AttributeRoom(value));
            FLength += PutAttribute(start, EntryTextNames[i], value) - start;
        }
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
    // Drops every byte made so far, the sink's too, to make the text anew.
    void Restart()
    {
        FLength = 0;
        FSent = 0;
        if (FSink)
            FSink->Restart();
    }
    // Hands the bytes made since the last piece to the sink.
    void Flush()
    {
        if (FSink && FLength > FSent)
            FSink->Append(QByteArrayView(FBytes.constData() + FSent, FLength - FSent));
        FSent = FLength;
        if (!FKeep)
            FLength = FSent = 0;
    }

private:
    // Where the next Size bytes go.
    char* Room(qsizetype Size)
    {
        if (FSink && !FKeep && FLength - FSent + Size > FPiece)
            Flush();
        if (FLength + Size > FBytes.size())
            FBytes.resize(std::max(FBytes.size() * 2, FLength + Size));
        return FBytes.data() + FLength;
    }

    safefile::Writer* FSink;
    qsizetype FPiece;
    bool FKeep;
    QByteArray FBytes;
    qsizetype FLength = 0;
    qsizetype FSent = 0; // of FBytes, handed to the sink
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

// The nodes of a tree and their texts lie scattered over the heap: those of the siblings after N are
// asked for ahead (the nodes three on, the texts of the next, whose node came two entries ago), so that
// the writing does not wait for memory at every entry. Texts kept since the tree was read lie in order
// and need no asking.
void FetchAhead(const TMaterialItem* N)
{
    const TMaterialItem* parent = N->Parent();
    const int next = N->Index() + 1;
    if (next + 2 < parent->ChildCount()) {
        const char* node = reinterpret_cast<const char*>(parent->Child(next + 2));
        for (size_t at = 0; at < sizeof(TMaterialItem); at += 64)
            __builtin_prefetch(node + at);
    }
    if (next < parent->ChildCount()) {
        const TMaterialItem* item = parent->Child(next);
        if (!TMaterialsFileAccess::Kept(*item))
            for (const auto text : EntryTexts)
                __builtin_prefetch((item->Data.*text).constData());
    }
}

// The entries: each node, then its children; a node's closing tag once its last child is written.
// Indented, it stops with false at the first entry deeper than IndentedLevels. With Tags, each entry's
// tag is added to it in the order written: the walk is the one the save has to make anyway.
bool WriteEntries(const TMaterialTree& Tree, bool Indent, TXmlOut& out, std::vector<std::uint64_t>* Tags)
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
            FetchAhead(n);
            const TMaterialNode& d = n->Data;
            if (Tags)
                Tags->push_back(n->Tag());
            out.Raw("<Item");
            out.Texts(Tree, *n);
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
void WriteLibrary(const TMaterialTree& Tree, TXmlOut& out, std::vector<std::uint64_t>* Tags = nullptr)
{
    for (const bool indent : {true, false}) {
        WriteHead(Tree, indent, out);
        if (WriteEntries(Tree, indent, out, Tags))
            break;
        out.Restart();
        if (Tags)
            Tags->clear();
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
            TMaterialItem* added = Tree.Place(item, item->ChildCount(), d);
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

// Whether the file holds exactly Bytes, compared piece by piece as it is read, so that the usual save,
// over the file as it was read, keeps no second copy of it. False too when that cannot be told: the
// whole read then says why.
bool FileHolds(const QString& FileName, const QByteArray& Bytes)
{
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == Bytes.size();
    std::vector<char> piece(same ? std::size_t(64 * 1024) : 0);
    for (qsizetype at = 0; same;) {
        // One byte more than is left: a file that grew since fstat shows it.
        const std::size_t want = std::min(piece.size(), std::size_t(Bytes.size() - at) + 1);
        const ssize_t n = ::read(fd, piece.data(), want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            same = n == 0 && at == Bytes.size();
            break;
        }
        same = at + n <= Bytes.size() && std::memcmp(piece.data(), Bytes.constData() + at, std::size_t(n)) == 0;
        at += n;
    }
    ::close(fd);
    return same;
}

// ---- Two changes of one library ----

// Items A0..A1 of one sequence replaced by items B0..B1 of another.
struct THunk {
    int A0, A1, B0, B1;
};

// The changes that turn the sequence A into B (each item a number standing for its value), by Myers'
// shortest edit walk; none when more than Most items differ.
std::optional<std::vector<THunk>> SequenceChanges(const std::vector<int>& A, const std::vector<int>& B, int Most)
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

// Another user's save and ours: what was done to our tree since the file was read is done again to the
// tree the file holds now. Which of the entries read the other kept, changed, moved or removed is found
// by comparing the two files' trees from the top: children of entries found on both sides are paired
// where their texts and numbers are equal and in the same order (an entry that is not alone with its
// texts among its siblings is taken as moved, as nothing tells it from its twin), then entries found
// once on each side elsewhere (moved), then an entry replaced by one other at its place (changed).
enum class TTheirs : std::uint8_t { Same, Changed, Moved };

struct TNodeHash {
    size_t operator()(const TMaterialNode& N) const noexcept
    {
        return qHashMulti(0, N.ATLeft, N.ATUp, N.ATDown, N.ATRight, N.AComment, N.AHeight, N.AWidth);
    }
};

class TEntryMerge {
public:
    // Ours: the tree the file held when read, with the tags our tree gave its entries; Theirs: the file
    // now, which takes our edits.
    TEntryMerge(TMaterialTree& Ours, TMaterialTree& Theirs) : R(Ours), T(Theirs) {}

    // False when an edit meets one of the other's, or the edits do not lead from the file read to Tree.
    bool Run(const TMaterialTree& Tree, std::size_t From)
    {
        Match();
        const std::vector<TMaterialEdit>& edits = Tree.Edits();
        for (std::size_t i = From; i < edits.size(); ++i)
            if (!Apply(edits[i]))
                return false;
        return ChangeEntries(Tree);
    }

private:
    static constexpr std::uint64_t Foreign = std::uint64_t(1) << 63; // tags of entries only they have

    void Match()
    {
        std::uint64_t foreign = Foreign;
        for (TMaterialItem* n = T.First(); n; n = TMaterialTree::Next(n))
            TMaterialsMergeAccess::SetTag(n, ++foreign);
        for (TMaterialItem* n = R.First(); n; n = TMaterialTree::Next(n))
            FR.emplace(n->Tag(), n);
        std::unordered_map<TMaterialNode, int, TNodeHash> keys;
        auto keyOf = [&](const TMaterialNode& d) { return keys.try_emplace(d, int(keys.size())).first->second; };
        std::vector<std::pair<TMaterialItem*, TMaterialItem*>> pending{{R.Root(), T.Root()}};
        auto pair = [&](TMaterialItem* r, TMaterialItem* t, TTheirs state) {
            FState.emplace(r->Tag(), state);
            TMaterialsMergeAccess::SetTag(t, r->Tag());
            FT.emplace(r->Tag(), t);
            pending.emplace_back(r, t);
        };
        auto pairedR = [&](const TMaterialItem* r) { return FState.count(r->Tag()) > 0; };
        auto pairedT = [&](const TMaterialItem* t) { return t->Tag() < Foreign; };
        std::vector<TMaterialItem*> looseR, looseT;
        std::vector<std::pair<TMaterialItem*, TMaterialItem*>> single;
        for (;;) {
            while (!pending.empty()) {
                const auto [r, t] = pending.back();
                pending.pop_back();
                std::vector<int> a, b;
                std::unordered_map<int, int> countA, countB;
                for (int i = 0; i < r->ChildCount(); ++i)
                    ++countA[a.emplace_back(keyOf(r->Child(i)->Data))];
                for (int i = 0; i < t->ChildCount(); ++i)
                    ++countB[b.emplace_back(keyOf(t->Child(i)->Data))];
                constexpr int MostChanges = 2000;
                std::vector<THunk> hunks;
                if (auto found = SequenceChanges(a, b, MostChanges))
                    hunks = std::move(*found);
                else
                    hunks.push_back({0, int(a.size()), 0, int(b.size())});
                int ai = 0, bi = 0;
                auto same = [&](int upTo) {
                    for (; ai < upTo; ++ai, ++bi) {
                        const bool alone = countA[a[size_t(ai)]] == 1 && countB[b[size_t(bi)]] == 1;
                        pair(r->Child(ai), t->Child(bi), alone ? TTheirs::Same : TTheirs::Moved);
                    }
                };
                for (const THunk& h : hunks) {
                    same(h.A0);
                    if (h.A1 - h.A0 == 1 && h.B1 - h.B0 == 1)
                        single.emplace_back(r->Child(h.A0), t->Child(h.B0));
                    for (int i = h.A0; i < h.A1; ++i)
                        looseR.push_back(r->Child(i));
                    for (int i = h.B0; i < h.B1; ++i)
                        looseT.push_back(t->Child(i));
                    ai = h.A1;
                    bi = h.B1;
                }
                same(int(a.size()));
            }
            std::erase_if(looseR, pairedR);
            std::erase_if(looseT, pairedT);
            // Moved: the same entry once among the loose ones on each side.
            std::unordered_map<int, std::pair<int, TMaterialItem*>> once;
            for (TMaterialItem* t : looseT) {
                auto& [count, item] = once[keyOf(t->Data)];
                ++count;
                item = t;
            }
            std::unordered_map<int, int> countR;
            for (TMaterialItem* r : looseR)
                ++countR[keyOf(r->Data)];
            for (TMaterialItem* r : looseR) {
                const int key = keyOf(r->Data);
                if (const auto f = once.find(key); f != once.end() && f->second.first == 1 && countR[key] == 1)
                    pair(r, f->second.second, TTheirs::Moved);
            }
            if (!pending.empty())
                continue;
            for (const auto& [r, t] : single)
                if (!pairedR(r) && !pairedT(t))
                    pair(r, t, TTheirs::Changed);
            single.clear();
            if (pending.empty())
                break;
        }
        // An entry moves with its parent.
        for (TMaterialItem* n = R.First(); n; n = TMaterialTree::Next(n)) {
            FBase.insert(n->Tag());
            const auto state = FState.find(n->Tag());
            if ((state != FState.end() && state->second == TTheirs::Moved) || FDisplaced.count(n->Parent()->Tag()))
                FDisplaced.insert(n->Tag());
        }
    }

    // Whether they changed, moved or removed the entry read with Tag (never one of ours added since).
    bool Touched(std::uint64_t Tag) const
    {
        if (Tag == 0 || !FBase.count(Tag))
            return false;
        const auto state = FState.find(Tag);
        return state == FState.end() || state->second != TTheirs::Same || FDisplaced.count(Tag);
    }

    static TMaterialItem* Find(const std::unordered_map<std::uint64_t, TMaterialItem*>& In, std::uint64_t Tag,
                               TMaterialItem* Root)
    {
        if (Tag == 0)
            return Root;
        const auto f = In.find(Tag);
        return f == In.end() ? nullptr : f->second;
    }

    // The row in To (their Parent) for an entry going to Row of Parent (ours, Skip, the entry moved,
    // left out): right after the nearest of the entries before it that is there too, and after the
    // entries only they put there (theirs first).
    int PlaceIn(const TMaterialItem* Parent, int Row, const TMaterialItem* To, const TMaterialItem* Skip) const
    {
        // One of ours there: its tag names an entry of ours under Parent (FR follows every edit made).
        auto ours = [&](const TMaterialItem* t) {
            const auto f = FR.find(t->Tag());
            return f != FR.end() && f->second->Parent() == Parent && f->second != Skip;
        };
        int at = 0;
        for (int i = Row - 1; i >= 0; --i) {
            const TMaterialItem* before = Parent->Child(i);
            if (before == Skip)
                continue;
            if (const auto f = FT.find(before->Tag()); f != FT.end() && f->second->Parent() == To) {
                at = f->second->Index() + 1;
                break;
            }
        }
        while (at < To->ChildCount() && !ours(To->Child(at)))
            ++at;
        return at;
    }

    // Whether the subtrees hold the same entries in the same shape: nothing of theirs under ours.
    static bool SameSubtree(const TMaterialItem* A, const TMaterialItem* B)
    {
        std::vector<std::pair<const TMaterialItem*, const TMaterialItem*>> pending{{A, B}};
        while (!pending.empty()) {
            const auto [a, b] = pending.back();
            pending.pop_back();
            if (a->Tag() != b->Tag() || a->ChildCount() != b->ChildCount() || !(a->Data == b->Data))
                return false;
            for (int i = 0; i < a->ChildCount(); ++i)
                pending.emplace_back(a->Child(i), b->Child(i));
        }
        return true;
    }

    bool Apply(const TMaterialEdit& E)
    {
        switch (E.Kind) {
        case TMaterialEdit::TKind::Add: {
            TMaterialItem* parent = Find(FR, E.Parent, R.Root());
            TMaterialItem* to = Find(FT, E.Parent, T.Root());
            if (!parent || !to || Touched(E.Parent))
                return false;
            const int row = std::clamp(E.Row, 0, parent->ChildCount());
            const int at = PlaceIn(parent, row, to, nullptr);
            std::vector<std::pair<TMaterialItem*, TMaterialItem*>> made;
            for (const TMaterialEdit::TAdded& a : E.Added) {
                if (a.Parent >= int(made.size()) || a.Tag == 0 || a.Tag >= Foreign || FR.count(a.Tag))
                    return false;
                TMaterialItem* p = a.Parent < 0 ? parent : made[size_t(a.Parent)].first;
                TMaterialItem* q = a.Parent < 0 ? to : made[size_t(a.Parent)].second;
                TMaterialItem* r =
                    TMaterialsMergeAccess::Place(R, p, a.Parent < 0 ? row : p->ChildCount(), a.Data, a.Tag);
                TMaterialItem* t =
                    TMaterialsMergeAccess::Place(T, q, a.Parent < 0 ? at : q->ChildCount(), a.Data, a.Tag);
                FR.emplace(a.Tag, r);
                FT.emplace(a.Tag, t);
                made.emplace_back(r, t);
            }
            return true;
        }
        case TMaterialEdit::TKind::Remove: {
            TMaterialItem* entry = Find(FR, E.Entry, nullptr);
            TMaterialItem* there = Find(FT, E.Entry, nullptr);
            if (!entry || !there || Touched(E.Entry) || Touched(entry->Parent()->Tag()) || !SameSubtree(entry, there))
                return false;
            for (const TMaterialItem* n = entry; n && TMaterialTree::IsSelfOrAncestor(entry, n);
                 n = TMaterialTree::Next(n)) {
                FR.erase(n->Tag());
                FT.erase(n->Tag());
            }
            R.Remove(entry);
            T.Remove(there);
            return true;
        }
        case TMaterialEdit::TKind::Move: {
            TMaterialItem* entry = Find(FR, E.Entry, nullptr);
            TMaterialItem* there = Find(FT, E.Entry, nullptr);
            TMaterialItem* parent = Find(FR, E.Parent, R.Root());
            TMaterialItem* to = Find(FT, E.Parent, T.Root());
            if (!entry || !there || !parent || !to || Touched(E.Entry) || Touched(entry->Parent()->Tag()) ||
                Touched(E.Parent))
                return false;
            const int row = std::clamp(E.Row, 0, parent->ChildCount());
            const int at = PlaceIn(parent, row, to, entry);
            return R.MoveTo(entry, parent, row) && T.MoveTo(there, to, at);
        }
        }
        return false;
    }

    // Our tree's entries against the file read with our edits made: the same shape, and each entry whose
    // texts or numbers differ is changed in theirs too.
    bool ChangeEntries(const TMaterialTree& Tree)
    {
        const TMaterialItem* o = Tree.First();
        const TMaterialItem* r = R.First();
        for (; o && r; o = TMaterialTree::Next(o), r = TMaterialTree::Next(r)) {
            if (o->Tag() != r->Tag() || o->ChildCount() != r->ChildCount())
                return false;
            if (o->Data == r->Data)
                continue;
            TMaterialItem* there = Find(FT, o->Tag(), nullptr);
            if (!there || Touched(r->Parent()->Tag()))
                return false;
            // Both made the same change: it is made once.
            const bool sameChange = FState.count(o->Tag()) && FState.at(o->Tag()) == TTheirs::Changed &&
                                    !FDisplaced.count(o->Tag()) && there->Data == o->Data;
            if (Touched(o->Tag()) && !sameChange)
                return false;
            there->Data = o->Data;
        }
        return !o && !r;
    }

    TMaterialTree& R;
    TMaterialTree& T;
    std::unordered_map<std::uint64_t, TMaterialItem*> FR; // our entries by tag
    std::unordered_map<std::uint64_t, TMaterialItem*> FT; // theirs by the tag of ours they are
    std::unordered_map<std::uint64_t, TTheirs> FState;    // what they did to the entries read
    std::unordered_set<std::uint64_t> FBase;              // the entries read
    std::unordered_set<std::uint64_t> FDisplaced;         // moved, themselves or with a parent
};

// The tree the file held when Source was read or last saved, with the tags our tree gives its entries.
std::optional<TMaterialTree> SourceTree(const TMaterialsSource& Source)
{
    if (Source.Saved)
        return TMaterialsMergeAccess::Copy(*Source.Saved);
    TMaterialTree tree;
    if (Source.Exists && !MaterialsFromXml(Source.Bytes, tree))
        return std::nullopt;
    std::size_t i = 0;
    for (TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n), ++i) {
        if (i >= Source.Tags.size())
            return std::nullopt;
        TMaterialsMergeAccess::SetTag(n, Source.Tags[i]);
    }
    if (i != Source.Tags.size())
        return std::nullopt;
    return tree;
}

std::vector<std::uint64_t> TagsOf(const TMaterialTree& Tree)
{
    std::vector<std::uint64_t> tags;
    for (const TMaterialItem* n = Tree.First(); n; n = TMaterialTree::Next(n))
        tags.push_back(n->Tag());
    return tags;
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
    if (Source) {
        // Read to be saved: what a save writes of each entry is made now, so that the save makes anew
        // only what was edited.
        *Source = std::move(read);
        Source->Tags = TagsOf(Tree);
        TMaterialsFileAccess::Remember(Tree, qsizetype(Source->Tags.size()), Source->Bytes.size());
        Source->Edits = Tree.Edits().size();
    }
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
        // A tree that took in another's changes before lacks them: it is merged again whatever the file.
        const bool unchanged = !Source->Saved && Source->Exists && FileHolds(FileName, Source->Bytes);
        TMaterialsSource now;
        QString why;
        if (!unchanged && !ReadSource(FileName, now, why))
            return fail(why);
        if (!unchanged && (Source->Saved || now.Exists != Source->Exists || now.Bytes != Source->Bytes)) {
            const QString conflict = QStringLiteral("после открытия библиотеки файл изменён другим пользователем, и "
                                                    "его изменения касаются тех же записей, что и ваши; ваши "
                                                    "изменения не сохранены");
            if (Source->Exists && !now.Exists)
                return fail(conflict);
            TMaterialTree theirs;
            QString error;
            if (now.Exists && !MaterialsFromXml(now.Bytes, theirs, &error))
                return fail(QStringLiteral("после открытия библиотеки файл изменён и теперь содержит ошибку (%1); "
                                           "ваши изменения не сохранены")
                                .arg(error));
            std::optional<TMaterialTree> read = SourceTree(*Source);
            if (!read)
                return fail(QStringLiteral("прочитанный ранее текст файла не читается снова"));
            if (!TEntryMerge(*read, theirs).Run(Tree, Source->Edits))
                return fail(conflict);
            merged = std::move(theirs);
        }
    }
    const TMaterialTree& written = merged ? *merged : Tree;
    // The bytes go to the file in pieces as they are made, so that the disk writes while the rest is made.
    constexpr qsizetype Piece = 256 * 1024;
    // The tags of what is written, when that is our tree (after a merge the tree stands for itself).
    std::vector<std::uint64_t> tags;
    if (Source && !merged)
        tags.reserve(Source->Tags.size());
    safefile::Writer file(FileName);
    // What is written is kept for the next save's check.
    TXmlOut out(Source ? Source->Bytes.size() + Piece : 0, &file, Piece, Source != nullptr);
    WriteLibrary(written, out, Source && !merged ? &tags : nullptr);
    out.Flush();
    const QString error = file.Commit();
    if (!error.isEmpty())
        return fail(error);
    if (Source) {
        Source->Exists = true;
        Source->Bytes = out.Take();
        Source->Edits = Tree.Edits().size();
        Source->Tags.clear();
        Source->Saved.reset();
        if (merged)
            Source->Saved = std::make_shared<const TMaterialTree>(TMaterialsMergeAccess::Copy(Tree));
        else
            Source->Tags = std::move(tags);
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
