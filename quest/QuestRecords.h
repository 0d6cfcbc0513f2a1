#pragma once

// In-place views of the records of a quest export. Each view is a pointer to
// the record's first byte in the mapped file; each field is read at its named
// offset. A view never reads outside its record, and indexes within a record
// (a cell, a side, a layer) are reduced to the record's own arrays.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "quest/Bytes.h"

namespace cartolux {

constexpr std::size_t kQuestHeaderSize = 602;
constexpr std::size_t kLeadRecordSize = 108;
constexpr std::size_t kDoorComboSetSize = 638;
constexpr std::size_t kDMapRecordSize = 204;
constexpr std::size_t kDMapCount = 256;
constexpr std::size_t kAfterDMapsSize = 4512;
constexpr std::size_t kItemRecordSize = 8;
constexpr std::size_t kItemCount = 256;
constexpr std::size_t kAfterItemsSize = 2048;
constexpr std::size_t kMapScreenSize = 1400;
constexpr std::size_t kScreensPerMap = 136;
constexpr std::size_t kComboRecordSize = 24;
constexpr std::size_t kPaletteBlockSize = 166256;
constexpr std::size_t kTileSize = 128;
constexpr std::size_t kCSetSize = 48;
constexpr std::size_t kLevelPaletteSize = 624;
constexpr std::size_t kMainCSetCount = 15;
constexpr std::size_t kLevelPaletteCount = 256;
constexpr std::size_t kLevelPaletteNameSize = 17;

constexpr int kScreenColumns = 16;  // cells across a screen
constexpr int kScreenRows = 11;     // cells down a screen
constexpr int kScreenCells = kScreenColumns * kScreenRows;
constexpr int kCellPx = 16;
constexpr int kScreenWidthPx = kScreenColumns * kCellPx;  // 256
constexpr int kScreenHeightPx = kScreenRows * kCellPx;    // 176
constexpr int kGridRows = 8;
constexpr int kGridColumns = 16;
constexpr int kGridScreens = kGridRows * kGridColumns;  // 128

// Reduces an index to a record's own array, so a view never leaves its record.
inline unsigned within(int index, unsigned count) { return static_cast<unsigned>(index) % count; }

// Text that ends at its first NUL or at the end of its field.
inline std::string_view fieldText(const std::uint8_t* p, std::size_t fieldSize) {
    std::size_t length = 0;
    while (length < fieldSize && p[length] != 0) ++length;
    return {reinterpret_cast<const char*>(p), length};
}

// QuestHeader, 602 bytes at file offset 0.
class QuestHeader {
  public:
    explicit QuestHeader(const std::uint8_t* p) : p_(p) {}
    std::int16_t version() const { return readI16(p_ + 32); }
    std::uint8_t mapCount() const { return readU8(p_ + 39); }
    std::uint8_t build() const { return readU8(p_ + 245); }

  private:
    const std::uint8_t* p_;
};

// The kind of a DMap, the two low bits of its type.
enum class DMapKind : std::uint8_t { Dungeon = 0, Overworld = 1, Cave = 2, BsOverworld = 3 };

// The readers of a DMap's type, one for each set of bits a rule reads. Bits 3
// to 7 mean nothing.
// Bits 0 and 1: the kind, as the DMap list, the render's door rule and its
// number of grid columns read it.
inline DMapKind dmapKindOf(std::uint8_t type) { return static_cast<DMapKind>(type & 3); }
// Bits 0 to 2: the kind as the screen grid's window and the doors box read
// it, where a type with bit 2 set has none (neither a dungeon nor an
// overworld).
inline std::optional<DMapKind> gridKindOf(std::uint8_t type) {
    if ((type & 4) != 0) return std::nullopt;
    return dmapKindOf(type);
}
// Bit 0 alone: the grid proposes every screen of the DMap's window, not only
// the member screens its screen bits mark (an overworld or a BS-overworld,
// whatever bit 2 says).
inline bool proposesWholeWindow(std::uint8_t type) { return (type & 1) != 0; }

// DMapRecord, 204 bytes: a named view onto one map.
class DMapRecord {
  public:
    explicit DMapRecord(const std::uint8_t* p) : p_(p) {}
    const std::uint8_t* bytes() const { return p_; }
    std::uint8_t map() const { return readU8(p_ + 0); }
    std::uint8_t level() const { return readU8(p_ + 1); }
    std::int8_t xOffset() const { return readI8(p_ + 2); }
    std::uint8_t color() const { return readU8(p_ + 4); }
    // Read through the readers above: each rule reads its own bits.
    std::uint8_t type() const { return readU8(p_ + 7); }
    DMapKind kind() const { return dmapKindOf(type()); }
    std::optional<DMapKind> gridKind() const { return gridKindOf(type()); }
    bool proposesWholeWindow() const { return cartolux::proposesWholeWindow(type()); }
    // One byte per grid row; bit 7 stands for column xOffset, bit 0 for xOffset + 7.
    std::uint8_t screenBits(int row) const { return readU8(p_ + 8 + within(row, 8)); }
    std::string_view name() const { return fieldText(p_ + 16, kDMapRecordSize - 16); }

