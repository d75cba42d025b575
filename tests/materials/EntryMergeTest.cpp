// Two users edit one library and save it, the other first: what we did to entries (added, changed,
// removed, moved) is done to the file the other saved, or, where it meets what the other did to the same
// entry or its parent, our save is refused and the other's file stays. Nothing is doubled, put
// elsewhere or brought back.

#include "settings/MaterialsLibrary.h"

#include "materials/GroupsLibrary.h"
#include "support/FileBytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

namespace {

using materialstest::Find;
using materialstest::Groups;

// The tree as names, one per node, dots for depth, a comment in braces.
QString Dump(const TMaterialTree& tree)
{
    QStringList out;
    for (const TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n))
        out << QString(n->Depth(), u'.') + n->Data.ATLeft +
                   (n->Data.AComment.isEmpty() ? QString() : u'{' + n->Data.AComment + u'}');
    return out.join(u' ');
}

using Edit = std::function<void(TMaterialTree&)>;

Edit Add(const char* parent, int row, const char* name)
{
    return [=](TMaterialTree& t) { t.InsertAt(Find(t, QString::fromUtf8(parent)), row, {QString::fromUtf8(name)}); };
}
Edit Comment(const char* name, const char* text)
{
    return [=](TMaterialTree& t) { Find(t, QString::fromUtf8(name))->Data.AComment = QString::fromUtf8(text); };
}
Edit Remove(const char* name)
{
    return [=](TMaterialTree& t) { t.Remove(Find(t, QString::fromUtf8(name))); };
}
Edit Move(const char* name, const char* parent, int row)
{
    return [=](TMaterialTree& t) {
        ASSERT_TRUE(t.MoveTo(Find(t, QString::fromUtf8(name)), Find(t, QString::fromUtf8(parent)), row));
    };
}
Edit Copy(const char* name, const char* parent, int row)
{
    return
        [=](TMaterialTree& t) { t.CopyTo(Find(t, QString::fromUtf8(name)), Find(t, QString::fromUtf8(parent)), row); };
}

const char* const Refused = "refused";

// Both users read Base; they edit and save first, then we edit and save. The file afterwards, or
// nothing when our save was refused (then the file is exactly theirs and the reason is told).
std::optional<QString> BothSave(const TMaterialTree& base, const std::vector<Edit>& theirs,
                                const std::vector<Edit>& ours)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Materials.xml"));
    EXPECT_TRUE(SaveMaterials(file, base));
    TMaterialTree mine, other;
    TMaterialsSource mineRead, otherRead;
    LoadMaterials(file, mine, &mineRead);
    LoadMaterials(file, other, &otherRead);
    for (const Edit& e : theirs)
        e(other);
    EXPECT_TRUE(SaveMaterials(file, other, nullptr, &otherRead));
    const QByteArray theirBytes = testsupport::Read(file);
    for (const Edit& e : ours)
        e(mine);
    QString error;
    if (!SaveMaterials(file, mine, &error, &mineRead)) {
        EXPECT_TRUE(error.contains(QStringLiteral("изменён другим пользователем"))) << error.toStdString();
        EXPECT_EQ(testsupport::Read(file), theirBytes);
        return std::nullopt;
    }
    TMaterialTree back;
    LoadMaterials(file, back);
    EXPECT_EQ(mineRead.Bytes, testsupport::Read(file));
    return Dump(back);
}

