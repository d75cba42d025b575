#include "automation/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace safefile {
namespace {

constexpr char TempSuffix[] = ".~save-";

QString Reason(int code, const char* step)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(code)), QLatin1StringView(step));
}

// Writes every byte; false with errno set when a write fails.
bool WriteAll(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n == 0) {
            errno = EIO;
            return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The file that a save replaces: the final target of a symbolic link, which the link goes on naming
// (a private file put in its place would keep the edit from the file the link names); the path itself
// otherwise. Empty, with errno set, for a chain of links that does not end.
QByteArray SaveTarget(const QByteArray& path)
{
    QByteArray p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        QByteArray target(qsizetype(PATH_MAX), Qt::Uninitialized);
        const ssize_t n = ::readlink(p.constData(), target.data(), std::size_t(target.size()));
        if (n < 0)
            return {};
        target.truncate(n);
        if (!target.startsWith('/'))
            target.prepend(p.left(p.lastIndexOf('/') + 1));
        p = target;
    }
    errno = ELOOP;
    return {};
}

bool IsDeviceName(QStringView name)
{
    // The stem before the first dot, as the hosts' systems compare it.
    const QStringView stem = name.left(name.indexOf(u'.')).trimmed();
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* f : fixed)
        if (stem.compare(QLatin1StringView(f), Qt::CaseInsensitive) == 0)
            return true;
    return stem.size() == 4 &&
           (stem.left(3).compare(u"COM", Qt::CaseInsensitive) == 0 ||
            stem.left(3).compare(u"LPT", Qt::CaseInsensitive) == 0) &&
           stem[3].isDigit();
}

// Twelve hex digits: eight of the random number, then four of a check over them and the file's name.
QByteArray CopySuffix(const QByteArray& fileName, quint32 random)
{
    QByteArray digits = QByteArray::number(random, 16).rightJustified(8, '0');
    quint32 hash = 2166136261u; // FNV-1a
    for (const char c : fileName + '/' + digits)
        hash = (hash ^ quint8(c)) * 16777619u;
    return digits + QByteArray::number((hash ^ hash >> 16) & 0xFFFF, 16).rightJustified(4, '0');
}

bool IsCopySuffix(const QByteArray& fileName, QByteArrayView suffix)
{
    if (suffix.size() != 12)
        return false;
    for (const char c : suffix)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    bool ok = false;
    const quint32 random = suffix.first(8).toUInt(&ok, 16);
    return ok && CopySuffix(fileName, random) == suffix;
}

} // namespace

QString CopyName(const QString& path, quint32 random)
{
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    return path + QLatin1StringView(TempSuffix) + QString::fromLatin1(CopySuffix(name, random));
}

void RemoveStaleCopies(const QString& path)
{
    const QFileInfo target(path);
    const QByteArray name = QFile::encodeName(target.fileName());
    const QByteArray prefix = name + TempSuffix;
    const QByteArray folder = QFile::encodeName(target.absolutePath()) + '/';
    const QStringList pattern{target.fileName() + QLatin1StringView(TempSuffix) + u'*'};
    const time_t before = ::time(nullptr) - 60;
    const QDir dir = target.absoluteDir();
    for (const QString& entry : dir.entryList(pattern, QDir::AllEntries | QDir::Hidden | QDir::System)) {
        const QByteArray copy = QFile::encodeName(entry);
        if (!copy.startsWith(prefix) || !IsCopySuffix(name, QByteArrayView(copy).sliced(prefix.size())))
            continue;
        const QByteArray full = folder + copy;
        struct stat st {};
        if (::lstat(full.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_mtime < before)
            ::unlink(full.constData());
    }
}

namespace {

// Looking for stale copies lists the folder, which costs with its size on every save: a file's copies
// are looked for at its first save in the process and again once the last look is a minute old (a
// copy too young to go at one look is old enough at the next).
void CleanUpNowAndThen(const QByteArray& target)
{
    // Never freed: a save made while the process ends still finds it.
    struct TLooks {
        std::mutex Guard;
        QHash<QByteArray, std::chrono::steady_clock::time_point> Last;
    };
    static TLooks* const looks = new TLooks;
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(looks->Guard);
        const auto at = looks->Last.constFind(target);
        if (at != looks->Last.cend() && now - *at < std::chrono::minutes(1))
            return;
        looks->Last.insert(target, now);
    }
    RemoveStaleCopies(QFile::decodeName(target));
}

} // namespace

