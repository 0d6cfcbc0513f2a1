#include "cli/CliApp.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "CartoluxVersion.h"
#include "cli/AtlasCommand.h"
#include "cli/Commands.h"
#include "cli/Completion.h"
#include "cli/CompletionValues.h"
#include "cli/DiffCommand.h"
#include "cli/HelpFormatter.h"
#include "cli/ParseMessages.h"
#include "cli/SharedOptions.h"
#include "cli/Suggestions.h"
#include "cli/WatchLoop.h"
#include "mapping/OutputFile.h"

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
constexpr const char* kNumberForms =
    "Screen, DMap and palette numbers are hexadecimal, as the grid, the atlas and info show "
    "them (17, 3A, 0x3A); give decimal with 0n (0n58). Map numbers, scales and counts are "
    "decimal.";

// A command of the program and the export it reads.
CLI::App* addCommand(CLI::App& app, const std::string& name, const std::string& description,
                     std::string& questPath) {
    CLI::App* command = app.add_subcommand(name, description);
    addQuestPath(*command, questPath);
    return command;
}

CLI::App* addInfoCommand(CLI::App& app, InfoOptions& options) {
    CLI::App* command =
        addCommand(app, "info",
                   "Print the version, build, counts, DMap list and palette list of a quest export",
                   options.questPath);
    addPrinting(*command, options,
                "Print one JSON object: version and build as integers (402 for version 0x0192), "
                "labels decoded as Latin-1 into UTF-8 (default: off, plain text)");
    command->footer(kReadingExitCodes);
    return command;
}

CLI::App* addGridCommand(CLI::App& app, GridOptions& options) {
    CLI::App* command = addCommand(
        app, "grid",
        "Print the screen grid of a DMap or map, the screens a picture can draw\n"
        "The grid's screens stand under the columns 0 to F and after each row's first screen: "
        "'#' drawn by default, '-' can be drawn but is left out by default, '.' not a screen of "
        "the picture; then whether the doors can be drawn.",
        options.questPath);
    addSelection(*command, options.dmap, options.map,
                 "The grid of this DMap, a number that info lists (default: the first listed "
                 "DMap)",
                 "The grid of this map, every screen of it: 1 to the number of maps, in decimal "
                 "(default: none, the grid of a DMap)",
                 true);
    addPrinting(
        *command, options,
        "Print one JSON object: each screen with \"enabled\" (a screen of the picture) and "
        "\"checked\" and its synonym \"leftOut\" (left out by default; the window's pushed-in "
        "box), the screens drawn by default as \"proposal\", and \"doorsEnabled\" (default: off, "
        "plain text)");
    command->footer(std::string(kNumberForms) + "\n" + kReadingExitCodes);
    return command;
}

