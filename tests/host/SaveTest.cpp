// Saving never loses the old drawing: a write that fails (a full disk, a file size limit) or a save
// killed half way leaves the old file whole; the failure is reported and veldor-host exits non-zero.

#include "HostFixture.h"
#include "support/FileBytes.h"

#include "host/Document.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace hosttest {
namespace {

// While it lives, every write of this process past the size fails with EFBIG, as on a full disk.
class WriteLimit {
public:
    explicit WriteLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~WriteLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

private:
    rlimit old_{};
    void (*handler_)(int) = nullptr;
};

using testsupport::Read;

QStringList Files(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class SaveTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        for (int i = 0; i < 100; ++i)
            AddLine(i, 0, i, 50);
    }
    // The old file: bytes the save must not touch, with permissions of its own.
    QString Old(const QString& name, const QByteArray& bytes = QByteArray(3000, 'o'))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        chmod(QFile::encodeName(path).constData(), 0640);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(SaveTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    using Save = std::function<QString(const QString&)>;
    auto saveWith = [&](bool (*save)(const automation::Ptr<automation::IDispatch>&, const QString&, QString*)) {
        return [&, save](const QString& path) {
            QString error;
            return save(doc.ToDispatch(), path, &error) ? QString() : error;
        };
    };
    auto raised = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const automation::Exception& e) {
            return e.Message();
        }
        return QString();
    };
    const struct {
        const char* name;
        Save save;
    } cases[] = {
        {"DXF", saveWith(host::SaveDxf)},
        {"SVG", saveWith(host::SaveSvg)},
        {"SaveAs", [&](const QString& path) { return raised([&] { doc.Call(u"SaveAs", path); }); }},
        {"drawing file",
         [&](const QString& path) {
             return raised([&] {
                 host::drawingfile::Write(
                     path, QByteArray::fromStdString(host::WriteDxf(*host::HostCast<host::Document>(doc))), QImage());
             });
         }},
    };
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const auto& c : cases) {
        const QString path = Old(QStringLiteral("drawing"));
        {
            const WriteLimit limit(4096);
            const QString error = c.save(path);
            EXPECT_TRUE(error.contains(tooLarge)) << c.name << ": " << error.toStdString();
        }
        EXPECT_EQ(Read(path), QByteArray(3000, 'o')) << c.name;
        EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("drawing")}) << c.name; // no temporary left
        // Without the limit the file is replaced, and keeps its permissions.
        EXPECT_EQ(c.save(path), QString()) << c.name;
        EXPECT_GT(Read(path).size(), 4096) << c.name;
        EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("drawing")}) << c.name;
        EXPECT_EQ(QFileInfo(path).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup)
            << c.name;
        QFile::remove(path);
    }
    // A folder that does not exist.
    QString error;
    EXPECT_FALSE(host::SaveDxf(doc.ToDispatch(), dir.filePath(QStringLiteral("none/x.dxf")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("none/x.dxf"))) << error.toStdString();
}

// A drawing of several megabytes goes out in pieces: each file holds exactly the whole text, and a
// write that fails after the first pieces went out leaves the old file whole and says why.
TEST_F(SaveTest, ALargeDrawingIsWrittenInPiecesAndAFailureAfterSomeKeepsTheOldFile)
{
    for (int i = 0; i < 40000; ++i)
        AddLine(i % 200, i / 200, i % 200 + 0.5, i / 200 + 0.25);
    host::Document& d = *host::HostCast<host::Document>(doc);
    const QByteArray dxf = QByteArray::fromStdString(host::WriteDxf(d));
    const QByteArray svg = host::SvgOf(d).toUtf8();
    ASSERT_GT(svg.size(), 3 << 20);
    const struct {
        const char* name;
        bool (*save)(const automation::Ptr<automation::IDispatch>&, const QString&, QString*);
        const QByteArray& whole;
    } cases[] = {{"DXF", host::SaveDxf, dxf}, {"SVG", host::SaveSvg, svg}};
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const auto& c : cases) {
        const QString path = Old(QStringLiteral("large"));
        QString error;
        {
            const WriteLimit limit(rlim_t(c.whole.size() / 2));
            EXPECT_FALSE(c.save(doc.ToDispatch(), path, &error)) << c.name;
        }
        EXPECT_TRUE(error.contains(tooLarge)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(Read(path), QByteArray(3000, 'o')) << c.name;
        EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("large")}) << c.name;
        error.clear();
        EXPECT_TRUE(c.save(doc.ToDispatch(), path, &error)) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(Read(path) == c.whole) << c.name;
        QFile::remove(path);
    }
}

