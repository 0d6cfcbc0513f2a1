// The tiles of a big generated quest at their native level against a
// scale-1 PNG batch of the same pictures: time, peak memory and bytes. The
// quest holds the largest job's map (128 screens, every pass) seen through
// twelve DMaps in four palettes, overworlds and dungeons, and the map itself
// in 16 bits. Where `vips` is installed, its `dzsave --layout google` of the
// batch's own PNGs runs beside them. And the whole atlas of that quest (its
// tiles and page, through the command line) against `render --all-dmaps
// --format png` and `render --all-maps --format png` of it.
//
// Peak memory is measured in a child process that does the work once, so
// that each figure is of that work alone.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/BenchQuests.h"
#include "cli/CliApp.h"
#include "platform/ResourceLimits.h"
#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "render/PictureWriter.h"
#include "tiles/TileSet.h"
#include "tools/demo/DemoQuest.h"

namespace cartolux::bench {

namespace {

namespace fs = std::filesystem;

const QuestExport& bigQuest() {
    static QuestExport quest;
    if (!quest.isOpen()) {
        const std::string path = scratchPath("big-tiles.qsu");
        bigTilesQuest().writeTo(path);
        quest.open(path);
    }
    return quest;
}

PictureContent withEveryPass(PictureContent content) {
    content.passes.layers.fill(true);
    content.passes.doors = true;
    content.passes.items = true;
    return content;
}

// Every DMap with the grid's proposal, and the largest job's map in 16 bits.
std::vector<PictureContent> bigPictures() {
    const QuestExport& quest = bigQuest();
    std::vector<PictureContent> pictures;
    for (int dmap = 0; dmap < kBigTilesDMaps; ++dmap) {
        PictureContent content;
        content.dmap = dmap;
        const GridState grid = refreshGrid(quest, {SelectionMode::DMap, dmap, 1});
        for (std::size_t s = 0; s < kGridScreens; ++s) content.screens[s] = !grid.boxes[s].checked;
        pictures.push_back(withEveryPass(content));
    }
    pictures.push_back(largestJobPicture({}).content);
    return pictures;
}

std::vector<RenderJob> bigJobs() {
    std::vector<RenderJob> jobs;
    for (const PictureContent& content : bigPictures())
        if (std::optional<RenderJob> job = RenderJob::setUp(bigQuest(), content))
            jobs.push_back(std::move(*job));
    return jobs;
}

std::uintmax_t folderBytes(const std::string& dir) {
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir, error))
        if (entry.is_regular_file(error)) bytes += entry.file_size(error);
    return bytes;
}

std::uintmax_t fileCount(const std::string& dir) {
    std::uintmax_t files = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir, error))
        files += entry.is_regular_file(error) ? 1 : 0;
    return files;
}

// The most memory a child process held while doing `work` once, in MiB;
// negative when the work failed.
double peakMiBInChild(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The same less what a child that does nothing holds: the benchmark's own
// pages, which a child counts as its own once it touches them; measured
// each time, as the benchmark grows from one measure to the next.
double workPeakMiB(const std::function<bool()>& work) {
    const double idle = peakMiBInChild([] { return true; });
    const double peak = peakMiBInChild(work);
    return peak < 0 ? peak : peak - idle;
}

// The threads of a run: `jobs`, or one per core for 0.
unsigned threads(unsigned jobs) { return jobs > 0 ? jobs : cartolux::usableProcessors(); }

// The batch: each picture a PNG at scale 1, on one thread per core.
bool writeBatch(const std::vector<RenderJob>& jobs, const std::string& dir, unsigned threadCount) {
    std::error_code error;
    fs::remove_all(dir, error);
    fs::create_directories(dir, error);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    const auto work = [&] {
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
            RenderJob job = jobs[j];
            PictureOutput output;
            output.form = PictureForm::Png;
            output.path = dir + "/" + std::to_string(j) + ".png";
            if (!writePicture(bigQuest(), job, output)) ok = false;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threadCount; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    return ok;
}

// The tiles of every picture that draws something of its own, the others
// sharing them by key.
bool writeTiles(const std::vector<RenderJob>& jobs, const std::string& dir,
                std::uint32_t tileSizePx, unsigned threadCount) {
    std::error_code error;
    fs::remove_all(dir, error);
    std::set<std::string> keys;
    std::vector<TileRequest> requests;
    for (const RenderJob& job : jobs) {
        const std::string key = pictureKey(bigQuest(), job);
        if (keys.insert(key).second) requests.push_back({&job, dir + "/" + key});
    }
    TileOptions options;
    options.jobs = threadCount;
    options.tileSizePx = tileSizePx;
    for (const Result<PictureTiles>& tiles : writePictureTiles(bigQuest(), requests, options))
        if (!tiles) return false;
    return true;
}

// Bytes of the native levels' tiles: the highest level folder of each layer.
std::uintmax_t nativeBytes(const std::string& dir) {
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& picture : fs::directory_iterator(dir, error))
        for (const auto& layer : fs::directory_iterator(picture.path(), error)) {
            int native = -1;
            for (const auto& level : fs::directory_iterator(layer.path(), error))
                native = std::max(native, std::stoi(level.path().filename().string()));
            if (native >= 0) bytes += folderBytes((layer.path() / std::to_string(native)).string());
        }
    return bytes;
}

void pngBatch(benchmark::State& state, unsigned jobCount) {
    const std::vector<RenderJob> jobs = bigJobs();
    const std::string dir = scratchPath("big-batch");
    for (auto _ : state)
        if (!writeBatch(jobs, dir, threads(jobCount)))
            return state.SkipWithError("the batch failed");
    state.counters["pictures"] = static_cast<double>(jobs.size());
    state.counters["bytes"] = static_cast<double>(folderBytes(dir));
    state.counters["peak_MiB"] =
        workPeakMiB([&] { return writeBatch(jobs, dir, threads(jobCount)); });
}

void nativeTiles(benchmark::State& state, std::uint32_t tileSizePx, unsigned jobCount) {
    const std::vector<RenderJob> jobs = bigJobs();
    const std::string dir = scratchPath("big-tiles-" + std::to_string(tileSizePx));
    for (auto _ : state)
        if (!writeTiles(jobs, dir, tileSizePx, threads(jobCount)))
            return state.SkipWithError("the tiles failed");
    state.counters["bytes"] = static_cast<double>(folderBytes(dir));
    state.counters["files"] = static_cast<double>(fileCount(dir));
    state.counters["native_bytes"] = static_cast<double>(nativeBytes(dir));
    state.counters["peak_MiB"] =
        workPeakMiB([&] { return writeTiles(jobs, dir, tileSizePx, threads(jobCount)); });
}

// `vips dzsave --layout google` of each of the batch's PNGs in turn (it
// spreads each over the cores itself).
bool runDzsave(const std::string& batch, const std::string& dir) {
    std::error_code error;
    fs::remove_all(dir, error);
    fs::create_directories(dir, error);
    for (const auto& entry : fs::directory_iterator(batch, error)) {
        const std::string command = "vips dzsave '" + entry.path().string() + "' '" + dir + "/" +
                                    entry.path().stem().string() +
                                    "' --layout google --tile-size 256 --suffix .png > /dev/null";
        if (std::system(command.c_str()) != 0) return false;
    }
    return true;
}

void vipsDzsave(benchmark::State& state) {
    if (std::system("vips --version > /dev/null 2>&1") != 0)
        return state.SkipWithError("vips is not installed (Debian: libvips-tools)");
    const std::string batch = scratchPath("big-batch-for-vips");
    if (!writeBatch(bigJobs(), batch, threads(0))) return state.SkipWithError("the batch failed");
    const std::string dir = scratchPath("big-dzsave");
    for (auto _ : state)
        if (!runDzsave(batch, dir)) return state.SkipWithError("vips dzsave failed");
    state.counters["bytes"] = static_cast<double>(folderBytes(dir));
    state.counters["files"] = static_cast<double>(fileCount(dir));
    // The children's peak: the largest one vips process held.
    state.counters["peak_MiB"] = workPeakMiB([&] { return runDzsave(batch, dir); });
}

// cartolux-cli with `arguments`, in this process; false when it fails.
bool runCli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "cartolux-cli");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    return cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err) == 0;
}

