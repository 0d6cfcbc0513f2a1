// cartolux-cli grid: the screen grid as the window's refresh leaves it.

#include <cstdio>
#include <string>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/SharedOptions.h"
#include "quest/JsonOutput.h"

namespace cartolux::cli {

namespace {

char boxCharacter(const GridBox& box) {
    if (!box.enabled) return '.';
    return box.checked ? '-' : '#';
}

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

std::string gridText(const GridState& grid) {
    // "row 1 0x10": a box's screen number is its row's first screen plus
    // its column, as in --screens 0x17.
    std::string text = "            0123456789ABCDEF\n";
    for (int row = 0; row < kGridRows; ++row) {
        char label[16];
        std::snprintf(label, sizeof label, "row %d 0x%02X  ", row, row * kGridColumns);
        text += label;
        for (int column = 0; column < kGridColumns; ++column)
            text += boxCharacter(grid.boxes[static_cast<std::size_t>(kGridColumns * row + column)]);
        text += '\n';
    }
    return text + (grid.doorsEnabled ? "doors: enabled\n" : "doors: disabled\n");
}

std::string gridJson(const GridState& grid) {
    Json boxes = Json::array();
    Json proposal = Json::array();
    for (std::size_t s = 0; s < grid.boxes.size(); ++s) {
        const GridBox& box = grid.boxes[s];
        boxes.push_back({{"screen", s},
                         {"enabled", box.enabled},
                         {"checked", box.checked},
                         {"leftOut", box.checked}});
        if (box.enabled && !box.checked) proposal.push_back(s);
    }
    const Json state = {
        {"boxes", boxes}, {"proposal", proposal}, {"doorsEnabled", grid.doorsEnabled}};
    return jsonText(state, 2) + '\n';
}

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
