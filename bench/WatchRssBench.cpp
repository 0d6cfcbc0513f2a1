// The memory a watch holds as it rebuilds the atlas at each save: the atlas
// command run again and again in one process (the work each save starts),
// with the resident set read after 10, 200 and 1,000 runs. A set that
// flattens is the allocator keeping freed memory; one that keeps growing
// is a leak. The argument 1 has the threads share the allocator's pools, as
// the watch does; run it alone (--benchmark_filter=pools_shared:0 for the
// other), for pools made before stay.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchQuests.h"
#include "cli/CliApp.h"
#include "platform/ResourceLimits.h"
#include "tools/demo/DemoQuest.h"

namespace cartolux::bench {

namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return -1;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

bool atlasRunSucceeds(const std::string& questPath, const std::string& folder) {
    const std::vector<std::string> arguments{"cartolux-cli", "atlas", questPath,
                                             "--output-dir", folder,  "-q"};
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    return cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err) == 0;
}

void watchedAtlasResidentSet(benchmark::State& state) {
    if (state.range(0) == 1) shareAllocatorPools();  // as the watch does
    const std::string questPath = scratchPath("watched-demo.qsu");
    demo::makeDemoQuest().writeTo(questPath);
    const std::string folder = scratchPath("watched-atlas");
    for (auto _ : state) {
        for (int run = 1; run <= 1000; ++run) {
            if (!atlasRunSucceeds(questPath, folder)) return state.SkipWithError("a run failed");
            if (run == 10) state.counters["rss_mb_after_10"] = residentMegabytes();
            if (run == 200) state.counters["rss_mb_after_200"] = residentMegabytes();
        }
        state.counters["rss_mb_after_1000"] = residentMegabytes();
    }
}

BENCHMARK(watchedAtlasResidentSet)
    ->Name("watched_atlas_rss")
    ->ArgName("pools_shared")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

}  // namespace cartolux::bench

BENCHMARK_MAIN();
