#include "render/ScreenProposal.h"

namespace cartolux {

GridState proposeScreens(const QuestExport& quest, PictureContent& content) {
    GridChoice gridChoice;
    gridChoice.mode = content.mode == PictureMode::Map ? SelectionMode::Map : SelectionMode::DMap;
    gridChoice.dmapNumber = content.dmap;
    gridChoice.mapNumber = content.map;
    GridState grid = refreshGrid(quest, gridChoice);
    for (std::size_t s = 0; s < grid.boxes.size(); ++s) content.screens[s] = !grid.boxes[s].checked;
    content.passes.doors = grid.doorsEnabled;
    return grid;
}

}  // namespace cartolux