  private:
    const std::uint8_t* p_;
};

// MapScreen, 1,400 bytes; 136 per map.
class MapScreen {
  public:
    enum Side { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };

    explicit MapScreen(const std::uint8_t* p) : p_(p) {}
    std::uint8_t flags() const { return readU8(p_ + 0); }
    bool isValid() const { return (flags() & 1) != 0; }
    std::uint8_t item() const { return readU8(p_ + 5); }
    std::uint16_t doorComboSet() const { return readU16(p_ + 8); }
    std::uint8_t itemX() const { return readU8(p_ + 14); }
    std::uint8_t itemY() const { return readU8(p_ + 15); }
    std::uint8_t color() const { return readU8(p_ + 16); }
    std::uint8_t door(int side) const { return readU8(p_ + 18 + within(side, 4)); }
    // Overlay layers 1 to 6 are entries 0 to 5.
    std::uint8_t layerMap(int entry) const { return readU8(p_ + 65 + within(entry, 6)); }
    std::uint8_t layerScreen(int entry) const { return readU8(p_ + 71 + within(entry, 6)); }
    std::uint16_t combo(int cell) const {
        return readU16(p_ + 696 + 2 * within(cell, kScreenCells));
    }
    std::uint8_t cset(int cell) const { return readU8(p_ + 1224 + within(cell, kScreenCells)); }

  private:
    const std::uint8_t* p_;
};

// ComboRecord, 24 bytes: a tile, how to mirror it and how to shift its csets.
class ComboRecord {
  public:
    explicit ComboRecord(const std::uint8_t* p) : p_(p) {}
    std::uint16_t tile() const { return readU16(p_ + 0); }
    std::uint8_t flip() const { return readU8(p_ + 2); }
    std::uint8_t csetFlags() const { return readU8(p_ + 5); }

  private:
    const std::uint8_t* p_;
};

// Tile, 128 bytes: 16 x 16 pixels at 4 bits, even x in the low nibble.
class Tile {
  public:
    explicit Tile(const std::uint8_t* p) : p_(p) {}
    std::uint8_t pixel(int x, int y) const {
        const std::uint8_t byte = p_[8 * within(y, 16) + within(x, 16) / 2];
        return (x & 1) ? static_cast<std::uint8_t>(byte >> 4)
                       : static_cast<std::uint8_t>(byte & 15);
    }
    // The 128 bytes, row y at 8 x y, for code that unpacks whole rows.
    const std::uint8_t* bytes() const { return p_; }

  private:
    const std::uint8_t* p_;
};

struct Rgb6 {
    std::uint8_t red, green, blue;
};

// CSet, 48 bytes: 16 colours of 6-bit red, green, blue.
class CSet {
  public:
    explicit CSet(const std::uint8_t* p) : p_(p) {}
    Rgb6 colour(int c) const {
        const std::uint8_t* rgb = p_ + 3 * within(c, 16);
        return {rgb[0], rgb[1], rgb[2]};
    }
    const std::uint8_t* bytes() const { return p_; }

