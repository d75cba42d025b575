// Every example script run by veldor-host as scripts/run runs it: the run succeeds, no command ends in
// an unexpected error, every drawing it writes is audited clean by ezdxf and has its picture, and the
// picture of the drawing named after the script is the README's committed one (scripts/pictures
// makes them), compared with numbers to six significant digits; LibreCAD prints every drawing at 1:1
// onto a page that shows it.

#include "support/Ezdxf.h"
#include "support/HostProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<std::string> ExampleScripts()
{
    std::vector<std::string> out;
    const QDir examples(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../examples"));
    for (const QString& name : examples.entryList({QStringLiteral("*.vsc")}, QDir::Files, QDir::Name))
        out.push_back(name.chopped(4).toStdString());
    return out;
}

class Example : public testing::TestWithParam<std::string> {};

// LibreCAD's 1:1 print of the drawing: how many of the path points it draws land on the page, how many
// it draws, and the page's longer side in points. A drawing in the wrong units leaves a page of paper
// blank, or is printed on a page hundreds of metres wide.
struct Printed {
    int inside = -1, total = -1;
    double pageSide = -1;
};
Printed PrintedOnPage(const QString& dxf)
{
    const QFileInfo info(dxf);
    QProcess lc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), info.absolutePath() + QStringLiteral("/librecad-config"));
    lc.setProcessEnvironment(env);
    lc.setWorkingDirectory(info.absolutePath());
    lc.start(QStringLiteral("librecad"),
             {QStringLiteral("dxf2pdf"), QStringLiteral("-s"), QStringLiteral("1"), info.fileName()});
    if (!lc.waitForFinished(120000))
        return {};
    // The page is the clip rectangle the content starts with; the points are those of moves and lines.
    static const char* script = R"py(
import re, sys, zlib
data = open(sys.argv[1], "rb").read()
page, inside, total = None, 0, 0
for m in re.finditer(rb"stream\r?\n(.*?)\r?\nendstream", data, re.S):
    try:
        body = zlib.decompress(m.group(1))
    except zlib.error:
        continue
    if page is None:
        r = re.search(rb"0 0 m\n(-?[\d.]+) 0 l\n\1 (-?[\d.]+) l\n", body)
        if r:
            page = (float(r.group(1)), float(r.group(2)))
            body = body[r.end():]
    for x, y in re.findall(rb"(-?[\d.]+) (-?[\d.]+) [ml]\n", body):
        total += 1
        if page and 0 <= float(x) <= page[0] and 0 <= float(y) <= page[1]:
            inside += 1
box = re.search(rb"/MediaBox \[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)", data)
size = max(float(box.group(3)) - float(box.group(1)), float(box.group(4)) - float(box.group(2))) if box else -1
print(inside, total, size)
)py";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QString::fromLatin1(script),
              info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".pdf")});
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return {};
    const QStringList counts = QString::fromLatin1(py.readAllStandardOutput()).trimmed().split(u' ');
    return {counts.value(0).toInt(), counts.value(1).toInt(), counts.value(2).toDouble()};
}

// A picture's text with what may differ between machines and builds taken out: numbers rounded to six
// significant digits, line ends.
QString Normalised(QString svg)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?(e[-+]?\\d+)?"));
    QString out;
    qsizetype at = 0;
    for (auto it = number.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        out += svg.mid(at, m.capturedStart() - at);
        const double v = m.captured().toDouble();
        out += std::abs(v) < 1e-9 ? QStringLiteral("0") : QString::number(v, 'g', 6);
        at = m.capturedEnd();
    }
    out += svg.mid(at);
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
}

TEST_P(Example, RunsAndWritesDrawingsThatEzdxfAuditsClean)
{
    const QString name = QString::fromStdString(GetParam());
    const testsupport::HostProcess host;
    // The scripts name their files from the source tree's top.
    ASSERT_TRUE(QFile::link(testsupport::SourceDir() + QStringLiteral("/examples"),
                            host.dir.filePath(QStringLiteral("examples"))));
    const QString script = QStringLiteral("examples/%1.vsc").arg(name);
    QFile file(host.dir.filePath(script));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QStringList args{script};
    if (!text.contains(QRegularExpression(QStringLiteral("^save "), QRegularExpression::MultilineOption)))
        args = QStringList{QStringLiteral("--out"), QStringLiteral("out/") + name, script};
    const QString out = host.Run(args);

    const auto codes = QRegularExpression(QStringLiteral("^(\\w+) -> (\\d+)$"), QRegularExpression::MultilineOption);
    for (auto it = codes.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        EXPECT_NE(m.captured(2).toInt(), 255) << m.captured(0).toStdString();
    }
    const QDir written(host.dir.filePath(QStringLiteral("out")));
    const QStringList drawings = written.entryList({QStringLiteral("*.dxf")}, QDir::Files);
    EXPECT_FALSE(drawings.isEmpty()) << out.toStdString();
    for (const QString& dxf : drawings) {
        SCOPED_TRACE(dxf.toStdString());
        const auto report = testsupport::EzdxfAudit(written.filePath(dxf));
        EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
        QSvgRenderer picture(written.filePath(dxf.chopped(4) + QStringLiteral(".svg")));
        EXPECT_TRUE(picture.isValid());
        if (report.types.isEmpty()) // an empty drawing prints an empty page
            continue;
        if (QStandardPaths::findExecutable(QStringLiteral("librecad")).isEmpty()) {
            ADD_FAILURE() << "LibreCAD is not installed: scripts/setup installs it";
            continue;
        }
        const Printed printed = PrintedOnPage(written.filePath(dxf));
        // A sheet of paper (A0 at most) with a good part of the drawing on it.
        EXPECT_GT(printed.pageSide, 0);
        EXPECT_LE(printed.pageSide, 1189 / 25.4 * 72) << "LibreCAD prints onto a page of " << printed.pageSide << " pt";
        EXPECT_GT(3 * printed.inside, printed.total)
            << "LibreCAD prints a blank page: " << printed.inside << " of " << printed.total << " points on it";
    }
    // The README's picture of the example, when it has one, is what the example draws now.
    QFile committed(testsupport::SourceDir() + QStringLiteral("/examples/%1.svg").arg(name));
    if (!committed.exists())
        return;
    QFile drawn(written.filePath(name + QStringLiteral(".svg")));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(drawn.open(QIODevice::ReadOnly)) << "the example saves no drawing out/" << name.toStdString();
    const QString now = Normalised(QString::fromUtf8(drawn.readAll()));
    const QString then = Normalised(QString::fromUtf8(committed.readAll()));
    if (now != then) {
        // The first line that differs says where.
        const QStringList a = now.split(u'\n'), b = then.split(u'\n');
        qsizetype i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        ADD_FAILURE() << "examples/" << name.toStdString()
                      << ".svg is not what the example draws; run scripts/pictures."
                      << "\nline " << i + 1 << " drawn:     " << a.value(i).toStdString() << "\nline " << i + 1
                      << " committed: " << b.value(i).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Example, testing::ValuesIn(ExampleScripts()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
