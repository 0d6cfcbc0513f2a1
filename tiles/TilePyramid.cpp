/*
 * Cuts a picture that arrives row by row into tiles at all levels in one pass. Rows gather in the
 * native level's buffer; once it holds a full row of tiles, the visible ones go to the sink, and
 * the buffer is shrunk by half into the level below, which may complete in turn. Calls must run
 * allocate, addRows until the picture's height is reached, then finish, which flushes the partly
 * filled levels. All levels share one tile buffer and one buffer for a shrunk row.
 */
#include "tiles/TilePyramid.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace cartolux {

namespace {

// Rounds up without adding first: 5 gives 3, and the largest 32-bit size does not wrap to 0 as
// size + 1 would.
std::uint32_t halfUp(std::uint32_t size) { return size / 2 + size % 2; }

std::uint32_t tilesFor(std::uint32_t sizePx, std::uint32_t tileSizePx) {
    return sizePx / tileSizePx + (sizePx % tileSizePx != 0 ? 1 : 0);
}

// Whether the tile at byte `offset` of a level's row of tiles (`rowBytes`
// each, `rows` of them) has a pixel that is not transparent: read in place,
// so that an empty tile is never copied out.
bool anyVisible(const std::uint8_t* pixels, std::size_t rowBytes, std::size_t tileRowBytes,
                std::uint32_t rows) {
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = pixels + y * rowBytes;
        for (std::size_t i = 3; i < tileRowBytes; i += 4)
            if (row[i] != 0) return true;
    }
    return false;
}

Failure usage(std::string text) { return {FailureKind::Usage, {}, std::nullopt, std::move(text)}; }

}  // namespace

int TileGrid::levelCount() const {
    int levels = 1;
    // With tiles of 256, 1000 x 300 shrinks to 500 x 150, then 250 x 75: three levels. A tile size
    // of 0 would loop forever, since half of 1 rounds up to 1.
    for (std::uint32_t w = widthPx, h = heightPx; w > tileSizePx || h > tileSizePx; ++levels) {
        w = halfUp(w);
        h = halfUp(h);
    }
    return levels;
}

std::uint32_t TileGrid::levelWidthPx(int z) const {
    std::uint32_t size = widthPx;
    for (int level = nativeLevel(); level > z; --level) size = halfUp(size);
    return size;
}

std::uint32_t TileGrid::levelHeightPx(int z) const {
    std::uint32_t size = heightPx;
    for (int level = nativeLevel(); level > z; --level) size = halfUp(size);
    return size;
}

std::uint32_t TileGrid::columns(int z) const { return tilesFor(levelWidthPx(z), tileSizePx); }
std::uint32_t TileGrid::rows(int z) const { return tilesFor(levelHeightPx(z), tileSizePx); }

