// Benchmarks of the picture outputs beside the bitmap: the largest job as a
// PNG (16-bit, so 8-bit RGB, and with one palette, so paletted) against the
// same job as the in-place bitmap, the PNG stream alone on 1 and on 8
// threads, and the whole demo quest in one batch (every DMap, then every map)
// as PNGs and as bitmaps, on one thread and on one per core. Then, side by
// side in one run, our PNGs against the PNG optimisers (optipng -o2 and
// zopflipng, where they are installed) on the demo's batches and the largest
// job, an RGB picture of thousands of colours at scales 1, 2 and 4, and the
// atlas of a quest of 140 DMaps, by default and --optimize.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchQuests.h"
#include "cli/CliApp.h"
#include "png/PngStream.h"
#include "quest/QuestExport.h"
#include "render/ImageRender.h"
#include "tests/support/PictureRuns.h"
#include "tools/demo/DemoQuest.h"

namespace cartolux::bench {

namespace {

namespace fs = std::filesystem;

const QuestExport& largestExport() {
    static QuestExport quest;
    if (!quest.isOpen()) {
        const std::string path = scratchPath("largest.qsu");
        largestJobQuest(Overlays::Sparse).writeTo(path);
        quest.open(path);
    }
    return quest;
}

const std::string& demoQuestPath() {
    static std::string path;
    if (path.empty()) {
        path = scratchPath("demo.qsu");
        demo::makeDemoQuest().writeTo(path);
    }
    return path;
}

// The largest job with one palette for the whole image: an 8-bit picture.
PictureDescription largestEightBitPicture(const std::string& outputPath) {
    PictureDescription picture = largestJobPicture(outputPath);
    picture.content.palette = PaletteSource::Main;
    return picture;
}

void largestJob(benchmark::State& state, bool eightBit, PictureForm format, int scale) {
    const QuestExport& quest = largestExport();
    if (!quest.isOpen()) return state.SkipWithError("the benchmark's export does not open");
    const std::string output =
        scratchPath(format == PictureForm::Png ? "largest.png" : "largest.bmp");
    PictureDescription picture =
        eightBit ? largestEightBitPicture(output) : largestJobPicture(output);
    picture.output.form = format;
    picture.output.scale = scale;
    for (auto _ : state) {
        const Outcome outcome = writePicture(quest, picture);
        if (kindOf(outcome) != "Written") return state.SkipWithError(textOf(outcome).c_str());
    }
    std::error_code error;
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(output, error));
}

// The largest 16-bit job's rows as the PNG takes them, compressed into
// memory on `threads` threads: the encoder's own time, without the render.
void largestPngStream(benchmark::State& state, unsigned threads) {
    const QuestExport& quest = largestExport();
    MapImage image;
    if (kindOf(renderImage(quest, largestJobPicture(scratchPath("unused.png")).content, image)) !=
        "Written")
        return state.SkipWithError("the largest job does not render");
    const PngImageHeader header{image.widthPx, image.heightPx, PngPixelFormat::Rgb8, {}, {}, {}};
    std::vector<std::uint8_t> rows(pngRowBytes(header) * image.heightPx);
    const std::size_t rowBytes = pngRowBytes(header);
    for (std::uint32_t y = 0; y < image.heightPx; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            rows[y * rowBytes + i] = static_cast<std::uint8_t>((image.rowFromTop(y)[i] & 63) << 2);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        PngStream stream(
            header,
            [&bytes](std::span<const std::uint8_t> part) {
                bytes += part.size();
                return true;
            },
            threads);
        bool ok = stream.start();
        for (std::uint32_t y = 0; ok && y < header.heightPx; ++y)
            ok = stream.addRow(rows.data() + y * pngRowBytes(header));
        if (!ok || !stream.finish()) return state.SkipWithError("the PNG stream failed");
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

// jobs 0: --jobs left to its default, a thread per core.
void demoBatch(benchmark::State& state, const char* batch, const char* format, int jobs) {
    // A folder per batch and format, so that its byte count is of this batch alone.
    const std::string dir = scratchPath(std::string(batch + 2) + "-" + format);
    std::vector<std::string> arguments = {"cartolux-cli", "render", demoQuestPath(), batch,
                                          "--output-dir", dir,      "--format",      format,
                                          "--layers",     "all",    "--items",       "--doors"};
    if (jobs > 0) arguments.insert(arguments.end(), {"--jobs", std::to_string(jobs)});
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    for (auto _ : state) {
        std::ostringstream out, err;
        if (cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err) != 0)
            return state.SkipWithError(err.str().c_str());
    }
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) bytes += entry.file_size(error);
    state.counters["folder_bytes"] = static_cast<double>(bytes);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::uintmax_t folderBytes(const std::string& dir) {
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir, error))
        if (entry.is_regular_file(error) && entry.path().extension() == ".png")
            bytes += entry.file_size(error);
    return bytes;
}

