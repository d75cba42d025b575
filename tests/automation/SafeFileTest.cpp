// Files replaced whole: through symbolic links, and files made anew that never take an existing name.

#include "automation/SafeFile.h"
#include "support/Faults.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::Read;

TEST(SafeFile, ALinkStaysAndTheFileItNamesIsReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/options.ini"));
    const QString link = dir.filePath(QStringLiteral("Veldor.ini"));
    struct Case {
        const char* what;
        QString linkTo; // relative or absolute, as the link holds it
        bool targetExists;
    };
    const Case cases[] = {
        {"absolute", target, true},
        {"relative", QStringLiteral("real/options.ini"), true},
        {"to a file not made yet", target, false},
        {"through a second link", dir.filePath(QStringLiteral("second.ini")), true},
    };
    ASSERT_TRUE(QFile::link(QStringLiteral("real/options.ini"), dir.filePath(QStringLiteral("second.ini"))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(link);
        QFile::remove(target);
        if (c.targetExists) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        ASSERT_TRUE(QFile::link(c.linkTo, link));
        EXPECT_EQ(safefile::WriteWhole(link, "new"), QString());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(),
                  QFileInfo(c.linkTo.startsWith(u'/') ? c.linkTo : dir.filePath(c.linkTo)).absoluteFilePath());
        EXPECT_EQ(Read(target), "new");
        if (c.targetExists) { // the file's own permissions, not the link's
            EXPECT_FALSE(QFileInfo(target).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        // No copy left beside the link or the file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // A loop of links is refused and left alone.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(QStringLiteral("loop.ini"), link));
    ASSERT_TRUE(QFile::link(QStringLiteral("Veldor.ini"), dir.filePath(QStringLiteral("loop.ini"))));
    EXPECT_FALSE(safefile::WriteWhole(link, "new").isEmpty());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A save made piece by piece: nothing of it is seen until it is committed, and one that fails or is
// given up leaves the old file and no copy.
TEST(SafeFile, PiecesReplaceTheFileOnlyWhenCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Materials.xml"));
    auto files = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(); };
    ASSERT_EQ(safefile::WriteWhole(path, "old"), QString());
    {
        safefile::Writer file(path);
        EXPECT_TRUE(file.Append("a"));
        EXPECT_TRUE(file.Append(""));
        EXPECT_TRUE(file.Append("bc"));
        EXPECT_EQ(Read(path), "old");
        EXPECT_EQ(files(), 2); // the copy beside the file
        EXPECT_EQ(file.Commit(), QString());
    }
    EXPECT_EQ(Read(path), "abc");
    EXPECT_EQ(files(), 1);
    { // begun again: only what follows the restart is saved
        safefile::Writer file(path);
        EXPECT_TRUE(file.Append("a longer first attempt"));
        EXPECT_TRUE(file.Restart());
        EXPECT_TRUE(file.Append("xy"));
        EXPECT_EQ(file.Commit(), QString());
    }
    EXPECT_EQ(Read(path), "xy");
    ASSERT_EQ(safefile::WriteWhole(path, "abc"), QString());
    {
        safefile::Writer file(path);
        EXPECT_TRUE(file.Append("given up"));
    }
    EXPECT_EQ(Read(path), "abc");
    EXPECT_EQ(files(), 1);
    {
        safefile::Writer file(path);
        testsupport::FileSizeLimit limit(4);
        EXPECT_FALSE(file.Append("too long"));
        EXPECT_FALSE(file.Append("x")); // nothing after a failed step
        EXPECT_TRUE(file.Commit().endsWith(QStringLiteral("(write)")));
    }
    EXPECT_EQ(Read(path), "abc");
    EXPECT_EQ(files(), 1);
}

// Copies that a killed save left go at the file's first save in the process; later saves do not list
// the folder again until a minute has passed.
TEST(SafeFile, StaleCopiesAreLookedForAtTheFirstSaveAndThenOnceAMinute)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Veldor.ini"));
    auto stale = [&](quint32 random) {
        const QString copy = safefile::CopyName(path, random);
        QFile f(copy);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
        f.flush();
        EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        return copy;
    };
    const QString first = stale(0xAB12CD);
    ASSERT_EQ(safefile::WriteWhole(path, "1"), QString());
    EXPECT_FALSE(QFile::exists(first));
    const QString second = stale(0xEF34);
    ASSERT_EQ(safefile::WriteWhole(path, "2"), QString());
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(Read(path), "2");
}

// Only what a save of this file left goes: the names its copies take, regular files of this user, a
// minute old. A user's files named alike stay, and so does anything else under such a name.
TEST(SafeFile, StaleCopyCleanUpRemovesOnlyTheSavesOwnCopies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Materials.xml"));
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    auto file = [&](const QString& name, const QDateTime& time) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write("half");
        f.flush();
        EXPECT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    };
    auto ours = [&](quint32 random) { return QFileInfo(safefile::CopyName(path, random)).fileName(); };
    QString wrongCheck = ours(7);
    wrongCheck.back() = wrongCheck.back() == u'0' ? u'1' : u'0';
    // A killed save's copy, made by the writer itself in a child that ends without committing.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        safefile::Writer killed(path);
        killed.Append("half");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    {
        QFile f(dir.filePath(left[0]));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    struct Case {
        QString name;
        bool gone;
    } cases[] = {
        {left[0], true},
        {ours(1), true},
        {ours(0xFFFFFFFF), true},
        {QStringLiteral("Materials.xml.~save-backup"), false},
        {QStringLiteral("Materials.xml.~save-Ab12Cd"), false},
        {QStringLiteral("Materials.xml.~save-"), false},
        {ours(3) + QStringLiteral("0"), false},
        {wrongCheck, false},
        {QFileInfo(safefile::CopyName(dir.filePath(QStringLiteral("Other.xml")), 4)).fileName(), false},
    };
    for (const Case& c : cases)
        if (c.name != left[0])
            file(c.name, old);
    const QString young = ours(5);
    file(young, QDateTime::currentDateTime());
    // Our names, but no regular files: a folder, a link (to an old file of the user's) and a FIFO.
    const QString folder = ours(6);
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    file(QStringLiteral("kept"), old);
    const QString link = ours(8);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("kept")), dir.filePath(link)));
    const QString fifo = ours(9);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(fifo)).constData(), 0600), 0);

    safefile::RemoveStaleCopies(path);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), !c.gone) << c.name.toStdString();
    for (const QString& kept : {young, folder, link, fifo, QStringLiteral("kept")})
        EXPECT_TRUE(QFileInfo(dir.filePath(kept)).exists() || QFileInfo(dir.filePath(kept)).isSymLink())
            << kept.toStdString();
}

