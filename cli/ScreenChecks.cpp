/*
 * Words the errors for screen choices that would have no effect. checkExcludedScreens walks the
 * --exclude ranges over a grid handed in by the caller and lets notAnEnabledBox word the first one
 * that fails, while nothingToDoReason builds a grid of its own from the export. An empty string
 * from checkExcludedScreens means there is no complaint; the other two always return a text.
 */
#include "cli/ScreenChecks.h"

#include <cstdint>
#include <vector>

#include "cli/CommandSupport.h"

namespace cartolux::cli {

std::string notAnEnabledBox(std::string_view option, int screen, const GridState& grid) {
    std::vector<int> enabled;
    for (std::size_t s = 0; s < grid.boxes.size(); ++s)
        if (grid.boxes[s].enabled) enabled.push_back(static_cast<int>(s));
    return std::string(option) + ": screen " + shownNumber(static_cast<std::uint64_t>(screen)) +
           " is not an enabled box of the grid; the enabled boxes are " + shownNumbers(enabled) +
           " (screen numbers are hexadecimal, as the grid shows them)";
}

std::string checkExcludedScreens(const GridState& grid, const RenderChoices& choices) {
    if (choices.allDMaps || choices.allMaps) return {};
    // A range may run over disabled boxes; a number or range that reaches no
    // enabled box leaves nothing out.
    for (const auto& [first, last] : choices.excludeItems) {
        bool reachesAnEnabledBox = false;
        // Both ends are included and each number indexes grid.boxes directly, so the ranges must
        // already lie within the grid.
        for (int s = first; s <= last; ++s)
            reachesAnEnabledBox =
                reachesAnEnabledBox || grid.boxes[static_cast<std::size_t>(s)].enabled;
        // A range is reported by its first number alone.
        if (!reachesAnEnabledBox) return notAnEnabledBox("--exclude", first, grid);
    }
    return {};
}

std::string nothingToDoReason(const QuestExport& quest, const PictureContent& content,
                              const std::string& questPath) {
    const bool mapMode = content.mode == PictureMode::Map;
    // Past this check DMap mode has a number, so content.dmap can be dereferenced below.
    if (!mapMode && !content.dmap) return questPath + " lists no DMap; give --map N to draw a map";
    const std::string what = mapMode
                                 ? "map " + std::to_string(content.map)
                                 : "DMap " + shownNumber(static_cast<std::uint64_t>(*content.dmap));
    GridChoice choice;
    choice.mode = mapMode ? SelectionMode::Map : SelectionMode::DMap;
    choice.dmapNumber = content.dmap;
    choice.mapNumber = content.map;
    const GridState grid = refreshGrid(quest, choice);
    // No enabled box means that the map or DMap itself has nothing to draw; with at least one, it
    // was the options that left the screens out.
    bool anyEnabled = false;
    for (const GridBox& box : grid.boxes) anyEnabled = anyEnabled || box.enabled;
    if (!anyEnabled) return what + " of " + questPath + " has no screen to draw";
    return "no screen of " + what + " of " + questPath +
           " is selected (see its grid; --screens all draws every screen it has)";
}

}  // namespace cartolux::cli
