// One materials library saved by two users: a save finds the other's save made since the library was
// read, takes it in and makes its own changes on top, or refuses its own with the reason; nothing is
// dropped without a word.

#include "settings/MaterialsLibrary.h"

#include "materials/GroupsLibrary.h"
#include "support/FileBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <random>
#include <string>

namespace {

using materialstest::Find;
using materialstest::Groups;

// The library on disk as names, one per node, dots for depth.
QString Names(const TMaterialTree& tree)
{
    QStringList out;
    for (const TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n))
        out << QString(n->Depth(), u'.') + n->Data.ATLeft;
    return out.join(u' ');
}

QString NamesIn(const QString& file)
{
    TMaterialTree tree;
    LoadMaterials(file, tree);
    return Names(tree);
}

const char* const Refused = "refused";

TEST(SharedLibrary, AnotherSaveMadeSinceIsTakenInOrOursIsRefused)
{
    using Edit = std::function<void(TMaterialTree&)>;
    auto add = [](const char* where, const char* name) -> Edit {
        return
            [=](TMaterialTree& t) { t.Insert(Find(t, where), TMaterialAttach::LastChild, {QString::fromUtf8(name)}); };
    };
    auto comment = [](const char* where, const char* text) -> Edit {
        return [=](TMaterialTree& t) { Find(t, where)->Data.AComment = QString::fromUtf8(text); };
    };
    auto remove = [](const char* where) -> Edit { return [=](TMaterialTree& t) { t.Remove(Find(t, where)); }; };
    struct Case {
        const char* what;
        Edit theirs, ours;
        const char* result; // the names on disk afterwards, or Refused (the file as they left it)
    } cases[] = {
        {"each adds to another group", add("Стали", "Ст10"), add("Бронзы", "БрОЦС"),
         "Стали .Ст3 .Ст5 .Ст10 Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ .БрОЦС"},
        {"both add at one place: theirs first", add("Чугуны", "СЧ15"), add("Чугуны", "СЧ25"),
         "Стали .Ст3 .Ст5 Чугуны .СЧ20 .ВЧ50 .СЧ15 .СЧ25 Бронзы .БрАЖ"},
        {"they delete one entry, we change another", remove("СЧ20"), comment("БрАЖ", "литейная"),
         "Стали .Ст3 .Ст5 Чугуны .ВЧ50 Бронзы .БрАЖ"},
        {"they move a group, we change an entry of another",
         [](TMaterialTree& t) { t.MoveTo(Find(t, "Бронзы"), nullptr, 0); }, comment("Ст3", "x"),
         "Бронзы .БрАЖ Стали .Ст3 .Ст5 Чугуны .СЧ20 .ВЧ50"},
        {"both make the same change", comment("Ст5", "одно"), comment("Ст5", "одно"),
         "Стали .Ст3 .Ст5 Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ"},
        {"both change one entry", comment("Ст5", "их"), comment("Ст5", "наше"), Refused},
        {"we add to an entry they changed", comment("ВЧ50", "их"), add("ВЧ50", "ВЧ60"), Refused},
        {"we add to a group they deleted", remove("Чугуны"), add("Чугуны", "СЧ30"), Refused},
        {"they delete the entry we change", remove("Ст3"), comment("Ст3", "наше"), Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Materials.xml"));
        ASSERT_TRUE(SaveMaterials(file, Groups()));
        TMaterialTree mine, other;
        TMaterialsSource mineRead, otherRead;
        LoadMaterials(file, mine, &mineRead);
        LoadMaterials(file, other, &otherRead);
        c.theirs(other);
        ASSERT_TRUE(SaveMaterials(file, other, nullptr, &otherRead));
        const QByteArray theirs = testsupport::Read(file);
        c.ours(mine);
        QString error;
        const bool saved = SaveMaterials(file, mine, &error, &mineRead);
        if (c.result == Refused) {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(error.contains(QStringLiteral("изменён другим пользователем"))) << error.toStdString();
            EXPECT_EQ(testsupport::Read(file), theirs);
            continue;
        }
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(NamesIn(file), QString::fromUtf8(c.result));
        // Both changes of the texts are there: ours on top of theirs.
        TMaterialTree back;
        LoadMaterials(file, back);
        for (const TMaterialTree* changed : {&other, &mine})
            for (const TMaterialItem* n = changed->First(); n; n = TMaterialTree::Next(n))
                if (!n->Data.AComment.isEmpty()) {
                    const TMaterialItem* there = Find(back, n->Data.ATLeft.toUtf8().constData());
                    ASSERT_NE(there, nullptr) << n->Data.ATLeft.toStdString();
                    EXPECT_EQ(there->Data.AComment, n->Data.AComment);
                }
        // What was written is what the next save compares with.
        EXPECT_EQ(mineRead.Bytes, testsupport::Read(file));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Materials.xml")});
    }
}

TEST(SharedLibrary, AFileCreatedRemovedOrDamagedSinceReading)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Materials.xml"));
    // No file when both opened the library: both first entries are kept.
    TMaterialTree mine, other;
    TMaterialsSource mineRead, otherRead;
    LoadMaterials(file, mine, &mineRead);
    LoadMaterials(file, other, &otherRead);
    EXPECT_FALSE(mineRead.Exists);
    other.Insert(nullptr, TMaterialAttach::LastChild, {"их"});
    mine.Insert(nullptr, TMaterialAttach::LastChild, {"наше"});
    ASSERT_TRUE(SaveMaterials(file, other, nullptr, &otherRead));
    QString error;
    ASSERT_TRUE(SaveMaterials(file, mine, &error, &mineRead)) << error.toStdString();
    EXPECT_EQ(NamesIn(file), QStringLiteral("их наше"));

    // The file removed since: a change we cannot make on top of it.
    LoadMaterials(file, mine, &mineRead);
    mine.Insert(nullptr, TMaterialAttach::LastChild, {"ещё"});
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(SaveMaterials(file, mine, &error, &mineRead));
    EXPECT_TRUE(error.contains(QStringLiteral("изменён другим пользователем"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));

    // The file damaged since: refused with the file's error, the file left as it is.
    mineRead = {};
    ASSERT_TRUE(SaveMaterials(file, mine, &error, &mineRead));
    mine.Insert(nullptr, TMaterialAttach::LastChild, {"последнее"});
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<MaterialsTree-1.0>\n<Item TL=\"x\">\n</MaterialsTree-1.0>\n");
    }
    const QByteArray damaged = testsupport::Read(file);
    EXPECT_FALSE(SaveMaterials(file, mine, &error, &mineRead));
    EXPECT_TRUE(error.contains(QStringLiteral("строка 3"))) << error.toStdString();
    EXPECT_EQ(testsupport::Read(file), damaged);
}