TEST(EntryMerge, EditsOfBothUsers)
{
    struct Case {
        const char* what;
        Edit theirs, ours;
        const char* result; // the file afterwards, or Refused
    } cases[] = {
        {"both move one group", Move("Бронзы", "", 0), Move("Бронзы", "", 1), Refused},
        {"they move an entry to another group, we to a third", Move("Ст3", "Чугуны", 2), Move("Ст3", "Бронзы", 1),
         Refused},
        {"they move the only entry of a group away, we add to the group", Move("БрАЖ", "Чугуны", 2),
         Add("Бронзы", 1, "БрОЦС"), "Стали .Ст3 .Ст5 Чугуны .СЧ20 .ВЧ50 .БрАЖ Бронзы .БрОЦС"},
        {"they remove an entry, we move it", Remove("Ст3"), Move("Ст3", "Бронзы", 1), Refused},
        {"comments of two entries of one group", Comment("Ст3", "их"), Comment("Ст5", "наше"),
         "Стали .Ст3{их} .Ст5{наше} Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ"},
        {"they add to a group we remove", Add("Стали", 2, "Ст10"), Remove("Стали"), Refused},
        {"they change an entry of a group we remove", Comment("Ст5", "их"), Remove("Стали"), Refused},
        {"they move an entry out of a group we remove", Move("БрАЖ", "Стали", 0), Remove("Бронзы"), Refused},
        {"each removes another entry", Remove("СЧ20"), Remove("Бронзы"), "Стали .Ст3 .Ст5 Чугуны .ВЧ50"},
        {"both remove one entry", Remove("ВЧ50"), Remove("ВЧ50"), Refused},
        {"they move an entry, we change another", Move("Ст5", "Бронзы", 0), Comment("СЧ20", "наше"),
         "Стали .Ст3 Чугуны .СЧ20{наше} .ВЧ50 Бронзы .Ст5 .БрАЖ"},
        {"they add to a group, we move an entry to its end", Add("Бронзы", 0, "БрОФ"), Move("Ст3", "Бронзы", 1),
         "Стали .Ст5 Чугуны .СЧ20 .ВЧ50 Бронзы .БрОФ .БрАЖ .Ст3"},
        {"they change a group, we add to it", Comment("Чугуны", "их"), Add("Чугуны", 2, "СЧ30"), Refused},
        {"they change a group, we change an entry of it", Comment("Чугуны", "их"), Comment("ВЧ50", "наше"), Refused},
        {"they move a group into another, we change an entry of it", Move("Чугуны", "Бронзы", 1),
         Comment("ВЧ50", "наше"), Refused},
        {"they move a group into another, we add to it", Move("Чугуны", "Бронзы", 0), Add("Чугуны", 0, "СЧ10"),
         Refused},
        {"they move a group, we change an entry of another", Move("Бронзы", "", 0), Comment("Ст3", "наше"),
         "Бронзы .БрАЖ Стали .Ст3{наше} .Ст5 Чугуны .СЧ20 .ВЧ50"},
        {"they move a group, we add at the end", Move("Чугуны", "", 0), Add("", 3, "Латуни"),
         "Чугуны .СЧ20 .ВЧ50 Стали .Ст3 .Ст5 Бронзы .БрАЖ Латуни"},
        {"both add at one place: theirs first", Add("", 3, "Латуни"), Add("", 3, "Алюминий"),
         "Стали .Ст3 .Ст5 Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ Латуни Алюминий"},
        {"both add first in a group: theirs first", Add("Чугуны", 0, "СЧ15"), Add("Чугуны", 0, "СЧ10"),
         "Стали .Ст3 .Ст5 Чугуны .СЧ15 .СЧ10 .СЧ20 .ВЧ50 Бронзы .БрАЖ"},
        {"both make one change", Comment("Ст5", "одно"), Comment("Ст5", "одно"),
         "Стали .Ст3 .Ст5{одно} Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ"},
        {"both change one entry", Comment("Ст5", "их"), Comment("Ст5", "наше"), Refused},
        {"we copy a group whose entry they change: the copy is ours", Comment("Ст3", "их"), Copy("Стали", "Бронзы", 1),
         "Стали .Ст3{их} .Ст5 Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ .Стали ..Ст3 ..Ст5"},
        {"they add a twin of the entry we change", Copy("Ст3", "Стали", 2), Comment("Ст3", "наше"), Refused},
        {"we move a group into one whose entry they change", Comment("СЧ20", "их"), Move("Бронзы", "Чугуны", 2),
         "Стали .Ст3 .Ст5 Чугуны .СЧ20{их} .ВЧ50 .Бронзы ..БрАЖ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> saved = BothSave(Groups(), {c.theirs}, {c.ours});
        EXPECT_EQ(saved.value_or(QString::fromUtf8(Refused)).toStdString(), c.result);
    }
}

// Our edits one after another, of entries we added, moved and changed ourselves, over theirs.
TEST(EntryMerge, ASeriesOfOurEditsOverTheirs)
{
    const std::optional<QString> saved =
        BothSave(Groups(), {Add("Стали", 0, "Ст0"), Remove("БрАЖ"), Comment("Чугуны", "их")},
                 {Add("", 3, "Латуни"), Add("Латуни", 0, "Л63"), Comment("Л63", "наше"), Move("Ст5", "Латуни", 1),
                  Comment("Ст5", "наше"), Add("Латуни", 0, "ЛС59"), Remove("ЛС59"), Move("Латуни", "", 0)});
    EXPECT_EQ(saved.value_or(QString::fromUtf8(Refused)).toStdString(),
              "Латуни .Л63{наше} .Ст5{наше} Стали .Ст0 .Ст3 Чугуны{их} .СЧ20 .ВЧ50 Бронзы");
}

// A second save of the same tree after one that took in another's changes keeps them.
TEST(EntryMerge, ASecondSaveKeepsWhatTheFirstTookIn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Materials.xml"));
    ASSERT_TRUE(SaveMaterials(file, Groups()));
    TMaterialTree mine, other;
    TMaterialsSource mineRead, otherRead;
    LoadMaterials(file, mine, &mineRead);
    LoadMaterials(file, other, &otherRead);
    Add("Бронзы", 1, "БрОЦС")(other);
    ASSERT_TRUE(SaveMaterials(file, other, nullptr, &otherRead));
    Comment("Ст3", "наше")(mine);
    ASSERT_TRUE(SaveMaterials(file, mine, nullptr, &mineRead));
    Add("Стали", 2, "Ст10")(mine);
    ASSERT_TRUE(SaveMaterials(file, mine, nullptr, &mineRead));
    ASSERT_TRUE(SaveMaterials(file, mine, nullptr, &mineRead));
    TMaterialTree back;
    LoadMaterials(file, back);
    EXPECT_EQ(Dump(back).toStdString(), "Стали .Ст3{наше} .Ст5 .Ст10 Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ .БрОЦС");
}

// ---- Random pairs of edits ----

// One edit named by the entries it touches, made on any tree that holds them.
struct RandomEdit {
    enum Kind { Add, Change, Remove, Move } kind;
    QString entry;  // Change, Remove, Move: the entry; Add: the new one's name
    QString parent; // Add, Move: where it goes (empty: the top)
    int row = 0;    // there, in the tree the edit was chosen on (Move: counted before the move)
    QString text;   // Change: the comment

    QString Describe() const
    {
        static const char* const names[] = {"add", "change", "remove", "move"};
        return QStringLiteral("%1 %2 to %3 at %4").arg(QLatin1StringView(names[kind]), entry, parent).arg(row);
    }
};

// An edit of an entry chosen at random in Tree.
RandomEdit Choose(TMaterialTree& tree, std::mt19937& random, const QString& tag)
{
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<TMaterialItem*> all;
    for (TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n))
        all.push_back(n);
    RandomEdit e{RandomEdit::Kind(pick(4)), {}, {}, 0, {}};
    if (all.empty())
        e.kind = RandomEdit::Add;
    if (e.kind == RandomEdit::Add || e.kind == RandomEdit::Move) {
        TMaterialItem* entry = all.empty() ? nullptr : all[size_t(pick(int(all.size())))];
        std::vector<TMaterialItem*> parents{tree.Root()};
        for (TMaterialItem* n : all)
            if (e.kind == RandomEdit::Add || !TMaterialTree::IsSelfOrAncestor(entry, n))
                parents.push_back(n);
        TMaterialItem* parent = parents[size_t(pick(int(parents.size())))];
        e.parent = parent == tree.Root() ? QString() : parent->Data.ATLeft;
        e.row = pick(parent->ChildCount() + 1);
        e.entry = e.kind == RandomEdit::Add ? tag : entry->Data.ATLeft;
        return e;
    }
    e.entry = all[size_t(pick(int(all.size())))]->Data.ATLeft;
    e.text = tag;
    return e;
}