double secondsOf(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The atlas of the big quest (every DMap and map, as tiles, with its page)
// beside the scale-1 PNG batches of its DMaps and of its maps.
void atlasAgainstBatch(benchmark::State& state) {
    bigQuest();
    const std::string quest = scratchPath("big-tiles.qsu");
    const std::string atlas = scratchPath("big-atlas"), dmaps = scratchPath("big-dmaps"),
                      maps = scratchPath("big-maps");
    const auto writeAtlas = [&] {
        return runCli({"atlas", quest, "--output-dir", atlas, "--quiet"});
    };
    const auto writeDMaps = [&] {
        return runCli(
            {"render", quest, "--all-dmaps", "--format", "png", "--output-dir", dmaps, "--quiet"});
    };
    const auto writeMaps = [&] {
        return runCli(
            {"render", quest, "--all-maps", "--format", "png", "--output-dir", maps, "--quiet"});
    };
    double atlasSeconds = 0, dmapSeconds = 0, mapSeconds = 0;
    for (auto _ : state) {
        atlasSeconds = secondsOf(writeAtlas);
        dmapSeconds = secondsOf(writeDMaps);
        mapSeconds = secondsOf(writeMaps);
        if (atlasSeconds < 0 || dmapSeconds < 0 || mapSeconds < 0)
            return state.SkipWithError("a run failed");
    }
    state.counters["atlas_s"] = atlasSeconds;
    state.counters["dmaps_png_s"] = dmapSeconds;
    state.counters["maps_png_s"] = mapSeconds;
    state.counters["atlas_bytes"] = static_cast<double>(folderBytes(atlas));
    state.counters["atlas_files"] = static_cast<double>(fileCount(atlas));
    state.counters["dmaps_png_bytes"] = static_cast<double>(folderBytes(dmaps));
    state.counters["maps_png_bytes"] = static_cast<double>(folderBytes(maps));
    state.counters["atlas_peak_MiB"] = workPeakMiB(writeAtlas);
    state.counters["dmaps_png_peak_MiB"] = workPeakMiB(writeDMaps);
}

void measured(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
}

// One thread per core, then one thread (steadier beside other work on the machine).
BENCHMARK_CAPTURE(pngBatch, _, 0)->Apply(measured)->Name("big_quest/png_batch_scale_1");
BENCHMARK_CAPTURE(nativeTiles, _, 512, 0)->Apply(measured)->Name("big_quest/tiles_512");
BENCHMARK_CAPTURE(nativeTiles, _, 256, 0)->Apply(measured)->Name("big_quest/tiles_256");
BENCHMARK_CAPTURE(pngBatch, _, 1)->Apply(measured)->Name("big_quest/png_batch_scale_1/jobs:1");
BENCHMARK_CAPTURE(nativeTiles, _, 512, 1)->Apply(measured)->Name("big_quest/tiles_512/jobs:1");
BENCHMARK(vipsDzsave)->Apply(measured)->Name("big_quest/vips_dzsave_google_256");
BENCHMARK(atlasAgainstBatch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->Name("big_quest/atlas_against_png_batches");

}  // namespace

}  // namespace cartolux::bench

BENCHMARK_MAIN();
