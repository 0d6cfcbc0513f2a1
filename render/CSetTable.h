#pragma once

// The 16 csets through which every pixel of a render is coloured: entries 0 to
// 14 are the export's main csets, entry 15 the built-in cset, and entries 2, 3,
// 4 and 9 may be switched to csets 0 to 3 of a level palette. Each entry is a
// copy of its cset, taken when it is set: a picture's colour table is written
// from the table alone, after the run has checked that the export did not
// change while it was read.

#include <array>
#include <cstdint>

#include "quest/QuestRecords.h"

namespace cartolux {

// The fixed cset that is always entry 15: 16 colours of 6-bit red, green, blue.
extern const std::array<std::uint8_t, kCSetSize> kBuiltInCSetBytes;
CSet builtInCSet();

// The 5-5-5 word of a colour, as the 16-bit bitmap stores it: the top five
// bits of each 6-bit component (taken modulo 64), red highest.
inline std::uint16_t word555(Rgb6 rgb) {
    const unsigned red = (rgb.red & 63u) >> 1;
    const unsigned green = (rgb.green & 63u) >> 1;
    const unsigned blue = (rgb.blue & 63u) >> 1;
    return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

// A 6-bit component in 8 bits, as the bitmap's colour table and the PNG hold
// it: shifted left by two, so that a component's two top bits fall away.
inline std::uint8_t component8(std::uint8_t component) {
    return static_cast<std::uint8_t>(component << 2);
}

class CSetTable {
  public:
    static constexpr int kEntries = 16;

    // Until `reset`, every entry is the built-in cset.
    CSetTable();

    // Entries 0 to 14 refer to the block's main csets, 15 to the built-in cset.
    void reset(const PaletteBlock& palettes);
    // Entries 2, 3, 4 and 9 refer to csets 0 to 3 of level palette `number`
    // (0 to 255) of the block given to `reset`.
    void useLevelPalette(int number);

    // Colour `colour` of entry `entry`, 6-bit components as stored (both
    // numbers reduced to 0 to 15).
    Rgb6 colour(int entry, int colour) const {
        return CSet(csetBytes(static_cast<unsigned>(entry))).colour(colour & 15);
    }

    // The 48 bytes of entry `entry`'s cset: 16 colours of red, green, blue as
    // stored.
    const std::uint8_t* csetBytes(unsigned entry) const {
        return &bytes_[kCSetSize * (entry & 15)];
    }
    // Colour-table entry `index` (0 to 255) of an 8-bit picture: colour
    // index mod 16 of entry index / 16.
    Rgb6 tableColour(int index) const { return colour(index / 16, index % 16); }

    // The 16 5-5-5 words of entry `entry`, colour 0 first. Kept up to date on
    // every switch so that a 16-bit plot is one lookup.
    const std::uint16_t* words555(unsigned entry) const { return &words_[16 * (entry & 15)]; }
    // The same colours as three planes of 16 bytes: the reds, the greens,
    // the blues, for painters that look them up 16 at a time.
    const std::uint8_t* planes(unsigned entry) const { return &planes_[kCSetSize * (entry & 15)]; }

  private:
    void setEntry(int entry, const std::uint8_t* cset);

    const std::uint8_t* palettes_ = nullptr;  // the block given to `reset`, in the export
    std::array<std::uint8_t, kCSetSize * kEntries> bytes_{};
    std::array<std::uint16_t, 16 * kEntries> words_{};
    std::array<std::uint8_t, kCSetSize * kEntries> planes_{};
};

}  // namespace cartolux
