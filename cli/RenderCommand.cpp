// cartolux-cli render: one render run, with the request built as the
// window's controls would hold it.

#include "cli/BatchCommand.h"
#include "cli/BatchRunner.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/NumberList.h"
#include "render/ImageRender.h"

namespace cartolux::cli {

namespace {

constexpr int kLayerCount = 6;
constexpr int kMaxJobs = 1024;

Checked<std::vector<int>> readList(std::string_view option, const std::string& text, int first,
                                   int last) {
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
        if (*number >= kLevelPaletteCount)
            return "--palette: level palette " + bothForms(*number) + " is not listed";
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
std::string applyMode(const QuestExport& quest, const RenderChoices& choices,
                      RenderRequest& request) {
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
std::string applyPalette(const QuestExport& quest, const RenderChoices& choices,
                         RenderRequest& request) {
    request.currentPalette = -1;
    request.firstPaletteChecked = choices.palette == PaletteOption::Own;
    request.arbitraryPaletteChecked = !request.firstPaletteChecked;
    if (choices.palette != PaletteOption::Level) return {};
    if (!isListedPalette(quest, choices.levelPalette))
        return "--palette: level palette " +
               bothForms(static_cast<std::uint64_t>(choices.levelPalette)) + " is not listed";
    request.currentPalette = choices.levelPalette;
    return {};
}

// The grid boxes as the refresh proposes them, then --screens and --exclude.
std::string applyScreens(const QuestExport& quest, const RenderChoices& choices,
                         RenderRequest& request) {
    GridChoice gridChoice;
    gridChoice.mode = request.mapChecked ? SelectionMode::Map : SelectionMode::DMap;
    gridChoice.dmapNumber = request.currentDMap;
    gridChoice.mapNumber = request.mapPosition;
    const GridState grid = refreshGrid(quest, gridChoice);
    for (std::size_t s = 0; s < grid.boxes.size(); ++s)
        request.gridChecked[s] = grid.boxes[s].checked;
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

// Format, scale and the batch options, with what a batch cannot be combined with.
std::string readOutputForm(const RenderOptions& options, RenderChoices& choices) {
    const auto format = readFormat(options.format, options.output);
    if (!format.value) return format.error;
    choices.format = *format.value;
    const auto scale = readScale(options.scale);
    if (!scale.value) return scale.error;
    choices.scale = *scale.value;
    choices.allDMaps = options.allDMaps;
    choices.allMaps = options.allMaps;
    choices.outputDir = options.outputDir;
    const bool batch = options.allDMaps || options.allMaps;
    if (options.allDMaps && options.allMaps) return "--all-dmaps and --all-maps: give one of them";
    if (options.outputDir && !batch) return "--output-dir: give --all-dmaps or --all-maps with it";
    if (options.jobs && !batch) return "--jobs: give --all-dmaps or --all-maps with it";
    choices.jobs = defaultJobCount();
    if (options.jobs) {
        const auto jobs = parseNumber(*options.jobs);
        if (!jobs || *jobs < 1 || *jobs > static_cast<std::uint64_t>(kMaxJobs))
            return "--jobs '" + *options.jobs + "': give a whole number from 1 to " +
                   std::to_string(kMaxJobs);
        choices.jobs = static_cast<int>(*jobs);
    }
    if (!batch) return {};
    const char* batchOption = options.allDMaps ? "--all-dmaps" : "--all-maps";
    if (options.output) return std::string(batchOption) + ": give --output-dir DIR instead of -o";
    if (options.screens)
        return std::string(batchOption) +
               ": each picture draws its proposed screens; --screens cannot be given";
    if (options.allDMaps && options.dmap) return "--all-dmaps: --dmap cannot be given";
    if (options.map) return std::string(batchOption) + ": --map cannot be given";
    return {};
}

// The default output name: the export's path with the format's extension.
std::string defaultOutputPath(const QuestExport& quest, ImageFormat format) {
    std::string path = defaultOutputName(quest.path());
    if (format == ImageFormat::Png && path.size() >= 4) path.replace(path.size() - 4, 4, ".png");
    return path;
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
    if (auto error = readPalette(options.palette, choices); !error.empty())
        return {std::nullopt, error};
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
    choices.grid = options.grid;
    if (auto error = readOutputForm(options, choices); !error.empty()) return {std::nullopt, error};
    return {std::move(choices), {}};
}

Checked<RenderRequest> buildRenderRequest(const QuestExport& quest, const RenderChoices& choices) {
    RenderRequest request;
    // In this order: the grid's refresh reads the mode and the DMap list's entry.
    for (auto apply : {applyMode, applyPalette, applyScreens})
        if (auto error = apply(quest, choices, request); !error.empty())
            return {std::nullopt, error};
    request.outputPath =
        choices.output ? *choices.output : defaultOutputPath(quest, choices.format);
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
    if (choices.value->allDMaps || choices.value->allMaps)
        return runBatch(quest, *choices.value, out, err);
    const auto request = buildRenderRequest(quest, *choices.value);
    if (!request.value) {
        err << messageStart("render") << request.error << '\n';
        return kExitUsage;
    }
    const RenderOutcome outcome = renderToFile(quest, *request.value, choices.value->format,
                                               choices.value->scale, choices.value->grid);
    switch (outcome.status) {
        case RenderStatus::Written:
            out << request.value->outputPath << " successfully written.\n";
            return kExitDone;
        case RenderStatus::NothingToDo:
            err << "Nothing to do\n";
            return kExitNothingToDo;
        case RenderStatus::ExportChanged:
            err << messageStart("render") << options.questPath << ": " << outcome.error.text
                << '\n';
            return kExitExport;
        case RenderStatus::OutputChanged:
            err << messageStart("render") << request.value->outputPath << ": " << outcome.error.text
                << '\n';
            return kExitOutput;
        default:
            break;
    }
    err << "General Error: " << outcome.error.text << '\n';
    return kExitOutput;
}

}  // namespace cartolux::cli
