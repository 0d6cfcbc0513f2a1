#include "cli/CliApp.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <optional>
#include <string>

#include "CartoluxVersion.h"
#include "cli/AtlasCommand.h"
#include "cli/Commands.h"
#include "cli/Completion.h"
#include "cli/DiffCommand.h"
#include "cli/WatchLoop.h"

namespace cartolux::cli {

namespace {

constexpr const char* kExitCodes =
    "Exit codes: 0 done, 1 nothing to do, 2 usage error, 3 the export cannot be opened, "
    "4 the output cannot be written (a batch: at least one picture failed; a batch in which "
    "nothing "
    "failed gives 0).";
constexpr const char* kReadingExitCodes =
    "Exit codes: 0 done, 2 usage error, 3 the export cannot be opened.";
constexpr const char* kAtlasExitCodes =
    "Exit codes: 0 done (a DMap or map with no screen to draw is listed without a picture), "
    "2 usage error, 3 the export cannot be opened, 4 a file of the folder cannot be written.";
constexpr const char* kNumberForms = "Numbers are decimal or 0x-prefixed hexadecimal.";

// An option whose absence matters: the text is kept only when it is given.
CLI::Option* addOptionalText(CLI::App& command, const std::string& name,
                             std::optional<std::string>& target, const std::string& description,
                             const std::string& typeName) {
    return command
        .add_option_function<std::string>(
            name, [&target](const std::string& text) { target = text; }, description)
        ->type_name(typeName);
}

void addQuestPath(CLI::App& command, std::string& path) {
    command.add_option("quest", path, "The quest export (.qsu) to read")
        ->type_name("QUEST.qsu")
        ->required();
}

// The render and the atlas read --layers alike.
void addOptimize(CLI::App& command, bool& optimize) {
    command.add_flag("--optimize", optimize,
                     "Make the PNG pictures as small as this program can, at several times the "
                     "time (default: off)");
}

void addLayers(CLI::App& command, std::string& layers) {
    command
        .add_option("--layers", layers,
                    "Overlay layers to draw: a list such as 1,2,5 or 1-6, or all, or none "
                    "(default: all)")
        ->type_name("LIST");
}

CLI::App* addInfoCommand(CLI::App& app, InfoOptions& options) {
    CLI::App* command = app.add_subcommand(
        "info", "Print the version, build, counts, DMap list and palette list of a quest export");
    addQuestPath(*command, options.questPath);
    command->add_flag(
        "--json", options.json,
        "Print one JSON object: version and build as integers (402 for version 0x0192), "
        "labels decoded as Latin-1 into UTF-8 (default: off, plain text)");
    command->footer(kReadingExitCodes);
    return command;
}

CLI::App* addGridCommand(CLI::App& app, GridOptions& options) {
    CLI::App* command = app.add_subcommand(
        "grid",
        "Print the screen grid as the window proposes it, under the columns 0 to F and after each "
        "row's first screen: '#' proposed, '-' enabled and left out, '.' disabled; then whether "
        "\"Dungeon Doors\" is enabled");
    addQuestPath(*command, options.questPath);
    CLI::Option* dmap =
        addOptionalText(*command, "--dmap", options.dmap,
                        "DMap mode on this listed DMap (default: the first listed DMap)", "N");
    CLI::Option* map =
        addOptionalText(*command, "--map", options.map,
                        "Map mode on this map, 1 to mapCount (default: none, DMap mode)", "N");
    map->excludes(dmap);
    command->add_flag("--json", options.json,
                      "Print one JSON object: each box with its screen, enabled and checked, the "
                      "proposed screens and doorsEnabled (default: off, plain text)");
    command->footer(std::string(kNumberForms) + "\n" + kReadingExitCodes);
    return command;
}

CLI::App* addRenderCommand(CLI::App& app, RenderOptions& options) {
    CLI::App* command = app.add_subcommand(
        "render",
        "Write the bitmap (or PNG) of the chosen screens, as \"generate!\" does, or one picture "
        "per DMap or map");
    addQuestPath(*command, options.questPath);
    addOptionalText(
        *command, "--dmap", options.dmap,
        "DMap mode on this listed DMap; with --map, the DMap list's entry that the door rule reads "
        "(default: the first listed DMap)",
        "N");
    addOptionalText(*command, "--map", options.map,
                    "Map mode on this map, 1 to mapCount (default: none, DMap mode)", "N");
    command
        ->add_option("--palette", options.palette,
                     "own: the DMap's palette, in Map mode each screen's own (16-bit output); "
                     "main: the main "
                     "palette alone; P: listed level palette P for the whole image (default: own)")
        ->type_name("own|main|P");
    addLayers(*command, options.layers);
    command->add_flag(
        "--doors", options.doors,
        "Tick \"Dungeon Doors\" even where the DMap is no dungeon; a warning says when they are "
        "not drawn (default: the doors are drawn where the grid enables them)");
    command->add_flag("--no-doors", options.noDoors,
                      "Draw no doors (default: off, the doors drawn where the grid enables them)");
    command->add_flag("--items", options.items, "Draw each screen's item (default: on)");
    command->add_flag("--no-items", options.noItems,
                      "Draw no items (default: off, the items drawn)");
    addOptionalText(
        *command, "--screens", options.screens,
        "Draw these screens (0 to 127, ranges a-b), or all: every enabled box of the grid, instead "
        "of the proposed ones; each must be an enabled box (default: the proposed screens)",
        "LIST");
    addOptionalText(*command, "--exclude", options.exclude,
                    "Leave these screens (0 to 127, ranges a-b) out (default: none)", "LIST");
    addOptionalText(
        *command, "-o,--output", options.output,
        "The picture to write, its name ending in .bmp or .png (or any name with --format); - "
        "writes it to standard output, a PNG unless --format bmp (default: the export's path "
        "with the extension of the format, .bmp or .png)",
        "PATH");
    addOptionalText(
        *command, "--format", options.format,
        "bmp: the bitmap; png: a PNG of exactly the same picture in the fewest colours it "
        "holds (a palette at 1, 2, 4 or 8 bits, 8-bit RGB beyond 256 colours); must agree with the "
        "output's extension (default: the "
        "extension's format, bmp for the default output, png for -o -)",
        "bmp|png");
    command
        ->add_option("--scale", options.scale,
                     "Draw every pixel as an N x N block, 1 to 8, no smoothing (default: 1)")
        ->type_name("N");
    command->add_flag(
        "--all-dmaps", options.allDMaps,
        "Write one picture per listed DMap into --output-dir, named like 0A-Grotto.png, each "
        "with its proposed screens and, with --palette own, its own palette (default: off)");
    command->add_flag(
        "--all-maps", options.allMaps,
        "Write one picture per map in Map mode into --output-dir, named like map-001.png "
        "(default: off)");
    addOptionalText(
        *command, "--output-dir", options.outputDir,
        "The folder for --all-dmaps or --all-maps, created when missing (default: the current "
        "folder)",
        "DIR");
    addOptionalText(*command, "--background", options.background,
                    "transparent: PNG pictures with a transparent background around and between "
                    "the drawn screens; solid: the background colour (default: solid)",
                    "MODE");
    addOptimize(*command, options.optimize);
    command->add_flag("-q,--quiet", options.quiet,
                      "Print nothing but errors (default: a line per picture written)");
    addOptionalText(*command, "--jobs", options.jobs,
                    "Draw the pictures of --all-dmaps or --all-maps on N threads at once, each "
                    "picture on one, printed in the pictures' order (default: one per core)",
                    "N");
    command->add_flag(
        "--grid", options.grid,
        "Draw the screen grid on the pictures: a thin line along each screen's top and left "
        "edge and its number in hex in its top-left corner (default: off)");
    command->add_flag("--watch", options.watch,
                      "After the first run, render again each time the export is saved, until "
                      "Ctrl-C (default: off)");
    command->footer(std::string(kNumberForms) + "\n" + kExitCodes);
    return command;
}

CLI::App* addAtlasCommand(CLI::App& app, AtlasOptions& options) {
    CLI::App* command = app.add_subcommand(
        "atlas",
        "Write a folder that shows every listed DMap and every map of the quest as one zoomable "
        "page, with the screen grid and each screen's details; index.html opens from the disk");
    addQuestPath(*command, options.questPath);
    command
        ->add_option("--output-dir", options.outputDir, "The folder to write, created when missing")
        ->type_name("DIR")
        ->required();
    addLayers(*command, options.layers);
    command->add_flag("--no-items", options.noItems, "Leave the items out (default: drawn)");
    command->add_flag("--no-doors", options.noDoors,
                      "Leave the dungeon doors out (default: drawn where the DMap allows them)");
    command
        ->add_option("--scale", options.scale,
                     "Draw every pixel as an N x N block, 1 to 8, no smoothing (default: 1)")
        ->type_name("N");
    addOptimize(*command, options.optimize);
    addOptionalText(*command, "--jobs", options.jobs,
                    "Draw the pictures on N threads at once (default: one per core)", "N");
    command->add_flag("--force", options.force,
                      "Replace the folder even when it holds files the atlas did not write; "
                      "they are removed with it (default: such a folder is refused)");
    command->add_flag("--watch", options.watch,
                      "After the first run, write the folder again each time the export is "
                      "saved, until Ctrl-C (default: off)");
    command->footer(std::string(kNumberForms) + "\n" + kAtlasExitCodes);
    return command;
}

std::string failureMessage(const CLI::App*, const CLI::Error& error) {
    return std::string("cartolux-cli: ") + error.what() +
           "\nRun 'cartolux-cli --help' for more information.\n";
}

int parseAndRun(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                const OutputContext& context) {
    CLI::App app("Turns the maps of a quest export into bitmaps.", "cartolux-cli");
    app.set_version_flag("--version", std::string("cartolux-cli ") + CARTOLUX_VERSION_FULL,
                         "Print the version and exit");
    app.failure_message(failureMessage);
    app.footer(kExitCodes);
    // Hidden: the build writes the packages' completion scripts with it.
    std::string completionShell;
    app.add_option("--completion", completionShell, "Print the completion script of a shell")
        ->check(CLI::IsMember({"bash", "zsh", "fish"}))
        ->group("");

    InfoOptions info;
    GridOptions grid;
    RenderOptions render;
    AtlasOptions atlas;
    DiffOptions diff;
    const CLI::App* infoCommand = addInfoCommand(app, info);
    const CLI::App* gridCommand = addGridCommand(app, grid);
    const CLI::App* renderCommand = addRenderCommand(app, render);
    const CLI::App* atlasCommand = addAtlasCommand(app, atlas);
    const CLI::App* diffCommand = addDiffCommand(app, diff);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version are successes; every other parse error is a usage error.
        return app.exit(error, out, err) == 0 ? kExitDone : kExitUsage;
    }
    if (!completionShell.empty()) {
        out << completionScript(app, completionShell);
        return kExitDone;
    }
    if (infoCommand->parsed()) return runInfo(info, out, err);
    if (gridCommand->parsed()) return runGrid(grid, out, err);
    if (renderCommand->parsed())
        return render.watch ? runRenderWatching(render, out, err, context)
                            : runRender(render, out, err, context);
    if (atlasCommand->parsed())
        return atlas.watch ? runAtlasWatching(atlas, out, err, context)
                           : runAtlas(atlas, out, err, context);
    if (diffCommand->parsed()) return runDiff(diff, out, err, context);
    err << "cartolux-cli: give a command: info, grid, render or atlas\nRun 'cartolux-cli --help' "
           "for more "
           "information.\n";
    return kExitUsage;
}

}  // namespace

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           const OutputContext& context) {
    try {
        return parseAndRun(argc, argv, out, err, context);
    } catch (const std::exception& exception) {
        err << "General Error: " << exception.what() << '\n';
    } catch (...) {
        err << "General Error: an unexpected failure\n";
    }
    return kExitOutput;
}

}  // namespace cartolux::cli