CLI::App* addRenderCommand(CLI::App& app, RenderOptions& options) {
    CLI::App* command = addCommand(
        app, "render",
        "Draw the screens of a DMap or map as a picture, or one picture per DMap or map\n"
        "A PNG or a BMP, of the screens the grid proposes unless --screens or --exclude say "
        "otherwise.",
        options.questPath);
    addSelection(*command, options.dmap, options.map,
                 "Draw this DMap, a number that info lists; with --map, the DMap whose type "
                 "decides whether doors are drawn (default: the first listed DMap)",
                 "Draw this map, every column of it: 1 to the number of maps, in decimal "
                 "(default: none, a DMap is drawn)",
                 false);
    command
        ->add_option("--palette", options.palette,
                     "own: the DMap's palette, with --map each screen's own (a 16-bit picture); "
                     "main: the main palette alone; P: level palette P, a number that info "
                     "lists, for the whole picture (default: own)")
        ->type_name("own|main|P");
    addLayers(*command, options.layers);
    command->add_flag(
        "--doors", options.doors,
        "Ask for the doors also where the DMap is no dungeon; a warning says when they are not "
        "drawn (default: the doors are drawn where the DMap allows them)");
    command->add_flag("--no-doors", options.noDoors,
                      "Draw no doors (default: off, the doors drawn where the DMap allows them)");
    command->add_flag("--items", options.items, "Draw each screen's item (default: on)");
    command->add_flag("--no-items", options.noItems,
                      "Draw no items (default: off, the items drawn)");
    addOptionalText(
        *command, "--screens", options.screens,
        "Draw these screens (0 to 7F, ranges such as 10-1F), or all: every screen the grid can "
        "draw ('#' or '-'), in place of the ones drawn by default; each must be one the grid can "
        "draw (default: the '#' screens of the grid)",
        "LIST");
    addOptionalText(*command, "--exclude", options.exclude,
                    "Leave these screens out (0 to 7F, ranges such as 10-1F); each number or "
                    "range must reach a screen the grid can draw (default: none)",
                    "LIST");
    addOptionalText(
        *command, "-o,--output", options.output,
        "The picture to write, its name ending in .bmp or .png (or any name with --format); - "
        "writes it to standard output, a PNG unless --format bmp; with --all-dmaps or "
        "--all-maps the folder, as --output-dir (default: the export's path with the extension "
        "of the format)",
        "PATH");
    addOptionalText(
        *command, "--format", options.format,
        "bmp: an uncompressed bitmap; png: a PNG of exactly the same picture in the fewest "
        "colours it holds (a palette at 1, 2, 4 or 8 bits, 8-bit RGB beyond 256 colours), far "
        "smaller; must agree with the output's extension (default: the extension's format; bmp "
        "for the default output of a single picture, png for -o - and for batches)",
        "bmp|png");
    addScale(*command, options.scale);
    command->add_flag(
        "--all-dmaps", options.allDMaps,
        "Write one picture per listed DMap into --output-dir, named like 0A-Grotto.png, each "
        "with its default screens and, with --palette own, its own palette (default: off)");
    command->add_flag(
        "--all-maps", options.allMaps,
        "Write one picture per map, every screen of it, into --output-dir, named like "
        "map-001.png (default: off)");
    addOptionalText(
        *command, "--output-dir", options.outputDir,
        "The folder for --all-dmaps or --all-maps, created when missing; -o names it too "
        "(default: the current folder)",
        "DIR");
    addOptionalText(*command, "--background", options.background,
                    "transparent: PNG pictures with a transparent background around and between "
                    "the drawn screens; solid: the background colour (default: solid)",
                    "transparent|solid");
    addOptimize(*command, options.optimize);
    addQuiet(*command, options.quiet, "a line per picture written");
    addJobs(*command, options.jobs,
            "Draw the pictures of --all-dmaps or --all-maps on N threads at once, each picture on "
            "one, printed in the pictures' order (default: one per core; fewer where the memory or "
            "the open-file limit leaves room for fewer, never more than the pictures)");
    command->add_flag(
        "--grid", options.grid,
        "Draw the screen grid on the pictures: a thin line along each screen's top and left "
        "edge and its number in hex in its top-left corner (default: off)");
    command->add_flag("--watch", options.watch,
                      "After the first run, render again each time the export is saved, until "
                      "Ctrl-C; a line per run with the time and the pictures that changed "
                      "(default: off)");
    command->footer(std::string(kNumberForms) + "\n" + kExitCodes);
    return command;
}

#if CARTOLUX_ATLAS
constexpr const char* kAtlasInBuild = "";
#else
constexpr const char* kAtlasInBuild = " (not in this build: it was built without the atlas)";
#endif

