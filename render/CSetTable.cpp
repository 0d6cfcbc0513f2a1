#include "render/CSetTable.h"

#include <algorithm>

namespace cartolux {

// 6-bit red, green, blue of colours 0 to 15.
const std::array<std::uint8_t, kCSetSize> kBuiltInCSetBytes = {
    63, 31, 0,  63, 48, 0,  63, 63, 0,  33, 0,  0,   //  0 to  3
    0,  23, 5,  0,  32, 9,  42, 42, 42, 21, 21, 21,  //  4 to  7
    0,  0,  42, 21, 21, 63, 35, 63, 26, 21, 63, 63,  //  8 to 11
    63, 21, 21, 0,  0,  0,  63, 63, 63, 63, 63, 0,   // 12 to 15
};

CSet builtInCSet() { return CSet(kBuiltInCSetBytes.data()); }

namespace {

// Where csets 0 to 3 of a level palette stand in the table.
constexpr int kLevelEntries[4] = {2, 3, 4, 9};

}  // namespace

CSetTable::CSetTable() {
    for (int entry = 0; entry < kEntries; ++entry) setEntry(entry, kBuiltInCSetBytes.data());
}

void CSetTable::reset(const PaletteBlock& palettes) {
    palettes_ = palettes.mainCSet(0).bytes();
    for (int entry = 0; entry < static_cast<int>(kMainCSetCount); ++entry)
        setEntry(entry, palettes.mainCSet(entry).bytes());
    setEntry(15, kBuiltInCSetBytes.data());
}

void CSetTable::useLevelPalette(int number) {
    if (!palettes_) return;
    const LevelPalette level = PaletteBlock(palettes_).levelPalette(number);
    for (int i = 0; i < 4; ++i) setEntry(kLevelEntries[i], level.levelCSet(i).bytes());
}

void CSetTable::setEntry(int entry, const std::uint8_t* cset) {
    // The words are made from the copy, so both agree even if the export
    // changes under the view meanwhile.
    std::uint8_t* const copy = &bytes_[kCSetSize * static_cast<std::size_t>(entry)];
    std::copy_n(cset, kCSetSize, copy);
    std::uint8_t* const planes = &planes_[kCSetSize * static_cast<std::size_t>(entry)];
    for (int c = 0; c < 16; ++c) {
        words_[16 * entry + c] = word555(CSet(copy).colour(c));
        for (int component = 0; component < 3; ++component)
            planes[16 * component + c] = copy[3 * c + component];
    }
}

}  // namespace cartolux