// Another's change seen however little it changes the file: a letter for one of the same length, bytes
// cut from the end or added after it. Each is taken in (or refused, the file damaged), never saved over.
TEST(SharedLibrary, AnyChangeOfTheBytesIsSeen)
{
    struct Case {
        const char* what;
        std::function<QByteArray(QByteArray)> change;
        const char* result; // the names on disk afterwards, or nullptr: refused, the file as they left it
    } cases[] = {
        {"one letter for another", [](QByteArray b) { return b.replace("Ст5", "Ст6"); },
         "Стали .Ст3 .Ст6 Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ .БрОЦС"},
        {"the last bytes cut", [](QByteArray b) { return b.chopped(3); }, nullptr},
        {"bytes added after the end", [](QByteArray b) { return b + "<"; }, nullptr},
        {"a letter of the first entry", [](QByteArray b) { return b.replace("Стали", "Сталь"); },
         "Сталь .Ст3 .Ст5 Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ .БрОЦС"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Materials.xml"));
        ASSERT_TRUE(SaveMaterials(file, Groups()));
        TMaterialTree mine;
        TMaterialsSource mineRead;
        LoadMaterials(file, mine, &mineRead);
        mine.Insert(Find(mine, "Бронзы"), TMaterialAttach::LastChild, {"БрОЦС"});
        const QByteArray theirs = c.change(testsupport::Read(file));
        ASSERT_NE(theirs, mineRead.Bytes);
        ASSERT_TRUE(testsupport::Write(file, theirs));
        QString error;
        const bool saved = SaveMaterials(file, mine, &error, &mineRead);
        if (!c.result) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(testsupport::Read(file), theirs);
            continue;
        }
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(NamesIn(file), QString::fromUtf8(c.result));
    }
}