// Runs the command line; its seconds, or a negative number when it failed.
double timedCli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "cartolux-cli");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    const Clock::time_point start = Clock::now();
    const int code = cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err);
    return code == 0 ? secondsSince(start) : -1.0;
}

struct Optimised {
    std::uintmax_t bytes = 0;
    double seconds = 0;
    bool ran = false;
};

// The optimiser `command` (with IN and OUT in its place) on every PNG of
// `dir`, one after the other as a person would run it; its files' bytes and
// its time.
Optimised optimiseEach(const std::string& dir, const std::string& command, const std::string& tag) {
    Optimised result;
    std::error_code error;
    const std::string outDir = dir + "-" + tag;
    fs::create_directories(outDir, error);
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().extension() != ".png") continue;
        const std::string out = outDir + "/" + entry.path().filename().string();
        std::string line = command;
        line.replace(line.find("IN"), 2, "'" + entry.path().string() + "'");
        line.replace(line.find("OUT"), 3, "'" + out + "'");
        const Clock::time_point start = Clock::now();
        if (std::system((line + " >/dev/null 2>&1").c_str()) != 0) return {};
        result.seconds += secondsSince(start);
        result.bytes += fs::file_size(out, error);
    }
    result.ran = true;
    return result;
}

// The optimiser's own figures, and ours (`ours`: "default" or "optimize")
// as ratios of them; nothing where the optimiser did not run.
void setAgainst(benchmark::State& state, const std::string& tool, const Optimised& theirs,
                const std::string& ours, double ourBytes, double ourSeconds) {
    if (!theirs.ran) return;
    state.counters[tool + "_bytes"] = double(theirs.bytes);
    state.counters[tool + "_s"] = theirs.seconds;
    state.counters[ours + "_size_vs_" + tool] = ourBytes / double(theirs.bytes);
    state.counters[ours + "_time_vs_" + tool] = ourSeconds / theirs.seconds;
}

// One batch (or one picture) by default and --optimize, and the optimisers
// on the default's files (zopflipng, which takes minutes on a large RGB
// picture, where `withZopfli`); the figures as ratios of ours to theirs:
// the default against optipng -o2, --optimize against both.
void againstOptimisers(benchmark::State& state, std::vector<std::string> arguments,
                       const std::string& name, bool withZopfli = true) {
    const std::string plain = scratchPath(name + "-default"), best = scratchPath(name + "-best");
    Optimised optipng, zopflipng;
    double plainSeconds = 0, bestSeconds = 0;
    for (auto _ : state) {
        std::vector<std::string> withDir = arguments;
        withDir.insert(withDir.end(), {"--output-dir", plain});
        plainSeconds = timedCli(withDir);
        withDir.back() = best;
        withDir.push_back("--optimize");
        bestSeconds = timedCli(withDir);
        if (plainSeconds < 0 || bestSeconds < 0) return state.SkipWithError("the batch failed");
        optipng = optimiseEach(plain, "optipng -quiet -o2 -out OUT IN", "optipng");
        if (withZopfli) zopflipng = optimiseEach(plain, "zopflipng -y IN OUT", "zopflipng");
    }
    const double plainBytes = double(folderBytes(plain)), bestBytes = double(folderBytes(best));
    state.counters["default_bytes"] = plainBytes;
    state.counters["optimize_bytes"] = bestBytes;
    state.counters["default_s"] = plainSeconds;
    state.counters["optimize_s"] = bestSeconds;
    setAgainst(state, "optipng", optipng, "default", plainBytes, plainSeconds);
    setAgainst(state, "optipng", optipng, "optimize", bestBytes, bestSeconds);
    setAgainst(state, "zopflipng", zopflipng, "optimize", bestBytes, bestSeconds);
}

