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

// The distinct colours of a tile, at most 256, each with its palette index.
class TileColours {
  public:
    // False when the tile has more than 256 colours.
    bool count(std::span<const std::uint8_t> rgba) {
        std::uint32_t last = 0;
        bool haveLast = false;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const std::uint32_t colour = rgbaAt(&rgba[i]);
            if (haveLast && colour == last) continue;
            last = colour;
            haveLast = true;
            if (!insert(colour)) return false;
        }
        return true;
    }
    // Entries not opaque first, so that tRNS holds only those.
    void order() {
        std::stable_partition(colours_.begin(), colours_.end(),
                              [](std::uint32_t colour) { return (colour & 0xFF) != 0xFF; });
        for (std::size_t i = 0; i < colours_.size(); ++i)
            slotIndex_[find(colours_[i])] = static_cast<std::uint8_t>(i);
    }
    std::uint8_t indexOf(std::uint32_t colour) const { return slotIndex_[find(colour)]; }
    const std::vector<std::uint32_t>& colours() const { return colours_; }

  private:
    static constexpr std::size_t kSlots = 1024;

    std::size_t find(std::uint32_t colour) const {
        std::size_t slot = (colour * 2654435761u) >> 22 & (kSlots - 1);
        while (used_[slot] && slotColour_[slot] != colour) slot = (slot + 1) & (kSlots - 1);
        return slot;
    }
    bool insert(std::uint32_t colour) {
        const std::size_t slot = find(colour);
        if (used_[slot]) return true;
        if (colours_.size() == 256) return false;
        used_[slot] = true;
        slotColour_[slot] = colour;
        colours_.push_back(colour);
        return true;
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

// Row `y` of the tile as palette indexes packed `depth` bits each, the
// first pixel in the high bits.
void packRow(const TileColours& colours, const std::uint8_t* row, std::uint32_t sizePx,
             unsigned depth, std::uint8_t* out) {
    const unsigned perByte = 8 / depth;
    // Tiles hold long runs of one colour: the last look-up serves them.
    std::uint32_t lastColour = rgbaAt(row);
    std::uint8_t lastIndex = colours.indexOf(lastColour);
    for (std::uint32_t x = 0; x < sizePx; x += perByte) {
        unsigned byte = 0;
        for (unsigned k = 0; k < perByte && x + k < sizePx; ++k) {
            const std::uint32_t colour = rgbaAt(row + 4 * (x + k));
            if (colour != lastColour) {
                lastColour = colour;
                lastIndex = colours.indexOf(colour);
            }
            byte |= unsigned{lastIndex} << (8 - depth * (k + 1));
        }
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
                                   std::uint32_t sizePx, const OutputContext& context) {
    const std::size_t rowBytes = std::size_t{sizePx} * 4;
    if (sizePx == 0 || rgba.size() != rowBytes * sizePx)
        return Failure{FailureKind::Usage, path, std::nullopt,
                       "A tile needs as many pixels as its size says"};
    std::optional<TileColours> colours;
    PngImageHeader header;
    std::vector<std::uint8_t> packed;
    try {
        colours.emplace();
        if (colours->count(rgba)) {
            colours->order();
            header = paletteHeader(*colours, sizePx);
        } else {
            colours.reset();
            header.widthPx = sizePx;
            header.heightPx = sizePx;
            header.format = opaque(rgba) ? PngPixelFormat::Rgb8 : PngPixelFormat::Rgba8;
        }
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
        if (colours)
            packRow(*colours, row, sizePx, header.bitDepth, packed.data());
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
