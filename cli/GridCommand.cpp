// cartolux-cli grid: the screen grid as the window's refresh leaves it.

#include "cli/CommandSupport.h"
#include "cli/Commands.h"

namespace cartolux::cli {

namespace {

char boxCharacter(const GridBox& box) {
    if (!box.enabled) return '.';
    return box.checked ? '-' : '#';
}

struct GridNumbers {
    std::optional<std::uint64_t> dmap, map;
    std::string error;
};

// The option texts read as numbers, before the export is opened.
GridNumbers readGridNumbers(const GridOptions& options) {
    GridNumbers numbers;
    if (options.dmap) {
        auto dmap = readNumberOption("--dmap", *options.dmap);
        if (!dmap.value) return {{}, {}, dmap.error};
        numbers.dmap = dmap.value;
    }
    if (options.map) {
        auto map = readNumberOption("--map", *options.map);
        if (!map.value) return {{}, {}, map.error};
        numbers.map = map.value;
    }
    return numbers;
}

// The window's choice for these numbers: Map mode on --map, else DMap mode on
// --dmap or the first listed DMap.
Checked<GridChoice> gridChoice(const QuestExport& quest, const GridNumbers& numbers) {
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
    std::string text;
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column)
            text += boxCharacter(grid.boxes[static_cast<std::size_t>(kGridColumns * row + column)]);
        text += '\n';
    }
    return text + (grid.doorsEnabled ? "doors: enabled\n" : "doors: disabled\n");
}

int runGrid(const GridOptions& options, std::ostream& out, std::ostream& err) {
    const GridNumbers numbers = readGridNumbers(options);
    if (!numbers.error.empty()) {
        err << messageStart("grid") << numbers.error << '\n';
        return kExitUsage;
    }
    QuestExport quest;
    if (!openQuest(quest, "grid", options.questPath, err)) return kExitExport;
    const auto choice = gridChoice(quest, numbers);
    if (!choice.value) {
        err << messageStart("grid") << choice.error << '\n';
        return kExitUsage;
    }
    out << gridText(refreshGrid(quest, *choice.value));
    return kExitDone;
}

}  // namespace cartolux::cli
