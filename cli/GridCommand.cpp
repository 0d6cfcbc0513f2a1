// cartolux-cli grid: the screen grid as the window's refresh leaves it.

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/SharedOptions.h"
#include "quest/QuestReport.h"

namespace cartolux::cli {

namespace {

// The window's choice for these numbers: Map mode on --map, else DMap mode on
// --dmap or the first listed DMap.
Checked<GridChoice> gridChoice(const QuestExport& quest, const Selection& numbers) {
    GridChoice choice;
    if (numbers.map) {
        auto map = mapInRange(quest, *numbers.map);
        if (!map.value) return {std::nullopt, map.error};
        choice.mode = SelectionMode::Map;
        choice.mapNumber = *map.value;
        return {choice, {}};
    }
    choice.mode = SelectionMode::DMap;
    if (!numbers.dmap) {
        choice.dmapNumber = firstListedDMap(quest);
        return {choice, {}};
    }
    auto dmap = listedDMap(quest, *numbers.dmap);
    if (!dmap.value) return {std::nullopt, dmap.error};
    choice.dmapNumber = *dmap.value;
    return {choice, {}};
}

}  // namespace

// Numbers that cannot be read are refused before the quest is opened, while their range can only
// be checked against the open quest. Nothing goes to `out` until every check has passed, so a
// failed run leaves it empty.
int runGrid(const GridOptions& options, std::ostream& out, std::ostream& err) {
    const auto numbers = readSelection(options.dmap, options.map);
    if (failsAsUsage(numbers, "grid", err)) return kExitUsage;
    QuestExport quest;
    if (!openQuest(quest, "grid", options.questPath, err, options.quiet)) return kExitExport;
    const auto choice = gridChoice(quest, *numbers.value);
    if (failsAsUsage(choice, "grid", err)) return kExitUsage;
    const GridState grid = refreshGrid(quest, *choice.value);
    out << (options.json ? gridJson(grid) : gridText(grid));
    return kExitDone;
}

}  // namespace cartolux::cli
