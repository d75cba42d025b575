#pragma once
// The materials library: a tree of material designations kept in "Materials.xml" beside the library.
// An entry is one line (ATLeft) or a three-line record: left part, an upper and a lower part stacked
// over each other, and a right part. Entries nest without limit; those without children are the
// materials that the settings count. No widget header here: the editor's form only moves values
// between its controls and this tree.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The data of one entry.
struct TMaterialNode {
    QString ATLeft;
    QString ATUp;
    QString ATDown;
    QString ATRight;
    QString AComment;
    double AHeight = 3.0;
    double AWidth = 0.8;

    bool Stacked() const { return !ATUp.isEmpty() || !ATDown.isEmpty(); }
    bool operator==(const TMaterialNode&) const = default;
};

inline constexpr double MaterialDefaultHeight = 3.0;
inline constexpr double MaterialDefaultWidth = 0.8;
inline constexpr char16_t MaterialsFileName[] = u"Materials.xml";

// What a save writes of the entries' texts, made when a library is read to be saved (MaterialsLibrary.cpp).
struct TMaterialWritten;
struct TMaterialWrittenEntry;

// One node of the tree; the tree owns every node, a node knows its parent (null at the top).
class TMaterialItem {
public:
    TMaterialNode Data;

    // Names the entry for the tree's record of edits: unique in its tree, kept through moves; 0 is the root.
    std::uint64_t Tag() const { return FTag; }

    TMaterialItem* Parent() const { return FParent; }
    int ChildCount() const { return int(FChildren.size()); }
    TMaterialItem* Child(int Index) const { return FChildren[size_t(Index)].get(); }
    // The place among the parent's children (or the top-level entries).
    int Index() const { return FIndex; }
    int Depth() const;

private:
    friend class TMaterialTree;
    friend struct TMaterialsMergeAccess;
    friend struct TMaterialsFileAccess;
    TMaterialItem* FParent = nullptr;
    int FIndex = 0;
    std::uint64_t FTag = 0;
    std::vector<std::unique_ptr<TMaterialItem>> FChildren;
    // The entry's texts as a save writes them, made when the tree was read to be saved.
    const TMaterialWrittenEntry* FWritten = nullptr;
};

// Where a node goes relative to a target node: before it, after it, as its first or its last child.
enum class TMaterialAttach { Before, After, FirstChild, LastChild };

// One change of the tree's shape as the tree records it, so that a save over a file another user
// changed meanwhile can make the same change there. Entries are named by their tags (0: the root).
// Changes of an entry's texts and numbers are not recorded: the save finds them by comparing entries.
struct TMaterialEdit {
    enum class TKind { Add, Remove, Move };
    // An added entry: its parent is the one at that place in Added, or, for -1, Parent.
    struct TAdded {
        int Parent = -1;
        std::uint64_t Tag = 0;
        TMaterialNode Data;
    };
    TKind Kind = TKind::Add;
    std::uint64_t Entry = 0;   // Remove, Move: the entry with its subtree
    std::uint64_t Parent = 0;  // Add, Move: where it goes
    int Row = 0;               // Add, Move: the row there (Move: counted before the move)
    std::vector<TAdded> Added; // Add: the entries added, each after its parent
};

class TMaterialTree {
public:
    TMaterialTree();
    ~TMaterialTree(); // without recursion: a tree may be thousands of levels deep
    TMaterialTree(const TMaterialTree&) = delete;
    TMaterialTree& operator=(const TMaterialTree&) = delete;
    TMaterialTree(TMaterialTree&&) noexcept;
    TMaterialTree& operator=(TMaterialTree&&) noexcept;

    // The top-level entries are the children of an invisible root.
    TMaterialItem* Root() const { return FRoot.get(); }
    int TopCount() const { return FRoot->ChildCount(); }
    bool IsEmpty() const { return FRoot->ChildCount() == 0; }
    // Removes every entry and forgets the record of edits: a tree made anew.
    void Clear();

    // The first entry in tree order (null when empty) and the one after Item: each node before its
    // children, children before the next sibling.
    TMaterialItem* First() const;
    static TMaterialItem* Next(const TMaterialItem* Item);
    // Entries without children.
    int LeafCount() const;
    int NodeCount() const;
    // The levels of the deepest entry: 0 when empty, 1 for top-level entries only.
    int Levels() const;

    // Inserts a node with Data relative to Target (null: relative to the root, where Before and
    // FirstChild put it first, After and LastChild last).
    TMaterialItem* Insert(TMaterialItem* Target, TMaterialAttach Mode, const TMaterialNode& Data);
    // Inserts under Parent (null: the root) at Row.
    TMaterialItem* InsertAt(TMaterialItem* Parent, int Row, const TMaterialNode& Data);
    // Deletes the node with its subtree.
    void Remove(TMaterialItem* Item);
    // Moves the node with its subtree under Parent (null: the root) to Row, counted before the move.
    // False when Parent is the node or lies inside its subtree.
    bool MoveTo(TMaterialItem* Item, TMaterialItem* Parent, int Row);
    // A copy of the node's subtree (every node with its own data) under Parent at Row.
    TMaterialItem* CopyTo(const TMaterialItem* Item, TMaterialItem* Parent, int Row);

