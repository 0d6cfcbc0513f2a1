#include "tiles/TilePng.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <vector>

#include "png/PngWriter.h"

namespace cartolux {

namespace {

std::uint32_t rgbaAt(const std::uint8_t* pixel) {
    return std::uint32_t{pixel[0]} << 24 | std::uint32_t{pixel[1]} << 16 |
           std::uint32_t{pixel[2]} << 8 | pixel[3];
}

// The distinct colours of a tile, at most 256, each given its index in the
// order first seen as the tile is read; then the palette's order.
class TileColours {
  public:
    // Each pixel's index in the order first seen, into `seen` (one byte a
    // pixel); false when the tile has more than 256 colours.
    bool index(std::span<const std::uint8_t> rgba, std::uint8_t* seen) {
        // Tiles hold long runs of one colour: the last look-up serves them.
        std::uint32_t last = rgbaAt(rgba.data());
        int lastIndex = lookUp(last);
        for (std::size_t i = 0; i < rgba.size(); i += 4, ++seen) {
            const std::uint32_t colour = rgbaAt(&rgba[i]);
            if (colour != last) {
                last = colour;
                lastIndex = lookUp(colour);
                if (lastIndex < 0) return false;
            }
            *seen = static_cast<std::uint8_t>(lastIndex);
        }
        return lastIndex >= 0;
    }
    // Entries not opaque first, so that tRNS holds only those; gives each
    // first-seen index its entry.
    std::array<std::uint8_t, 256> order() {
        std::vector<std::uint8_t> byEntry(colours_.size());
        for (std::size_t i = 0; i < byEntry.size(); ++i) byEntry[i] = static_cast<std::uint8_t>(i);
        std::stable_partition(byEntry.begin(), byEntry.end(), [this](std::uint8_t seen) {
            return (colours_[seen] & 0xFF) != 0xFF;
        });
        std::array<std::uint8_t, 256> entryOf{};
        std::vector<std::uint32_t> ordered(colours_.size());
        for (std::size_t entry = 0; entry < byEntry.size(); ++entry) {
            entryOf[byEntry[entry]] = static_cast<std::uint8_t>(entry);
            ordered[entry] = colours_[byEntry[entry]];
        }
        colours_ = std::move(ordered);
        return entryOf;
    }
    const std::vector<std::uint32_t>& colours() const { return colours_; }

  private:
    static constexpr std::size_t kSlots = 1024;

    // The colour's first-seen index, added when new; -1 past 256 colours.
    int lookUp(std::uint32_t colour) {
        std::size_t slot = (colour * 2654435761u) >> 22 & (kSlots - 1);
        while (used_[slot] && slotColour_[slot] != colour) slot = (slot + 1) & (kSlots - 1);
        if (used_[slot]) return slotIndex_[slot];
        if (colours_.size() == 256) return -1;
        used_[slot] = true;
        slotColour_[slot] = colour;
        slotIndex_[slot] = static_cast<std::uint8_t>(colours_.size());
        colours_.push_back(colour);
        return slotIndex_[slot];
    }