// veldor-host, each write past `limit` bytes failing; `kill`: the process is stopped by the signal of
// that limit instead, as when it is killed half way through its save.
struct HostRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
};

HostRun RunHost(const QString& dir, const QStringList& args, rlim_t limit, bool kill)
{
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/veldor-host");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
    env.insert(QStringLiteral("VELDOR_REGISTRY_DIR"), dir + QStringLiteral("/registry"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setChildProcessModifier([limit, kill] {
        rlimit l{};
        getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &l);
        std::signal(SIGXFSZ, kill ? SIG_DFL : SIG_IGN);
    });
    p.start(tool, args);
    HostRun run;
    if (!p.waitForFinished(120000))
        return run;
    run.exitCode = p.exitCode();
    run.crashed = p.exitStatus() == QProcess::CrashExit;
    run.out = QString::fromUtf8(p.readAll());
    return run;
}

TEST_F(SaveTest, VeldorHostKeepsTheOldDrawingWhenItsSaveFailsOrIsKilled)
{
    if (!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/veldor-host")))
        GTEST_SKIP() << "veldor-host is not built";
    // The drawing opened and saved again over itself, larger than the limit.
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    const QString drawing = work + QStringLiteral("/plan.dxf");
    for (int i = 0; i < 200; ++i)
        AddLine(0, i, 100, i);
    QString error;
    ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), drawing, &error)) << error.toStdString();
    const QByteArray before = Read(drawing);
    ASSERT_GT(before.size(), 16384);
    QFile script(dir.filePath(QStringLiteral("save.vsc")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("open %1\nsave %1\n").arg(drawing).toUtf8());
    script.close();

    // A full disk: the save is refused with the reason, the run fails, the old drawing stays.
    HostRun run = RunHost(dir.path(), {script.fileName()}, 16384, false);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("save %1: Cannot write %1").arg(drawing))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("saved %1").arg(drawing))) << run.out.toStdString();
    EXPECT_EQ(Read(drawing), before);
    EXPECT_EQ(Files(work), QStringList{QStringLiteral("plan.dxf")});

    // Packing into a drawing file that exists already.
    const QString packed = Old(QStringLiteral("work/plan.dwg"));
    run = RunHost(dir.path(), {QStringLiteral("pack"), drawing, packed}, 4096, false);
    EXPECT_EQ(run.exitCode, 2) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << run.out.toStdString();
    EXPECT_EQ(Read(packed), QByteArray(3000, 'o'));
    QFile::remove(packed);

    // Killed in the middle of the save: what it wrote is a temporary file beside the old drawing.
    run = RunHost(dir.path(), {script.fileName()}, 16384, true);
    EXPECT_TRUE(run.crashed) << run.out.toStdString();
    EXPECT_EQ(Read(drawing), before);
    const QStringList left = Files(work);
    ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    EXPECT_TRUE(left[1].startsWith(QStringLiteral("plan.dxf."))) << left[1].toStdString();
    EXPECT_LE(QFileInfo(work + u'/' + left[1]).size(), 16384);

    // Unhindered, the same script saves, and the copy the killed save left goes once it is old.
    {
        QFile f(work + u'/' + left[1]);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    run = RunHost(dir.path(), {script.fileName()}, RLIM_INFINITY, false);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("saved"))) << run.out.toStdString();
    EXPECT_FALSE(Files(work).contains(left[1])) << Files(work).join(u' ').toStdString();
}

} // namespace
} // namespace hosttest
