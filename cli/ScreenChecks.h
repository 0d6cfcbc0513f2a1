#pragma once

// The screen lists of the render command checked against the grid, so that a
// screen typed in the wrong form is reported instead of changing nothing.

#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "quest/SelectionModel.h"

namespace cartolux::cli {

// "--exclude: screen 11 is not an enabled box of the grid; ...": the error
// for a listed screen that the grid does not offer, with the enabled boxes.
std::string notAnEnabledBox(std::string_view option, int screen, const GridState& grid);

// The error for an --exclude item (a number, or a range) that reaches no box
// the grid enables; empty when each reaches one. A batch is not checked: each
// of its pictures has its own grid, and the exclusion applies where it can.
std::string checkExcludedScreens(const GridState& grid, const RenderChoices& choices);

// Why a render of `content` has nothing to do, naming the export at
// `questPath`: its DMap or map has no screen to draw, no DMap is listed, or
// the options selected none of the screens it has.
std::string nothingToDoReason(const QuestExport& quest, const PictureContent& content,
                              const std::string& questPath);

}  // namespace cartolux::cli