CLI::App* addAtlasCommand(CLI::App& app, AtlasOptions& options) {
    CLI::App* command = addCommand(
        app, "atlas",
        std::string(
            "Write a zoomable page of every DMap and map of a quest, opened from the disk") +
            kAtlasInBuild +
            "\nThe folder holds index.html with the pictures of every listed DMap and every map, "
            "the screen grid and each screen's details.",
        options.questPath);
    addOptionalText(*command, "-o,--output-dir", options.outputDir,
                    "The folder to write, created when missing and replaced whole (default: "
                    "beside the export, named after it: quest-atlas for quest.qsu)",
                    "DIR");
    addLayers(*command, options.layers);
    command->add_flag("--no-items", options.noItems, "Leave the items out (default: drawn)");
    command->add_flag("--no-doors", options.noDoors,
                      "Leave the dungeon doors out (default: drawn where the DMap allows them)");
    addScale(*command, options.scale);
    addOptimize(*command, options.optimize);
    addJobs(*command, options.jobs,
            "Draw the pictures on N threads at once (default: one per core; fewer where the "
            "memory or the open-file limit leaves room for fewer, never more than the pictures)");
    command->add_flag("--force", options.force,
                      "Replace the folder even when it holds files the atlas did not write; "
                      "they are removed with it (default: such a folder is refused)");
    addQuiet(*command, options.quiet, "a line per picture written");
    command->add_flag("--watch", options.watch,
                      "After the first run, write the folder again each time the export is "
                      "saved, until Ctrl-C; a line per run with the time and the pictures that "
                      "changed (default: off)");
    addOptionalText(*command, "--compare", options.compare,
                    "Mark what changed since this older export, as diff finds it, with the old "
                    "version of each changed picture to blink or swipe to",
                    "OLD.qsu");
    command->footer(std::string(kNumberForms) + "\n" + kAtlasExitCodes);
    return command;
}

// A parse error after the command it was typed for, with that command's help.
std::string failureMessage(const CLI::App& app, int argc, const char* const* argv,
                           const CLI::ParseError& error) {
    const CLI::App* command = namedSubcommand(app, argc, argv);
    const std::string name = command ? "cartolux-cli " + command->get_name() : "cartolux-cli";
    const std::vector<std::string> typed(argv + std::min(argc, 1), argv + argc);
    return name + ": " + parseFailureText(command ? *command : app, error, typed) + "\nRun '" +
           name + " --help' for more information.\n";
}

int parseAndRun(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                const OutputContext& context) {
    CLI::App app("Turns the maps of a quest export into pictures (PNG or BMP) and atlases.",
                 "cartolux-cli");
    // Set before the commands are added: each takes its parent's formatter.
    app.formatter(std::make_shared<HelpFormatter>(
        helpWidth(&out == &std::cout && standardOutputIsTerminal())));
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", std::string("cartolux-cli ") + CARTOLUX_VERSION_FULL,
                         "Print the version and exit");
    app.footer(kExitCodes);
    // Hidden: the build writes the packages' completion scripts with it.
    std::string completionShell;
    app.add_option("--completion", completionShell, "Print the completion script of a shell")
        ->check(CLI::IsMember({"bash", "zsh", "fish"}))
        ->group("");
    // Hidden: the completion scripts ask it for what the export on the line holds.
    std::vector<std::string> completeValues;
    app.add_option("--complete-values", completeValues,
                   "Print the values of a kind (dmap, map, palette) that an export holds")
        ->expected(2)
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

    for (CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        command->set_help_flag("-h,--help", "Print this help and exit");
    if (const std::string typo = unknownNameMessage(app, argc, argv); !typo.empty()) {
        err << typo;
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version are successes; every other parse error is a usage error.
        const bool asked = dynamic_cast<const CLI::CallForHelp*>(&error) ||
                           dynamic_cast<const CLI::CallForAllHelp*>(&error) ||
                           dynamic_cast<const CLI::CallForVersion*>(&error);
        if (!asked) {
            err << failureMessage(app, argc, argv, error);
            return kExitUsage;
        }
        return app.exit(error, out, err) == 0 ? kExitDone : kExitUsage;
    }
    if (!completionShell.empty()) {
        out << completionScript(app, completionShell);
        return kExitDone;
    }
    if (completeValues.size() == 2) {
        out << offeredValuesText(offeredValues(completeValues[0], completeValues[1]));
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
    // Every command, named from the program's own list.
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(command->get_name());
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    err << "cartolux-cli: give a command: " << list
        << "\nRun 'cartolux-cli --help' for more information.\n";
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
