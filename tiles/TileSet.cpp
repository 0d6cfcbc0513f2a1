#include "tiles/TileSet.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "mapping/NativePath.h"
#include "mapping/Temporaries.h"
#include "platform/ResourceLimits.h"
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

// The threads' shared work: the layers to draw and tile, each on one thread,
// and the tiles they cut, each encoded and written by whichever thread is
// free. A picture's base takes several times as long as its other layers,
// so were each layer's tiles written by its own thread the run would wait
// on the last base; handed round, every thread stays busy to the end.
// Queued tiles go before new layers, and a layer that finds the queue full
// writes its tile itself, so that the tiles held in memory stay few.
class TileWork {
  public:
    using Task = std::function<void()>;

    TileWork(std::size_t units, unsigned threads)
        : units_(units), queueLimit_(2 * std::size_t{threads}) {}

    // Runs queued tiles, then the next layer, until both are done.
    void serve(const std::function<void(std::size_t unit)>& runUnit) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (runQueued(lock)) continue;
            if (nextUnit_ < units_) {
                const std::size_t unit = nextUnit_++;
                ++running_;
                lock.unlock();
                runUnit(unit);
                lock.lock();
                --running_;
                changed_.notify_all();
                continue;
            }
            if (running_ == 0) return;
            changed_.wait(lock);
        }
    }

    // Hands `write` to any thread, or runs it here when the queue is full.
    void submit(Task write) {
        {
            const std::lock_guard lock(mutex_);
            if (queued_.size() < queueLimit_) {
                queued_.push_back(std::move(write));
                changed_.notify_one();
                return;
            }
        }
        write();
    }

    // Runs queued tiles (of any layer) until `done`, read under the lock, holds.
    void helpUntil(const std::function<bool()>& done) {
        std::unique_lock lock(mutex_);
        while (!done())
            if (!runQueued(lock)) changed_.wait(lock);
        // A tile queued as this thread woke waits for another.
        if (!queued_.empty()) changed_.notify_one();
    }

    // Runs `change` under the lock; when it gives true, wakes the threads
    // waiting for a change (a layer whose last tile is written).
    void changeState(const std::function<bool()>& change) {
        const std::lock_guard lock(mutex_);
        if (change()) changed_.notify_all();
    }

    // A tile's pixels, kept for its turn: a buffer written before, or a new one.
    std::vector<std::uint8_t> buffer() {
        const std::lock_guard lock(mutex_);
        if (spare_.empty()) return {};
        std::vector<std::uint8_t> pixels = std::move(spare_.back());
        spare_.pop_back();
        return pixels;
    }
    void giveBack(std::vector<std::uint8_t> pixels) {
        const std::lock_guard lock(mutex_);
        spare_.push_back(std::move(pixels));
    }

  private:
    // REQUIRES: `lock` held; false when nothing is queued.
    bool runQueued(std::unique_lock<std::mutex>& lock) {
        if (queued_.empty()) return false;
        Task task = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        task();
        lock.lock();
        return true;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> queued_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::size_t units_;
    std::size_t queueLimit_;
    std::size_t nextUnit_ = 0;
    std::size_t running_ = 0;
};

