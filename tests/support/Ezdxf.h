#pragma once
// ezdxf's reading of a DXF file we wrote: what its audit found and what model space holds.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

struct EzdxfReport {
    QStringList findings; // "error: …", "fix: …"; also why ezdxf could not read the file at all
    QStringList types;    // the model space's entity types, in order
};

EzdxfReport EzdxfAudit(const QString& path);

// Runs a Python script that uses ezdxf with the arguments; its output, or "python failed: " and its
// errors.
QString EzdxfScript(QByteArrayView script, const QStringList& args);

// A script that compares drawings, after what such scripts share: say() notes a problem in `problems`,
// norm() rounds numbers and points and undoes the "\U+XXXX" escapes, SKIP names the attributes that
// are a file's own (handle, owner), and compare(what, ea, eb) says what the second list of (kind,
// attributes) pairs lost of the first.
QByteArray EzdxfComparing(const char* script);

} // namespace testsupport
