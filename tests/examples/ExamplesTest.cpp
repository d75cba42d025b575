// Every example script run by veldor-host as scripts/run runs it: the run succeeds, no command ends in
// an unexpected error, and every drawing it writes is audited clean by ezdxf and has its picture.

#include "support/Ezdxf.h"
#include "support/HostProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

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
