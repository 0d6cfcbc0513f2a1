#pragma once

// The screens a picture draws unless told otherwise: those the grid
// proposes for its mode, DMap and map, as the window's grid shows them.

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "render/PictureDescription.h"

namespace cartolux {

// The grid as the window shows it for `content`'s mode, DMap and map.
GridState gridOf(const QuestExport& quest, const PictureContent& content);

// Sets `content`'s screens to those the grid proposes for its mode, DMap and
// map, and its doors to whether the grid enables them; gives the grid.
GridState proposeScreens(const QuestExport& quest, PictureContent& content);

}  // namespace cartolux
