// Opening a drawing of 100 000 mixed entities made by ezdxf against the plain tokenising pass that any DXF
// reader must make: the file's bytes split into group code and value lines, the codes and the numbers
// parsed with std::from_chars. Both are timed warm and cold (a fresh process, its page faults counted),
// and counted in instructions by callgrind, whose count this noisy machine does not change: the program
// starts itself under valgrind for each count, and only the action is collected.

#include "ColdRun.h"
#include "EzdxfDrawing.h"
#include "automation/Automation.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <charconv>
#include <cstring>
#include <string_view>

using automation::Variant;

namespace {

bool FloatCode(int code)
{
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
           (code >= 1010 && code <= 1059);
}

std::string_view NextLine(std::string_view& text)
{
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

// The yardstick: the file read, each pair split, its code and, for the codes of reals, its value parsed.
// Gives the sum of the numbers, so that nothing is left out.
double Tokenise(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray bytes = file.readAll();
    std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    double sum = 0;
    while (!text.empty()) {
        const std::string_view code = Trimmed(NextLine(text));
        const std::string_view value = NextLine(text);
        int c = 0;
        std::from_chars(code.data(), code.data() + code.size(), c);
        if (FloatCode(c)) {
            double v = 0;
            const std::string_view number = Trimmed(value);
            std::from_chars(number.data(), number.data() + number.size(), v);
            sum += v;
        } else {
            sum += double(value.size());
        }
    }
    return sum;
}

Variant OpenDrawing(const Variant& app, const QString& path)
{
    return app.Get(u"Documents").Call(u"Open", path);
}

void BM_Tokenise(benchmark::State& state)
{
    const QString path = EzdxfMixed(100000);
    for (auto _ : state)
        benchmark::DoNotOptimize(Tokenise(path));
}
BENCHMARK(BM_Tokenise)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state)
{
    const QString path = EzdxfMixed(100000);
    const Variant app = Variant(host::CreateApplication());
    for (auto _ : state)
        OpenDrawing(app, path).Call(u"Close");
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// The same in a fresh process: the cold figures, and the runs callgrind counts (only what lies between
// the toggles is collected).
COLD_BENCHMARK(BM_Tokenise_Cold, [](cold::Sample& s) {
    const QString path = EzdxfMixed(100000);
    s.Time([&] {
        CALLGRIND_TOGGLE_COLLECT;
        benchmark::DoNotOptimize(Tokenise(path));
        CALLGRIND_TOGGLE_COLLECT;
    });
});

COLD_BENCHMARK(BM_Open_Cold, [](cold::Sample& s) {
    const QString path = EzdxfMixed(100000);
    const Variant app = Variant(host::CreateApplication());
    s.Time([&] {
        CALLGRIND_TOGGLE_COLLECT;
        const Variant doc = OpenDrawing(app, path);
        CALLGRIND_TOGGLE_COLLECT;
        return doc;
    });
});

// The instructions callgrind counts for a cold action of this program.
double Instructions(const char* action)
{
    QProcess p;
    p.start(QStringLiteral("valgrind"),
            {QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
             QStringLiteral("--callgrind-out-file=/dev/null"), QStringLiteral("/proc/%1/exe").arg(getpid()),
             QString::fromLatin1(cold::kChildFlag) + QLatin1StringView(action)});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error("callgrind failed: " + p.readAllStandardError().toStdString());
    const auto found =
        QRegularExpression(QStringLiteral("Collected : (\\d+)")).match(QString::fromUtf8(p.readAllStandardError()));
    if (!found.hasMatch())
        throw std::runtime_error("callgrind gave no count");
    return found.captured(1).toDouble();
}

// Counts are the same on every run: one repetition is enough.
void BM_ReadInstructions(benchmark::State& state)
{
    EzdxfMixed(100000);
    double tokenise = 0, open = 0;
    for (auto _ : state) {
        tokenise = Instructions("BM_Tokenise_Cold");
        open = Instructions("BM_Open_Cold");
        state.SetIterationTime(1);
    }
    state.counters["open_instructions"] = open;
    state.counters["tokenise_instructions"] = tokenise;
    state.counters["ratio"] = open / tokenise; // target: at most 2
}
BENCHMARK(BM_ReadInstructions)->UseManualTime()->Iterations(1)->Repetitions(1);

} // namespace

int main(int argc, char** argv)
{
    return cold::RunBenchmarks(argc, argv);
}
