#pragma once

// A pyramid of square tiles over one picture, built in one pass down the
// picture. The native level (the highest, z = levels - 1) holds one picture
// pixel per tile pixel; each level below it is the level above shrunk by
// averaging 2 x 2 pixels, down to level 0, one tile for the whole picture.
// Pixels are RGBA, 4 bytes, not premultiplied; outside the picture every
// level is transparent black.
//
// Only the rows of tiles being built are kept: one row of tiles per level,
// so memory follows the picture's width, never its height.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/Result.h"

namespace cartolux {

// The levels of a picture's pyramid and the size of each.
struct TileGrid {
    std::uint32_t widthPx = 0;   // the picture, at the native level
    std::uint32_t heightPx = 0;  // REQUIRES: both at least 1
    std::uint32_t tileSizePx = 256;

    // Levels 0 to levelCount() - 1; the last is native.
    int levelCount() const;
    int nativeLevel() const { return levelCount() - 1; }
    // The picture's size at level z: each level below the native one half of
    // the one above, rounded up.
    std::uint32_t levelWidthPx(int z) const;
    std::uint32_t levelHeightPx(int z) const;
    // Tiles across and down at level z.
    std::uint32_t columns(int z) const;
    std::uint32_t rows(int z) const;
};

// One 2 x 2 mean of RGBA pixels, with premultiplied alpha: transparent
// pixels add nothing to the colour. Alpha: (sum of alphas + 2) / 4; each
// colour component: (sum of component x alpha + sum of alphas / 2) / sum of
// alphas, or 0 where every alpha is 0.
void averageFour(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                 const std::uint8_t* d, std::uint8_t* out);

// Takes a tile that has at least one pixel that is not transparent:
// level z, column x, row y, tileSizePx rows of tileSizePx RGBA pixels, top
// row first. The sink may keep the tile's buffer, leaving another (of any
// size) in its place.
using TileSink =
    std::function<Outcome(int z, std::uint32_t x, std::uint32_t y, std::vector<std::uint8_t>&)>;

class TilePyramid {
  public:
    TilePyramid(const TileGrid& grid, TileSink sink);

    // Room for one row of tiles at each level: OutOfMemory when it cannot be had.
    Outcome allocate();
    // The picture's next `rowCount` rows, top first, each widthPx RGBA
    // pixels. Tiles are handed to the sink as their rows complete; the first
    // failure of the sink stops the pyramid and is given back.
    Outcome addRows(const std::uint8_t* rgba, std::uint32_t rowCount);
    // After the picture's last row: the rest of every level.
    Outcome finish();

  private:
    struct Level {
        std::vector<std::uint8_t> pixels;  // tileSizePx rows of columns x tileSizePx pixels
        std::uint32_t rowsIn = 0;          // rows of the row of tiles filled so far
        std::uint32_t tileRow = 0;         // the row of tiles being filled
    };

    std::size_t levelRowBytes(int z) const;
    // Hands level z's row of tiles to the sink, shrinks it into level z - 1
    // and starts the next.
    Outcome completeRow(int z);
    Outcome addRow(int z, const std::uint8_t* row, std::size_t bytes);

    TileGrid grid_;
    TileSink sink_;
    std::vector<Level> levels_;
    std::vector<std::uint8_t> tile_;  // one tile, cut out for the sink
    std::vector<std::uint8_t> shrunk_;
    std::uint32_t rowsAdded_ = 0;
};

}  // namespace cartolux