Writer::Writer(const QString& path) : FTarget(SaveTarget(QFile::encodeName(path)))
{
    if (FTarget.isEmpty()) {
        Fail("link");
        return;
    }
    CleanUpNowAndThen(FTarget);
    const QString target = QFile::decodeName(FTarget);
    for (int tries = 0; FFd < 0 && tries < 100; ++tries) {
        quint32 random = 0;
        if (::getrandom(&random, sizeof random, 0) != sizeof random)
            random = quint32(std::random_device()());
        FTemp = QFile::encodeName(CopyName(target, random));
        FFd = ::open(FTemp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FFd < 0 && errno != EEXIST)
            break;
    }
    if (FFd < 0) {
        Fail("create");
        FTemp.clear();
        return;
    }
    struct stat old {};
    if (::stat(FTarget.constData(), &old) != 0) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        old.st_mode = 0666 & ~mask;
    }
    if (::fchmod(FFd, old.st_mode & 07777) != 0)
        Fail("permissions");
}

Writer::~Writer()
{
    if (FFd >= 0)
        ::close(FFd);
    if (!FTemp.isEmpty())
        ::unlink(FTemp.constData());
}

void Writer::Fail(const char* step)
{
    if (!FStep) {
        FCode = errno;
        FStep = step;
    }
}

bool Writer::Append(QByteArrayView bytes)
{
    if (FStep)
        return false;
    if (!WriteAll(FFd, bytes)) {
        Fail("write");
        return false;
    }
    return true;
}

bool Writer::Restart()
{
    if (FStep)
        return false;
    if (::ftruncate(FFd, 0) != 0 || ::lseek(FFd, 0, SEEK_SET) != 0) {
        Fail("write");
        return false;
    }
    return true;
}

QString Writer::Commit()
{
    if (!FStep && ::fsync(FFd) != 0)
        Fail("sync");
    if (FFd >= 0 && ::close(FFd) != 0)
        Fail("close");
    FFd = -1;
    if (!FStep && ::rename(FTemp.constData(), FTarget.constData()) != 0)
        Fail("rename");
    if (FStep)
        return Reason(FCode, FStep);
    FTemp.clear();
    // The rename itself lasts once the folder is synced.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(FTarget)).absolutePath());
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

namespace {

constexpr char LockSuffix[] = ".~lock";

// A flock error that says the file system keeps no such locks here (ENOLCK, EOPNOTSUPP, EBADF on a
// folder of NFS ...), rather than that another holds the lock.
bool NoFlockHere(int code)
{
    return code != EWOULDBLOCK && code != EINTR;
}

QByteArray ReadSmallFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t n = ::read(fd, text.data(), std::size_t(text.size()));
    ::close(fd);
    text.truncate(n > 0 ? n : 0);
    return text;
}

// When a process started, in clock ticks after the boot (the 22nd field of its stat); 0 when unknown.
qint64 StartTime(qint64 pid)
{
    const QByteArray stat = ReadSmallFile(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData());
    const qsizetype name = stat.lastIndexOf(')');
    if (name < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(name + 2).split(' ');
    return fields.size() > 19 ? fields[19].toLongLong() : 0;
}

// Who holds a lock file: where the process runs and which process it is.
struct TOwner {
    QByteArray Host, Machine, Boot, PidSpace;
    qint64 Pid = 0, Start = 0;
};

const TOwner& Me()
{
    static const TOwner me = [] {
        TOwner o;
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0)
            o.Host = host;
        o.Machine = ReadSmallFile("/etc/machine-id").trimmed();
        o.Boot = ReadSmallFile("/proc/sys/kernel/random/boot_id").trimmed();
        char space[64] = {};
        if (::readlink("/proc/self/ns/pid", space, sizeof space - 1) > 0)
            o.PidSpace = space;
        return o;
    }();
    return me;
}

TOwner MeNow()
{
    TOwner o = Me();
    o.Pid = ::getpid(); // a child after fork is another owner
    o.Start = StartTime(o.Pid);
    return o;
}

QByteArray OwnerText(const TOwner& o)
{
    const auto clean = [](QByteArray v) { return v.replace('\n', ' '); };
    return "host=" + clean(o.Host) + "\nmachine=" + clean(o.Machine) + "\nboot=" + clean(o.Boot) +
           "\npidspace=" + clean(o.PidSpace) + "\npid=" + QByteArray::number(o.Pid) +
           "\nstart=" + QByteArray::number(o.Start) + '\n';
}

TOwner OwnerOf(const QByteArray& text)
{
    TOwner o;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = line.mid(eq + 1);
        if (eq < 0)
            continue;
        if (key == "host")
            o.Host = value;
        else if (key == "machine")
            o.Machine = value;
        else if (key == "boot")
            o.Boot = value;
        else if (key == "pidspace")
            o.PidSpace = value;
        else if (key == "pid")
            o.Pid = value.toLongLong();
        else if (key == "start")
            o.Start = value.toLongLong();
    }
    return o;
}

