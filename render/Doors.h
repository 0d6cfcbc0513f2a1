#pragma once

// Dungeon doors: for each side of a screen, its door value picks a kind and a
// door-type entry; the screen's door combo set gives the combos of the door's
// block of cells, which sits at a fixed place on the screen's edge.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "render/ScreenComposer.h"

namespace cartolux {

enum class DoorKind {
    Plain,     // the side's block of one entry, every pixel painted
    Extended,  // the entry-8 block plus a strip of extra combos facing the middle
    Single,    // one combo per side
};

struct DoorStyle {
    DoorKind kind;
    int entry;  // door-type entry (0 to 8) of Plain and Extended doors; -1 for Single
};

// The style of a door value; none for the values that draw nothing.
std::optional<DoorStyle> doorStyle(std::uint8_t doorValue);

// A door's block: rows and columns of cells, and the screen cell row and
// column of its top-left cell.
struct DoorGeometry {
    std::uint8_t rows, columns, firstRow, firstColumn;
};

// Indexed by side (0 top, 1 bottom, 2 left, 3 right) and DoorKind.
inline constexpr DoorGeometry kDoorGeometry[4][3] = {
    {{2, 2, 0, 7}, {3, 2, 0, 7}, {1, 1, 1, 7}},
    {{2, 2, 9, 7}, {3, 2, 8, 7}, {1, 1, 9, 7}},
    {{3, 2, 4, 0}, {3, 3, 4, 0}, {1, 1, 5, 1}},
    {{3, 2, 4, 14}, {3, 3, 4, 13}, {1, 1, 5, 14}},
};

DoorGeometry doorGeometry(int side, DoorKind kind);

// Paints the door of side `side` (0 to 3) of `screen`, or nothing: nothing for
// a door value without a door, and no door at all when the screen's door combo
// set number is at or above the export's count.
void drawDoor(const DrawContext& context, const MapScreen& screen, int side,
              std::ptrdiff_t screenOrigin);

}  // namespace cartolux
