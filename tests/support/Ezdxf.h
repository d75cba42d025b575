#pragma once
// ezdxf's reading of a DXF file we wrote: what its audit found and what model space holds.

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
QString EzdxfScript(const char* script, const QStringList& args);

} // namespace testsupport
