#include "support/Ezdxf.h"

#include <QProcess>

namespace testsupport {

EzdxfReport EzdxfAudit(const QString& path)
{
    // Debian's ezdxf belongs to the system interpreter, which scripts/setup provides.
    static const char* script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for e in auditor.errors: print("error:", e.message)
for f in auditor.fixes: print("fix:", f.message)
print("types:" + " ".join(e.dxftype() for e in doc.modelspace()))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    EzdxfReport report;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        report.findings << QStringLiteral("ezdxf failed: ") + QString::fromUtf8(p.readAllStandardError());
        return report;
    }
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"types:"))
            report.types = line.mid(6).split(u' ', Qt::SkipEmptyParts);
        else
            report.findings << line;
    }
    return report;
}

QString EzdxfScript(QByteArrayView script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QByteArray EzdxfComparing(const char* script)
{
    return QByteArray(R"py(import re
problems = []
def say(*a): problems.append(' '.join(str(x) for x in a))
def unescape(v): return re.sub(r'\\U\+([0-9A-Fa-f]{4})', lambda m: chr(int(m.group(1), 16)), v)
def norm(v):
    # A number that is none (a file's "-nan") is the same as another such.
    if isinstance(v, float): return 'nan' if v != v else round(v, 6)
    if isinstance(v, str): return unescape(v)
    if hasattr(v, 'x') and hasattr(v, 'y'): return tuple(norm(float(c)) for c in v)
    return v
SKIP = {'handle', 'owner'}
def compare(what, ea, eb):
    if [x[0] for x in ea] != [x[0] for x in eb]:
        say('kinds differ in', what, [x[0] for x in ea], '->', [x[0] for x in eb]); return
    for (t, da), (_, db) in zip(ea, eb):
        for k in da:
            if da[k] != db.get(k): say('lost in', what, t, k, da[k], '->', db.get(k))
)py") + script;
}

} // namespace testsupport
