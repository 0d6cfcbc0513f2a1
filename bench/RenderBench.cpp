// Benchmarks of the two costs that matter: the largest render against the
// floor of writing a file of the same size with no drawing, and opening an
// export of 255 maps against one of a single map. The renders are measured
// in process on memory-backed storage, and as whole processes of the command
// line on the disk against a process that writes the floor's file there.
// Each floor also with the render's page tricks (huge pages, early
// write-back), for a like-for-like ratio. The ratios are printed last.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchQuests.h"
#include "mapping/OutputFile.h"
#include "quest/QuestExport.h"
#include "tests/support/PictureRuns.h"
#include "tools/demo/DemoQuest.h"

namespace cartolux::bench {

namespace {

namespace fs = std::filesystem;

// The 16-bit bitmap of 4096 x 1408 pixels: 58 bytes of headers, 2 bytes a pixel.
constexpr std::uint64_t kLargestFileSize = 58 + 4096ull * 1408 * 2;

// An export written once and kept open for every iteration.
const QuestExport& largestJobExport(Overlays overlays) {
    static std::map<Overlays, QuestExport> quests;
    auto [at, added] = quests.try_emplace(overlays);
    if (added) {
        const std::string path =
            scratchPath(overlays == Overlays::Dense ? "dense.qsu" : "largest.qsu");
        largestJobQuest(overlays).writeTo(path);
        at->second.open(path);
    }
    return at->second;
}

const std::string& questFile(std::uint8_t mapCount) {
    static std::map<int, std::string> paths;
    std::string& path = paths[mapCount];
    if (path.empty()) {
        path = scratchPath("maps-" + std::to_string(mapCount) + ".qsu");
        questWithMaps(mapCount).writeTo(path);
    }
    return path;
}

void largestJob(benchmark::State& state, Overlays overlays) {
    const QuestExport& quest = largestJobExport(overlays);
    const std::string output = scratchPath("largest.bmp");
    const PictureDescription picture = largestJobPicture(output);
    if (!quest.isOpen()) return state.SkipWithError("the benchmark's export does not open");
    for (auto _ : state) {
        const Outcome outcome = writePicture(quest, picture);
        if (kindOf(outcome) != "Written") return state.SkipWithError(textOf(outcome).c_str());
    }
    std::error_code error;
    if (fs::file_size(output, error) != kLargestFileSize)
        state.SkipWithError("the largest job wrote a file of another size");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargestFileSize));
}

// The same file created, sized, mapped, filled, flushed and closed. With
// `tricks`, the render's page tricks too: huge pages where the system offers
// them, and each eighth of the file written back once the next is filled.
void floorOfLargestJob(benchmark::State& state, bool tricks) {
    const std::string output = scratchPath("floor.bmp");
    constexpr std::uint64_t kPart = kLargestFileSize / 8 + 1;
    for (auto _ : state) {
        OutputFile file;
        Outcome made = file.create(output);
        const MappedPages pages = tricks ? MappedPages::Large : MappedPages::Standard;
        if (made && !file.map(kLargestFileSize, pages).ok()) made = Failure{};
        if (!made) return state.SkipWithError(made.failure().text.c_str());
        for (std::uint64_t at = 0; at < kLargestFileSize; at += kPart) {
            std::memset(file.data() + at, 0x7C, std::min(kPart, kLargestFileSize - at));
            if (tricks && at >= kPart) file.startWriteBack(at - kPart, kPart);
        }
        benchmark::ClobberMemory();
        if (!file.finish()) return state.SkipWithError("the file could not be finished");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargestFileSize));
}