// One layer of one picture: drawn and tiled by one thread, its tiles written
// by any (TileWork).
class LayerTiling {
  public:
    LayerTiling(const QuestExport& quest, const TileRequest& request, PictureLayer layer,
                const TileOptions& options, TileWork& work)
        : quest_(quest), request_(request), layer_(layer), options_(options), work_(work) {}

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
            grid, [this](int z, std::uint32_t x, std::uint32_t y, std::vector<std::uint8_t>& tile) {
                return queueTile(z, x, y, tile);
            });
        Outcome drawn = pyramid.allocate();
        if (drawn)
            drawn = drawPictureLayer(
                quest_, job, layer_,
                [&](const LayerRows& rows) { return pyramid.addRows(rows.rgba, rows.rowCount); },
                options_.background);
        if (drawn) drawn = pyramid.finish();
        // Its tiles still being written hold this layer: they are awaited.
        work_.helpUntil([this] { return writing_ == 0; });
        if (!drawn) return drawn.failure();
        if (failure_) return *failure_;
        return tiles_;
    }

  private:
    // Makes the tile's folder, then hands the tile on; the first failure of
    // a tile written before stops the pyramid.
    Outcome queueTile(int z, std::uint32_t x, std::uint32_t y, std::vector<std::uint8_t>& tile) {
        std::optional<Failure> failed;
        work_.changeState([&] {
            failed = failure_;
            return false;
        });
        if (failed) return *failed;
        const auto level = static_cast<std::size_t>(z);
        if (!levelFolderMade_[level]) {
            const std::string folder = joined(
                joined(request_.folder, std::string(pictureLayerName(layer_))), std::to_string(z));
            if (Outcome made = makeFolder(folder); !made) return made;
            levelFolderMade_[level] = true;
        }
        // The tile's buffer goes with it, a spare one taking its place.
        std::vector<std::uint8_t> pixels = work_.buffer();
        pixels.swap(tile);
        work_.changeState([this] {
            ++writing_;
            return false;
        });
        work_.submit([this, z, x, y, pixels = std::move(pixels)]() mutable {
            const std::string path = tilePath(request_.folder, layer_, z, x, y);
            const Result<std::uint64_t> written =
                writeTilePng(path, pixels, options_.tileSizePx, options_.output, options_.effort);
            if (written && options_.tileWritten) options_.tileWritten();
            work_.giveBack(std::move(pixels));
            // Last: once its last tile is counted, the layer may end.
            work_.changeState([&] { return tileDone(z, x, y, written); });
        });
        return {};
    }

    // REQUIRES: work_'s lock held. True when it was the last being written.
    bool tileDone(int z, std::uint32_t x, std::uint32_t y, const Result<std::uint64_t>& written) {
        --writing_;
        if (!written) {
            if (!failure_) failure_ = written.failure();
            return writing_ == 0;
        }
        tiles_.bytes += *written;
        TileLevelIndex& index = tiles_.levels[static_cast<std::size_t>(z)];
        const std::size_t i = std::size_t{y} * index.columns + x;
        index.bits[i / 8] = static_cast<std::uint8_t>(index.bits[i / 8] | 1u << (i % 8));
        return writing_ == 0;
    }

    const QuestExport& quest_;
    const TileRequest& request_;
    PictureLayer layer_;
    const TileOptions& options_;
    TileWork& work_;
    LayerTiles tiles_;                // its bits and bytes under work_'s lock
    std::optional<Failure> failure_;  // under work_'s lock
    std::size_t writing_ = 0;         // tiles handed on, not yet written; under work_'s lock
    std::vector<bool> levelFolderMade_;
};

struct Unit {
    std::size_t request;
    PictureLayer layer;
};

unsigned threadsFor(unsigned jobs, std::size_t units) {
    if (jobs == 0) jobs = usableProcessors();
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
    std::vector<std::size_t> layersLeft(requests.size(), 0);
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
            ++layersLeft[r];
        }
        if (Outcome made = makeFolder(request.folder); !made) failures[r] = made.failure();
    }
    if (options.pictureDone)
        for (std::size_t r = 0; r < requests.size(); ++r)
            if (layersLeft[r] == 0) options.pictureDone(r);

    // Each picture's base first: the longest to draw and tile.
    std::stable_partition(units.begin(), units.end(),
                          [](const Unit& unit) { return unit.layer == PictureLayer::Base; });
    const unsigned threads = threadsFor(options.jobs, units.size());
    TileWork work(units.size(), threads);
    std::mutex results;
    // Records a layer's result (none: skipped, its picture failed before);
    // true when it was its picture's last.
    const auto record = [&](const Unit& unit, std::optional<Result<LayerTiles>> tiles) {
        const std::lock_guard lock(results);
        if (tiles && !*tiles) {
            if (!failures[unit.request]) failures[unit.request] = tiles->failure();
        } else if (tiles) {
            for (LayerTiles& layer : pictures[unit.request].layers)
                if (layer.layer == unit.layer) layer = std::move(**tiles);
        }
        return --layersLeft[unit.request] == 0;
    };
    const auto runUnit = [&](std::size_t u) {
        const Unit& unit = units[u];
        bool failedBefore = false;
        {
            const std::lock_guard lock(results);
            failedBefore = failures[unit.request].has_value();
        }
        std::optional<Result<LayerTiles>> tiles;
        if (!failedBefore)
            tiles.emplace(
                LayerTiling(quest, requests[unit.request], unit.layer, options, work).run());
        if (record(unit, std::move(tiles)) && options.pictureDone)
            options.pictureDone(unit.request);
    };
    const auto serve = [&] {
        // This thread draws and compresses on a core of its own; the PNG
        // encoder then keeps each tile's bands on it.
        const HeldCore core;
        work.serve(runUnit);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(serve);
        } catch (const std::system_error&) {
            break;  // fewer threads: this one and those started do the work
        }
    }
    serve();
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
