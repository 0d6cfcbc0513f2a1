/*
 * Words the errors and explanations for screens that a render cannot use. The checks run against a
 * GridState, so the choice of DMap or map must be settled before them; an empty string means there
 * is nothing to report.
 */
#include "cli/ScreenChecks.h"

#include <cstdint>

#include "cli/CommandSupport.h"
#include "render/ScreenProposal.h"

namespace cartolux::cli {

std::string notAnEnabledBox(std::string_view option, int screen, const GridState& grid) {
    return std::string(option) + ": screen " + shownNumber(static_cast<std::uint64_t>(screen)) +
           " is not an enabled box of the grid; the enabled boxes are " +
           shownNumbers(enabledScreens(grid)) +
           " (screen numbers are hexadecimal, as the grid shows them)";
}

// A range passes as soon as one of its boxes is enabled. When none is, the message names the first
// number of the range, not the range.
std::string checkExcludedScreens(const GridState& grid, const RenderChoices& choices) {
    if (choices.allDMaps || choices.allMaps) return {};
    // A range may run over disabled boxes; a number or range that reaches no
    // enabled box leaves nothing out.
    for (const auto& [first, last] : choices.excludeItems)
        if (!reachesEnabledBox(grid, first, last)) return notAnEnabledBox("--exclude", first, grid);
    return {};
}

std::string nothingToDoReason(const QuestExport& quest, const PictureContent& content,
                              const std::string& questPath) {
    const bool mapMode = content.mode == PictureMode::Map;
    // Has to come before `what` is built, which reads *content.dmap whenever the mode is not Map.
    if (!mapMode && !content.dmap) return questPath + " lists no DMap; give --map N to draw a map";
    const std::string what = mapMode
                                 ? "map " + std::to_string(content.map)
                                 : "DMap " + shownNumber(static_cast<std::uint64_t>(*content.dmap));
    // Separates a DMap or map without any enabled box from one whose boxes the options all left
    // out; only the second can be helped by --screens all.
    if (enabledScreens(gridOf(quest, content)).empty())
        return what + " of " + questPath + " has no screen to draw";
    return "no screen of " + what + " of " + questPath +
           " is selected (see its grid; --screens all draws every screen it has)";
}

}  // namespace cartolux::cli
