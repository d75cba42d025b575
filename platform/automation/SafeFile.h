#pragma once
// Files replaced whole or not at all, for everything that saves the user's work (drawings, pictures,
// the options file): a killed or failed save leaves the old file as it was.

#include <QByteArrayView>
#include <QString>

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

// An exclusive lock on the folder that holds `path` (where a save of it writes), between the
// processes that take it: a check of the file and its replacement made under it are one step for
// them. Waits up to Wait milliseconds while another holds it (Busy after that); released when it
// goes. A file system without such locks gives none (neither Held nor Busy), and the caller goes on
// unguarded.
class FolderLock {
public:
    explicit FolderLock(const QString& path, int Wait = 10000);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return FHeld; }
    bool Busy() const { return FBusy; }

private:
    int FFd = -1;
    bool FHeld = false;
    bool FBusy = false;
};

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
// goes with the object. It is created exclusively, never through a link, and locked while it lives, so
// that one a killed run left behind can be told from one a running command uses: a regular file of our
// user's under the name, with one link, unlocked, and either marked as such a file at its creation or
// holding a beginning of these very bytes, is taken over and written anew; anything else under the name
// stays as it is and Create fails.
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
};

} // namespace safefile
