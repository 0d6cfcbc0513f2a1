/*
 * Writes small RGBA tiles as PNG files into a temporary folder and reads them back with a decoder
 * that shares no code with the writer. The pixels must survive exactly, and the colour type in the
 * file must be the one expected for the tile's number of colours and its alpha. A buffer of the
 * wrong size must be refused with a failure that names the path.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/DecodedImage.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"
#include "tiles/TilePng.h"

namespace cartolux {
namespace {

constexpr std::uint32_t kSize = 32;

// A tile whose pixel (x, y) is `pixel(x, y)`, RGBA.
std::vector<std::uint8_t> tileOf(
    const std::function<std::array<std::uint8_t, 4>(int, int)>& pixel) {
    // Rows go top first and pixels left to right, the order the decoder returns, so the buffers
    // can be compared byte for byte.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < static_cast<int>(kSize); ++y)
        for (int x = 0; x < static_cast<int>(kSize); ++x)
            for (const std::uint8_t byte : pixel(x, y)) rgba.push_back(byte);
    return rgba;
}

// Each form of tile, read back by the independent decoder exactly.
TEST(TilePng, EveryFormDecodesToItsPixels) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> rgba;
        std::uint8_t colourType;  // of the PNG: 2 RGB, 3 palette, 6 RGBA
    };
    // Braced initialisation of a byte array rejects a plain int, hence the cast. It also wraps: x
    // * 8 + y reaches 279 in the last case, which becomes 23.
    const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
    const Case cases[] = {
        {"two colours, one clear", tileOf([&](int x, int) {
             // The clear pixels are zero in colour as well as alpha, and the final comparison
             // demands both back.
             return x < 5 ? std::array<std::uint8_t, 4>{}
                          : std::array<std::uint8_t, 4>{10, 20, 30, 255};
         }),
         3},
        {"few colours, some half clear", tileOf([&](int x, int y) {
             // Four reds, four greens and two alphas make 32 distinct entries, few enough for a
             // palette although some are half clear.
             return std::array<std::uint8_t, 4>{u8(x % 4 * 8), u8(y % 4 * 8), 7,
                                                u8(x % 3 == 0 ? 128 : 255)};
         }),
         3},
        {"many opaque colours", tileOf([&](int x, int y) {
             // Red and green alone tell all 32 * 32 = 1024 pixels apart, more than the 256 entries
             // a PNG palette can hold.
             return std::array<std::uint8_t, 4>{u8(x * 8), u8(y * 8), u8(x ^ y), 255};
         }),
         2},
        {"many colours with alpha", tileOf([&](int x, int y) {
             return std::array<std::uint8_t, 4>{u8(x * 8), u8(y * 8), 1, u8(x * 8 + y)};
         }),
         6},
    };
    test::TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".png");
        const Result<std::uint64_t> written = writeTilePng(path, c.rgba, kSize);
        ASSERT_TRUE(written);
        const std::vector<std::uint8_t> bytes = test::readFile(path);
        EXPECT_EQ(*written, bytes.size());
        // An unreadable file comes back empty and stops here, before the byte at offset 25 is
        // read. That byte is the colour type: 8 bytes of signature, 8 of chunk length and name, 8
        // of width and height and 1 of bit depth precede it.
        ASSERT_GT(bytes.size(), 25u);
        EXPECT_EQ(bytes[25], c.colourType);
        const auto image = test::decodeImage(bytes);
        const auto alpha = test::decodeAlpha(bytes);
        ASSERT_TRUE(image && alpha);
        ASSERT_EQ(image->width, static_cast<int>(kSize));
        std::vector<std::uint8_t> decoded;
        // Colour and alpha are decoded separately, so they are woven back into four bytes a pixel.
        for (std::size_t i = 0; i < std::size_t{kSize} * kSize; ++i) {
            decoded.insert(decoded.end(), image->rgb.begin() + 3 * i,
                           image->rgb.begin() + 3 * i + 3);
            decoded.push_back((*alpha)[i]);
        }
        EXPECT_TRUE(decoded == c.rgba);
    }
}

// The tile needs 32 * 32 * 4 = 4096 bytes and gets 10.
TEST(TilePng, RefusesPixelsThatDoNotFillTheTile) {
    const test::TestFolder folder;
    const Result<std::uint64_t> written =
        writeTilePng(folder / "short.png", std::vector<std::uint8_t>(10), kSize);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.failure().kind, FailureKind::Usage);
    EXPECT_EQ(written.failure().path, folder / "short.png");
}

}  // namespace
}  // namespace cartolux
