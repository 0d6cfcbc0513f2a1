#include "cli/CliApp.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <optional>
#include <string>

#include "cli/Commands.h"

#ifndef CARTOLUX_CLI_VERSION
#define CARTOLUX_CLI_VERSION "unknown"
#endif

namespace cartolux::cli {

namespace {

constexpr const char* kExitCodes =
    "Exit codes: 0 done, 1 nothing to do, 2 usage error, 3 the export cannot be opened, "
    "4 the output cannot be written.";
constexpr const char* kReadingExitCodes = "Exit codes: 0 done, 2 usage error, 3 the export cannot be opened.";
constexpr const char* kNumberForms = "Numbers are decimal or 0x-prefixed hexadecimal.";

// An option whose absence matters: the text is kept only when it is given.
CLI::Option* addOptionalText(CLI::App& command, const std::string& name, std::optional<std::string>& target,
                             const std::string& description, const std::string& typeName) {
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

CLI::App* addInfoCommand(CLI::App& app, InfoOptions& options) {
    CLI::App* command = app.add_subcommand(
        "info", "Print the version, build, counts, DMap list and palette list of a quest export");
    addQuestPath(*command, options.questPath);
    command->add_flag("--json", options.json,
                      "Print one JSON object: version and build as integers (402 for version 0x0192), "
                      "labels decoded as Latin-1 into UTF-8 (default: off, plain text)");
    command->footer(kReadingExitCodes);
    return command;
}

CLI::App* addGridCommand(CLI::App& app, GridOptions& options) {
    CLI::App* command = app.add_subcommand(
        "grid", "Print the screen grid as the window proposes it: '#' proposed, '-' enabled and left out, "
                "'.' disabled; then whether \"Dungeon Doors\" is enabled");
    addQuestPath(*command, options.questPath);
    CLI::Option* dmap = addOptionalText(*command, "--dmap", options.dmap,
                                        "DMap mode on this listed DMap (default: the first listed DMap)", "N");
    CLI::Option* map = addOptionalText(*command, "--map", options.map,
                                       "Map mode on this map, 1 to mapCount (default: none, DMap mode)", "N");
    map->excludes(dmap);
    command->footer(std::string(kNumberForms) + "\n" + kReadingExitCodes);
    return command;
}

CLI::App* addRenderCommand(CLI::App& app, RenderOptions& options) {
    CLI::App* command = app.add_subcommand("render", "Write the bitmap of the chosen screens, as \"generate!\" does");
    addQuestPath(*command, options.questPath);
    addOptionalText(*command, "--dmap", options.dmap,
                    "DMap mode on this listed DMap; with --map, the DMap list's entry that the door rule reads "
                    "(default: the first listed DMap)",
                    "N");
    addOptionalText(*command, "--map", options.map,
                    "Map mode on this map, 1 to mapCount (default: none, DMap mode)", "N");
    command
        ->add_option("--palette", options.palette,
                     "own: the DMap's palette, in Map mode each screen's own (16-bit output); main: the main "
                     "palette alone; P: listed level palette P for the whole image (default: own)")
        ->type_name("own|main|P");
    command
        ->add_option("--layers", options.layers,
                     "Overlay layers to draw: a list such as 1,2,5 or 1-6, or all, or none (default: none)")
        ->type_name("LIST");
    command->add_flag("--doors", options.doors, "Tick \"Dungeon Doors\" (default: off)");
    command->add_flag("--items", options.items, "Tick \"Items\" (default: off)");
    addOptionalText(*command, "--screens", options.screens,
                    "Draw these screens (0 to 127, ranges a-b) instead of the proposed ones; each must be an "
                    "enabled box of the grid (default: the proposed screens)",
                    "LIST");
    addOptionalText(*command, "--exclude", options.exclude,
                    "Leave these screens (0 to 127, ranges a-b) out (default: none)", "LIST");
    addOptionalText(*command, "-o,--output", options.output,
                    "The bitmap to write (default: the export's path with the extension .bmp)", "PATH");
    command->footer(std::string(kNumberForms) + "\n" + kExitCodes);
    return command;
}

std::string failureMessage(const CLI::App*, const CLI::Error& error) {
    return std::string("cartolux-cli: ") + error.what() + "\nRun 'cartolux-cli --help' for more information.\n";
}

int parseAndRun(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("Turns the maps of a quest export into bitmaps.", "cartolux-cli");
    app.set_version_flag("--version", std::string("cartolux-cli ") + CARTOLUX_CLI_VERSION,
                         "Print the version and exit");
    app.failure_message(failureMessage);
    app.footer(kExitCodes);

    InfoOptions info;
    GridOptions grid;
    RenderOptions render;
    const CLI::App* infoCommand = addInfoCommand(app, info);
    const CLI::App* gridCommand = addGridCommand(app, grid);
    const CLI::App* renderCommand = addRenderCommand(app, render);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version are successes; every other parse error is a usage error.
        return app.exit(error, out, err) == 0 ? kExitDone : kExitUsage;
    }
    if (infoCommand->parsed()) return runInfo(info, out, err);
    if (gridCommand->parsed()) return runGrid(grid, out, err);
    if (renderCommand->parsed()) return runRender(render, out, err);
    err << "cartolux-cli: give a command: info, grid or render\nRun 'cartolux-cli --help' for more information.\n";
    return kExitUsage;
}

}  // namespace

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    try {
        return parseAndRun(argc, argv, out, err);
    } catch (const std::exception& exception) {
        err << "General Error: " << exception.what() << '\n';
    } catch (...) {
        err << "General Error: an unexpected failure\n";
    }
    return kExitOutput;
}

}  // namespace cartolux::cli
