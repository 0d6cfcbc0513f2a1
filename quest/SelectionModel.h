#pragma once

// The selection model: the DMap list, the palette list and the proposed state
// of the screen grid, computed from an open export as plain values that the
// window (or any other front end) applies to its controls.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "quest/QuestExport.h"

namespace cartolux {

// One entry of a drop-down list: its label and its item data.
struct ListEntry {
    std::string label;
    int data = 0;
};

// One entry per non-blank DMap, in ascending number; data is the DMap number.
std::vector<ListEntry> dmapList(const QuestExport& quest);
// "Main" (data -1) first, then one entry per non-empty level palette.
std::vector<ListEntry> paletteList(const QuestExport& quest);

// "%02X - type - name - Level %02X - Color %02X"
std::string dmapLabel(std::uint8_t number, const DMapRecord& dmap);
const char* dmapTypeLabel(std::uint8_t type);
bool isBlankDMap(const DMapRecord& dmap);
bool isEmptyLevelPalette(const LevelPalette& palette);

enum class SelectionMode { DMap, Map };

// What the grid refresh reads from the window.
struct GridChoice {
    SelectionMode mode = SelectionMode::DMap;
    std::optional<int> dmapNumber;  // item data of the DMap list's current entry
    int mapNumber = 1;              // 1-based position of the map-number spin control
};

struct GridBox {
    bool enabled = false;
    bool checked = false;  // checked leaves the screen out
    bool operator==(const GridBox&) const = default;
};

// The state the refresh gives the 128 boxes (row r, column c is entry 16r + c)
// and the "Dungeon Doors" box.
struct GridState {
    std::array<GridBox, kGridScreens> boxes{};
    bool doorsEnabled = false;
    bool operator==(const GridState&) const = default;
};

GridState refreshGrid(const QuestExport& quest, const GridChoice& choice);

// The screens whose boxes the grid enables, ascending.
std::vector<int> enabledScreens(const GridState& grid);
// Whether any screen from `first` to `last` (within the grid) has an enabled box.
bool reachesEnabledBox(const GridState& grid, int first, int last);

}  // namespace cartolux
