// The diff of two versions of the largest job (a few cells changed on a few
// screens) against one render of it, through the command line in process:
// the diff draws both versions, so its target is twice one render's time.
// The counter diff_over_two_renders says where it stands (at most 1 meets it).

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchQuests.h"
#include "cli/CliApp.h"
#include "tools/demo/DemoQuest.h"

namespace cartolux::bench {

namespace {

struct Versions {
    std::string oldPath, newPath;
};

const Versions& versions() {
    static Versions paths;
    if (paths.oldPath.empty()) {
        paths.oldPath = scratchPath("largest-old.qsu");
        paths.newPath = scratchPath("largest-new.qsu");
        largestJobQuest(Overlays::Sparse).writeTo(paths.oldPath);
        builder::QuestBuilder changed = largestJobQuest(Overlays::Sparse);
        for (const int screen : {0, 37, 90, 127}) changed.screen(0, screen).combo(40, 0);
        changed.writeTo(paths.newPath);
    }
    return paths;
}

// The largest job's options: Map mode on map 1, the dungeon DMap's door rule.
std::vector<std::string> largestJobOptions() {
    return {"--map", "1", "--dmap", std::to_string(demo::dmap::kDungeon), "--doors"};
}

double secondsOf(std::vector<std::string> arguments) {
    std::vector<const char*> argv{"cartolux-cli"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    const auto start = std::chrono::steady_clock::now();
    const int code = cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return code == 0 ? elapsed.count() : -1;
}

void diffAgainstRender(benchmark::State& state) {
    const Versions& paths = versions();
    std::vector<std::string> render{"render", paths.newPath, "-q", "-o",
                                    scratchPath("largest-render.bmp")};
    std::vector<std::string> diff{"diff", paths.oldPath, paths.newPath};
    for (const std::string& option : largestJobOptions()) {
        render.push_back(option);
        diff.push_back(option);
    }
    double renderSeconds = 0, diffSeconds = 0;
    for (auto _ : state) {
        const double one = secondsOf(render);
        const double both = secondsOf(diff);
        if (one < 0 || both < 0) return state.SkipWithError("a run failed");
        renderSeconds += one;
        diffSeconds += both;
        state.SetIterationTime(both);
    }
    state.counters["render_ms"] = 1000 * renderSeconds / static_cast<double>(state.iterations());
    state.counters["diff_over_two_renders"] = diffSeconds / (2 * renderSeconds);
}

BENCHMARK(diffAgainstRender)
    ->Name("largest_job_diff")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace

}  // namespace cartolux::bench

BENCHMARK_MAIN();
