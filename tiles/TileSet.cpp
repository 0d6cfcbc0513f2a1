#include "tiles/TileSet.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "mapping/NativePath.h"
#include "mapping/Temporaries.h"
#include "png/CompressionCores.h"
#include "tiles/TilePng.h"

namespace cartolux {

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

Outcome makeFolder(const std::string& path) {
    // Under the hold: an interrupt removes a folder being built whole, never
    // while a folder is being made in it.
    const auto hold = holdTemporaries();
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    if (!error && !std::filesystem::is_directory(nativePath(path), error))
        return Failure{FailureKind::CreateFailed, path, std::nullopt, "Not a directory"};
    if (error) return Failure{FailureKind::CreateFailed, path, error.value(), error.message()};
    return {};
}

// One layer of one picture: drawn, tiled and written by one thread.
class LayerTiling {
  public:
    LayerTiling(const QuestExport& quest, const TileRequest& request, PictureLayer layer,
                const TileOptions& options)
        : quest_(quest), request_(request), layer_(layer), options_(options) {}

    Result<LayerTiles> run() {
        const RenderJob& job = *request_.job;
        const TileGrid grid{job.widthPx, job.heightPx, options_.tileSizePx};
        tiles_.layer = layer_;
        for (int z = 0; z < grid.levelCount(); ++z) {
            TileLevelIndex level;
            level.columns = grid.columns(z);
            level.rows = grid.rows(z);
            level.bits.assign((std::size_t{level.columns} * level.rows + 7) / 8, 0);
            tiles_.levels.push_back(std::move(level));
        }
        levelFolderMade_.assign(tiles_.levels.size(), false);
        TilePyramid pyramid(
            grid, [this](int z, std::uint32_t x, std::uint32_t y,
                         std::span<const std::uint8_t> rgba) { return writeTile(z, x, y, rgba); });
        if (Outcome allocated = pyramid.allocate(); !allocated) return allocated.failure();
        Outcome drawn = drawPictureLayer(
            quest_, job, layer_,
            [&](const LayerRows& rows) { return pyramid.addRows(rows.rgba, rows.rowCount); },
            options_.background);
        if (drawn) drawn = pyramid.finish();
        if (!drawn) return drawn.failure();
        return tiles_;
    }

  private:
    Outcome writeTile(int z, std::uint32_t x, std::uint32_t y, std::span<const std::uint8_t> rgba) {
        const auto level = static_cast<std::size_t>(z);
        if (!levelFolderMade_[level]) {
            const std::string folder = joined(
                joined(request_.folder, std::string(pictureLayerName(layer_))), std::to_string(z));
            if (Outcome made = makeFolder(folder); !made) return made;
            levelFolderMade_[level] = true;
        }
        const std::string path = tilePath(request_.folder, layer_, z, x, y);
        Result<std::uint64_t> written =
            writeTilePng(path, rgba, options_.tileSizePx, options_.output);
        if (!written) return written.failure();
        tiles_.bytes += *written;
        TileLevelIndex& index = tiles_.levels[level];
        const std::size_t i = std::size_t{y} * index.columns + x;
        index.bits[i / 8] = static_cast<std::uint8_t>(index.bits[i / 8] | 1u << (i % 8));
        return {};
    }

    const QuestExport& quest_;
    const TileRequest& request_;
    PictureLayer layer_;
    const TileOptions& options_;
    LayerTiles tiles_;
    std::vector<bool> levelFolderMade_;
};

struct Unit {
    std::size_t request;
    PictureLayer layer;
};

unsigned threadsFor(unsigned jobs, std::size_t units) {
    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(units, 1)));
}

Failure usage(const std::string& path, std::string text) {
    return {FailureKind::Usage, path, std::nullopt, std::move(text)};
}

}  // namespace

std::size_t TileLevelIndex::tileCount() const {
    std::size_t count = 0;
    for (const std::uint8_t byte : bits) count += static_cast<std::size_t>(std::popcount(byte));
    return count;
}

std::size_t LayerTiles::tileCount() const {
    std::size_t count = 0;
    for (const TileLevelIndex& level : levels) count += level.tileCount();
    return count;
}