std::vector<std::string> demoBatchArguments(const char* batch) {
    return {"render",   demoQuestPath(), batch,     "--format", "png",
            "--layers", "all",           "--items", "--doors"};
}

// The largest job alone, as a batch of one picture: --all-maps on an export
// whose only map is the largest job's.
std::vector<std::string> largestJobArguments() {
    static std::string path;
    if (path.empty()) {
        path = scratchPath("largest-alone.qsu");
        largestJobQuest(Overlays::Sparse).mapCount(1).writeTo(path);
    }
    return {"render", path, "--all-maps", "--format", "png", "--layers", "all", "--items"};
}

// The largest job with each screen in a palette of its own, an RGB picture
// of thousands of colours, enlarged `scale` times.
std::vector<std::string> manyColoursArguments(int scale) {
    static std::string path;
    if (path.empty()) {
        path = scratchPath("many-colours.qsu");
        manyColoursQuest().writeTo(path);
    }
    return {"render",   path,  "--all-maps", "--format", "png",
            "--layers", "all", "--items",    "--scale",  std::to_string(scale)};
}

// The demo quest with 140 DMaps: its four, then copies of them in turn.
const std::string& manyDMapsQuestPath() {
    static std::string path;
    if (path.empty()) {
        path = scratchPath("dmaps-140.qsu");
        builder::QuestBuilder quest = demo::makeDemoQuest();
        const std::uint8_t maps[] = {0, 1, 2, 0}, types[] = {1, 0, 2, 1}, colours[] = {0, 1, 2, 3};
        for (int number = 4; number < 140; ++number) {
            const std::size_t like = static_cast<std::size_t>(number % 4);
            quest.dmap(number)
                .map(maps[like])
                .level(static_cast<std::uint8_t>(like % 3))
                .color(colours[like])
                .type(types[like])
                .name("Copy " + std::to_string(number));
        }
        quest.writeTo(path);
    }
    return path;
}

void manyDMapsAtlas(benchmark::State& state, bool optimize) {
    const std::string dir = scratchPath(optimize ? "atlas-140-best" : "atlas-140");
    std::vector<std::string> arguments = {"atlas", manyDMapsQuestPath(), "--output-dir", dir};
    if (optimize) arguments.push_back("--optimize");
    double seconds = 0;
    for (auto _ : state)
        if ((seconds = timedCli(arguments)) < 0) return state.SkipWithError("the atlas failed");
    state.counters["png_bytes"] = double(folderBytes(dir));
    state.counters["seconds"] = seconds;
}

constexpr int kRepetitions = 5;

#define CARTOLUX_PICTURE_BENCH(name, ...)   \
    BENCHMARK_CAPTURE(name, _, __VA_ARGS__) \
        ->Unit(benchmark::kMillisecond)     \
        ->Repetitions(kRepetitions)         \
        ->ReportAggregatesOnly(true)        \
        ->UseRealTime()

