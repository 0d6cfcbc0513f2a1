#pragma once

// An independent decoder (stb_image) for the PNGs and bitmaps this build
// writes, shared by the tests and the fuzz targets. It needs no test
// framework, so the fuzz build compiles it too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace cartolux::test {

// Pixels decoded to three bytes each (red, green, blue), top row first.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(std::size_t x, std::size_t y) const {
        return rgb.data() + (y * static_cast<std::size_t>(width) + x) * 3;
    }
};

// The PNG or bitmap in `bytes`; none when the decoder refuses it.
std::optional<DecodedImage> decodeImage(const std::vector<std::uint8_t>& bytes);
// The alpha of every pixel (255: opaque), top row first; none when refused.
std::optional<std::vector<std::uint8_t>> decodeAlpha(const std::vector<std::uint8_t>& bytes);

}  // namespace cartolux::test