    std::array<bool, kSlots> used_{};
    std::array<std::uint32_t, kSlots> slotColour_{};
    std::array<std::uint8_t, kSlots> slotIndex_{};
    std::vector<std::uint32_t> colours_;
};

std::uint8_t depthFor(std::size_t colours) {
    if (colours <= 2) return 1;
    if (colours <= 4) return 2;
    if (colours <= 16) return 4;
    return 8;
}

PngImageHeader paletteHeader(const TileColours& colours, std::uint32_t sizePx) {
    PngImageHeader header;
    header.widthPx = sizePx;
    header.heightPx = sizePx;
    header.format = PngPixelFormat::Indexed8;
    const std::vector<std::uint32_t>& entries = colours.colours();
    header.bitDepth = depthFor(entries.size());
    header.paletteSize = static_cast<std::uint16_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t colour = entries[i];
        header.palette[i] = {static_cast<std::uint8_t>(colour >> 24),
                             static_cast<std::uint8_t>(colour >> 16),
                             static_cast<std::uint8_t>(colour >> 8)};
        header.paletteAlpha[i] = static_cast<std::uint8_t>(colour);
        if ((colour & 0xFF) != 0xFF) header.alphaEntries = static_cast<std::uint16_t>(i + 1);
    }
    return header;
}

// A row of first-seen indexes as palette entries packed `depth` bits each,
// the first pixel in the high bits.
void packRow(const std::array<std::uint8_t, 256>& entryOf, const std::uint8_t* seen,
             std::uint32_t sizePx, unsigned depth, std::uint8_t* out) {
    if (depth == 8) {
        for (std::uint32_t x = 0; x < sizePx; ++x) out[x] = entryOf[seen[x]];
        return;
    }
    const unsigned perByte = 8 / depth;
    for (std::uint32_t x = 0; x < sizePx; x += perByte) {
        unsigned byte = 0;
        for (unsigned k = 0; k < perByte && x + k < sizePx; ++k)
            byte |= unsigned{entryOf[seen[x + k]]} << (8 - depth * (k + 1));
        *out++ = static_cast<std::uint8_t>(byte);
    }
}

bool opaque(std::span<const std::uint8_t> rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

void dropAlpha(const std::uint8_t* row, std::uint32_t sizePx, std::uint8_t* out) {
    for (std::uint32_t x = 0; x < sizePx; ++x, row += 4, out += 3) std::copy_n(row, 3, out);
}

// Counts the bytes that pass to the file.
class CountedSink final : public ByteSink {
  public:
    explicit CountedSink(OutputFile& file) : file_(file) {}
    Outcome write(std::span<const std::uint8_t> bytes) override {
        bytes_ += bytes.size();
        return file_.write(bytes);
    }
    Outcome finish() override { return file_.finish(); }
    std::uint64_t bytes() const { return bytes_; }

  private:
    OutputFile& file_;
    std::uint64_t bytes_ = 0;
};

// The encoder's failures name no file: it writes into the caller's sink.
Failure namingPath(Failure failure, const std::string& path) {
    if (failure.path.empty()) failure.path = path;
    return failure;
}

}  // namespace

Result<std::uint64_t> writeTilePng(const std::string& path, std::span<const std::uint8_t> rgba,
                                   std::uint32_t sizePx, const OutputContext& context,
                                   PngEffort effort) {
    const std::size_t rowBytes = std::size_t{sizePx} * 4;
    if (sizePx == 0 || rgba.size() != rowBytes * sizePx)
        return Failure{FailureKind::Usage, path, std::nullopt,
                       "A tile needs as many pixels as its size says"};
    PngImageHeader header;
    bool paletted = false;
    std::array<std::uint8_t, 256> entryOf{};
    // Kept by the thread for every tile it writes: a new buffer of this size
    // for each would be new pages from the system, faulted in each time.
    thread_local std::vector<std::uint8_t> seen, packed;
    try {
        seen.resize(std::size_t{sizePx} * sizePx);
        TileColours colours;
        paletted = colours.index(rgba, seen.data());
        if (paletted) {
            entryOf = colours.order();
            header = paletteHeader(colours, sizePx);
        } else {
            header.widthPx = sizePx;
            header.heightPx = sizePx;
            header.format = opaque(rgba) ? PngPixelFormat::Rgb8 : PngPixelFormat::Rgba8;
        }
        header.effort = effort;
        packed.resize(pngRowBytes(header));
    } catch (const std::bad_alloc&) {
        return Failure{FailureKind::OutOfMemory, path, std::nullopt,
                       "Not enough memory for the tile"};
    }

    OutputFile file;
    if (Outcome created = file.create(path, context); !created) return created.failure();
    CountedSink sink(file);
    PngWriter writer;
    if (Outcome started = writer.start(sink, header); !started)
        return namingPath(started.failure(), path);
    for (std::uint32_t y = 0; y < sizePx; ++y) {
        const std::uint8_t* row = rgba.data() + y * rowBytes;
        if (paletted)
            packRow(entryOf, seen.data() + std::size_t{y} * sizePx, sizePx, header.bitDepth,
                    packed.data());
        else if (header.format == PngPixelFormat::Rgb8)
            dropAlpha(row, sizePx, packed.data());
        else
            std::copy_n(row, rowBytes, packed.begin());
        if (Outcome written = writer.writeRow(packed); !written)
            return namingPath(written.failure(), path);
    }
    if (Outcome finished = writer.finish(); !finished) return namingPath(finished.failure(), path);
    return sink.bytes();
}

}  // namespace cartolux
