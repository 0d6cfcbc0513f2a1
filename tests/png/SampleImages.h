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
    // The pixel at column x, row y from the top: the index in [0] for an
    // indexed image, red, green, blue for an RGB one.
    std::array<std::uint8_t, 3> pixel(std::uint32_t x, std::uint32_t y) const {
        if (header.format == PngPixelFormat::Indexed8)
            return {std::uint8_t((x * 7 + y * 31) % 256), 0, 0};
        return {std::uint8_t(x % 256), std::uint8_t(y * 40 % 256), std::uint8_t((x + 3 * y) % 256)};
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
                   PngPixelFormat format) {
        SampleImage sample{std::move(name), {width, height, format, {}, {}, {}}};
        if (format == PngPixelFormat::Indexed8) sample.header.palette = samplePalette();
        return sample;
    };
    return {
        make("indexed-257x9.png", 257, 9, PngPixelFormat::Indexed8),
        make("indexed-1x1.png", 1, 1, PngPixelFormat::Indexed8),
        make("rgb-259x6.png", 259, 6, PngPixelFormat::Rgb8),
        make("rgb-1x3.png", 1, 3, PngPixelFormat::Rgb8),
        // Several compression bands: exactly two, and three with a short last one.
        make("rgb-300x582.png", 300, 582, PngPixelFormat::Rgb8),
        make("indexed-1000x700.png", 1000, 700, PngPixelFormat::Indexed8),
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
