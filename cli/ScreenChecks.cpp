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
        for (int s = first; s <= last; ++s)
            reachesAnEnabledBox =
                reachesAnEnabledBox || grid.boxes[static_cast<std::size_t>(s)].enabled;
        if (!reachesAnEnabledBox) return notAnEnabledBox("--exclude", first, grid);
    }
    return {};
}

}  // namespace cartolux::cli
