#pragma once

// Synthetic images for the PNG writer's tests. The Python check
// (check_png_samples.py) computes the same pixels by the same formulas, so
// both must change together.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "png/PngWriter.h"

namespace cartolux {

struct SampleImage {
    std::string name;
    PngImageHeader header;
    // Each row shown this many times, as an enlarged picture shows it.
    std::uint32_t rowRepeat = 1;
    // Noise that no compressor can shrink, instead of the formulas.
    bool noise = false;
    // A map's tiles of 16 x 16 pixels instead: five, one of them flat, the
    // same every 23 tiles along a row of tiles and every 3 rows of them, but
    // where a scattered one breaks the repeat, so that long matches start and
    // end anywhere.
    bool tiles = false;
    // The pixel at column x, row y from the top: the index in [0] for an
    // indexed image, red, green, blue for an RGB one.
    std::array<std::uint8_t, 3> pixel(std::uint32_t x, std::uint32_t y) const {
        y /= rowRepeat;
        if (noise) {
            const std::uint32_t hash = ((x * 73856093u) ^ (y * 19349663u)) * 2654435761u;
            return {std::uint8_t(hash >> 24), std::uint8_t(hash >> 16), std::uint8_t(hash >> 8)};
        }
        if (tiles) return tilePixel(x, y);
        if (header.format == PngPixelFormat::Indexed8)
            return {std::uint8_t((x * 7 + y * 31) % 256), 0, 0};
        return {std::uint8_t(x % 256), std::uint8_t(y * 40 % 256), std::uint8_t((x + 3 * y) % 256)};
    }
    std::array<std::uint8_t, 3> tilePixel(std::uint32_t x, std::uint32_t y) const {
        const std::uint32_t column = x / 16, row = y / 16;
        const std::uint32_t hash =
            ((column % 23 * 73856093u) ^ (row % 3 * 19349663u)) * 2654435761u;
        const std::uint32_t tile = (column * 7 + row * 3) % 11 == 0 ? 4 : (hash >> 28) % 5;
        const std::uint32_t value =
            tile == 0 ? 3 : (tile * 37 + x % 16 * (tile + 1) + y % 16 * 3 * tile) % 256;
        return {std::uint8_t(value), std::uint8_t(value * 3 % 256),
                std::uint8_t((value + tile * 50) % 256)};
    }
};

// Palette entry i is (i, 255 - i, 37 i mod 256): every entry differs, and red
// gives back the index.
inline PngPalette samplePalette() {
    PngPalette palette;
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 37 % 256)};
    return palette;
}

inline std::vector<SampleImage> sampleImages() {
    auto make = [](std::string name, std::uint32_t width, std::uint32_t height,
                   PngPixelFormat format, std::uint32_t rowRepeat = 1, bool noise = false,
                   PngEffort effort = PngEffort::Default, bool tiles = false) {
        SampleImage sample{
            std::move(name), {width, height, format, {}, {}, {}}, rowRepeat, noise, tiles};
        if (format == PngPixelFormat::Indexed8) sample.header.palette = samplePalette();
        sample.header.effort = effort;
        return sample;
    };
    const PngEffort optimize = PngEffort::Optimize;
    return {
        make("indexed-257x9.png", 257, 9, PngPixelFormat::Indexed8),
        make("indexed-1x1.png", 1, 1, PngPixelFormat::Indexed8),
        make("rgb-259x6.png", 259, 6, PngPixelFormat::Rgb8),
        make("rgb-1x3.png", 1, 3, PngPixelFormat::Rgb8),
        // Several compression bands: exactly two, and three with a short last one.
        make("rgb-300x582.png", 300, 582, PngPixelFormat::Rgb8),
        make("indexed-1000x700.png", 1000, 700, PngPixelFormat::Indexed8),
        // Rows repeated as enlarged pictures repeat them: within the
        // compressor's reach (kept unfiltered), and beyond it ("up").
        make("rgb-3000x9-twice.png", 3000, 9, PngPixelFormat::Rgb8, 2),
        make("rgb-12000x10-four-times.png", 12000, 10, PngPixelFormat::Rgb8, 4),
        make("indexed-33000x7-three-times.png", 33000, 7, PngPixelFormat::Indexed8, 3),
        // Optimised bands that find matches in the band before.
        make("indexed-1000x700-optimized.png", 1000, 700, PngPixelFormat::Indexed8, 1, false,
             optimize),
        make("rgb-12000x10-four-times-optimized.png", 12000, 10, PngPixelFormat::Rgb8, 4, false,
             optimize),
        // A map's tiles over several bands, its long matches started anywhere
        // along them by the optimised parse; enlarged, its rows go "up".
        make("indexed-tiles-1600x400-optimized.png", 1600, 400, PngPixelFormat::Indexed8, 1, false,
             optimize, true),
        make("rgb-tiles-1200x300-optimized.png", 1200, 300, PngPixelFormat::Rgb8, 1, false,
             optimize, true),
        make("rgb-tiles-11000x16-four-times-optimized.png", 11000, 16, PngPixelFormat::Rgb8, 4,
             false, optimize, true),
        // Noise, stored whole whatever the compressor makes of it.
        make("rgb-noise-700x500.png", 700, 500, PngPixelFormat::Rgb8, 1, true),
        make("rgb-noise-300x200-optimized.png", 300, 200, PngPixelFormat::Rgb8, 1, true, optimize),
    };
}

// Writes `sample` to `path` row by row.
inline Outcome writeSample(const SampleImage& sample, const std::string& path) {
    PngWriter writer;
    Outcome failure = writer.create(path, sample.header);
    const bool rgb = sample.header.format == PngPixelFormat::Rgb8;
    std::vector<std::uint8_t> row(pngRowBytes(sample.header));
    for (std::uint32_t y = 0; y < sample.header.heightPx && failure; ++y) {
        for (std::uint32_t x = 0; x < sample.header.widthPx; ++x) {
            const std::array<std::uint8_t, 3> pixel = sample.pixel(x, y);
            if (rgb)
                std::copy(pixel.begin(), pixel.end(), row.begin() + 3 * x);
            else
                row[x] = pixel[0];
        }
        failure = writer.writeRow(row);
    }
    if (failure) failure = writer.finish();
    return failure;
}

}  // namespace cartolux
