/*
 * Finds the distinct colours of an image and rewrites its rows as indexes into a palette of just
 * those. The census takes the rows through addRow first, layout() then fixes the palette, the bit
 * depth and the look-up tables, and convertRow applies them row by row. Colours travel as 0xRRGGBB
 * in 32 bits, with bit 24 marking the transparent one while the palette is built. Census and
 * layout hash colours with the same function and table size. An image that cannot be reduced gets
 * a layout that copies its rows.
 */
#include "png/PngLayout.h"

#include <algorithm>

namespace cartolux {

namespace {

// Bit 24 lies just above the 24 bits of a colour, so a key can carry both, and no pixel read by
// rgbAt ever equals either constant.
constexpr std::uint32_t kTransparentBit = 1u << 24;
constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

std::uint32_t rgbOf(const PngColour& colour) {
    return std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
}

std::uint32_t rgbAt(const std::uint8_t* pixel) {
    return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
}

// The product wraps at 32 bits and its top 10 bits pick the slot, 0 to 1023: key 1 gives
// 2654435761 >> 22 = 632. The mask needs `slots` to be a power of two.
std::size_t slotOf(std::uint32_t key, std::size_t slots) {
    return (key * 2654435761u) >> 22 & (slots - 1);
}

// PNG has no 3-bit or 5-bit indexes, so 5 colours already take 4 bits and 17 take 8.
std::uint8_t depthFor(std::size_t colours) {
    if (colours <= 2) return 1;
    if (colours <= 4) return 2;
    if (colours <= 16) return 4;
    return 8;
}

// Packs `count` indexes into `depth`-bit fields, the first pixel in the high bits.
void pack(const std::uint8_t* indexes, std::size_t count, unsigned depth, std::uint8_t* out) {
    if (depth == 8) {
        std::copy_n(indexes, count, out);
        return;
    }
    const unsigned perByte = 8 / depth;
    // With 2 bits, indexes 1, 2, 3 shift by 6, 4 and 2 and give 0x6C; the fields left over in a
    // row's last byte stay zero.
    for (std::size_t i = 0; i < count; i += perByte) {
        unsigned byte = 0;
        const std::size_t end = std::min(count, i + perByte);
        for (std::size_t k = i; k < end; ++k)
            byte |= unsigned{indexes[k]} << (8 - depth * (k - i + 1));
        *out++ = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace

PngLayout::PngLayout(const PngImageHeader& full) : header_(full) {}

// Probes linearly from the hashed slot. The search ends because at most 256 of the 1024 slots are
// filled; a colour the census never saw stops at an empty slot and gets index 0.
std::uint8_t PngLayout::indexOfColour(std::uint32_t rgb) const {
    const std::size_t mask = slotColour_.size() - 1;
    for (std::size_t slot = slotOf(rgb, slotColour_.size());; slot = (slot + 1) & mask)
        if (slotColour_[slot] == rgb || slotColour_[slot] == kNoColour) return slotIndex_[slot];
}

void PngLayout::convertRow(const std::uint8_t* fullRow, std::uint8_t* out) const {
    const std::size_t width = header_.widthPx;
    if (conversion_ == Conversion::Copy) {
        std::copy_n(fullRow, pngRowBytes(header_), out);
        return;
    }
    // Indexes of 8 bits straight into `out`; fewer bits through a scratch row.
    thread_local std::vector<std::uint8_t> scratch;
    std::uint8_t* indexes = out;
    if (header_.bitDepth != 8) {
        // The scratch row belongs to the thread and only grows, so later rows reuse its memory.
        if (scratch.size() < width) scratch.resize(width);
        indexes = scratch.data();
    }
    if (conversion_ == Conversion::Indexes) {
        for (std::size_t x = 0; x < width; ++x) indexes[x] = newIndex_[fullRow[x]];
    } else {
        // Map pictures hold long runs of one colour: the last look-up serves them.
        std::uint32_t lastRgb = kTransparentBit;
        // Never used as it stands: lastRgb starts as a value no pixel has, so the first pixel is
        // looked up.
        std::uint8_t lastIndex = 0;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t rgb = rgbAt(fullRow + 3 * x);
            if (rgb != lastRgb) {
                lastRgb = rgb;
                lastIndex = indexOfColour(rgb);
            }
            indexes[x] = lastIndex;
        }
    }
    if (header_.bitDepth != 8) pack(indexes, width, header_.bitDepth, out);
}

// Only RGB needs the hash table; indexed rows are counted in the 256 flags of indexUsed_.
PngColourCensus::PngColourCensus(const PngImageHeader& full) : full_(full) {
    if (full_.format == PngPixelFormat::Rgb8) slots_.assign(kSlots, kNoColour);
    // Pixels with alpha keep their form: the census knows one transparent colour only.
    tooMany_ = full_.format == PngPixelFormat::Rgba8;
}

// True when the colour is known or was added, false for the 257th distinct one. That cap also
// keeps slots empty, which the probe needs to end.
bool PngColourCensus::insert(std::uint32_t rgb) {
    for (std::size_t slot = slotOf(rgb, kSlots);; slot = (slot + 1) & (kSlots - 1)) {
        if (slots_[slot] == rgb) return true;
        if (slots_[slot] == kNoColour) {
            if (order_.size() == 256) return false;
            slots_[slot] = rgb;
            order_.push_back(rgb);
            return true;
        }
    }
}

void PngColourCensus::addRow(const std::uint8_t* row, std::size_t pixels) {
    if (full_.format == PngPixelFormat::Rgba8) return;
    if (full_.format == PngPixelFormat::Indexed8) {
        for (std::size_t x = 0; x < pixels; ++x) {
            if (indexUsed_[row[x]]) continue;
            indexUsed_[row[x]] = true;
            indexOrder_.push_back(row[x]);
        }
        return;
    }
    std::uint32_t last = kTransparentBit;  // no colour
    // Once set, tooMany_ stays set, so later rows cost nothing.
    for (std::size_t x = 0; x < pixels && !tooMany_; ++x) {
        const std::uint32_t rgb = rgbAt(row + 3 * x);
        if (rgb == last) continue;
        last = rgb;
        tooMany_ = !insert(rgb);
    }
}

PngLayout PngColourCensus::layout() const {
    PngLayout layout(full_);
    // The layout still has its Copy conversion here, so rows pass unchanged.
    if (tooMany_ || (full_.format == PngPixelFormat::Indexed8 && full_.bitDepth != 8))
        return layout;
    // What each pixel decodes to: its colour, and whether it is the
    // transparent one (an opaque index may share the transparent colour).
    std::vector<std::uint32_t> keys;
    std::array<std::uint32_t, 256> keyOfIndex{};
    if (full_.format == PngPixelFormat::Indexed8) {
        // The optimised picture numbers its colours in the order the rows
        // first show them, as RGB pictures do: neighbouring pixels then tend
        // to share indexes, which compresses better.
        std::vector<std::uint8_t> indexes = indexOrder_;
        if (full_.effort == PngEffort::Default) std::sort(indexes.begin(), indexes.end());
        for (const std::uint8_t i : indexes) {
            // Opaque indexes of equal colour share one key and merge. If index 3 is transparent
            // and index 7 has the same colour but is opaque, bit 24 keeps their keys apart, and
            // they get separate entries.
            const bool clear = full_.transparentIndex && *full_.transparentIndex == i;
            keyOfIndex[i] = rgbOf(full_.palette[i]) | (clear ? kTransparentBit : 0);
            if (std::find(keys.begin(), keys.end(), keyOfIndex[i]) == keys.end())
                keys.push_back(keyOfIndex[i]);
        }
    } else {
        keys = order_;
        if (full_.transparentColour) {
            const std::uint32_t clear = rgbOf(*full_.transparentColour);
            // In RGB, transparency goes by colour, so every pixel of this colour is transparent
            // and one key is enough.
            for (std::uint32_t& key : keys)
                if (key == clear) key |= kTransparentBit;
        }
    }
    // Nothing was counted, and a palette needs at least one entry.
    if (keys.empty()) return layout;
    // The transparent entry first: tRNS then holds that one alpha.
    std::stable_partition(keys.begin(), keys.end(),
                          [](std::uint32_t key) { return (key & kTransparentBit) != 0; });

    // Starts as a copy of the full header, so size and effort carry over; the fields below are
    // replaced to describe the new palette.
    PngImageHeader& header = layout.header_;
    header.format = PngPixelFormat::Indexed8;
    header.bitDepth = depthFor(keys.size());
    header.paletteSize = static_cast<std::uint16_t>(keys.size());
    header.palette = {};
    header.transparentIndex.reset();
    header.transparentColour.reset();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::uint32_t key = keys[i];
        header.palette[i] = {static_cast<std::uint8_t>(key >> 16),
                             static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)};
        // At most one key has the bit, and the partition moved it to the front, so the transparent
        // index is 0 when there is one.
        if (key & kTransparentBit) header.transparentIndex = static_cast<std::uint8_t>(i);
    }
    auto newIndexOf = [&keys](std::uint32_t key) {
        return static_cast<std::uint8_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    };
    if (full_.format == PngPixelFormat::Indexed8) {
        layout.conversion_ = PngLayout::Conversion::Indexes;
        // Indexes the census did not see keep 0, which is why converted rows may hold only counted
        // pixels.
        for (unsigned i = 0; i < 256; ++i)
            if (indexUsed_[i]) layout.newIndex_[i] = newIndexOf(keyOfIndex[i]);
        return layout;
    }
    layout.conversion_ = PngLayout::Conversion::Colours;
    layout.slotColour_.assign(kSlots, kNoColour);
    layout.slotIndex_.assign(kSlots, 0);
    // Pixels are looked up by plain colour, so the bit is stripped from the stored key but kept to
    // find the palette position. The probing must match indexOfColour step for step, or a stored
    // colour would not be found.
    for (const std::uint32_t key : keys) {
        const std::uint32_t rgb = key & ~kTransparentBit;
        std::size_t slot = slotOf(rgb, kSlots);
        while (layout.slotColour_[slot] != kNoColour) slot = (slot + 1) & (kSlots - 1);
        layout.slotColour_[slot] = rgb;
        layout.slotIndex_[slot] = newIndexOf(key);
    }
    return layout;
}

}  // namespace cartolux
