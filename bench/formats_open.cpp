// The formats dialog over a library of 200 formats (each a 1 MB drawing and a 60 KB preview): the list
// filled and the first row shown, against a plain SQLite walk of ID and BlockName with one preview
// read, measured in the same run; and a click on the list.

#include "WidgetBenchmarkMain.h"
#include "core/VeldorCommon.h"
#include "sheets/UfrmFormats.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>

namespace {

constexpr int Formats = 200;

struct Library {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("Formats.s3db"));

    Library()
    {
        QImage preview(140, 140, QImage::Format_RGB32);
        preview.fill(Qt::white);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        preview.save(&buffer, "BMP");
        const QByteArray drawing(1 << 20, 'd');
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
        for (int i = 0; i < Formats; ++i) {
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

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, BenchModules::None);
}
