#pragma once

// What the main window's controls hold when "generate!" is pressed, as plain
// values. The window reads its controls into this; the command line builds it
// from its options. A render run reads nothing else.

#include <array>
#include <optional>
#include <string>

#include "quest/QuestRecords.h"
#include "render/PictureDescription.h"

namespace cartolux {

struct RenderRequest {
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
// "Use screen palette" wins when both are.
inline PictureContent pictureContentOf(const RenderRequest& request) {
    PictureContent content;
    content.mode = request.dmapChecked ? PictureMode::DMap : PictureMode::Map;
    content.dmap = request.currentDMap;
    content.map = request.mapPosition;
    if (request.firstPaletteChecked || !request.arbitraryPaletteChecked) {
        content.palette = PaletteSource::Own;
    } else {
        const int choice = request.currentPalette.value_or(-1);
        const bool listed = choice >= 0 && choice < static_cast<int>(kLevelPaletteCount);
        content.palette = listed ? PaletteSource::Level : PaletteSource::Main;
        content.levelPalette = listed ? choice : -1;
    }
    for (std::size_t s = 0; s < kGridScreens; ++s) content.screens[s] = !request.gridChecked[s];
    content.passes.layers = request.layerChecked;
    content.passes.doors = request.doorsChecked;
    content.passes.items = request.itemsChecked;
    return content;
}

}  // namespace cartolux