// Certainly gone: the owner ran on this very host (its name and machine), and the host has started
// anew since, or in the same process space no such process runs (or another under its number). An
// owner of another host, or one not told, may live.
bool OwnerGone(const TOwner& o)
{
    const TOwner& me = Me();
    if (o.Host.isEmpty() || o.Host != me.Host || o.Machine != me.Machine)
        return false;
    if (!o.Boot.isEmpty() && !me.Boot.isEmpty() && o.Boot != me.Boot)
        return true;
    if (o.Boot != me.Boot || o.PidSpace != me.PidSpace || o.Pid <= 0 || o.Pid > INT_MAX)
        return false;
    if (::kill(pid_t(o.Pid), 0) != 0 && errno == ESRCH)
        return true;
    const qint64 start = StartTime(o.Pid);
    return o.Start > 0 && start > 0 && start != o.Start;
}

// The lock file's text, and what it is, when it is a regular file; empty with errno ENOENT when there is
// none.
QByteArray ReadLockFile(const QByteArray& path, struct stat& St)
{
    if (::lstat(path.constData(), &St) != 0)
        return {};
    errno = 0;
    if (!S_ISREG(St.st_mode) || St.st_size > 4096)
        return {};
    QByteArray text = ReadSmallFile(path.constData());
    if (errno != ENOENT)
        errno = 0;
    return text;
}

QString Described(const QByteArray& path, const QByteArray& text)
{
    const TOwner o = OwnerOf(text);
    const QString file = QFile::decodeName(path);
    if (o.Host.isEmpty() || o.Pid <= 0)
        return QStringLiteral("файл блокировки %1 занят, и его владелец неизвестен; если сохранения или вставки "
                              "сейчас нет, удалите этот файл")
            .arg(file);
    return QStringLiteral("файл блокировки %1 держит процесс %2 на компьютере %3; если этот процесс уже не работает, "
                          "удалите этот файл")
        .arg(file, QString::number(o.Pid), QString::fromUtf8(o.Host));
}

// Creates the file exclusively with the owner's text; -1 with errno set when it cannot.
int CreateLockFile(const QByteArray& path, const QByteArray& text, struct stat& St)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (!WriteAll(fd, text) || ::fstat(fd, &St) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(path.constData());
        errno = code;
        return -1;
    }
    return fd;
}

} // namespace