void Make(const RandomEdit& e, TMaterialTree& tree)
{
    switch (e.kind) {
    case RandomEdit::Add:
        tree.InsertAt(Find(tree, e.parent), e.row, {e.entry});
        break;
    case RandomEdit::Change:
        Find(tree, e.entry)->Data.AComment = e.text;
        break;
    case RandomEdit::Remove:
        tree.Remove(Find(tree, e.entry));
        break;
    case RandomEdit::Move:
        tree.MoveTo(Find(tree, e.entry), Find(tree, e.parent), e.row);
        break;
    }
}

// The names of the entry and its ancestors.
QStringList Line(TMaterialTree& tree, const QString& name)
{
    QStringList line;
    for (const TMaterialItem* n = Find(tree, name); n && n->Parent(); n = n->Parent())
        line << n->Data.ATLeft;
    return line;
}

QStringList Subtree(TMaterialTree& tree, const QString& name)
{
    QStringList names;
    const TMaterialItem* top = Find(tree, name);
    for (const TMaterialItem* n = top; n && TMaterialTree::IsSelfOrAncestor(top, n); n = TMaterialTree::Next(n))
        names << n->Data.ATLeft;
    return names;
}

bool Meets(const QStringList& a, const QStringList& b)
{
    for (const QString& s : a)
        if (b.contains(s))
            return true;
    return false;
}

