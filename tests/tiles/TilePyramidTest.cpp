/*
 * Checks how a picture is cut into tiles at halving sizes, from the averaging of four pixels,
 * through the arithmetic of the levels, to the pyramid that takes rows and hands finished tiles to
 * a sink. The pyramid is allocated first, then fed rows from the top in batches of any height used
 * here, then finished. Level 0 is the smallest, and the highest level has the picture's full size.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "tiles/TilePyramid.h"

namespace cartolux {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Colour is weighted by alpha, while alpha is a plain mean over four. In the weighted case alpha
// is (255 + 85) / 4 = 85, red 255 * 255 / 340 = 191.25, so 191, and blue 255 * 85 / 340 = 63.75,
// so 64. Four clear pixels have a weight of zero and must still give zeros.
TEST(AverageFour, TransparentPixelsAddNoColour) {
    struct Case {
        const char* name;
        Pixel a, b, c, d, mean;
    };
    const Case cases[] = {
        {"all opaque",
         {10, 20, 30, 255},
         {30, 40, 50, 255},
         {10, 20, 30, 255},
         {30, 40, 50, 255},
         {20, 30, 40, 255}},
        {"one opaque, three clear", {200, 100, 0, 255}, {}, {}, {}, {200, 100, 0, 64}},
        {"all clear", {}, {}, {}, {}, {0, 0, 0, 0}},
        {"weighted by alpha", {255, 0, 0, 255}, {0, 0, 255, 85}, {}, {}, {191, 0, 64, 85}},
        {"rounded to nearest",
         {1, 0, 0, 255},
         {2, 0, 0, 255},
         {2, 0, 0, 255},
         {2, 0, 0, 255},
         {2, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixel mean{};
        averageFour(c.a.data(), c.b.data(), c.c.data(), c.d.data(), mean.data());
        EXPECT_EQ(mean, c.mean);
    }
}

// Sizes and tile counts round up: 1408 / 256 = 5.5 needs 6 rows, and a width of 3 halves to 2. One
// pixel past a tile, 257, already costs a second level.
TEST(TileGrid, LevelsHalveDownToOneTile) {
    const TileGrid grid{4096, 1408, 256};
    EXPECT_EQ(grid.levelCount(), 5);
    EXPECT_EQ(grid.columns(4), 16u);
    EXPECT_EQ(grid.rows(4), 6u);
    EXPECT_EQ(grid.levelHeightPx(0), 88u);
    EXPECT_EQ(grid.columns(0), 1u);
    EXPECT_EQ((TileGrid{256, 176, 256}.levelCount()), 1);
    EXPECT_EQ((TileGrid{257, 1, 256}.levelCount()), 2);
    EXPECT_EQ((TileGrid{3, 1, 2}.levelWidthPx(0)), 2u);
}

// A 10 x 6 picture in tiles of 4, opaque only in its top-left pixel and its
// bottom-right one: the tiles that hold them at each level, nothing else.
TEST(TilePyramid, WritesOnlyTilesThatShowSomething) {
    const TileGrid grid{10, 6, 4};
    std::vector<std::tuple<int, std::uint32_t, std::uint32_t>> written;
    TilePyramid pyramid(
        grid, [&](int z, std::uint32_t x, std::uint32_t y, std::span<const std::uint8_t> rgba) {
            // Tiles at the edge are full size too, though the picture covers just two columns of
            // the last one.
            EXPECT_EQ(rgba.size(), 4u * 4 * 4);
            written.emplace_back(z, x, y);
            return Outcome{};
        });
    ASSERT_TRUE(pyramid.allocate());
    std::vector<std::uint8_t> rows(10 * 6 * 4, 0);
    // Just alpha is set, so an opaque black pixel counts as something to show.
    rows[3] = 255;
    rows[(5 * 10 + 9) * 4 + 3] = 255;
    ASSERT_TRUE(pyramid.addRows(rows.data(), 4));
    // The early call fails without spoiling the pyramid, which still takes the last two rows.
    // Likewise the refused seventh row does not keep finish from succeeding.
    ASSERT_FALSE(pyramid.finish());  // rows missing
    ASSERT_TRUE(pyramid.addRows(rows.data() + 4 * 10 * 4, 2));
    EXPECT_FALSE(pyramid.addRows(rows.data(), 1));
    ASSERT_TRUE(pyramid.finish());
    EXPECT_EQ(grid.levelCount(), 3);
    // The last pixel, (9, 5), falls in tile (2, 1), then as (4, 2) in tile (1, 0), then as (2, 1)
    // in the single tile.
    const std::vector<std::tuple<int, std::uint32_t, std::uint32_t>> expected{
        {2, 0, 0}, {2, 2, 1}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    EXPECT_EQ(written, expected);
}

// Four rows complete the only tile, so the sink runs within addRows and its failure comes back
// from there.
TEST(TilePyramid, StopsAtTheSinksFailure) {
    TilePyramid pyramid(
        TileGrid{4, 4, 4}, [](int, std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) {
            return Outcome{Failure{FailureKind::WriteFailed, "t.png", 28, "No space left"}};
        });
    ASSERT_TRUE(pyramid.allocate());
    const std::vector<std::uint8_t> rows(4 * 4 * 4, 255);
    const Outcome added = pyramid.addRows(rows.data(), 4);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.failure().path, "t.png");
}

}  // namespace
}  // namespace cartolux
