// One materials library saved by three users at once where the file system keeps no flock locks (NFS
// without its lock service): the lock file beside the library guards the saves, so that each save takes
// the others in or is refused with its reason; no entry is lost or brought back, whichever. A save killed
// while it holds the lock file leaves it to the next, which takes it over.

#include "settings/MaterialsLibrary.h"
#include "materials/GroupsLibrary.h"

#include "automation/SafeFile.h"
#include "support/Faults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

QString Names(const TMaterialTree& tree)
{
    QStringList out;
    for (const TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n))
        out << QString(n->Depth(), u'.') + n->Data.ATLeft;
    return out.join(u' ');
}

// A user in a process of its own: reads the library, makes its change ("+name" adds a group at the end,
// "-name" deletes that entry), says "ready", waits for a line and saves, then says what came of it.
void RunUser(const QString& file, const QString& change)
{
    TMaterialTree tree;
    TMaterialsSource read;
    LoadMaterials(file, tree, &read);
    if (change.startsWith(u'+')) {
        tree.Insert(nullptr, TMaterialAttach::LastChild, {change.mid(1)});
    } else {
        for (TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n))
            if (n->Data.ATLeft == change.mid(1)) {
                tree.Remove(n);
                break;
            }
    }
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    QString error;
    if (SaveMaterials(file, tree, &error, &read))
        std::cout << "saved" << std::endl;
    else
        std::cout << "refused: " << error.toStdString() << std::endl;
}

const char* const UserTest = "SharedLibraryWithoutFlock.ThreeProcessesSavingAtOnceLoseNothing";

void Start(QProcess& user, const QString& file, const QString& change, const QString& killAt = {})
{
    QProcessEnvironment env = testsupport::FaultyEnvironment(QStringLiteral("flock"), killAt);
    env.insert(QStringLiteral("VELDOR_MATERIALS_USER_FILE"), file);
    env.insert(QStringLiteral("VELDOR_MATERIALS_USER_CHANGE"), change);
    user.setProcessEnvironment(env);
    user.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + UserTest});
}

::testing::AssertionResult Ready(QProcess& user)
{
    if (!user.waitForStarted(30000))
        return ::testing::AssertionFailure() << "not started";
    // The test program's own lines come first.
    for (QByteArray line; line != "ready\n";) {
        while (!user.canReadLine())
            if (!user.waitForReadyRead(30000))
                return ::testing::AssertionFailure() << user.readAllStandardError().toStdString();
        line = user.readLine();
    }
    return ::testing::AssertionSuccess();
}

TEST(SharedLibraryWithoutFlock, ThreeProcessesSavingAtOnceLoseNothing)
{
    if (const QString file = qEnvironmentVariable("VELDOR_MATERIALS_USER_FILE"); !file.isEmpty()) {
        RunUser(file, qEnvironmentVariable("VELDOR_MATERIALS_USER_CHANGE"));
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Materials.xml"));
    constexpr int Rounds = 10;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(SaveMaterials(file, materialstest::Groups()));
        const QString changes[] = {QStringLiteral("+первый %1").arg(round), QStringLiteral("+второй %1").arg(round),
                                   round % 2 ? QStringLiteral("-СЧ20") : QStringLiteral("+третий %1").arg(round)};
        QProcess users[3];
        for (int u = 0; u < 3; ++u)
            Start(users[u], file, changes[u]);
        for (QProcess& user : users)
            ASSERT_TRUE(Ready(user));
        for (QProcess& user : users)
            user.write("go\n");
        for (QProcess& user : users)
            user.waitForBytesWritten(30000);
        TMaterialTree back;
        QString said[3];
        for (int u = 0; u < 3; ++u) {
            ASSERT_TRUE(users[u].waitForFinished(60000));
            said[u] = QString::fromUtf8(users[u].readAllStandardOutput());
        }
        LoadMaterials(file, back);
        const QString names = Names(back);
        // Each save that said so is in the file; one refused said why; nothing else changed.
        int added = 0, deleted = 0;
        for (int u = 0; u < 3; ++u) {
            const bool saved = said[u].contains(QStringLiteral("saved\n"));
            const QString name = changes[u].mid(1);
            if (!saved) {
                EXPECT_TRUE(said[u].contains(QStringLiteral("refused: "))) << said[u].toStdString();
            } else if (changes[u].startsWith(u'+')) {
                EXPECT_TRUE(names.contains(QStringLiteral(" ") + name)) << names.toStdString();
                ++added;
            } else {
                EXPECT_FALSE(names.contains(name)) << names.toStdString(); // never brought back
                ++deleted;
            }
        }
        EXPECT_EQ(back.NodeCount(), 8 + added - deleted) << names.toStdString();
        EXPECT_TRUE(names.startsWith(QStringLiteral("Стали .Ст3 .Ст5 Чугуны "))) << names.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Materials.xml")});
    }

    // A save killed as it replaces the file holds the lock file still; the next save takes it over.
    ASSERT_TRUE(SaveMaterials(file, materialstest::Groups()));
    QProcess killed, next;
    Start(killed, file, QStringLiteral("+убитый"), QStringLiteral("rename:Materials.xml"));
    ASSERT_TRUE(Ready(killed));
    killed.write("go\n");
    ASSERT_TRUE(killed.waitForFinished(30000));
    EXPECT_EQ(killed.exitStatus(), QProcess::CrashExit);
    Start(next, file, QStringLiteral("+следующий"));
    ASSERT_TRUE(Ready(next));
    next.write("go\n");
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_TRUE(next.readAllStandardOutput().contains("saved\n"));
    TMaterialTree back;
    LoadMaterials(file, back);
    EXPECT_EQ(Names(back), QStringLiteral("Стали .Ст3 .Ст5 Чугуны .СЧ20 .ВЧ50 Бронзы .БрАЖ следующий"));
    EXPECT_FALSE(QFileInfo::exists(safefile::LockName(file)));
}

} // namespace