CARTOLUX_PICTURE_BENCH(largestJob, false, PictureForm::Bmp, 1)->Name("largest_job_16bit/bmp");
CARTOLUX_PICTURE_BENCH(largestJob, false, PictureForm::Png, 1)->Name("largest_job_16bit/png");
CARTOLUX_PICTURE_BENCH(largestJob, true, PictureForm::Bmp, 1)->Name("largest_job_8bit/bmp");
CARTOLUX_PICTURE_BENCH(largestJob, true, PictureForm::Png, 1)->Name("largest_job_8bit/png");
CARTOLUX_PICTURE_BENCH(largestJob, true, PictureForm::Png, 2)->Name("largest_job_8bit/png_scale_2");
CARTOLUX_PICTURE_BENCH(largestPngStream, 1u)->Name("largest_job_16bit/png_stream_1_thread");
CARTOLUX_PICTURE_BENCH(largestPngStream, 8u)->Name("largest_job_16bit/png_stream_8_threads");
CARTOLUX_PICTURE_BENCH(demoBatch, "--all-dmaps", "png", 0)->Name("demo_all_dmaps/png");
CARTOLUX_PICTURE_BENCH(demoBatch, "--all-dmaps", "png", 1)->Name("demo_all_dmaps/png/jobs:1");
CARTOLUX_PICTURE_BENCH(demoBatch, "--all-dmaps", "bmp", 0)->Name("demo_all_dmaps/bmp");
CARTOLUX_PICTURE_BENCH(demoBatch, "--all-dmaps", "bmp", 1)->Name("demo_all_dmaps/bmp/jobs:1");
CARTOLUX_PICTURE_BENCH(demoBatch, "--all-maps", "png", 0)->Name("demo_all_maps/png");
CARTOLUX_PICTURE_BENCH(demoBatch, "--all-maps", "png", 1)->Name("demo_all_maps/png/jobs:1");
CARTOLUX_PICTURE_BENCH(demoBatch, "--all-maps", "bmp", 0)->Name("demo_all_maps/bmp");
CARTOLUX_PICTURE_BENCH(demoBatch, "--all-maps", "bmp", 1)->Name("demo_all_maps/bmp/jobs:1");

#define CARTOLUX_SIDE_BY_SIDE(name, ...)    \
    BENCHMARK_CAPTURE(name, _, __VA_ARGS__) \
        ->Unit(benchmark::kMillisecond)     \
        ->Iterations(1)                     \
        ->UseRealTime()

CARTOLUX_SIDE_BY_SIDE(againstOptimisers, demoBatchArguments("--all-maps"), "side-maps")
    ->Name("demo_all_maps/against_optimisers");
CARTOLUX_SIDE_BY_SIDE(againstOptimisers, demoBatchArguments("--all-dmaps"), "side-dmaps")
    ->Name("demo_all_dmaps/against_optimisers");
CARTOLUX_SIDE_BY_SIDE(againstOptimisers, largestJobArguments(), "side-largest")
    ->Name("largest_job_16bit/against_optimisers");
CARTOLUX_SIDE_BY_SIDE(againstOptimisers, manyColoursArguments(1), "side-rgb")
    ->Name("many_colours_rgb/against_optimisers");
CARTOLUX_SIDE_BY_SIDE(againstOptimisers, manyColoursArguments(2), "side-rgb-2", false)
    ->Name("many_colours_rgb_scale_2/against_optimisers");
CARTOLUX_SIDE_BY_SIDE(againstOptimisers, manyColoursArguments(4), "side-rgb-4", false)
    ->Name("many_colours_rgb_scale_4/against_optimisers");
CARTOLUX_SIDE_BY_SIDE(manyDMapsAtlas, false)->Name("atlas_140_dmaps/default");
CARTOLUX_SIDE_BY_SIDE(manyDMapsAtlas, true)->Name("atlas_140_dmaps/optimize");

}  // namespace

}  // namespace cartolux::bench

BENCHMARK_MAIN();
