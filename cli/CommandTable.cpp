// The rows of cartolux-cli's commands, and the declarations of info, grid,
// render and atlas (diff declares its own, cli/DiffCommand.cpp).

#include "cli/CommandTable.h"

#include <CLI/CLI.hpp>

#include "cli/SharedOptions.h"
#include "cli/WatchLoop.h"

namespace cartolux::cli {

namespace {

// The footer of info and grid. Both print their result to the stream they are given and take no
// OutputContext, so code 4 for an unwritable file is not among the codes.
constexpr const char* kReadingExitCodes =
    "Exit codes: 0 done, 2 usage error, 3 the export cannot be opened.";
// The atlas's own footer, since its code 0 also covers a DMap or map without a picture. Render
// uses kProgramExitCodes instead, which adds code 1 and the rule for batches.
constexpr const char* kAtlasExitCodes =
    "Exit codes: 0 done (a DMap or map with no screen to draw is listed without a picture), "
    "2 usage error, 3 the export cannot be opened, 4 a file of the folder cannot be written.";
// Stands before the exit codes in the footers of grid, render and atlas. The examples name one
// number three ways: 3A and 0x3A are hexadecimal for 58, and 0n58 gives it in decimal. Map numbers
// are the exception, so 10 is map ten but DMap sixteen.
constexpr const char* kNumberForms =
    "Screen, DMap and palette numbers are hexadecimal, as the grid, the atlas and info show "
    "them (17, 3A, 0x3A); give decimal with 0n (0n58). Map numbers, scales and counts are "
    "decimal.";

// A command of the program and the export it reads.
CLI::App* addCommand(CLI::App& app, const std::string& name, const std::string& description,
                     std::string& questPath) {
    // The subcommand belongs to `app`, so the pointer handed back must not be deleted and lasts as
    // long as `app`. The parser fills `questPath` later, during the parse, so the options struct
    // it lies in has to outlive that.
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
    // The newline after the first sentence matters beyond the help: the completion scripts take a
    // description up to its first newline for their menus. That first line therefore has to make
    // sense alone, and the legend of the grid's signs stays below it.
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
    // The completion scripts read this type name and text. The bars make it a choice; own and main
    // are offered because they are lower-case words, while P stands for a number. Each word's menu
    // text is what follows "own: " or "main: " up to the next "; " or " (default", so main shows
    // "the main palette alone". Rewording the help has to keep that pattern.
    command
        ->add_option("--palette", options.palette,
                     "own: the DMap's palette, with --map each screen's own (a 16-bit picture); "
                     "main: the main palette alone; P: level palette P, a number that info "
                     "lists, for the whole picture (default: own)")
        ->type_name("own|main|P");
    addLayers(*command, options.layers);
    // Two flags with a bool each keep three cases apart: doors asked for, doors refused, and
    // neither given. The last one leaves the decision to the DMap, which is why
    // RenderChoices::doors is an optional and not a plain bool.
    command->add_flag(
        "--doors", options.doors,
        "Ask for the doors also where the DMap is no dungeon; a warning says when they are not "
        "drawn (default: the doors are drawn where the DMap allows them)");
    command->add_flag("--no-doors", options.noDoors,
                      "Draw no doors (default: off, the doors drawn where the DMap allows them)");
    command->add_flag("--items", options.items, "Draw each screen's item (default: on)");
    command->add_flag("--no-items", options.noItems,
                      "Draw no items (default: off, the items drawn)");
    // LIST tells the completion nothing about the values. The word all is offered only because the
    // table of known values in cli/Completion.cpp has a row for --screens, so a new special word
    // here needs an entry there as well.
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
    // The type name PATH makes the completion scripts offer files, and DIR, as for --output-dir
    // below, makes them offer folders only. Another word here would still parse, but the shells
    // would offer no paths.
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
    // The same "word: text" pattern as --palette. The menu text of solid ends before " (default",
    // which leaves "the background colour"; without that cut the default would be shown as part of
    // the meaning.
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
    // Render can end with each of the program's codes: a batch may have failed pictures (4), and a
    // run may find nothing to do (1). So it shares the text of the program's own help.
    command->footer(std::string(kNumberForms) + "\n" + kProgramExitCodes);
    return command;
}

#if CARTOLUX_ATLAS
// The switch changes only the words of the description here. The command is declared and has its
// row in both builds, so it shows in the help and completion either way. A macro that is not
// defined counts as 0 in the test and gives the second text.
constexpr const char* kAtlasInBuild = "";
#else
constexpr const char* kAtlasInBuild = " (not in this build: it was built without the atlas)";
#endif

CLI::App* addAtlasCommand(CLI::App& app, AtlasOptions& options) {
    // The note about the build is put before the newline so that it lands in the first line, the
    // part that completion menus show. The first piece is made a std::string because two plain
    // literals or pointers cannot be joined with +.
    CLI::App* command = addCommand(
        app, "atlas",
        std::string(
            "Write a zoomable page of every DMap and map of a quest, opened from the disk") +
            kAtlasInBuild +
            "\nThe folder holds index.html with the pictures of every listed DMap and every map as "
            "tiles, layer by layer, the screen grid and each screen's details.",
        options.questPath);
    addOptionalText(*command, "-o,--output-dir", options.outputDir,
                    "The folder to write, created when missing and replaced whole (default: "
                    "beside the export, named after it: quest-atlas for quest.qsu)",
                    "DIR");
    addLayers(*command, options.layers);
    command->add_flag("--no-items", options.noItems, "Leave the items out (default: drawn)");
    command->add_flag("--no-doors", options.noDoors,
                      "Leave the dungeon doors out (default: drawn where the DMap allows them)");
    // Taken as users of the older atlas give it: the tiles stay at native size.
    command
        ->add_option("--scale", options.scale,
                     "Let the page zoom in until an export pixel covers at least N screen "
                     "pixels, 1 to 64, with no smoothing; the tiles stay at native size "
                     "(default: to 16 x)")
        ->type_name("N");
    command->add_flag("--optimize", options.optimize,
                      "Write smaller tiles, more slowly (default: off)");
    addJobs(*command, options.jobs,
            "Draw the pictures' layers on N threads at once (default: one per core)");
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

// Fits the signature of CommandRow::run, which hands every command the whole CommandOptions, and
// picks render's own part. With --watch the loop takes over with the same options, streams and
// faults, and its result becomes the exit code; otherwise render runs once.
int runRenderCommand(const CommandOptions& options, std::ostream& out, std::ostream& err,
                     const OutputContext& context) {
    if (options.render.watch) return runRenderWatching(options.render, out, err, context);
    return runRender(options.render, out, err, context);
}

// Chooses between one run and the watch loop as runRenderCommand does, reading `watch` from the
// atlas options; both commands have a --watch of their own.
int runAtlasCommand(const CommandOptions& options, std::ostream& out, std::ostream& err,
                    const OutputContext& context) {
    if (options.atlas.watch) return runAtlasWatching(options.atlas, out, err, context);
    return runAtlas(options.atlas, out, err, context);
}

// The one copy of the table, built on the first call and kept until the program ends, so the
// pointers and spans handed out below stay valid. The rows' order is the order commandList names
// them in. `declare` and `run` are plain function pointers, so the lambdas must capture nothing:
// what they need has to come through their arguments. In each row the declaring and the running
// function must use the same member of CommandOptions, or the command would run on defaults.
const std::vector<CommandRow>& rows() {
    static const std::vector<CommandRow> table = {
        {"info",
         [](CLI::App& app, CommandOptions& o) { return addInfoCommand(app, o.info); },
         [](const CommandOptions& o, std::ostream& out, std::ostream& err, const OutputContext&) {
             // The OutputContext stays unnamed because runInfo has no parameter for it; the same
             // holds for grid below.
             return runInfo(o.info, out, err);
         },
         {{"info demo.qsu", "the version, the counts, the DMaps and the palettes"},
          {"info demo.qsu --json", "the same as one JSON object, each DMap's fields too"}},
         true},
        {"grid",
         [](CLI::App& app, CommandOptions& o) { return addGridCommand(app, o.grid); },
         [](const CommandOptions& o, std::ostream& out, std::ostream& err, const OutputContext&) {
             return runGrid(o.grid, out, err);
         },
         {{"grid demo.qsu --dmap 01", "the screens DMap 01 proposes"},
          {"grid demo.qsu --map 2 --json", "every screen of map 2, as JSON"}},
         true},
        {"render",
         [](CLI::App& app, CommandOptions& o) { return addRenderCommand(app, o.render); },
         runRenderCommand,
         {{"render demo.qsu --dmap 01 -o keep.png", "DMap 01 with its default screens, as a PNG"},
          {"render demo.qsu --map 1 --exclude 10-1F -o map.png",
           "map 1 without the screens 10 to 1F (the grid's second row)"},
          {"render demo.qsu --all-dmaps --output-dir pictures",
           "a PNG of every DMap in the folder pictures"}},
         true},
        {"atlas",
         [](CLI::App& app, CommandOptions& o) { return addAtlasCommand(app, o.atlas); },
         runAtlasCommand,
         {{"atlas demo.qsu --output-dir atlas", "then open atlas/index.html"},
          {"atlas demo.qsu --output-dir atlas --layers none --no-items",
           "the maps without their overlay layers and items"}},
         true},
        {"diff",
         [](CLI::App& app, CommandOptions& o) { return addDiffCommand(app, o.diff); },
         [](const CommandOptions& o, std::ostream& out, std::ostream& err,
            const OutputContext& context) { return runDiff(o.diff, out, err, context); },
         {{"diff old.qsu new.qsu", "every DMap and map: the screens that changed, counted"},
          {"diff old.qsu new.qsu --stat", "a line per picture that changed"},
          {"diff old.qsu new.qsu --all-dmaps --output-dir changes",
           "every DMap, each changed picture marked in the folder changes"}},
         true},
    };
    return table;
}

}  // namespace

// A view without a copy. It stays valid because the vector behind it is static and constant.
std::span<const CommandRow> commandTable() { return rows(); }

// Compares whole names, case and all: "grid" finds its row, while "Grid" or "gri" gives none. The
// pointer leads into the static table, so callers must not delete it but may keep it.
const CommandRow* commandRow(std::string_view name) {
    for (const CommandRow& row : rows())
        if (name == row.name) return &row;
    return nullptr;
}

// Joins the names as an English list. With five names, index 0 gets no separator, 1 to 3 get ", "
// and 4 gets " or ", which gives "info, grid, render, atlas or diff". Index 0 is tested first, so
// a single name stands alone without an "or"; no named row gives an empty text.
std::string commandList() {
    std::vector<std::string> names;
    for (const CommandRow& row : rows())
        if (row.named) names.emplace_back(row.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// Kept apart from the rows' own examples, so a command or option that is renamed has to be changed
// here by hand too. The reference stays valid, as the list is static.
const std::vector<HelpExample>& programExamples() {
    static const std::vector<HelpExample> examples = {
        {"info demo.qsu", "what a quest export holds"},
        {"render demo.qsu --dmap 01 -o keep.png", "a picture of DMap 01"},
        {"atlas demo.qsu --output-dir atlas", "every DMap and map as one page"}};
    return examples;
}

}  // namespace cartolux::cli