    // Whether Ancestor is Item or one of its ancestors.
    static bool IsSelfOrAncestor(const TMaterialItem* Ancestor, const TMaterialItem* Item);

    // The changes of shape made since the tree was made, read or cleared.
    const std::vector<TMaterialEdit>& Edits() const { return FEdits; }

private:
    friend struct TMaterialsMergeAccess;
    friend struct TMaterialsFileAccess;
    friend bool MaterialsFromXml(const QByteArray& Bytes, TMaterialTree& Tree, QString* Error);
    static void Renumber(TMaterialItem* Parent, int From);
    // Adds a node without recording it.
    TMaterialItem* Place(TMaterialItem* Parent, int Row, const TMaterialNode& Data, std::uint64_t Tag = 0);
    std::unique_ptr<TMaterialItem> FRoot;
    std::uint64_t FLastTag = 0;
    std::vector<TMaterialEdit> FEdits;
    // Made when the tree is read to be saved, so that a save makes anew only the texts edited since.
    std::unique_ptr<const TMaterialWritten> FWritten;
};

// ---- The file ----

// The text with every character that XML 1.0 cannot hold (the control characters but tab, line feed
// and carriage return; U+FFFE and U+FFFF) turned into a space; the same text when it holds none.
QString KeepXmlChars(const QString& Text);

// The file's bytes: UTF-8, the document element "MaterialsTree-1.0" holding one "Item" per entry with
// the attributes TL, TU, TD, TR, DP, H and W, in that order; numbers in the user's decimal format;
// indented by two blanks a level (a tree deeper than 64 levels is written without indentation).
// Tab, line feed and carriage return are written as references; other characters XML 1.0 cannot hold
// as spaces, and half a surrogate pair as U+FFFD.
QByteArray MaterialsToXml(const TMaterialTree& Tree);
// Reads the bytes into Tree (cleared first), parsed by pugixml. Every child element is an entry whatever
// its name; a missing attribute is empty, a character XML 1.0 cannot hold reads as a space, and H or W
// that does not read as a finite number gives 3.0 or 0.8 (either decimal separator reads). False with
// Error set (the parser's place and reason) when the bytes are no well-formed XML; Tree is then empty.
bool MaterialsFromXml(const QByteArray& Bytes, TMaterialTree& Tree, QString* Error = nullptr);

// What a library was read from: the file's bytes, or no file, with what a save over another user's
// save needs to know of the tree read. A save compares the bytes with the file as it is then.
struct TMaterialsSource {
    bool Exists = false;
    QByteArray Bytes;
    std::vector<std::uint64_t> Tags; // of the entries the bytes hold, in tree order
    std::size_t Edits = 0;           // the tree's edits the bytes already hold
    // After a save that took in another user's changes the tree lacks them: the tree as it was then,
    // which the file holds with those changes, stands for the bytes.
    std::shared_ptr<const TMaterialTree> Saved;
};

// Reads FileName (into Source too, when given); a missing file is no error. Throws
// automation::Exception naming the file and the parser's place when it cannot be read or is no
// well-formed XML.
void LoadMaterials(const QString& FileName, TMaterialTree& Tree, TMaterialsSource* Source = nullptr);
// Replaces FileName whole through a synced temporary copy in the same folder, so the old file stays
// as it was when the save fails; false with Error set to the reason. With Source (what Tree was read
// from), a file changed since is not overwritten: it is read again, and what was done to Tree since
// (entries added, changed, removed and moved) is done to it. An edit of an entry, or under a parent,
// that the other save changed, moved or removed refuses the save, saying so, and the file stays as
// the other left it; so does a removal of an entry the other changed anything under. The check and
// the replacement are one step for every process saving this way; Source then holds what was written.
bool SaveMaterials(const QString& FileName, const TMaterialTree& Tree, QString* Error = nullptr,
                   TMaterialsSource* Source = nullptr);

// ---- Search ----

// The allowed edit distance for a search text of Length characters: the whole part of Length x 0.2
// + 0.5 (1 for 4 to 7 characters, 2 for 8 to 12, ...).
int MaterialDistanceLimit(qsizetype Length);

// Whether the entry matches the search text Pattern (already trimmed): one of its four parts contains
// it (any case), or, with Typos and Pattern of four characters or more, one of them, trimmed, is
// closer to it than the limit by edit distance.
bool MaterialMatches(const TMaterialNode& Node, const QString& Pattern, bool Typos);
// The first entry from Start on (tree order) that matches; null when none.
TMaterialItem* FindMaterial(TMaterialItem* Start, const QString& Pattern, bool Typos);

// The first entry whose four parts, trimmed and joined, are close to the designation given (the
// entry the picker opens on); null when the four parts are empty or nothing matches.
TMaterialItem* BestMaterialMatch(const TMaterialTree& Tree, const QString& Left, const QString& Up, const QString& Down,
                                 const QString& Right);

// ---- The title block's text ----

// The MText of a designation: empty for four empty parts, Left + Right when Up and Down are empty,
// otherwise "\A1;" + Left + "\S" + Up + separator + Down + ";" + Right, the separator "^" for
// StackIndex 0, "#" for 2 and "/" for every other value.
QString BuildMaterialMText(const QString& Left, const QString& Up, const QString& Down, const QString& Right,
                           std::uint8_t StackIndex);