  private:
    const std::uint8_t* p_;
};

// LevelPalette, 624 bytes: 13 csets, of which 0 to 3 are used.
class LevelPalette {
  public:
    explicit LevelPalette(const std::uint8_t* p) : p_(p) {}
    CSet levelCSet(int i) const { return CSet(p_ + kCSetSize * within(i, 13)); }
    const std::uint8_t* bytes() const { return p_; }

  private:
    const std::uint8_t* p_;
};

// PaletteBlock, 166,256 bytes: main csets, level palettes, their names.
class PaletteBlock {
  public:
    explicit PaletteBlock(const std::uint8_t* p) : p_(p) {}
    CSet mainCSet(int i) const { return CSet(p_ + kCSetSize * within(i, kMainCSetCount)); }
    LevelPalette levelPalette(int n) const {
        return LevelPalette(p_ + 720 + kLevelPaletteSize * within(n, 256));
    }
    std::string_view name(int n) const {
        return fieldText(p_ + 161904 + kLevelPaletteNameSize * within(n, 256),
                         kLevelPaletteNameSize);
    }

  private:
    const std::uint8_t* p_;
};

// ItemRecord, 8 bytes; 256 per export. Its mirror bits are 2 and 3.
class ItemRecord {
  public:
    explicit ItemRecord(const std::uint8_t* p) : p_(p) {}
    std::uint16_t tile() const { return readU16(p_ + 0); }
    std::uint8_t flags() const { return readU8(p_ + 2); }
    std::uint8_t cset() const { return readU8(p_ + 3); }

  private:
    const std::uint8_t* p_;
};

// DoorComboSet, 638 bytes: per side and door-type entry (0 to 8) the combos and
// csets of a door's block, then the extra strips of Extended doors and the one
// combo per side of Single doors.
class DoorComboSet {
  public:
    explicit DoorComboSet(const std::uint8_t* p) : p_(p) {}
    // Cells of the side's block: 4 for top and bottom, 6 for left and right.
    static int cellsOnSide(int side) { return within(side, 4) < 2 ? 4 : 6; }
    std::uint16_t combo(int side, int entry, int cell) const {
        return readU16(p_ + kComboOffsets[within(side, 4)] + 2 * index(side, entry, cell));
    }
    std::uint8_t cset(int side, int entry, int cell) const {
        return readU8(p_ + kCSetOffsets[within(side, 4)] + index(side, entry, cell));
    }
    // Strip of an Extended door: 2 cells for top and bottom, 3 for left and right.
    std::uint16_t extraCombo(int side, int cell) const {
        return readU16(p_ + kExtraComboOffsets[within(side, 4)] +
                       2 * within(cell, extraCellCount(side)));
    }
    std::uint8_t extraCSet(int side, int cell) const {
        return readU8(p_ + kExtraCSetOffsets[within(side, 4)] + within(cell, extraCellCount(side)));
    }
    std::uint16_t singleCombo(int side) const { return readU16(p_ + 594 + 2 * within(side, 4)); }
    std::uint8_t singleCSet(int side) const { return readU8(p_ + 602 + within(side, 4)); }
    std::uint8_t singleFlag() const { return readU8(p_ + 606); }

    static int extraCells(int side) { return within(side, 4) < 2 ? 2 : 3; }
    static unsigned extraCellCount(int side) { return static_cast<unsigned>(extraCells(side)); }

  private:
    static unsigned index(int side, int entry, int cell) {
        const auto cells = static_cast<unsigned>(cellsOnSide(side));
        return cells * within(entry, 9) + within(cell, cells);
    }
    static constexpr int kComboOffsets[4] = {22, 130, 238, 400};
    static constexpr int kCSetOffsets[4] = {94, 202, 346, 508};
    static constexpr int kExtraComboOffsets[4] = {562, 568, 574, 584};
    static constexpr int kExtraCSetOffsets[4] = {566, 572, 580, 590};

    const std::uint8_t* p_;
};

}  // namespace cartolux
