/*
 * Turns an open quest export into the lists a user picks from and the screen grid that follows
 * from the pick. A DMap entry's data comes back as the dmapNumber of a GridChoice, and refreshGrid
 * then works out each box from the map's screens and, in DMap mode, from the DMap record. Nothing
 * is kept between calls, so a new choice needs a new refreshGrid; enabledScreens and
 * reachesEnabledBox only read the finished state.
 */
#include "quest/SelectionModel.h"

namespace cartolux {

namespace {

// The answer when the choice gives no usable map; unlike in a default GridState, the boxes are
// checked.
GridState allDisabledAndChecked(bool doorsEnabled) {
    GridState state;
    for (auto& box : state.boxes) box = {false, true};
    state.doorsEnabled = doorsEnabled;
    return state;
}

}  // namespace

const char* dmapTypeLabel(std::uint8_t type) {
    static constexpr const char* kLabels[4] = {"Dungeon", "Overworld", "Cave", "BS-Overworld"};
    // The kind's numeric value is the index, so the labels must stay in DMapKind's order.
    return kLabels[static_cast<int>(dmapKindOf(type))];
}

std::string dmapLabel(std::uint8_t number, const DMapRecord& dmap) {
    return hexByte(number) + " - " + dmapTypeLabel(dmap.type()) + " - " + std::string(dmap.name()) +
           " - Level " + hexByte(dmap.level()) + " - Color " + hexByte(dmap.color());
}

bool isBlankDMap(const DMapRecord& dmap) {
    for (std::size_t i = 0; i < kDMapRecordSize; ++i) {
        const std::uint8_t byte = dmap.bytes()[i];
        if (byte != 0x00 && byte != 0x20) return false;
    }
    return true;
}

bool isEmptyLevelPalette(const LevelPalette& palette) {
    for (std::size_t i = 0; i < kLevelPaletteSize; ++i)
        if (palette.bytes()[i] != 0) return false;
    return true;
}

std::vector<ListEntry> dmapList(const QuestExport& quest) {
    std::vector<ListEntry> entries;
    if (!quest.isOpen()) return entries;
    for (unsigned number = 0; number < kDMapCount; ++number) {
        const DMapRecord dmap = quest.dmap(static_cast<std::uint8_t>(number));
        if (isBlankDMap(dmap)) continue;
        entries.push_back(
            {dmapLabel(static_cast<std::uint8_t>(number), dmap), static_cast<int>(number)});
    }
    return entries;
}

std::vector<ListEntry> paletteList(const QuestExport& quest) {
    std::vector<ListEntry> entries{{"Main", -1}};
    if (!quest.isOpen()) return entries;
    const PaletteBlock block = quest.palettes();
    for (int p = 0; p < static_cast<int>(kLevelPaletteCount); ++p) {
        // Skipped palettes leave gaps, so an entry's position is not its number: with only 0 and 2
        // filled, 2 is the third entry.
        if (isEmptyLevelPalette(block.levelPalette(p))) continue;
        entries.push_back(
            {hexByte(static_cast<unsigned>(p)) + " - " + std::string(block.name(p)), p});
    }
    return entries;
}

GridState refreshGrid(const QuestExport& quest, const GridChoice& choice) {
    if (!quest.isOpen()) return GridState{};  // every box disabled and unchecked
    const bool dmapMode = choice.mode == SelectionMode::DMap;
    // Tested before the cast to a byte, which would turn 256 into DMap 0.
    const bool hasDMap = choice.dmapNumber && *choice.dmapNumber >= 0 && *choice.dmapNumber < 256;
    if (dmapMode && !hasDMap) return allDisabledAndChecked(false);

    std::uint32_t map = 0;
    std::optional<DMapKind> kind;  // as the grid reads it: see gridKindOf
    int xOffset = 0;
    std::optional<DMapRecord> dmap;
    if (dmapMode) {
        dmap = quest.dmap(static_cast<std::uint8_t>(*choice.dmapNumber));
        map = dmap->map();
        kind = dmap->gridKind();
        xOffset = dmap->xOffset();
    }
    const bool doorsEnabled = dmapMode && kind == DMapKind::Dungeon;
    if (!dmapMode) {
        // Numbers below 1 are turned away first, since a negative one would become huge in the
        // unsigned comparison; map 1 becomes index 0.
        if (choice.mapNumber < 1 || static_cast<std::uint32_t>(choice.mapNumber) > quest.mapCount())
            return allDisabledAndChecked(doorsEnabled);
        map = static_cast<std::uint32_t>(choice.mapNumber - 1);
    } else if (map >= quest.mapCount()) {
        return allDisabledAndChecked(doorsEnabled);
    }

    GridState state;
    state.doorsEnabled = doorsEnabled;
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            const int s = kGridColumns * row + column;
            // Column within the DMap's eight-wide window: with xOffset 4, grid column 6 gives k 2
            // and column 3 gives -1, outside it.
            const int k = column - xOffset;
            const bool valid = quest.screen(map, static_cast<std::uint32_t>(s))->isValid();
            const bool inWindow = !dmapMode || kind == DMapKind::Overworld || (k >= 0 && k <= 7);
            const bool enabled = valid && inWindow;
            // The row's bits run from the left, highest first, so k 2 tests 0x20.
            const bool proposed = enabled && (!dmapMode || dmap->proposesWholeWindow() ||
                                              ((0x80 >> k) & dmap->screenBits(row)) != 0);
            // Checked means not proposed, so a disabled box is checked too.
            state.boxes[static_cast<std::size_t>(s)] = {enabled, !proposed};
        }
    }
    return state;
}

std::vector<int> enabledScreens(const GridState& grid) {
    std::vector<int> enabled;
    for (std::size_t s = 0; s < grid.boxes.size(); ++s)
        if (grid.boxes[s].enabled) enabled.push_back(static_cast<int>(s));
    return enabled;
}

// Both ends are included, and first above last gives false.
bool reachesEnabledBox(const GridState& grid, int first, int last) {
    for (int s = first; s <= last; ++s)
        if (grid.boxes[static_cast<std::size_t>(s)].enabled) return true;
    return false;
}

}  // namespace cartolux