// Our edit made in memory on the tree their edit made, each entry known by its name: an entry added or
// moved goes right after the nearest entry before it in our tree that is there too, and after what
// they alone put there.
void MakeOver(const RandomEdit& e, TMaterialTree& base, TMaterialTree& tree)
{
    if (e.kind != RandomEdit::Add && e.kind != RandomEdit::Move) {
        Make(e, tree);
        return;
    }
    TMaterialItem* ourParent = Find(base, e.parent);
    QStringList ours;
    for (int i = 0; i < ourParent->ChildCount(); ++i)
        if (ourParent->Child(i)->Data.ATLeft != e.entry)
            ours << ourParent->Child(i)->Data.ATLeft;
    TMaterialItem* parent = Find(tree, e.parent);
    int at = 0;
    for (int i = std::min(e.row, ourParent->ChildCount()) - 1; i >= 0; --i) {
        const QString before = ourParent->Child(i)->Data.ATLeft;
        const TMaterialItem* there = Find(tree, before);
        if (before != e.entry && there && there->Parent() == parent) {
            at = there->Index() + 1;
            break;
        }
    }
    while (at < parent->ChildCount() && !ours.contains(parent->Child(at)->Data.ATLeft))
        ++at;
    if (e.kind == RandomEdit::Add)
        tree.InsertAt(parent, at, {e.entry});
    else
        tree.MoveTo(Find(tree, e.entry), parent, at);
}