QString LockName(const QString& path)
{
    const QFileInfo file(path);
    QByteArray name = QFile::encodeName(file.fileName());
    // A name near the longest one a file system takes is cut (never inside a character) and told apart
    // by a check of the whole.
    constexpr qsizetype MaxBytes = 255, Suffix = sizeof LockSuffix - 1;
    if (name.size() + Suffix > MaxBytes) {
        quint64 hash = 14695981039346656037ull; // FNV-1a
        for (const char c : name)
            hash = (hash ^ quint8(c)) * 1099511628211ull;
        qsizetype keep = MaxBytes - Suffix - 17;
        while (keep > 0 && (quint8(name[keep]) & 0xC0) == 0x80)
            --keep;
        name = name.left(keep) + '~' + QByteArray::number(hash, 16).rightJustified(16, '0');
    }
    const qsizetype folder = path.size() - file.fileName().size();
    return path.left(folder) + QFile::decodeName(name) + QLatin1StringView(LockSuffix);
}

LockFile::LockFile(const QString& path, int Wait) : FPath(QFile::encodeName(path))
{
    const QByteArray mine = OwnerText(MeNow());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Wait);
    bool broke = false;
    for (;;) {
        struct stat st {};
        if (const int fd = CreateLockFile(FPath, mine, st); fd >= 0) {
            ::close(fd);
            FDevice = st.st_dev;
            FInode = st.st_ino;
            FHeld = true;
            FTookOver = broke;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EEXIST) {
            FWhy = QStringLiteral("не удалось создать файл блокировки %1: %2")
                       .arg(QFile::decodeName(FPath), Reason(errno, "create"));
            return;
        }
        const QByteArray seen = ReadLockFile(FPath, st);
        if (seen.isEmpty() && errno == ENOENT)
            continue; // let go meanwhile
        if (!seen.isEmpty() && OwnerGone(OwnerOf(seen)) && Break(seen, st.st_dev, st.st_ino)) {
            broke = true;
            continue;
        }
        broke = false;
        if (std::chrono::steady_clock::now() >= until) {
            FBusy = true;
            FWhy = Described(FPath, seen);
            return;
        }
        ::usleep(5000);
    }
}

LockFile::~LockFile()
{
    struct stat st {};
    if (FHeld && ::lstat(FPath.constData(), &st) == 0 && st.st_dev == FDevice && st.st_ino == FInode)
        ::unlink(FPath.constData());
}

// Removes the lock file of an owner that is gone, as it was seen: under a second lock file, so that two
// processes that both found it gone never remove the new one the other made meanwhile.
bool LockFile::Break(const QByteArray& Seen, dev_t Device, ino_t Inode)
{
    const QByteArray breaker = QFile::encodeName(LockName(QFile::decodeName(FPath)));
    struct stat st {};
    const int fd = CreateLockFile(breaker, OwnerText(MeNow()), st);
    if (fd < 0) {
        // One killed while it held it, for the few calls it does: gone as well.
        struct stat other {};
        if (errno == EEXIST) {
            const QByteArray text = ReadLockFile(breaker, other);
            if (!text.isEmpty() && OwnerGone(OwnerOf(text)))
                ::unlink(breaker.constData());
        }
        return false;
    }
    ::close(fd);
    struct stat now {};
    const bool same = ReadLockFile(FPath, now) == Seen && now.st_dev == Device && now.st_ino == Inode;
    const bool removed = same && ::unlink(FPath.constData()) == 0;
    ::unlink(breaker.constData());
    return removed;
}

FolderLock::FolderLock(const QString& path, int Wait)
{
    QByteArray target = SaveTarget(QFile::encodeName(path));
    if (target.isEmpty())
        target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    FFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Wait);
    while (FFd >= 0) {
        if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
            FHeld = true;
            return;
        }
        if (NoFlockHere(errno)) {
            ::close(FFd);
            FFd = -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            FBusy = true;
            FWhy = QStringLiteral("файл уже долго сохраняет другой пользователь");
            return;
        }
        ::usleep(5000);
    }
    // A lock that cannot be taken is none: the lock file stands in.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    FFile = std::make_unique<LockFile>(LockName(QFile::decodeName(target)), int(std::max<qint64>(left.count(), 0)));
    FHeld = FFile->Held();
    FBusy = FFile->Busy();
    FWhy = FFile->Why();
}