// A folder on the disk for the whole-process runs: CARTOLUX_BENCH_DISK_DIR, or
// one beside the working folder; removed at exit.
class DiskFolder {
  public:
    DiskFolder() {
        const char* given = std::getenv("CARTOLUX_BENCH_DISK_DIR");
        dir_ = fs::path(given ? given : fs::current_path()) /
               ("cartolux-bench-disk-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~DiskFolder() {
        std::error_code error;
        fs::remove_all(dir_, error);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    fs::path dir_;
};

std::string diskPath(const std::string& name) {
    static DiskFolder folder;
    return folder.path(name);
}

extern "C" char** environ;

// Runs a program to its end; true when it exits with 0.
bool runProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string& diskExport(Overlays overlays) {
    static std::map<Overlays, std::string> paths;
    std::string& path = paths[overlays];
    if (path.empty()) {
        path = diskPath(overlays == Overlays::Dense ? "dense.qsu" : "largest.qsu");
        largestJobQuest(overlays).writeTo(path);
    }
    return path;
}

// cartolux-cli drawing the largest job (as largestJobPicture) onto the disk.
void largestJobProcess(benchmark::State& state, Overlays overlays) {
    const std::string output = diskPath("process.bmp");
    const std::vector<std::string> command = {CARTOLUX_CLI_PROGRAM,
                                              "render",
                                              diskExport(overlays),
                                              "--map",
                                              "1",
                                              "--dmap",
                                              std::to_string(demo::dmap::kDungeon),
                                              "--palette",
                                              "own",
                                              "--layers",
                                              "all",
                                              "--doors",
                                              "--items",
                                              "--screens",
                                              "0-7F",
                                              "--quiet",
                                              "-o",
                                              output};
    for (auto _ : state)
        if (!runProcess(command)) return state.SkipWithError("cartolux-cli failed");
    std::error_code error;
    if (fs::file_size(output, error) != kLargestFileSize)
        state.SkipWithError("the largest job wrote a file of another size");
}

void floorProcess(benchmark::State& state, bool tricks) {
    std::vector<std::string> command = {CARTOLUX_FLOOR_PROGRAM, diskPath("floor.bmp"),
                                        std::to_string(kLargestFileSize)};
    if (tricks) command.push_back("tricks");
    for (auto _ : state)
        if (!runProcess(command)) return state.SkipWithError("the floor process failed");
}

void openExport(benchmark::State& state) {
    const std::string& path = questFile(static_cast<std::uint8_t>(state.range(0)));
    for (auto _ : state) {
        QuestExport quest;
        const OpenResult result = quest.open(path);
        if (!result.accepted()) return state.SkipWithError("the benchmark's export does not open");
        benchmark::DoNotOptimize(quest.mapCount());
        quest.close();
    }
}

constexpr int kRepetitions = 9;

// Every benchmark here, measured alike: real time, the aggregates of
// kRepetitions runs. The ratios in main() name them.
void registerBenchmarks() {
    using benchmark::RegisterBenchmark;
    const auto measured = [](benchmark::internal::Benchmark* registered, benchmark::TimeUnit unit) {
        registered->Unit(unit)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
    };
    const benchmark::TimeUnit ms = benchmark::kMillisecond, us = benchmark::kMicrosecond;
    measured(RegisterBenchmark("largest_job", largestJob, Overlays::Sparse), ms);
    measured(RegisterBenchmark("largest_job_dense_layers", largestJob, Overlays::Dense), ms);
    measured(RegisterBenchmark("largest_job_floor", floorOfLargestJob, false), ms);
    measured(RegisterBenchmark("largest_job_floor_page_tricks", floorOfLargestJob, true), ms);
    measured(RegisterBenchmark("largest_job_process", largestJobProcess, Overlays::Sparse), ms);
    measured(
        RegisterBenchmark("largest_job_dense_layers_process", largestJobProcess, Overlays::Dense),
        ms);
    measured(RegisterBenchmark("largest_job_floor_process", floorProcess, false), ms);
    measured(RegisterBenchmark("largest_job_floor_page_tricks_process", floorProcess, true), ms);
    measured(RegisterBenchmark("open_export/maps:1", openExport)->Arg(1), us);
    measured(RegisterBenchmark("open_export/maps:255", openExport)->Arg(255), us);
}

// Keeps the median real time of each benchmark, by name, for the ratios.
class MedianKeeper : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The ratio of two medians, or a negative number when one did not run.
    double ratio(const std::string& over, const std::string& under) const {
        const auto a = medians_.find(over), b = medians_.find(under);
        if (a == medians_.end() || b == medians_.end() || b->second <= 0) return -1;
        return a->second / b->second;
    }

  private:
    std::map<std::string, double> medians_;
};

void printRatio(const char* what, double ratio, double target) {
    if (ratio < 0)
        std::printf("%-46s not measured\n", what);
    else
        std::printf("%-46s %6.2f  (target <= %.2f: %s)\n", what, ratio, target,
                    ratio <= target ? "met" : "NOT met");
}

}  // namespace

}  // namespace cartolux::bench

int main(int argc, char** argv) {
    using namespace cartolux::bench;
    // Repetitions of the benchmarks are interleaved by default, so that a
    // change of load on the machine weighs on both sides of a ratio alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    registerBenchmarks();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nRatios of medians (real time):\n");
    std::printf("In process, on memory-backed storage (%s):\n",
                cartolux::bench::scratchPath("").c_str());
    printRatio("largest job / its floor:", reporter.ratio("largest_job", "largest_job_floor"), 1.0);
    printRatio("  the same, every overlay cell drawn:",
               reporter.ratio("largest_job_dense_layers", "largest_job_floor"), 1.5);
    printRatio("largest job / the floor with its page tricks:",
               reporter.ratio("largest_job", "largest_job_floor_page_tricks"), 1.25);
    std::printf("Whole processes, on the disk (%s):\n", diskPath("").c_str());
    printRatio("largest job / its floor:",
               reporter.ratio("largest_job_process", "largest_job_floor_process"), 1.0);
    printRatio("largest job / the floor with its page tricks:",
               reporter.ratio("largest_job_process", "largest_job_floor_page_tricks_process"),
               1.25);
    printRatio("  the same, every overlay cell drawn:",
               reporter.ratio("largest_job_dense_layers_process", "largest_job_floor_process"),
               1.2);
    printRatio("open of 255 maps / open of 1 map:",
               reporter.ratio("open_export/maps:255", "open_export/maps:1"), 1.2);
    return 0;
}
