#pragma once
// Files replaced whole or not at all, for everything that saves the user's work (drawings, pictures,
// the options file): a killed or failed save leaves the old file as it was.

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <sys/types.h>

namespace safefile {

// Writes the bytes to a temporary copy beside the file (CopyName), syncs it and renames it over the
// file, which keeps its permissions (a new file gets the umask's). A symbolic link stays: the file it
// names (in the end) is replaced, from a copy beside that file. Every write, sync and close is
// checked; on failure the copy is removed and the old file stays. Copies of the file left by an
// earlier save that was killed go first: at the process's first save of the file, and again when the
// last clean-up is a minute old. Empty on success, else the reason and the step that failed: "No
// space left on device (write)".
QString WriteWhole(const QString& path, QByteArrayView bytes);

// The same save for bytes that are made while they are written: each piece goes to the copy as it
// comes, so that a large file is never held whole. Commit syncs and renames; a writer that is not
// committed, or whose step failed, removes its copy and leaves the old file.
class Writer {
public:
    explicit Writer(const QString& path);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // False once a step has failed; the pieces after it are dropped.
    bool Append(QByteArrayView bytes);
    // Drops the pieces appended so far, for a writer that has to begin again.
    bool Restart();
    // Empty on success, else the reason and the step, as WriteWhole.
    QString Commit();

private:
    void Fail(const char* step);
    QByteArray FTarget;
    QByteArray FTemp;
    int FFd = -1;
    int FCode = 0;
    const char* FStep = nullptr;
};

// The name of a save's temporary copy of `path` for a random number: the file's name, ".~save-" and
// twelve hex digits, the last four a check of the rest and of the file's name, so that a file a user
// named alike (".~save-backup") is never taken for a copy.
QString CopyName(const QString& path, quint32 random);

// Removes the temporary copies of `path` that an interrupted save left: only names CopyName makes,
// only regular files of this user, and only those older than a minute (a save still in progress
// keeps its own).
void RemoveStaleCopies(const QString& path);

// A lock that every file system which creates files exclusively keeps, NFS without its lock service and
// FAT included: a file created with O_EXCL under the given name, holding its owner (host, machine, boot,
// process). One whose owner is certainly gone (this host, and it started anew since or runs no such
// process) is taken over; one of a live process or of another host is waited for up to Wait
// milliseconds and then left as it is (Busy), and Why names it, so that the user can remove it when
// that owner is gone. The file goes with the object, when it is still the one made.
class LockFile {
public:
    LockFile(const QString& path, int Wait);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    bool Held() const { return FHeld; }
    bool Busy() const { return FBusy; }
    // Held after removing the lock file of an owner that is gone: what that owner was making is left over.
    bool TookOver() const { return FTookOver; }
    // Empty while held; else why not, for the user.
    const QString& Why() const { return FWhy; }

private:
    bool Break(const QByteArray& Seen, dev_t Device, ino_t Inode);
    QByteArray FPath;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    bool FHeld = false, FBusy = false, FTookOver = false;
    QString FWhy;
};

// An exclusive lock on the folder that holds `path` (where a save of it writes), between the
// processes that take it: a check of the file and its replacement made under it are one step for
// them. Where the file system keeps no flock locks (ENOLCK: NFS without its lock service, some FUSE
// file systems), a lock file beside the file (LockName) stands in. Waits up to Wait milliseconds
// while another holds it (Busy after that); released when it goes. Neither Held nor Busy when no lock
// can be had at all (a folder the user may not write): the caller writes nothing then. Why says why
// it is not held, naming the folder or the lock file.
class FolderLock {
public:
    explicit FolderLock(const QString& path, int Wait = 10000);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return FHeld; }
    bool Busy() const { return FBusy; }
    const QString& Why() const { return FWhy; }

private:
    int FFd = -1;
    std::unique_ptr<LockFile> FFile;
    bool FHeld = false;
    bool FBusy = false;
    QString FWhy;
};

// The lock file that stands for a lock on `path` where flock is not kept: the name and ".~lock" (a name
// too long for that cut and a check of it added).
QString LockName(const QString& path);

// A file name made from data (a stored name, a user's text) that can name nothing but one plain file
// in the folder it is put in: whatever stands before the last "/" or "\\" goes, control characters
// (NUL included), lone surrogates and invisible format characters go, the characters that the hosts'
// file systems refuse (: * ? " < > |) become "_", leading and trailing blanks and dots go; Stem is
// shortened (never inside a character) so that the whole name takes at most 255 bytes, and a name
// that a device holds on the hosts' systems (CON, NUL, COM1, ...) gets a leading "_" (within those
// 255 bytes). Ending is the caller's own, safe text (".dwg").
QString SafeFileName(const QString& Stem, const QString& Ending);

// Creates the file exclusively (never an existing file or a link) and writes the bytes; on any failure
// nothing of it stays. Empty on success, else the reason and the step, as WriteWhole.
QString CreateNew(const QString& path, QByteArrayView bytes);

// A file that stands under a fixed name while a piece of work needs it (a drawing handed to the host) and
// goes with the object. It is created exclusively, never through a link, and held while it lives, so that
// one a killed run left behind can be told from one a running command uses. It is held by a flock lock
// and marked as such a file by an extended attribute; where the file system keeps either of them not, by
// its lock file (LockName) beside it, which is made before the file and goes after it. A regular file of
// our user's under the name, with one link, not held, and either marked, or whose lock file's owner is
// gone, or holding a beginning of these very bytes, is taken over and written anew; anything else under
// the name stays as it is and Create fails, naming it.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Once per object. Empty on success, else the reason and the step, as WriteWhole; on failure nothing
    // of the file stays.
    QString Create(const QString& path, QByteArrayView bytes);
    // Empty until created.
    const QString& Path() const { return FPath; }

private:
    QString FPath;
    int FFd = -1;
    std::unique_ptr<LockFile> FGuard; // kept where the file cannot hold its own lock or mark
};

} // namespace safefile