FolderLock::~FolderLock()
{
    if (FFd >= 0)
        ::close(FFd); // the lock goes with the last descriptor of it
}

QString WriteWhole(const QString& path, QByteArrayView bytes)
{
    Writer file(path);
    file.Append(bytes);
    return file.Commit();
}

QString SafeFileName(const QString& Stem, const QString& Ending)
{
    const qsizetype from = std::max(Stem.lastIndexOf(u'/'), Stem.lastIndexOf(u'\\')) + 1;
    QString name;
    name.reserve(Stem.size() - from);
    for (qsizetype i = from; i < Stem.size(); ++i) {
        const QChar c = Stem[i];
        if (c.isHighSurrogate() && i + 1 < Stem.size() && Stem[i + 1].isLowSurrogate()) {
            const char32_t u = QChar::surrogateToUcs4(c, Stem[i + 1]);
            if (QChar::category(u) != QChar::Other_Format) {
                name += c;
                name += Stem[i + 1];
            }
            ++i;
            continue;
        }
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Other_Format || c.isSurrogate())
            continue;
        name += QStringView(u":*?\"<>|").contains(c) ? QChar(u'_') : c;
    }
    auto trim = [](QString& n) {
        qsizetype b = 0, e = n.size();
        while (b < e && (n[b] == u'.' || n[b].isSpace()))
            ++b;
        while (e > b && (n[e - 1] == u'.' || n[e - 1].isSpace()))
            --e;
        n = n.mid(b, e - b);
    };
    trim(name);
    // The longest name the file systems take, in the bytes the name is stored in; a device name's "_"
    // counts too, so it is made room for before the name is cut again.
    constexpr qsizetype MaxBytes = 255;
    const qsizetype ending = QFile::encodeName(Ending).size();
    const auto cut = [&](qsizetype room) {
        if (QFile::encodeName(name).size() <= room)
            return;
        qsizetype bytes = 0, keep = 0;
        while (keep < name.size()) {
            const qsizetype step = name[keep].isHighSurrogate() && keep + 1 < name.size() ? 2 : 1;
            const qsizetype size = QFile::encodeName(name.mid(keep, step)).size();
            if (bytes + size > room)
                break;
            bytes += size;
            keep += step;
        }
        name.truncate(keep);
        trim(name);
    };
    cut(MaxBytes - ending);
    if (IsDeviceName(QString(name + Ending))) {
        cut(MaxBytes - ending - 1);
        name.prepend(u'_');
    }
    return name + Ending;
}

QString CreateNew(const QString& path, QByteArrayView bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return Reason(errno, "create");
    const char* step = nullptr;
    int code = 0;
    if (!WriteAll(fd, bytes)) {
        code = errno;
        step = "write";
    }
    if (::close(fd) != 0 && !step) {
        code = errno;
        step = "close";
    }
    if (step) {
        ::unlink(target.constData());
        return Reason(code, step);
    }
    return {};
}

