/*
 * Builds the grid for a picture's mode, DMap and map, then takes the picture's screens and doors
 * from it.
 */
#include "render/ScreenProposal.h"

namespace cartolux {

GridState gridOf(const QuestExport& quest, const PictureContent& content) {
    GridChoice gridChoice;
    gridChoice.mode = content.mode == PictureMode::Map ? SelectionMode::Map : SelectionMode::DMap;
    gridChoice.dmapNumber = content.dmap;
    gridChoice.mapNumber = content.map;
    return refreshGrid(quest, gridChoice);
}

GridState proposeScreens(const QuestExport& quest, PictureContent& content) {
    GridState grid = gridOf(quest, content);
    // A checked box marks a screen left out, hence the negation; earlier choices for these screens
    // are overwritten.
    for (std::size_t s = 0; s < grid.boxes.size(); ++s) content.screens[s] = !grid.boxes[s].checked;
    content.passes.doors = grid.doorsEnabled;
    return grid;
}

}  // namespace cartolux