// Changes of groups apart from each other are always both kept, whatever they are: a table of random
// edits, each side's made in a group of its own, against the two made one after the other.
TEST(SharedLibrary, EditsOfGroupsApartAreBothKept)
{
    std::mt19937 random(52);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // An edit of the group at Group: add a material at a place, change a comment or delete one.
    struct Edit {
        int Group, Kind, Place;
        QString Text;
        void On(TMaterialTree& t) const
        {
            TMaterialItem* g = t.Root()->Child(Group);
            const int place = Place % std::max(g->ChildCount(), 1);
            if (Kind == 0 || g->ChildCount() == 0)
                t.InsertAt(g, Place % (g->ChildCount() + 1), {Text});
            else if (Kind == 1)
                g->Child(place)->Data.AComment = Text;
            else
                t.Remove(g->Child(place));
        }
    };
    auto dump = [](const TMaterialTree& t) {
        QString out;
        for (const TMaterialItem* n = t.First(); n; n = TMaterialTree::Next(n))
            out += QString(n->Depth(), u'.') + n->Data.ATLeft + u'|' + n->Data.AComment + u' ';
        return out;
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Materials.xml"));
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        TMaterialTree base;
        for (int g = 0; g < 6; ++g) {
            TMaterialItem* group =
                base.Insert(nullptr, TMaterialAttach::LastChild, {QStringLiteral("Группа %1").arg(g)});
            for (int m = pick(4); m > 0; --m)
                base.Insert(group, TMaterialAttach::LastChild, {QStringLiteral("Материал %1.%2").arg(g).arg(m)});
        }
        const int theirGroup = pick(6);
        int ourGroup = pick(6);
        while (std::abs(ourGroup - theirGroup) < 2)
            ourGroup = pick(6);
        std::vector<Edit> theirEdits, ourEdits;
        for (int i = 1 + pick(3); i > 0; --i)
            theirEdits.push_back({theirGroup, pick(3), pick(8), QStringLiteral("их %1").arg(i)});
        for (int i = 1 + pick(3); i > 0; --i)
            ourEdits.push_back({ourGroup, pick(3), pick(8), QStringLiteral("наше %1").arg(i)});
        ASSERT_TRUE(SaveMaterials(file, base));
        TMaterialTree mine, other, expected;
        TMaterialsSource mineRead, otherRead;
        LoadMaterials(file, mine, &mineRead);
        LoadMaterials(file, other, &otherRead);
        LoadMaterials(file, expected);
        for (const Edit& e : theirEdits) {
            e.On(other);
            e.On(expected);
        }
        for (const Edit& e : ourEdits) {
            e.On(mine);
            e.On(expected);
        }
        ASSERT_TRUE(SaveMaterials(file, other, nullptr, &otherRead));
        QString error;
        ASSERT_TRUE(SaveMaterials(file, mine, &error, &mineRead)) << error.toStdString();
        TMaterialTree back;
        LoadMaterials(file, back);
        EXPECT_EQ(dump(back), dump(expected));
    }
}

// ---- Two processes ----

// One user in a process of its own: reads the library, makes its change, says "ready", waits for a
// line on its input and saves, then says what came of it.
int RunUser(const QString& file, const QString& change)
{
    TMaterialTree tree;
    TMaterialsSource read;
    LoadMaterials(file, tree, &read);
    if (change.startsWith(u'+'))
        tree.Insert(nullptr, TMaterialAttach::LastChild, {change.mid(1)});
    else
        tree.First()->Data.AComment = change;
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    QString error;
    if (SaveMaterials(file, tree, &error, &read))
        std::cout << "saved" << std::endl;
    else
        std::cout << "refused: " << error.toStdString() << std::endl;
    return 0;
}

TEST(SharedLibrary, TwoProcessesSavingAtTheSameMomentKeepBothChanges)
{
    if (const QString file = qEnvironmentVariable("VELDOR_MATERIALS_USER_FILE"); !file.isEmpty()) {
        RunUser(file, qEnvironmentVariable("VELDOR_MATERIALS_USER_CHANGE"));
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Materials.xml"));
    constexpr int Rounds = 20;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(SaveMaterials(file, Groups()));
        // Every other round the second user changes an entry instead of adding one.
        const QString changes[] = {QStringLiteral("+первый %1").arg(round),
                                   round % 2 ? QStringLiteral("комментарий %1").arg(round)
                                             : QStringLiteral("+второй %1").arg(round)};
        QProcess users[2];
        for (int u = 0; u < 2; ++u) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VELDOR_MATERIALS_USER_FILE"), file);
            env.insert(QStringLiteral("VELDOR_MATERIALS_USER_CHANGE"), changes[u]);
            users[u].setProcessEnvironment(env);
            users[u].start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SharedLibrary.TwoProcessesSavingAtTheSameMomentKeepBothChanges")});
        }
        for (QProcess& user : users) {
            ASSERT_TRUE(user.waitForStarted(30000));
            // The test program's own lines come first.
            for (QByteArray line; line != "ready\n";) {
                while (!user.canReadLine())
                    ASSERT_TRUE(user.waitForReadyRead(30000)) << user.readAllStandardError().toStdString();
                line = user.readLine();
            }
        }
        for (QProcess& user : users)
            user.write("go\n");
        for (QProcess& user : users)
            user.waitForBytesWritten(30000);
        QString said;
        for (QProcess& user : users) {
            ASSERT_TRUE(user.waitForFinished(30000));
            said += QString::fromUtf8(user.readAllStandardOutput());
        }
        EXPECT_EQ(said.count(QStringLiteral("saved\n")), 2) << said.toStdString();
        TMaterialTree back;
        LoadMaterials(file, back);
        const QString names = Names(back);
        EXPECT_TRUE(names.startsWith(QStringLiteral("Стали .Ст3 .Ст5 Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ ")))
            << names.toStdString();
        for (const QString& change : changes)
            if (change.startsWith(u'+'))
                EXPECT_TRUE(names.contains(change.mid(1))) << names.toStdString();
            else
                EXPECT_EQ(back.First()->Data.AComment, change);
        EXPECT_EQ(back.NodeCount(), round % 2 ? 9 : 10);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Materials.xml")});
    }
}

} // namespace
