#pragma once
// Files replaced whole or not at all, for everything that saves the user's work (drawings, pictures,
// the options file): a killed or failed save leaves the old file as it was.

#include <QByteArrayView>
#include <QString>

namespace safefile {

// Writes the bytes to a temporary copy beside the file (the file's name, ".~save-" and six random
// characters), syncs it and renames it over the file, which keeps its permissions (a new file gets
// the umask's). A symbolic link stays: the file it names (in the end) is replaced, from a copy beside
// that file. Every write, sync and close is checked; on failure the copy is removed and the old
// file stays. Copies left by an earlier save that was killed go first. Empty on success, else the
// reason and the step that failed: "No space left on device (write)".
QString WriteWhole(const QString& path, QByteArrayView bytes);

// Removes the temporary copies of `path` that an interrupted save left: ours by their name, regular
// files, and older than a minute (a save still in progress keeps its own).
void RemoveStaleCopies(const QString& path);

// A file name made from data (a stored name, a user's text) that can name nothing but one plain file
// in the folder it is put in: whatever stands before the last "/" or "\\" goes, control characters
// (NUL included), lone surrogates and invisible format characters go, the characters that the hosts'
// file systems refuse (: * ? " < > |) become "_", leading and trailing blanks and dots go; Stem is
// shortened (never inside a character) so that Stem + Ending takes at most 255 bytes, and a name
// that a device holds on the hosts' systems (CON, NUL, COM1, ...) gets a leading "_". Ending is the
// caller's own, safe text (".dwg").
QString SafeFileName(const QString& Stem, const QString& Ending);

// Creates the file exclusively (never an existing file or a link) and writes the bytes; on any failure
// nothing of it stays. Empty on success, else the reason and the step, as WriteWhole.
QString CreateNew(const QString& path, QByteArrayView bytes);

} // namespace safefile
