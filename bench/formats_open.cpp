// The formats dialog over a library of 200 formats (each a 1 MB drawing and a 60 KB preview): the list
// filled and the first row shown, against a plain SQLite walk of ID and BlockName with one preview
// read, measured in the same run; a click on the list; and 50 drawings added at once to a library of
// 200 formats, against the same 50 added to an empty library in the same run (both in memory).

#include "WidgetBenchmarkMain.h"
#include "core/VeldorCommon.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "host/Document.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"
#include "host/Host.h"
#include "sheets/UfrmFormats.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr int Formats = 200;

// The library file with count formats, each with a drawing of drawingSize bytes and a preview.
void WriteLibrary(const QString& file, int count, qsizetype drawingSize)
{
    QImage preview(140, 140, QImage::Format_RGB32);
    preview.fill(Qt::white);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    preview.save(&buffer, "BMP");
    const QByteArray drawing(drawingSize, 'd');
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE Formats (ID INTEGER PRIMARY KEY, BlockName TEXT, ActiveLayer TEXT, "
                 "ActiveTextStyle TEXT, ActiveDimStyle TEXT, Description TEXT, Thumbnail BLOB, DwgFile BLOB);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Formats (BlockName, ActiveLayer, ActiveTextStyle, ActiveDimStyle, "
                       "Description, Thumbnail, DwgFile) VALUES (?, 'Рамка', 'ГОСТ', 'ЕСКД', ?, ?, ?)",
                       -1, &s, nullptr);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QStringLiteral("Формат %1").arg(i).toUtf8();
        sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 3, bmp.constData(), int(bmp.size()), SQLITE_STATIC);
        sqlite3_bind_blob(s, 4, drawing.constData(), int(drawing.size()), SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct Library {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("Formats.s3db"));

    Library()
    {
        WriteLibrary(file, Formats, 1 << 20);
        ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
    }
};

Library& TheLibrary()
{
    static Library library;
    return library;
}

// The floor: open, every ID and BlockName, the first row's preview, close.
void PlainWalk(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, BlockName FROM Formats", -1, &s, nullptr);
    sqlite3_int64 first = -1;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (first < 0)
            first = sqlite3_column_int64(s, 0);
        benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "SELECT Thumbnail FROM Formats WHERE ID = ?", -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, first);
    if (sqlite3_step(s) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_blob(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_OpenAgainstPlainWalk(benchmark::State& state)
{
    const Library& library = TheLibrary();
    TfrmFormats form;
    using Clock = std::chrono::steady_clock;
    Clock::duration plain{}, open{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        PlainWalk(library.file);
        const auto t1 = Clock::now();
        form.OpenDatabase();
        const auto t2 = Clock::now();
        plain += t1 - t0;
        open += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["plain_us"] = std::chrono::duration<double, std::micro>(plain).count() / n;
    state.counters["open_us"] = std::chrono::duration<double, std::micro>(open).count() / n;
    state.counters["ratio"] = double(open.count()) / double(plain.count());
    state.counters["rows"] = form.lbFormats->count();
}
BENCHMARK(BM_OpenAgainstPlainWalk)->Unit(benchmark::kMicrosecond);

// A click on the list: the row located, its description and preview shown.
void BM_ListClick(benchmark::State& state)
{
    TheLibrary();
    TfrmFormats form;
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % Formats;
        form.lbFormats->setCurrentRow(row);
    }
}
BENCHMARK(BM_ListClick)->Unit(benchmark::kMicrosecond);

// A folder in memory where the system has one: each addition is committed with its own disk syncs, which
// on a shared disk vary by more than the whole work of the dialog and would drown the comparison.
QString MemoryFolderTemplate()
{
    const QString shm = QStringLiteral("/dev/shm");
    return (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath()) +
           QStringLiteral("/bench_formats-XXXXXX");
}

// 50 drawing files made by the stand-in host, a library of 200 formats and an empty one.
struct Additions {
    static constexpr int Files = 50;
    QTemporaryDir dir{MemoryFolderTemplate()};
    QStringList files;
    QString full = dir.filePath(QStringLiteral("full/"));
    QString empty = dir.filePath(QStringLiteral("empty/"));

    Additions()
    {
        QDir().mkpath(full);
        QDir().mkpath(empty);
        WriteLibrary(full + QStringLiteral("Formats.s3db"), Formats, 64 << 10);
        WriteLibrary(empty + QStringLiteral("Formats.s3db"), 0, 0);
        AcadApp = automation::Variant(host::CreateApplication());
        for (int i = 0; i < Files; ++i) {
            const automation::Variant d = AcadApp.Get(u"Documents").Call(u"Add");
            d.Get(u"SummaryInfo").Put(u"Comments", QStringLiteral("Лист %1").arg(i));
            const automation::Variant space = d.Get(u"ModelSpace");
            const double w = 200 + i;
            space.Call(u"AddLine", automation::Variant::Doubles({0, 0, 0}), automation::Variant::Doubles({w, 0, 0}));
            space.Call(u"AddLine", automation::Variant::Doubles({w, 0, 0}), automation::Variant::Doubles({w, 297, 0}));
            host::Document& doc = *host::HostCast<host::Document>(d);
            files << dir.filePath(QStringLiteral("A%1.dwg").arg(i));
            host::drawingfile::Write(files.back(), QByteArray::fromStdString(host::WriteDxf(doc)),
                                     host::drawingfile::PreviewOf(doc));
            d.Call(u"Close");
        }
    }
};

Additions& TheAdditions()
{
    static Additions additions;
    return additions;
}

// The files added at once through the menu of a dialog over the library in Folder; the rows are removed
// again afterwards, so that every turn starts from the same library.
std::chrono::steady_clock::duration AddAll(const QString& folder, const QStringList& files)
{
    ModuleFileName = folder + QStringLiteral("Veldor.so");
    std::chrono::steady_clock::duration took{};
    {
        TfrmFormats form;
        forms::DialogAnswer answer;
        answer.verb = forms::DialogAnswer::File;
        answer.files = files;
        forms::QueueDialogAnswer(answer);
        const auto t0 = std::chrono::steady_clock::now();
        form.pmiAdd->trigger();
        took = std::chrono::steady_clock::now() - t0;
        if (form.lbFormats->count() < files.size())
            throw std::runtime_error("the drawings were not added");
    }
    sqlite3* db = nullptr;
    sqlite3_open((folder + QStringLiteral("Formats.s3db")).toUtf8().constData(), &db);
    const QByteArray remove = "DELETE FROM Formats WHERE ID > " + QByteArray::number(Formats);
    sqlite3_exec(db, folder == TheAdditions().empty ? "DELETE FROM Formats" : remove.constData(), nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    return took;
}

void BM_AddFiftyAgainstEmptyLibrary(benchmark::State& state)
{
    Additions& a = TheAdditions();
    std::chrono::steady_clock::duration full{}, empty{};
    for (auto _ : state) {
        empty += AddAll(a.empty, a.files);
        full += AddAll(a.full, a.files);
    }
    const double n = double(state.iterations());
    state.counters["empty_ms"] = std::chrono::duration<double, std::milli>(empty).count() / n;
    state.counters["full_ms"] = std::chrono::duration<double, std::milli>(full).count() / n;
    state.counters["ratio"] = double(full.count()) / double(empty.count());
}
BENCHMARK(BM_AddFiftyAgainstEmptyLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::None);
}
