#pragma once

// The fewest colours that show an image exactly. A census of the pixels an
// image uses, taken over its rows in memory, chooses the smallest form of
// the same picture: a palette of just the colours used (the transparent one
// first, so that tRNS holds one entry), indexed with 1, 2, 4 or 8 bits as
// that palette allows; RGB stays RGB only beyond 256 colours. Every pixel
// decodes to exactly what the full form shows, transparency included.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "png/PngWriter.h"

namespace cartolux {

class PngLayout {
  public:
    // The form of `full`, unchanged.
    explicit PngLayout(const PngImageHeader& full);

    // The header to write: `full`'s size, transparency and effort in the
    // fewest colours.
    const PngImageHeader& header() const { return header_; }
    // Turns a row of the full form (pngRowBytes(full) bytes) into a row of
    // header() (pngRowBytes(header()) bytes). REQUIRES: the row's pixels
    // were all counted by the census that made this layout.
    void convertRow(const std::uint8_t* fullRow, std::uint8_t* out) const;

  private:
    friend class PngColourCensus;
    enum class Conversion { Copy, Indexes, Colours };

    std::uint8_t indexOfColour(std::uint32_t rgb) const;

    PngImageHeader header_;
    Conversion conversion_ = Conversion::Copy;
    std::array<std::uint8_t, 256> newIndex_{};  // Indexes: the full index's new one
    std::vector<std::uint32_t> slotColour_;     // Colours: an open-addressed table
    std::vector<std::uint8_t> slotIndex_;
};

class PngColourCensus {
  public:
    // `full`: an 8-bit Indexed8 or an Rgb8 header (an Rgba8 one keeps its form).
    explicit PngColourCensus(const PngImageHeader& full);
    // Counts the `pixels` pixels of `row`, in `full`'s format (a few pixels
    // of a row, or a row of an image not enlarged, will do: only the colours
    // matter). Stops counting past 256 colours.
    void addRow(const std::uint8_t* row, std::size_t pixels);
    // The fewest-colours layout of what was counted.
    PngLayout layout() const;

  private:
    static constexpr std::size_t kSlots = 1024;  // four times the most colours kept

    bool insert(std::uint32_t rgb);

    PngImageHeader full_;
    std::array<bool, 256> indexUsed_{};
    std::vector<std::uint32_t> slots_;
    std::vector<std::uint32_t> order_;      // the colours in the order first seen
    std::vector<std::uint8_t> indexOrder_;  // Indexed8: the indexes in the order first seen
    bool tooMany_ = false;
};

}  // namespace cartolux
