#pragma once

// A picture's tiles: for each of its layers (render/LayerRender.h) a tile
// pyramid (TilePyramid.h), each tile a PNG of its own, and the index of the
// tiles written. A tile whose pixels are all transparent (a part of a layer
// that paints nothing, or the outside of the picture) is not written.
//
// Files, under the folder given for the picture:
//   <layer>/<z>/<x>_<y>.png
// with <layer> the layer's name ("base", "layer1", ..., "doors", "items",
// "grid"), z the level (0: one tile for the whole picture; the native level,
// one picture pixel per tile pixel, is the highest), x the tile's column and
// y its row from the top-left corner. A map page's tile layer asks for
// "{z}/{x}_{y}.png" with the native level as its greatest native zoom.
//
// The pictures' layers are written on several threads at once, each layer of
// each picture drawn and tiled in one pass down the picture.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "mapping/OutputFile.h"
#include "platform/Result.h"
#include "png/PngWriter.h"
#include "quest/QuestExport.h"
#include "render/LayerRender.h"
#include "render/RenderJob.h"
#include "tiles/TilePyramid.h"

namespace cartolux {

// 512 pixels, two screens across: a quarter of the files that tiles of 256
// would take, each written, synced and asked for on its own, and a smaller
// folder (each file's own chunks, and a compressor that reaches further
// back), while a view at the native level still loads at most about three
// times what it shows. Tiles of 256 load less beyond the view at the deepest
// zooms, in a folder about a sixth larger.
inline constexpr std::uint32_t kDefaultTileSizePx = 512;

struct TileOptions {
    std::uint32_t tileSizePx = kDefaultTileSizePx;  // 256 or 512
    // Transparent: the base is transparent where no screen is drawn, so a
    // tile there is not written (render/LayerRender.h).
    Background background = Background::Solid;
    unsigned jobs = 0;  // threads writing at once; 0: one per core
    OutputContext output;
    PngEffort effort = PngEffort::Default;  // Optimize: smaller tiles, written slower
    // Called after each tile written, and once each request's tiles are all
    // written or it failed (with its place in the requests), from any
    // thread; none: not told.
    std::function<void()> tileWritten;
    std::function<void(std::size_t request)> pictureDone;
};

// Which tiles of one level exist: one bit per tile, row by row from the
// top, x + y x columns, bit (i mod 8) of byte i / 8.
struct TileLevelIndex {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::vector<std::uint8_t> bits;

    bool has(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = std::size_t{y} * columns + x;
        return x < columns && y < rows && (bits[i / 8] >> (i % 8) & 1) != 0;
    }
    std::size_t tileCount() const;
};

struct LayerTiles {
    PictureLayer layer = PictureLayer::Base;
    std::vector<TileLevelIndex> levels;  // level z at [z]
    std::uint64_t bytes = 0;             // of all its tiles' files
    std::size_t tileCount() const;
};

struct PictureTiles {
    TileGrid grid;                   // the picture's size, tile size and levels
    std::vector<LayerTiles> layers;  // in the order of the passes
};

// One picture to tile: its job, set up from its content, and the folder of
// its tiles (made when missing; files in it are replaced).
struct TileRequest {
    const RenderJob* job = nullptr;
    std::string folder;
};

// Writes the tiles of every request, on options.jobs threads at once. Gives
// one result per request, in order: its index, or the first failure met for
// it (with the path concerned); the other requests go on.
std::vector<Result<PictureTiles>> writePictureTiles(const QuestExport& quest,
                                                    std::span<const TileRequest> requests,
                                                    const TileOptions& options = {});

// The path of one tile under a picture's folder: folder/<layer>/<z>/<x>_<y>.png.
std::string tilePath(const std::string& folder, PictureLayer layer, int z, std::uint32_t x,
                     std::uint32_t y);

// A digest of what the job draws from the export (its map, depth and palette,
// its rectangle, the screens it draws in it, the passes), as 16 hex digits:
// two jobs of one export with the same key draw the same picture, so their
// tiles can be shared. Keys of different exports say nothing.
std::string pictureKey(const QuestExport& quest, const RenderJob& job);

// A level's bits as base64 text (the standard alphabet, with padding), for a
// description a page reads.
std::string tileBitsBase64(const TileLevelIndex& level);

}  // namespace cartolux