void averageFour(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                 const std::uint8_t* d, std::uint8_t* out) {
    const unsigned alphas = unsigned{a[3]} + b[3] + c[3] + d[3];
    out[3] = static_cast<std::uint8_t>((alphas + 2) / 4);
    if (alphas == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // All opaque, the common case: the weights cancel, (255 x sum + 510) /
    // 1020 being (sum + 2) / 4.
    if (alphas == 4 * 255) {
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<std::uint8_t>((unsigned{a[k]} + b[k] + c[k] + d[k] + 2) / 4);
        return;
    }
    // Weighting by alpha keeps edges from darkening: one opaque pixel of 200 beside three
    // transparent ones gives (51000 + 127) / 255 = 200 with alpha 64, not a colour of 50.
    for (int k = 0; k < 3; ++k) {
        const unsigned sum = unsigned{a[k]} * a[3] + unsigned{b[k]} * b[3] + unsigned{c[k]} * c[3] +
                             unsigned{d[k]} * d[3];
        out[k] = static_cast<std::uint8_t>((sum + alphas / 2) / alphas);
    }
}

TilePyramid::TilePyramid(const TileGrid& grid, TileSink sink)
    : grid_(grid), sink_(std::move(sink)) {}

// Counts whole tiles, not the picture's width: 300 pixels in tiles of 256 take two columns, 2048
// bytes, of which a picture row fills 1200.
std::size_t TilePyramid::levelRowBytes(int z) const {
    return std::size_t{grid_.columns(z)} * grid_.tileSizePx * 4;
}

Outcome TilePyramid::allocate() {
    // An even tile size keeps both rows of a 2 x 2 block within one row of tiles, so completeRow
    // never needs a row from the next.
    if (grid_.widthPx == 0 || grid_.heightPx == 0 || grid_.tileSizePx < 2 ||
        grid_.tileSizePx % 2 != 0)
        return usage("A tile pyramid needs a picture of at least 1 x 1 and an even tile size");
    try {
        levels_.resize(static_cast<std::size_t>(grid_.levelCount()));
        for (int z = 0; z < grid_.levelCount(); ++z)
            levels_[static_cast<std::size_t>(z)].pixels.assign(levelRowBytes(z) * grid_.tileSizePx,
                                                               0);
        tile_.resize(std::size_t{grid_.tileSizePx} * grid_.tileSizePx * 4);
        // The native level is the widest, so half its row has room for the shrunk row of any
        // level.
        shrunk_.resize(levelRowBytes(grid_.nativeLevel()) / 2);
    } catch (const std::bad_alloc&) {
        // Empty levels make addRows and finish refuse to run after a failed allocation.
        levels_.clear();
        return {{FailureKind::OutOfMemory, {}, std::nullopt, "Not enough memory for the tiles"}};
    }
    return {};
}

Outcome TilePyramid::addRow(int z, const std::uint8_t* row, std::size_t bytes) {
    Level& level = levels_[static_cast<std::size_t>(z)];
    std::memcpy(level.pixels.data() + level.rowsIn * levelRowBytes(z), row, bytes);
    if (++level.rowsIn == grid_.tileSizePx) return completeRow(z);
    return {};
}

Outcome TilePyramid::addRows(const std::uint8_t* rgba, std::uint32_t rowCount) {
    if (levels_.empty()) return usage("The tile pyramid has no room for its rows");
    // Subtracting cannot wrap, as rowsAdded_ never passes the height; adding rowCount to it could.
    if (rowCount > grid_.heightPx - rowsAdded_) return usage("More rows than the picture has");
    const int native = grid_.nativeLevel();
    const std::size_t rowBytes = std::size_t{grid_.widthPx} * 4;
    for (std::uint32_t y = 0; y < rowCount; ++y, ++rowsAdded_)
        if (Outcome added = addRow(native, rgba + y * rowBytes, rowBytes); !added) return added;
    return {};
}

Outcome TilePyramid::completeRow(int z) {
    Level& level = levels_[static_cast<std::size_t>(z)];
    const std::size_t rowBytes = levelRowBytes(z);
    const std::size_t tileRowBytes = std::size_t{grid_.tileSizePx} * 4;
    // The rows not filled (the picture's last row of tiles) are transparent,
    // as the picture's outside is; every other row was written whole, its
    // margin past the picture never written.
    const std::uint32_t rowsIn = level.rowsIn;
    // Without this, the last row of tiles would show pixels left from the one above it.
    std::fill(level.pixels.begin() + static_cast<std::ptrdiff_t>(rowsIn * rowBytes),
              level.pixels.end(), std::uint8_t{0});
    for (std::uint32_t x = 0; x < grid_.columns(z); ++x) {
        const std::uint8_t* corner = level.pixels.data() + x * tileRowBytes;
        if (!anyVisible(corner, rowBytes, tileRowBytes, rowsIn)) continue;
        try {
            // The sink may have swapped in a buffer of another size.
            tile_.resize(tileRowBytes * grid_.tileSizePx);
        } catch (const std::bad_alloc&) {
            return {
                {FailureKind::OutOfMemory, {}, std::nullopt, "Not enough memory for the tiles"}};
        }
        for (std::uint32_t y = 0; y < grid_.tileSizePx; ++y)
            std::memcpy(tile_.data() + y * tileRowBytes, corner + y * rowBytes, tileRowBytes);
        if (Outcome taken = sink_(z, x, level.tileRow, tile_); !taken) return taken;
    }
    level.rowsIn = 0;
    ++level.tileRow;
    if (z > 0) {
        const std::size_t shrunkBytes = rowBytes / 2;
        // An odd rowsIn pairs its last row with the cleared one below it, which exists because the
        // tile size is even: 5 rows give 3.
        for (std::uint32_t y = 0; y < rowsIn; y += 2) {
            const std::uint8_t* top = level.pixels.data() + y * rowBytes;
            const std::uint8_t* bottom = top + rowBytes;
            for (std::size_t x = 0; x < shrunkBytes; x += 4)
                averageFour(top + 2 * x, top + 2 * x + 4, bottom + 2 * x, bottom + 2 * x + 4,
                            shrunk_.data() + x);
            // addRow copies shrunk_ before it can complete level z - 1, whose own shrinking
            // overwrites shrunk_.
            if (Outcome added = addRow(z - 1, shrunk_.data(), shrunkBytes); !added) return added;
        }
    }
    return {};
}

Outcome TilePyramid::finish() {
    if (levels_.empty()) return usage("The tile pyramid has no room for its rows");
    if (rowsAdded_ != grid_.heightPx) return usage("Fewer rows than the picture has");
    // Goes from the native level down, because completing a level adds rows to the one below. With
    // 600 rows and tiles of 256, the native level's last 88 rows become 44 at the next level,
    // which is then completed too.
    for (int z = grid_.nativeLevel(); z >= 0; --z)
        if (levels_[static_cast<std::size_t>(z)].rowsIn > 0)
            if (Outcome completed = completeRow(z); !completed) return completed;
    return {};
}

}  // namespace cartolux