// Random pairs of edits, theirs and ours, of a random library: each pair that touches entries apart is
// merged, and each merge gives what the two edits give made one after the other in memory; a pair that
// meets (one of our entries or parents is one they changed, moved or removed, or we remove what they
// changed something under) is refused. Pairs about entries next to one they moved among its siblings
// may go either way: which of two swapped entries moved is not to be told from the files.
TEST(EntryMerge, RandomPairsAgreeWithTheEditsMadeInMemory)
{
    std::mt19937 random(56);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int merged = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        TMaterialTree base;
        int count = 0;
        std::vector<TMaterialItem*> all{nullptr};
        for (int i = 0, n = 3 + pick(8); i < n; ++i) {
            TMaterialItem* parent = all[size_t(pick(int(all.size())))];
            all.push_back(base.InsertAt(parent, pick((parent ? parent->ChildCount() : base.TopCount()) + 1),
                                        {QStringLiteral("М%1").arg(++count)}));
        }
        TMaterialTree their;
        ASSERT_TRUE(MaterialsFromXml(MaterialsToXml(base), their));
        const RandomEdit theirs = Choose(their, random, QStringLiteral("их"));
        TMaterialTree our;
        ASSERT_TRUE(MaterialsFromXml(MaterialsToXml(base), our));
        const RandomEdit ours = Choose(our, random, QStringLiteral("наше"));
        SCOPED_TRACE(
            (Dump(base) + QStringLiteral(" | их: ") + theirs.Describe() + QStringLiteral(" | наше: ") + ours.Describe())
                .toStdString());

        // What their edit touches, named in the tree read.
        QStringList changed, removed, movedAway, movedAmong, under;
        TMaterialTree read;
        ASSERT_TRUE(MaterialsFromXml(MaterialsToXml(base), read));
        switch (theirs.kind) {
        case RandomEdit::Add:
            under = Line(read, theirs.parent);
            break;
        case RandomEdit::Change:
            changed << theirs.entry;
            under = Line(read, theirs.entry);
            break;
        case RandomEdit::Remove:
            removed = Subtree(read, theirs.entry);
            under = Line(read, theirs.entry);
            break;
        case RandomEdit::Move: {
            const TMaterialItem* entry = Find(read, theirs.entry);
            const QString from = entry->Parent() == read.Root() ? QString() : entry->Parent()->Data.ATLeft;
            if (from == theirs.parent) {
                movedAmong = Subtree(read, from);
                if (from.isEmpty())
                    for (const TMaterialItem* n = read.First(); n; n = TMaterialTree::Next(n))
                        movedAmong << n->Data.ATLeft;
            } else {
                movedAway = Subtree(read, theirs.entry);
            }
            under = Line(read, theirs.entry) + Line(read, theirs.parent);
            break;
        }
        }
        // What our edit needs untouched: its entry with its ancestors, and where it goes with its ancestors.
        QStringList needed = ours.kind == RandomEdit::Add ? Line(read, ours.parent) : Line(read, ours.entry);
        if (ours.kind == RandomEdit::Move)
            needed += Line(read, ours.parent);
        const QString ourEntryParent = ours.kind == RandomEdit::Add || !Find(read, ours.entry)->Parent()->Parent()
                                           ? QString()
                                           : Find(read, ours.entry)->Parent()->Data.ATLeft;
        QStringList ownOrParents;
        if (ours.kind != RandomEdit::Add)
            ownOrParents << ours.entry;
        if (!ourEntryParent.isEmpty())
            ownOrParents << ourEntryParent;
        if (ours.kind != RandomEdit::Change && !ours.parent.isEmpty())
            ownOrParents << ours.parent;
        // An edit that leaves the file as it was touches nothing.
        TMaterialTree edited;
        ASSERT_TRUE(MaterialsFromXml(MaterialsToXml(base), edited));
        Make(theirs, edited);
        const bool touches = MaterialsToXml(edited) != MaterialsToXml(read);
        const bool meets =
            touches && (Meets(needed, removed) || Meets(needed, movedAway) || Meets(ownOrParents, changed) ||
                        (ours.kind == RandomEdit::Remove && Meets(Subtree(read, ours.entry), under)));
        const bool either = touches && Meets(needed, movedAmong);

        const std::optional<QString> saved =
            BothSave(base, {[&](TMaterialTree& t) { Make(theirs, t); }}, {[&](TMaterialTree& t) { Make(ours, t); }});
        if (!saved) {
            ++refused;
            EXPECT_TRUE(meets || either);
            continue;
        }
        ++merged;
        EXPECT_FALSE(meets);
        MakeOver(ours, read, edited);
        EXPECT_EQ(saved->toStdString(), Dump(edited).toStdString());
    }
    // Both ways are taken often.
    EXPECT_GT(merged, 100);
    EXPECT_GT(refused, 50);
}

} // namespace