std::string tilePath(const std::string& folder, PictureLayer layer, int z, std::uint32_t x,
                     std::uint32_t y) {
    return joined(folder, std::string(pictureLayerName(layer)) + "/" + std::to_string(z) + "/" +
                              std::to_string(x) + "_" + std::to_string(y) + ".png");
}

std::vector<Result<PictureTiles>> writePictureTiles(const QuestExport& quest,
                                                    std::span<const TileRequest> requests,
                                                    const TileOptions& options) {
    std::vector<std::optional<Failure>> failures(requests.size());
    std::vector<PictureTiles> pictures(requests.size());
    std::vector<Unit> units;
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const TileRequest& request = requests[r];
        if (!request.job) {
            failures[r] = usage(request.folder, "No picture to tile");
            continue;
        }
        if (options.tileSizePx != 256 && options.tileSizePx != 512) {
            failures[r] = usage(request.folder, "Tiles are 256 or 512 pixels square");
            continue;
        }
        pictures[r].grid = {request.job->widthPx, request.job->heightPx, options.tileSizePx};
        for (const PictureLayer layer : layersOf(*request.job)) {
            units.push_back({r, layer});
            pictures[r].layers.push_back({layer, {}, 0});
        }
        if (Outcome made = makeFolder(request.folder); !made) failures[r] = made.failure();
    }

    std::atomic<std::size_t> next{0};
    std::mutex results;
    const auto work = [&] {
        // This thread draws and compresses on a core of its own; the PNG
        // encoder then keeps each tile's bands on it.
        const HeldCore core;
        for (std::size_t u = next++; u < units.size(); u = next++) {
            const Unit& unit = units[u];
            {
                const std::lock_guard lock(results);
                if (failures[unit.request]) continue;
            }
            Result<LayerTiles> tiles =
                LayerTiling(quest, requests[unit.request], unit.layer, options).run();
            const std::lock_guard lock(results);
            PictureTiles& picture = pictures[unit.request];
            if (!tiles) {
                if (!failures[unit.request]) failures[unit.request] = tiles.failure();
                continue;
            }
            for (LayerTiles& layer : picture.layers)
                if (layer.layer == unit.layer) layer = std::move(*tiles);
        }
    };
    const unsigned threads = threadsFor(options.jobs, units.size());
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: this one and those started do the work
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();

    std::vector<Result<PictureTiles>> out;
    out.reserve(requests.size());
    for (std::size_t r = 0; r < requests.size(); ++r) {
        if (failures[r])
            out.emplace_back(std::move(*failures[r]));
        else
            out.emplace_back(std::move(pictures[r]));
    }
    return out;
}

std::string pictureKey(const QuestExport& quest, const RenderJob& job) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto mix = [&hash](std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 0x100000001b3ull;
        }
    };
    mix(job.mapIndex);
    mix(static_cast<std::uint64_t>(job.bitsPerPixel));
    mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(job.paletteChoice)));
    for (const int bound : {job.firstRow, job.lastRow, job.firstColumn, job.lastColumn})
        mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(bound)));
    // The screens drawn: selected, and valid in the export.
    for (int row = job.firstRow; row <= job.lastRow; ++row)
        for (int column = job.firstColumn; column <= job.lastColumn; ++column) {
            const auto number = static_cast<std::uint32_t>(kGridColumns * row + column);
            mix(job.isSelected(row, column) && quest.screen(job.mapIndex, number) ? 1 : 0);
        }
    for (const PictureLayer layer : layersOf(job)) mix(static_cast<std::uint64_t>(layer) + 1);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key(16, '0');
    for (int i = 0; i < 16; ++i) key[static_cast<std::size_t>(15 - i)] = kHex[hash >> (4 * i) & 15];
    return key;
}

std::string tileBitsBase64(const TileLevelIndex& level) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::vector<std::uint8_t>& bytes = level.bits;
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16 |
                                    (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (left > 2 ? bytes[i + 2] : 0);
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

}  // namespace cartolux
