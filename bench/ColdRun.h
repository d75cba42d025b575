#pragma once
// The user's first action in a fresh process. A cold benchmark starts its own program again for each
// sample, as a child that sets up what the action needs, times the action once and prints its seconds,
// the page faults it took and whatever else it measured; the parent takes those as the iteration's time
// and counters. The warm benchmarks beside it time the same action in a process that has done it before.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

extern char** environ;

namespace cold {

// What a child measured: Time runs the action and takes its seconds and page faults; Note adds a figure.
class Sample {
public:
    template <typename F> auto Time(F&& Action)
    {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto t0 = std::chrono::steady_clock::now();
        struct Done {
            Sample& s;
            rusage& before;
            rusage& after;
            std::chrono::steady_clock::time_point t0;
            ~Done()
            {
                s.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                getrusage(RUSAGE_SELF, &after);
                s.faults += double(after.ru_minflt - before.ru_minflt + after.ru_majflt - before.ru_majflt);
            }
        } done{*this, before, after, t0};
        return Action();
    }
    void Note(const std::string& Name, double Value) { figures[Name] = Value; }

    double seconds = 0, faults = 0;
    std::map<std::string, double> figures;
};

using Action = std::function<void(Sample&)>;

inline std::map<std::string, Action>& Actions()
{
    static std::map<std::string, Action> actions;
    return actions;
}

constexpr const char* kChildFlag = "--cold-child=";

// The peak resident memory of this process's own image (the high-water mark /proc keeps; getrusage's
// maximum carries over what the spawning parent held).
inline double PeakMegabytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    double kb = 0;
    for (char line[256]; status && std::fgets(line, sizeof line, status);)
        if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1)
            break;
    if (status)
        std::fclose(status);
    return kb / 1024;
}

// When this process is a cold child, runs its action, prints what it measured and gives true with the
// exit code; otherwise false. Called by main before the benchmarks are read from the command line.
inline bool RunChild(int argc, char** argv, int& Code)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kChildFlag, std::strlen(kChildFlag)) != 0)
            continue;
        const auto found = Actions().find(argv[i] + std::strlen(kChildFlag));
        if (found == Actions().end()) {
            std::fprintf(stderr, "no cold action %s\n", argv[i]);
            Code = 2;
            return true;
        }
        Sample s;
        try {
            found->second(s);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            Code = 1;
            return true;
        }
        std::printf("seconds %.9g\nfaults %.0f\npeak_mb %.1f\n", s.seconds, s.faults, PeakMegabytes());
        for (const auto& [name, value] : s.figures)
            std::printf("%s %.9g\n", name.c_str(), value);
        std::fflush(stdout);
        Code = 0;
        return true;
    }
    return false;
}

// Starts this program as a cold child of the named action and reads what it printed.
inline std::map<std::string, double> RunInChild(const std::string& Name)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("no pipe for the cold child");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_addclose(&files, out[0]);
    const std::string self = "/proc/self/exe", flag = kChildFlag + Name;
    char* args[] = {const_cast<char*>(self.c_str()), const_cast<char*>(flag.c_str()), nullptr};
    pid_t child = 0;
    const int started = posix_spawn(&child, self.c_str(), &files, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&files);
    close(out[1]);
    if (started != 0) {
        close(out[0]);
        throw std::runtime_error("the cold child did not start");
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the cold child of " + Name + " failed");
    std::map<std::string, double> figures;
    std::istringstream lines(text);
    std::string key;
    for (double value; lines >> key >> value;)
        figures[key] = value;
    return figures;
}

// The body of a cold benchmark: a fresh child per iteration, its action's seconds the iteration's time,
// and its figures the means of the counters.
inline void Measure(benchmark::State& State, const std::string& Name)
{
    std::map<std::string, double> sums;
    for (auto _ : State) {
        const auto figures = RunInChild(Name);
        State.SetIterationTime(figures.at("seconds"));
        for (const auto& [key, value] : figures)
            sums[key] += value;
    }
    for (const auto& [key, value] : sums)
        State.counters[key == "seconds" ? "ms" : key] =
            value / double(State.iterations()) * (key == "seconds" ? 1e3 : 1);
}

// Registers Body as the cold action Name and a benchmark Name that runs it in a fresh child per iteration.
inline int Register(const std::string& Name, Action Body, int Iterations = 3)
{
    Actions()[Name] = std::move(Body);
    benchmark::RegisterBenchmark(Name.c_str(), [Name](benchmark::State& s) { Measure(s, Name); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Iterations);
    return 0;
}

// A main for programs without widgets.
inline int RunBenchmarks(int argc, char** argv)
{
    if (int code = 0; RunChild(argc, argv, code))
        return code;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace cold

#define COLD_CONCAT2(a, b) a##b
#define COLD_CONCAT(a, b) COLD_CONCAT2(a, b)
// COLD_BENCHMARK(BM_Name, [](cold::Sample& s) { ...set up...; s.Time([&] { ...the action...; }); });
#define COLD_BENCHMARK(NAME, ...)                                                                                      \
    [[maybe_unused]] static const int COLD_CONCAT(cold_registered_, __LINE__) = cold::Register(#NAME, __VA_ARGS__)