namespace {

// Removes the name when it still names the file open on fd: a name that went to another file meanwhile
// stays.
void UnlinkIfStill(const QByteArray& target, int fd)
{
    struct stat own {};
    struct stat named {};
    if (::fstat(fd, &own) == 0 && ::lstat(target.constData(), &named) == 0 && own.st_dev == named.st_dev &&
        own.st_ino == named.st_ino)
        ::unlink(target.constData());
}

// Borne by a temporary file from its creation on, before any byte of it: a leftover with the mark is a
// killed run's whatever it holds (an older version of the same drawing, say). A file system without
// such marks has the lock file beside it stand in.
constexpr char TemporaryMark[] = "user.veldor.temporary";

// Opens, held, the file under the name when it is what a killed run of the same work leaves: a regular
// file of our user's with one link (writing it changes no other name's file), not locked by a running
// command, and either the run's own by its lock file (Gone: the lock file's owner is gone), or marked
// as a temporary file (emptied then), or holding a beginning of these very bytes (completing it loses
// nothing). -1 with errno set otherwise (EBUSY for a file a running command holds, EEXIST for one that
// is not such a leftover); Done is how many bytes it holds, Locked whether it holds a flock lock now.
int TakeOverLeftover(const QByteArray& target, QByteArrayView bytes, bool Gone, qsizetype& Done, bool& Locked)
{
    struct stat named {};
    if (::lstat(target.constData(), &named) != 0)
        return -1;
    // Looked at before it is opened: opening a device or a FIFO may do something or wait.
    if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid() || named.st_nlink != 1) {
        errno = EEXIST;
        return -1;
    }
    const int fd = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Where flock is not kept, a running command holds the lock file, which this run holds now.
    Locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!Locked && !NoFlockHere(errno)) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    struct stat st {};
    bool ours = ::fstat(fd, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino && st.st_nlink == 1;
    char mark = 0;
    if (ours && (Gone || (::fgetxattr(fd, TemporaryMark, &mark, 1) == 1 && mark == '1'))) {
        if (::ftruncate(fd, 0) != 0) {
            const int code = errno;
            ::close(fd);
            errno = code;
            return -1;
        }
        Done = 0;
        return fd;
    }
    ours = ours && st.st_size <= bytes.size();
    if (ours) {
        QByteArray held(qsizetype(st.st_size), Qt::Uninitialized);
        ours = ::pread(fd, held.data(), std::size_t(held.size()), 0) == ssize_t(held.size()) &&
               bytes.first(held.size()) == held;
        Done = held.size();
    }
    if (!ours) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

} // namespace

TemporaryFile::~TemporaryFile()
{
    if (FFd < 0)
        return;
    // The lock goes last: nobody takes over a file that is about to go.
    UnlinkIfStill(QFile::encodeName(FPath), FFd);
    ::close(FFd);
    FGuard.reset();
}

QString TemporaryFile::Create(const QString& path, QByteArrayView bytes)
{
    const QByteArray target = QFile::encodeName(path);
    // Who makes the file stands beside it before the file does: a run killed before the file holds its
    // own lock and mark leaves the lock file, by which the next run knows the file for a leftover.
    auto guard = std::make_unique<LockFile>(LockName(path), 0);
    if (!guard->Held())
        return guard->Why();
    qsizetype done = 0;
    bool locked = false;
    int fd = ::open(target.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!locked && !NoFlockHere(errno)) {
            // Another run took the new file over before it was locked: it is that run's now.
            const int code = errno;
            ::close(fd);
            return Reason(code, "lock");
        }
    } else if (errno == EEXIST) {
        fd = TakeOverLeftover(target, bytes, guard->TookOver(), done, locked);
        if (fd < 0 && errno == EBUSY)
            return QStringLiteral("файл %1 сейчас занят другим процессом").arg(path);
        if (fd < 0 && errno == EEXIST)
            return QStringLiteral("файл %1 уже есть и не оставлен прерванной работой; если он не нужен, удалите его")
                .arg(path);
    }
    if (fd < 0)
        return Reason(errno, "create");
    const bool marked = ::fsetxattr(fd, TemporaryMark, "1", 1, 0) == 0;
    if (::lseek(fd, off_t(done), SEEK_SET) < 0 || !WriteAll(fd, bytes.sliced(done))) {
        const int code = errno;
        UnlinkIfStill(target, fd);
        ::close(fd);
        return Reason(code, "write");
    }
    FPath = path;
    FFd = fd;
    // A file that holds its own lock and mark needs no lock file; elsewhere it stays while the file does.
    if (!locked || !marked)
        FGuard = std::move(guard);
    return {};
}

} // namespace safefile
