// Benchmarks of the picture outputs beside the bitmap: the largest job as a
// PNG (16-bit, so 8-bit RGB, and with one palette, so paletted) against the
// same job as the in-place bitmap, the PNG stream alone on 1 and on 8
// threads, and the whole demo quest in one batch (every DMap, then every map)
// as PNGs and as bitmaps, on one thread and on one per core.

#include <benchmark/benchmark.h>
#include <unistd.h>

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
RenderRequest largestEightBitRequest(const std::string& outputPath) {
    RenderRequest request = largestJobRequest(outputPath);
    request.firstPaletteChecked = false;
    request.arbitraryPaletteChecked = true;
    return request;
}

void largestJob(benchmark::State& state, bool eightBit, PictureForm format, int scale) {
    const QuestExport& quest = largestExport();
    if (!quest.isOpen()) return state.SkipWithError("the benchmark's export does not open");
    const std::string output =
        scratchPath(format == PictureForm::Png ? "largest.png" : "largest.bmp");
    const RenderRequest request =
        eightBit ? largestEightBitRequest(output) : largestJobRequest(output);
    for (auto _ : state) {
        const Outcome outcome = renderToFile(quest, request, format, scale);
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
    if (kindOf(renderImage(quest, largestJobRequest(scratchPath("unused.png")), image)) !=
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

}  // namespace

}  // namespace cartolux::bench

BENCHMARK_MAIN();
