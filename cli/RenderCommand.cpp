// cartolux-cli render: one render run, with the request built as the
// window's controls would hold it.

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/NumberList.h"
#include "render/Generate.h"

namespace cartolux::cli {

namespace {

constexpr int kLayerCount = 6;

Checked<std::vector<int>> readList(std::string_view option, const std::string& text, int first, int last) {
    auto list = parseNumberList(text, first, last);
    if (!list.ok()) return {std::nullopt, std::string(option) + " '" + text + "': " + list.error};
    return {std::move(list.numbers), {}};
}

// "own", "main" or a level palette's number.
std::string readPalette(const std::string& text, RenderChoices& choices) {
    if (text == "own") {
        choices.palette = PaletteOption::Own;
    } else if (text == "main") {
        choices.palette = PaletteOption::Main;
    } else {
        const auto number = parseNumber(text);
        if (!number) return "--palette '" + text + "': give own, main or a level palette's number";
        if (*number >= kLevelPaletteCount) return "--palette: level palette " + bothForms(*number) + " is not listed";
        choices.palette = PaletteOption::Level;
        choices.levelPalette = static_cast<int>(*number);
    }
    return {};
}

bool isListedPalette(const QuestExport& quest, int number) {
    for (const ListEntry& entry : paletteList(quest))
        if (entry.data == number) return true;
    return false;
}

// The mode, the DMap list's current entry and the map number.
std::string applyMode(const QuestExport& quest, const RenderChoices& choices, RenderRequest& request) {
    request.currentDMap = firstListedDMap(quest);
    if (choices.dmap) {
        auto dmap = listedDMap(quest, *choices.dmap);
        if (!dmap.value) return dmap.error;
        request.currentDMap = dmap.value;
    }
    request.dmapChecked = !choices.map;
    request.mapChecked = choices.map.has_value();
    if (choices.map) {
        auto map = mapInRange(quest, *choices.map);
        if (!map.value) return map.error;
        request.mapPosition = *map.value;
    }
    return {};
}

// The palette radio buttons and the palette list's current entry; the list
// starts on "Main", as after an open.
std::string applyPalette(const QuestExport& quest, const RenderChoices& choices, RenderRequest& request) {
    request.currentPalette = -1;
    request.firstPaletteChecked = choices.palette == PaletteOption::Own;
    request.arbitraryPaletteChecked = !request.firstPaletteChecked;
    if (choices.palette != PaletteOption::Level) return {};
    if (!isListedPalette(quest, choices.levelPalette))
        return "--palette: level palette " + bothForms(static_cast<std::uint64_t>(choices.levelPalette)) +
               " is not listed";
    request.currentPalette = choices.levelPalette;
    return {};
}

// The grid boxes as the refresh proposes them, then --screens and --exclude.
std::string applyScreens(const QuestExport& quest, const RenderChoices& choices, RenderRequest& request) {
    GridChoice gridChoice;
    gridChoice.mode = request.mapChecked ? SelectionMode::Map : SelectionMode::DMap;
    gridChoice.dmapNumber = request.currentDMap;
    gridChoice.mapNumber = request.mapPosition;
    const GridState grid = refreshGrid(quest, gridChoice);
    for (std::size_t s = 0; s < grid.boxes.size(); ++s) request.gridChecked[s] = grid.boxes[s].checked;
    if (choices.screens) {
        request.gridChecked.fill(true);
        for (const int s : *choices.screens) {
            const auto box = static_cast<std::size_t>(s);
            if (!grid.boxes[box].enabled)
                return "--screens: screen " + bothForms(static_cast<std::uint64_t>(s)) +
                       " is not an enabled box of the grid";
            request.gridChecked[box] = false;
        }
    }
    for (const int s : choices.exclude) request.gridChecked[static_cast<std::size_t>(s)] = true;
    return {};
}

}  // namespace

Checked<RenderChoices> readRenderOptions(const RenderOptions& options) {
    RenderChoices choices;
    if (options.dmap) {
        auto dmap = readNumberOption("--dmap", *options.dmap);
        if (!dmap.value) return {std::nullopt, dmap.error};
        choices.dmap = dmap.value;
    }
    if (options.map) {
        auto map = readNumberOption("--map", *options.map);
        if (!map.value) return {std::nullopt, map.error};
        choices.map = map.value;
    }
    if (auto error = readPalette(options.palette, choices); !error.empty()) return {std::nullopt, error};
    auto layers = readList("--layers", options.layers, 1, kLayerCount);
    if (!layers.value) return {std::nullopt, layers.error};
    for (const int k : *layers.value) choices.layers[static_cast<std::size_t>(k - 1)] = true;
    if (options.screens) {
        auto screens = readList("--screens", *options.screens, 0, kGridScreens - 1);
        if (!screens.value) return {std::nullopt, screens.error};
        choices.screens = std::move(screens.value);
    }
    if (options.exclude) {
        auto exclude = readList("--exclude", *options.exclude, 0, kGridScreens - 1);
        if (!exclude.value) return {std::nullopt, exclude.error};
        choices.exclude = std::move(*exclude.value);
    }
    choices.doors = options.doors;
    choices.items = options.items;
    choices.output = options.output;
    return {std::move(choices), {}};
}

Checked<RenderRequest> buildRenderRequest(const QuestExport& quest, const RenderChoices& choices) {
    RenderRequest request;
    // In this order: the grid's refresh reads the mode and the DMap list's entry.
    for (auto apply : {applyMode, applyPalette, applyScreens})
        if (auto error = apply(quest, choices, request); !error.empty()) return {std::nullopt, error};
    request.outputPath = choices.output ? *choices.output : defaultOutputName(quest.path());
    request.doorsChecked = choices.doors;
    request.itemsChecked = choices.items;
    request.layerChecked = choices.layers;
    return {std::move(request), {}};
}

int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    const auto choices = readRenderOptions(options);
    if (!choices.value) {
        err << messageStart("render") << choices.error << '\n';
        return kExitUsage;
    }
    QuestExport quest;
    if (!openQuest(quest, "render", options.questPath, err)) return kExitExport;
    const auto request = buildRenderRequest(quest, *choices.value);
    if (!request.value) {
        err << messageStart("render") << request.error << '\n';
        return kExitUsage;
    }
    const RenderOutcome outcome = generate(quest, *request.value);
    switch (outcome.status) {
        case RenderStatus::Written:
            out << request.value->outputPath << " successfully written.\n";
            return kExitDone;
        case RenderStatus::NothingToDo:
            err << "Nothing to do\n";
            return kExitNothingToDo;
        case RenderStatus::CreateFailed:
        case RenderStatus::MappingFailed:
        case RenderStatus::ViewFailed:
            break;
    }
    err << "General Error: " << outcome.error.text << '\n';
    return kExitOutput;
}

}  // namespace cartolux::cli