// The folder lock keeps a second holder out until the first lets go, and one waiting too long is told;
// where flock fails, by the lock file, which goes with its holder.
TEST(SafeFile, AFolderLockIsHeldByOneAtATime)
{
    if (testsupport::Faults().isEmpty()) {
        EXPECT_TRUE(testsupport::PassesUnderFaults(QStringLiteral("flock")));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Materials.xml"));
    {
        safefile::FolderLock first(path);
        ASSERT_TRUE(first.Held());
        EXPECT_TRUE(first.Why().isEmpty());
        safefile::FolderLock second(path, 50);
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.Busy());
        if (!testsupport::Faults().isEmpty()) {
            EXPECT_TRUE(second.Why().contains(safefile::LockName(path))) << second.Why().toStdString();
        }
    }
    {
        safefile::FolderLock again(path, 50);
        EXPECT_TRUE(again.Held());
        EXPECT_FALSE(again.Busy());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A file system of a kind mounted on a folder of the test's for as long as the object lives; only the
// superuser may mount, and a test without it skips.
class Mounted {
public:
    Mounted(const QString& folder, const char* type, unsigned long flags)
        : FFolder(QFile::encodeName(folder)), FMounted(::mount("none", FFolder.constData(), type, flags, nullptr) == 0)
    {
    }
    ~Mounted()
    {
        if (FMounted)
            ::umount2(FFolder.constData(), MNT_DETACH);
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    bool operator!() const { return !FMounted; }

private:
    QByteArray FFolder;
    bool FMounted;
};

// Where neither flock nor a lock file can be had (a read-only file system), the lock is not held, and it
// says which folder.
TEST(SafeFile, AFolderWithoutAnyLockIsNamed)
{
    if (testsupport::Faults().isEmpty()) {
        EXPECT_TRUE(testsupport::PassesUnderFaults(QStringLiteral("flock")));
        return;
    }
    QTemporaryDir dir;
    const Mounted readOnly(dir.path(), "tmpfs", MS_RDONLY);
    if (!readOnly)
        GTEST_SKIP() << "mounting needs the superuser";
    safefile::FolderLock lock(dir.filePath(QStringLiteral("Materials.xml")), 50);
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.Busy());
    EXPECT_TRUE(lock.Why().contains(dir.path())) << lock.Why().toStdString();
}

// On a file system without extended attributes (ramfs), a temporary file a killed run left, holding
// what the work held then, is known by its lock file and taken over; nothing stays after.
TEST(SafeFile, ATemporaryFileLeftWithoutItsMarkIsTakenOver)
{
    QTemporaryDir dir;
    const Mounted ramfs(dir.path(), "ramfs", 0);
    if (!ramfs)
        GTEST_SKIP() << "mounting needs the superuser";
    const QString path = dir.filePath(QStringLiteral("A4.dwg"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        safefile::TemporaryFile file;
        const char said = file.Create(path, "older drawing").isEmpty() ? 'y' : 'n';
        (void)!::write(ready[1], &said, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    ASSERT_EQ(said, 'y');
    ASSERT_EQ(Read(path), "older drawing");
    {
        safefile::TemporaryFile file;
        EXPECT_EQ(file.Create(path, "new drawing"), QString());
        EXPECT_EQ(Read(path), "new drawing");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QByteArray SmallFile(const char* path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.read(4096).trimmed() : QByteArray();
}

// A lock file is taken over only from an owner certainly gone: one of this host whose process ended, or
// that ran before the host started anew, or whose number another process has now. Any other stays, and
// the lock is busy, naming the file and its owner.
TEST(SafeFile, ALockFileIsTakenOverOnlyFromAnOwnerCertainlyGone)
{
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    const QByteArray host = name, machine = SmallFile("/etc/machine-id"),
                     boot = SmallFile("/proc/sys/kernel/random/boot_id");
    char link[64] = {};
    ASSERT_GT(::readlink("/proc/self/ns/pid", link, sizeof link - 1), 0);
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const auto owner = [&](const QByteArray& h, const QByteArray& m, const QByteArray& b, const QByteArray& s,
                           qint64 pid, qint64 start) {
        return "host=" + h + "\nmachine=" + m + "\nboot=" + b + "\npidspace=" + s + "\npid=" + QByteArray::number(pid) +
               "\nstart=" + QByteArray::number(start) + '\n';
    };
    const QByteArray me = QByteArray(link);
    struct Case {
        const char* what;
        QByteArray text;
        bool taken;
    } cases[] = {
        {"this host, a process that ended", owner(host, machine, boot, me, ended, 0), true},
        {"this host before it started anew", owner(host, machine, "another boot", me, ::getppid(), 0), true},
        {"this host, its number another process's now", owner(host, machine, boot, me, ::getppid(), 1), true},
        {"this host, a live process", owner(host, machine, boot, me, ::getppid(), 0), false},
        {"another host", owner("elsewhere", machine, boot, me, ended, 0), false},
        {"a host of the same name", owner(host, "another machine", "another boot", me, ended, 0), false},
        {"another process space", owner(host, machine, boot, "pid:[1]", ended, 0), false},
        {"no owner told", "", false},
        {"not a lock file of ours", "some text\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Formats.s3db.~lock"));
        ASSERT_TRUE(testsupport::Write(path, c.text));
        {
            safefile::LockFile lock(path, 50);
            EXPECT_EQ(lock.Held(), c.taken);
            EXPECT_EQ(lock.TookOver(), c.taken);
            EXPECT_EQ(lock.Busy(), !c.taken);
            if (c.taken) {
                EXPECT_TRUE(Read(path).contains("\npid=" + QByteArray::number(::getpid()) + '\n'));
            } else {
                EXPECT_EQ(Read(path), c.text);
                EXPECT_TRUE(lock.Why().contains(path)) << lock.Why().toStdString();
            }
        }
        // Ours goes with the lock; another's stays.
        EXPECT_EQ(QFileInfo::exists(path), !c.taken);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.taken ? 0 : 1);
    }
}

// A lock file's name is one a file system takes, and another file's is another, however long the names.
TEST(SafeFile, ALockFileNameFitsAndIsTheFilesOwn)
{
    const QString folder = QStringLiteral("/папка/");
    const struct {
        QString name;
        const char* lock; // its end, when it is not cut
    } cases[] = {
        {QStringLiteral("Materials.xml"), "Materials.xml.~lock"},
        {QString(249, u'x'), nullptr},
        {QString(249, u'x') + u'y', nullptr},
        {QString(124, u'Ж') + QStringLiteral(".dwg"), nullptr},
        {QString(124, u'Ж') + QStringLiteral(".dxf"), nullptr},
    };
    QStringList names;
    for (const auto& c : cases) {
        const QString lock = safefile::LockName(folder + c.name);
        EXPECT_TRUE(lock.startsWith(folder));
        EXPECT_TRUE(lock.endsWith(QStringLiteral(".~lock")));
        EXPECT_LE(QFile::encodeName(QFileInfo(lock).fileName()).size(), 255);
        EXPECT_FALSE(lock.contains(QChar::ReplacementCharacter));
        if (c.lock) {
            EXPECT_EQ(lock, folder + QLatin1StringView(c.lock));
        }
        names << lock;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), qsizetype(std::size(cases)));
}

TEST(SafeFile, ANewFileNeverTakesAnExistingName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.dwg"));
    EXPECT_EQ(safefile::CreateNew(path, "drawing"), QString());
    EXPECT_EQ(Read(path), "drawing");
    EXPECT_FALSE(safefile::CreateNew(path, "other").isEmpty());
    EXPECT_EQ(Read(path), "drawing");
    const QString kept = dir.filePath(QStringLiteral("kept"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QString link = dir.filePath(QStringLiteral("link.dwg"));
    ASSERT_TRUE(QFile::link(kept, link));
    EXPECT_FALSE(safefile::CreateNew(link, "other").isEmpty());
    EXPECT_EQ(Read(kept), "kept");
    const QString dangling = dir.filePath(QStringLiteral("dangling.dwg"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing")), dangling));
    EXPECT_FALSE(safefile::CreateNew(dangling, "other").isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nothing"))));
}

TEST(SafeFileName, KeepsWhatIsHarmlessAndCutsLongNamesOnCharacters)
{
    EXPECT_EQ(safefile::SafeFileName(QStringLiteral("A3 лист"), QStringLiteral(".dwg")), QStringLiteral("A3 лист.dwg"));
    EXPECT_EQ(safefile::SafeFileName(QStringLiteral("nul"), QStringLiteral(".dwg")), QStringLiteral("_nul.dwg"));
    EXPECT_EQ(safefile::SafeFileName(QStringLiteral("LPT1"), QStringLiteral(".txt")), QStringLiteral("_LPT1.txt"));
    EXPECT_EQ(safefile::SafeFileName(QStringLiteral("LPT10"), QStringLiteral(".txt")), QStringLiteral("LPT10.txt"));
    EXPECT_EQ(safefile::SafeFileName(QString(QStringLiteral("A") + QChar(0xd800) + QStringLiteral("B")),
                                     QStringLiteral(".dwg")),
              QStringLiteral("AB.dwg"));
    // Four-byte characters are kept or cut whole.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    QString many;
    for (int i = 0; i < 100; ++i)
        many += clef;
    const QString cut = safefile::SafeFileName(many, QStringLiteral(".dwg"));
    EXPECT_EQ(cut, QString(many.left(2 * 62) + QStringLiteral(".dwg")));
    EXPECT_LE(QFile::encodeName(cut).size(), 255);
    // A device's name cut to length still gets its "_", within the 255 bytes.
    for (const QString& device :
         {QString(QStringLiteral("CON.") + QString(300, u'x')), QString(QStringLiteral("nul.") + QString(150, u'Ж'))}) {
        const QString name = safefile::SafeFileName(device, QStringLiteral(".dwg"));
        EXPECT_TRUE(name.startsWith(u'_' + device.left(4))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".dwg")));
        EXPECT_LE(QFile::encodeName(name).size(), 255) << name.toStdString();
        EXPECT_GE(QFile::encodeName(name).size(), 254) << name.toStdString();
    }
}

} // namespace
