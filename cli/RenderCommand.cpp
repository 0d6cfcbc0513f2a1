// cartolux-cli render: one render run of the picture its options describe.

#include <filesystem>
#include <iostream>
#include <system_error>

#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/ScreenChecks.h"
#include "cli/SharedOptions.h"
#include "mapping/OutputFile.h"
#include "mapping/StreamSink.h"
#include "pictures/PictureRunner.h"
#include "quest/NumberList.h"
#include "render/ImageRender.h"
#include "render/RenderJob.h"
#include "render/ScreenProposal.h"

namespace cartolux::cli {

namespace {

// --screens all: every enabled box, not every number from 0 to 127.
constexpr const char* kEveryScreen = "all";

// Puts the option and the text as typed before the parser's error, so the message can be printed
// without further context.
Checked<std::vector<int>> readList(std::string_view option, const std::string& text, int first,
                                   int last, NumberForm form = NumberForm::Decimal) {
    auto list = parseNumberList(text, first, last, form);
    if (!list.ok()) return {std::nullopt, std::string(option) + " '" + text + "': " + list.error};
    return {std::move(list.numbers), {}};
}

// "own", "main" or a level palette's number.
std::string readPalette(const std::string& text, RenderChoices& choices) {
    // Returns the error text, empty on success, as the other helpers here do. Whether the export
    // lists the palette is left to choosePalette, since no export is open yet.
    if (text == "own") {
        choices.palette = PaletteOption::Own;
    } else if (text == "main") {
        choices.palette = PaletteOption::Main;
    } else {
        const auto number = parseShownNumber(text);
        if (!number)
            return "--palette '" + text +
                   "': give own, main or a level palette's number in hexadecimal, as info shows "
                   "it (0n and decimal digits for decimal)";
        choices.palette = PaletteOption::Level;
        // A number past the last level palette is reported, with the listed
        // ones, once the export is open.
        choices.paletteNumber = *number;
        // The minimum is taken in 64 bits before the cast, so a huge number cannot wrap into a
        // small one that is listed. paletteNumber keeps the number as typed for the message.
        choices.levelPalette =
            static_cast<int>(std::min<std::uint64_t>(*number, kLevelPaletteCount));
    }
    return {};
}

// The mode, the DMap and the map. Without --dmap the DMap is the first
// listed one, in Map mode too, where the door rule reads it.
std::string chooseMode(const QuestExport& quest, const RenderChoices& choices,
                       PictureContent& content) {
    content.dmap = firstListedDMap(quest);
    if (choices.dmap) {
        auto dmap = listedDMap(quest, *choices.dmap);
        if (!dmap.value) return dmap.error;
        content.dmap = dmap.value;
    }
    // --map decides the mode even when --dmap is given too; the DMap chosen above then stays in
    // the content beside the map.
    content.mode = choices.map ? PictureMode::Map : PictureMode::DMap;
    if (choices.map) {
        auto map = mapInRange(quest, *choices.map);
        if (!map.value) return map.error;
        content.map = *map.value;
    }
    return {};
}

// Own and Main need nothing from the export and return at once. A level palette has to be listed
// in it, and content is changed only after that check.
std::string choosePalette(const QuestExport& quest, const RenderChoices& choices,
                          PictureContent& content) {
    switch (choices.palette) {
        case PaletteOption::Own:
            content.palette = PaletteSource::Own;
            return {};
        case PaletteOption::Main:
            content.palette = PaletteSource::Main;
            return {};
        case PaletteOption::Level:
            break;
    }
    if (!isListedPalette(quest, choices.levelPalette))
        return paletteNotListed(quest, choices.paletteNumber);
    content.palette = PaletteSource::Level;
    content.levelPalette = choices.levelPalette;
    return {};
}

// The screens the grid's refresh proposes, then --screens and --exclude; the
// doors, unless told, where the refresh enables them.
std::string chooseScreens(const QuestExport& quest, const RenderChoices& choices,
                          PictureContent& content) {
    // The proposal comes first because the options below amend it: with neither --screens nor
    // --exclude, the proposed screens stand as they are.
    const GridState grid = proposeScreens(quest, content);
    // choices.doors has three states: true for --doors, false for --no-doors, and empty when
    // neither was typed, which takes the grid's answer.
    content.passes.doors = choices.doors.value_or(grid.doorsEnabled);
    if (choices.everyEnabledScreen) {
        for (std::size_t s = 0; s < grid.boxes.size(); ++s)
            content.screens[s] = grid.boxes[s].enabled;
    } else if (choices.screens) {
        // A typed list replaces the proposal instead of adding to it. Its numbers were bounded to
        // 0 to kGridScreens - 1 when the options were read, so they can index the boxes directly.
        content.screens.reset();
        for (const int s : *choices.screens) {
            const auto box = static_cast<std::size_t>(s);
            // One disabled box in the list refuses the whole render, unlike an --exclude range,
            // which may run over disabled boxes.
            if (!grid.boxes[box].enabled) return notAnEnabledBox("--screens", s, grid);
            content.screens[box] = true;
        }
    }
    if (auto error = checkExcludedScreens(grid, choices); !error.empty()) return error;
    // Exclusions come last and so win over every way of selecting: --screens 1-3 with --exclude 2
    // leaves 1 and 3.
    for (const int s : choices.exclude) content.screens[static_cast<std::size_t>(s)] = false;
    return {};
}

// Where the pictures go: -o names the picture, and in a batch the folder,
// as --output-dir does.
std::string readDestination(const RenderOptions& options, RenderChoices& choices) {
    // Both names are copied first; for a batch, -o is then moved into outputDir and output is
    // emptied, so later code finds the folder in one place whichever option named it.
    choices.output = options.output;
    choices.outputDir = options.outputDir;
    if (!(options.allDMaps || options.allMaps) || !options.output) {
        if (options.output && options.output->empty())
            return "-o: give a file name, or - for standard output";
        return {};
    }
    if (options.outputDir)
        return "-o and --output-dir: both name the folder of --all-dmaps or --all-maps; give one";
    if (options.output->empty()) return "-o '': give the name of a folder";
    // A name that ends like a picture file is refused, since a batch would otherwise make a folder
    // called, say, maps.png.
    if (pictureFormOfPath(*options.output))
        return "-o '" + *options.output +
               "': a batch writes a folder of pictures; give the folder's name";
    if (*options.output == kStandardOutputName)
        return "-o -: a batch writes a picture per DMap or map; give a folder";
    choices.outputDir = options.output;
    choices.output.reset();
    return {};
}

// Format, scale and the batch options, with what a batch cannot be combined with.
std::string readOutputForm(const RenderOptions& options, RenderChoices& choices) {
    // The destination has to be settled before the format: in a batch it empties choices.output,
    // so readFormat gets no file name to judge by.
    if (auto error = readDestination(options, choices); !error.empty()) return error;
    const auto format = readFormat(options.format, choices.output);
    if (!format.value) return format.error;
    choices.format = *format.value;
    // A batch writes many pictures: PNG, a small part of the bitmaps' size.
    if ((options.allDMaps || options.allMaps) && !options.format) choices.format = PictureForm::Png;
    // Stays false for a batch, because readDestination refuses - there and leaves choices.output
    // empty.
    choices.toStandardOutput = choices.output && *choices.output == kStandardOutputName;
    if (options.background && *options.background != "transparent" &&
        *options.background != "solid")
        return "--background '" + *options.background + "': give transparent or solid";
    if (options.background == "transparent") choices.background = Background::Transparent;
    // Tested against the format finally chosen, so a batch without --format, which has just become
    // PNG, passes.
    if (choices.background == Background::Transparent &&
        !pictureFormEntry(choices.format).canBeTransparent)
        return "--background transparent: only a PNG has a transparent background; give "
               "--format png or a name ending in .png";
    choices.quiet = options.quiet;
    choices.optimize = options.optimize;
    if (choices.optimize && choices.format != PictureForm::Png)
        return "--optimize: only a PNG is compressed; give --format png or a name ending in .png";
    const auto scale = readScale(options.scale);
    if (!scale.value) return scale.error;
    choices.scale = *scale.value;
    choices.allDMaps = options.allDMaps;
    choices.allMaps = options.allMaps;
    const bool batch = options.allDMaps || options.allMaps;
    if (options.allDMaps && options.allMaps) return "--all-dmaps and --all-maps: give one of them";
    if (options.outputDir && !batch) return "--output-dir: give --all-dmaps or --all-maps with it";
    // An empty -o was refused in readDestination, so an empty folder name here was typed as
    // --output-dir.
    if (choices.outputDir && choices.outputDir->empty())
        return "--output-dir '': give the name of a folder";
    if (options.jobs && !batch) return "--jobs: give --all-dmaps or --all-maps with it";
    const auto jobs = readJobs(options.jobs);
    if (!jobs.value) return jobs.error;
    choices.jobs = *jobs.value;
    // A single picture is done here; the checks below concern options that pick one picture's
    // content, which a batch decides for each picture itself.
    if (!batch) return {};
    const char* batchOption = options.allDMaps ? "--all-dmaps" : "--all-maps";
    if (options.screens && *options.screens != kEveryScreen)
        return std::string(batchOption) +
               ": each picture draws its proposed screens, or with --screens all every enabled "
               "one; a list cannot be given";
    // --dmap is refused with --all-dmaps alone and passes with --all-maps, while --map is refused
    // with both.
    if (options.allDMaps && options.dmap) return "--all-dmaps: --dmap cannot be given";
    if (options.map) return std::string(batchOption) + ": --map cannot be given";
    return {};
}

// The default output name: the export's path with the format's extension.
std::string defaultOutputPath(const QuestExport& quest, PictureForm format) {
    // The last four characters are swapped for the extension, which relies on defaultOutputName
    // ending in a dot and three letters. The size test keeps size() - 4 from wrapping below zero
    // on a shorter name.
    std::string path = defaultOutputName(quest.path());
    if (path.size() >= 4) path.replace(path.size() - 4, 4, pictureFormEntry(format).extension);
    return path;
}

}  // namespace

// Checks all that can be judged without the export, so a mistyped option is reported before any
// file is opened. The first failure ends the reading, so the order of the checks decides which of
// several mistakes is named.
Checked<RenderChoices> readRenderOptions(const RenderOptions& options) {
    RenderChoices choices;
    const auto selection = readSelection(options.dmap, options.map);
    if (!selection.value) return {std::nullopt, selection.error};
    choices.dmap = selection.value->dmap;
    choices.map = selection.value->map;
    if (auto error = readPalette(options.palette, choices); !error.empty())
        return {std::nullopt, error};
    const auto layers = readLayers(options.layers);
    if (!layers.value) return {std::nullopt, layers.error};
    choices.layers = *layers.value;
    // The word is kept as a flag, because which boxes are enabled is known only once chooseScreens
    // has the grid.
    if (options.screens && *options.screens == kEveryScreen) {
        choices.everyEnabledScreen = true;
    } else if (options.screens) {
        auto screens =
            readList("--screens", *options.screens, 0, kGridScreens - 1, NumberForm::Shown);
        if (!screens.value) return {std::nullopt, screens.error};
        choices.screens = std::move(screens.value);
    }
    if (options.exclude) {
        auto exclude = parseNumberList(*options.exclude, 0, kGridScreens - 1, NumberForm::Shown);
        if (!exclude.ok())
            return {std::nullopt, "--exclude '" + *options.exclude + "': " + exclude.error};
        // Both forms are kept: the single numbers clear the screens, and the items let
        // checkExcludedScreens judge a typed range as a whole.
        choices.exclude = std::move(exclude.numbers);
        choices.excludeItems = std::move(exclude.items);
    }
    if (options.doors && options.noDoors) return {std::nullopt, "--doors and --no-doors: give one"};
    // With neither option, choices.doors stays empty and the grid decides; items have no such
    // third state and are on unless --no-items is given.
    if (options.doors) choices.doors = true;
    if (options.noDoors) choices.doors = false;
    if (options.items && options.noItems) return {std::nullopt, "--items and --no-items: give one"};
    choices.items = !options.noItems;
    choices.grid = options.grid;
    if (auto error = readOutputForm(options, choices); !error.empty()) return {std::nullopt, error};
    return {std::move(choices), {}};
}

// Turns the checked choices into one picture for the open export. The three choosing steps share
// `content`, each reading what the earlier ones set, and the first error ends the work without a
// picture.
Checked<PictureDescription> buildPicture(const QuestExport& quest, const RenderChoices& choices) {
    PictureDescription picture;
    PictureContent& content = picture.content;
    // In this order: the grid's refresh reads the mode, the DMap and the map.
    for (auto choose : {chooseMode, choosePalette, chooseScreens})
        if (auto error = choose(quest, choices, content); !error.empty())
            return {std::nullopt, error};
    content.passes.layers = choices.layers;
    content.passes.items = choices.items;
    content.passes.grid = choices.grid;
    PictureOutput& output = picture.output;
    output.form = choices.format;
    output.scale = choices.scale;
    output.background = choices.background;
    output.optimize = choices.optimize;
    output.toStandardOutput = choices.toStandardOutput;
    // The export's path is used only without -o; for standard output the path is the - itself, and
    // toStandardOutput tells the two apart.
    output.path = choices.output ? *choices.output : defaultOutputPath(quest, choices.format);
    return {std::move(picture), {}};
}

// An empty choices.doors compares unequal to true, so the warning needs a typed --doors; doors
// that the grid enabled by itself are dropped silently.
std::string doorsWarning(const RenderChoices& choices, const PictureContent& content,
                         const RenderJob& job) {
    // The run's own rule decides, so the warning cannot disagree with the picture.
    if (choices.doors != true || job.switches.drawDoors) return {};
    const std::string dmap =
        content.dmap ? "DMap " + shownNumber(static_cast<std::uint64_t>(*content.dmap)) : "no DMap";
    return "warning: --doors: the doors are not drawn: " + dmap +
           " is not a dungeon, and only a dungeon's doors are drawn";
}

// Runs from the cheapest check to the dearest: options, terminal, export, picture, then the
// drawing. Each stage has its own exit code, so a script can tell a usage error from an unreadable
// export or a failed output.
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err,
              const OutputContext& outputs) {
    const auto choices = readRenderOptions(options);
    if (failsAsUsage(choices, "render", err)) return kExitUsage;
    // Comparing the address with std::cout leaves other streams alone: the terminal test concerns
    // the process's own output and would say nothing about them.
    if (choices.value->toStandardOutput && &out == &std::cout && standardOutputIsTerminal()) {
        err << messageStart("render")
            << "-o -: standard output is a terminal; send it to a file or a pipe, or give -o "
               "PATH\n";
        return kExitUsage;
    }
    QuestExport quest;
    if (!openQuest(quest, "render", options.questPath, err, options.quiet)) return kExitExport;
    // A batch leaves here, before buildPicture, which describes a single picture and takes one
    // output path.
    if (choices.value->allDMaps || choices.value->allMaps)
        return runBatch(quest, *choices.value, out, err, outputs);
    const auto picture = buildPicture(quest, *choices.value);
    if (failsAsUsage(picture, "render", err)) return kExitUsage;
    const RenderChoices& chosen = *choices.value;
    const PictureOutput& output = picture.value->output;
    // An empty job is no crash case: the outcome below then starts as the failure noJobFailure
    // gives and goes through the same reporting.
    std::optional<RenderJob> job = RenderJob::setUp(quest, picture.value->content);
    if (const std::string warning = job ? doorsWarning(chosen, picture.value->content, *job) : "";
        !warning.empty() && !chosen.quiet)
        err << messageStart("render") << warning << '\n';
    // -o -: the process's own standard output is written straight, anything
    // else (the tests' stream) through the stream.
    StreamSink stream(out, outputs.faults);
    // The context is copied so that the caller's stays unchanged, and a standard output already
    // set in it is kept. `stream` is declared outside the drawing block, so the pointer stays
    // valid through writePicture.
    OutputContext context = outputs;
    if (&out != &std::cout && !context.standardOutput) context.standardOutput = &stream;
    // Text still buffered in `out` has to leave before the picture's bytes, which may go to the
    // process's output directly.
    if (chosen.toStandardOutput) out.flush();
    const std::string shownPath = chosen.toStandardOutput ? "standard output" : output.path;
    Outcome outcome = noJobFailure(quest);
    // The block ends before any result is printed: `shown` goes first, then `progress`, whose
    // destructor clears the line, so messages start on an empty one.
    if (job) {
        // A render that takes more than about a second shows its screens on a terminal.
        Progress progress(err, "render", 0, chosen.quiet, std::chrono::seconds(1));
        const PictureProgress shown(progress, shownPath);
        outcome = writePicture(quest, *job, output, context);
    }
    if (outcome) {
        // Silent when the picture went to standard output, where this sentence would land behind
        // the picture's bytes and spoil it.
        if (!chosen.quiet && !chosen.toStandardOutput)
            out << shownPath << " successfully written.\n";
        return kExitDone;
    }
    const Failure& failure = outcome.failure();
    // These kinds need a path or an exit code of their own: a changed export names the export, a
    // changed output names the picture. The rest share the text of cannotWrite.
    switch (failure.kind) {
        case FailureKind::NothingToDo:
            err << messageStart("render") << "Nothing to do: "
                << nothingToDoReason(quest, picture.value->content, options.questPath) << '\n';
            return kExitNothingToDo;
        case FailureKind::ExportChanged:
            err << messageStart("render") << options.questPath << ": " << failure.text << '\n';
            return kExitExport;
        case FailureKind::OutputChanged:
            err << messageStart("render") << output.path << ": " << failure.text << '\n';
            return kExitOutput;
        default:
            break;
    }
    err << cannotWrite("render", shownPath, failure) << '\n';
    return kExitOutput;
}

}  // namespace cartolux::cli
