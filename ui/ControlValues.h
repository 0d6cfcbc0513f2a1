#pragma once

// What the main window's controls hold when "generate!" is pressed, as plain
// values, and the picture they ask for. The window reads its controls into
// these; only the window knows them.

#include <array>
#include <optional>
#include <string>

#include "quest/QuestRecords.h"
#include "render/PictureDescription.h"

namespace cartolux {

struct ControlValues {
    std::string outputPath;                // the "bmp" box, at most 259 characters
    bool dmapChecked = true;               // "DMap" radio button (1001)
    bool mapChecked = false;               // "Map" radio button (1002)
    std::optional<int> currentDMap;        // item data of the DMap list's current entry
    int mapPosition = 1;                   // the map-number up-down's position (1-based)
    bool firstPaletteChecked = true;       // "Use DMap palette" / "Use screen palette" (1021)
    bool arbitraryPaletteChecked = false;  // "Use arbitrary palette" (1022)
    std::optional<int> currentPalette;     // item data of the palette list's current entry
    bool doorsChecked = false;             // "Dungeon Doors" (1010)
    bool secretCombosChecked = false;      // "Secret Combos" (1020): has no effect
    bool itemsChecked = false;             // "Items" (1024)
    std::array<bool, 6> layerChecked{};    // layers "1" to "6" (1011 to 1016)
    std::array<bool, kGridScreens> gridChecked{};  // box 1100 + i checked: screen i left out
};

// What the controls ask for, in the picture's own words. The palette radio
// buttons are a group, so one of them is checked; "Use DMap palette" /
// "Use screen palette" wins when both are. An arbitrary palette that names
// no level palette ("Main", or no current entry) is the main palette.
inline PictureContent pictureContentOf(const ControlValues& values) {
    PictureContent content;
    content.mode = values.dmapChecked ? PictureMode::DMap : PictureMode::Map;
    content.dmap = values.currentDMap;
    content.map = values.mapPosition;
    if (values.firstPaletteChecked || !values.arbitraryPaletteChecked) {
        content.palette = PaletteSource::Own;
    } else {
        const int choice = values.currentPalette.value_or(-1);
        const bool listed = choice >= 0 && choice < static_cast<int>(kLevelPaletteCount);
        content.palette = listed ? PaletteSource::Level : PaletteSource::Main;
        content.levelPalette = listed ? choice : -1;
    }
    for (std::size_t s = 0; s < kGridScreens; ++s) content.screens[s] = !values.gridChecked[s];
    content.passes.layers = values.layerChecked;
    content.passes.doors = values.doorsChecked;
    content.passes.items = values.itemsChecked;
    return content;
}

}  // namespace cartolux
