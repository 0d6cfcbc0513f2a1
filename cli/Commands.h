#pragma once

// The commands of cartolux-cli as plain functions of their options, so that
// each can be run and tested without the argument parser. Every command
// writes its result to `out` and its messages to `err` and returns the exit
// code; none throws.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "render/PictureDescription.h"
#include "render/PictureWriter.h"
#include "render/RenderJob.h"

namespace cartolux::cli {

enum ExitCode : int {
    kExitDone = 0,
    kExitNothingToDo = 1,
    kExitUsage = 2,   // an option that is unknown, malformed or names what the export lacks
    kExitExport = 3,  // the export cannot be opened or is refused
    kExitOutput = 4,  // the output file cannot be written
};

// A value read from the options, or the usage error that names what was wrong.
template <typename T>
struct Checked {
    std::optional<T> value;
    std::string error;
};

// --- info -------------------------------------------------------------------

// What info and grid share: the export, and how they print.
struct PrintingOptions {
    std::string questPath;
    bool json = false;
    bool quiet = false;  // no warnings
};

struct InfoOptions : PrintingOptions {};

int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err);

// --- grid -------------------------------------------------------------------

struct GridOptions : PrintingOptions {
    std::optional<std::string> dmap;  // a listed DMap number
    std::optional<std::string> map;   // a 1-based map number
};

int runGrid(const GridOptions& options, std::ostream& out, std::ostream& err);

// --- render -----------------------------------------------------------------

// The render command's options as typed.
struct RenderOptions {
    std::string questPath;
    std::optional<std::string> dmap;
    std::optional<std::string> map;
    std::string palette = "own";
    std::string layers = "all";
    bool doors = false;    // --doors: draw them, warning where the grid disables them
    bool noDoors = false;  // --no-doors
    bool items = false;    // --items: the default, accepted as before
    bool noItems = false;  // --no-items
    std::optional<std::string> screens;
    std::optional<std::string> exclude;
    std::optional<std::string> output;
    std::optional<std::string> format;  // bmp or png; by default the output's extension
    std::string scale = "1";
    bool allDMaps = false;
    bool allMaps = false;
    std::optional<std::string> outputDir;
    std::optional<std::string> background;  // transparent (PNG) or solid
    bool quiet = false;                     // nothing but errors
    bool grid = false;
    bool optimize = false;            // PNGs as small as this program makes them
    std::optional<std::string> jobs;  // threads of a batch; by default one per core
    bool watch = false;               // render again after each save of the export
};

enum class PaletteOption { Own, Main, Level };

// The render options read into values: everything that can be checked before
// the export is open.
struct RenderChoices {
    std::optional<std::uint64_t> dmap;
    std::optional<std::uint64_t> map;
    PaletteOption palette = PaletteOption::Own;
    int levelPalette = -1;            // PaletteOption::Level: the level palette's number
    std::uint64_t paletteNumber = 0;  // PaletteOption::Level: the number as given
    std::array<bool, 6> layers{};
    std::optional<bool> doors;  // none: where the grid enables them, as the map is played
    bool items = true;
    std::optional<std::vector<int>> screens;        // drawn instead of the proposal
    bool everyEnabledScreen = false;                // --screens all
    std::vector<int> exclude;                       // left out of the proposal
    std::vector<std::pair<int, int>> excludeItems;  // --exclude's items: first and last screen
    std::optional<std::string> output;
    PictureForm format = PictureForm::Bmp;
    int scale = 1;                              // every pixel drawn scale x scale
    bool allDMaps = false;                      // a picture per listed DMap
    bool allMaps = false;                       // a picture per map, in Map mode
    std::optional<std::string> outputDir;       // where a batch writes its pictures
    bool toStandardOutput = false;              // -o -
    Background background = Background::Solid;  // a PNG's
    bool quiet = false;                         // nothing but errors
    bool grid = false;                          // the screen grid drawn on the pictures
    std::optional<int>
        jobs;               // the threads a batch draws its pictures on; none: the runner's choice
    bool optimize = false;  // PNGs compressed with the most effort
};

Checked<RenderChoices> readRenderOptions(const RenderOptions& options);
// The picture these choices describe, or the usage error that names a DMap,
// map, palette or screen that the export does not offer. Without --dmap the
// DMap is the first listed one (in Map mode too: the door rule reads it);
// without --screens the screens are those the grid proposes.
Checked<PictureDescription> buildPicture(const QuestExport& quest, const RenderChoices& choices);
// The warning for --doors where `job`, set up from `content`, draws no doors
// (its DMap is not a dungeon); empty when there is nothing to warn of.
std::string doorsWarning(const RenderChoices& choices, const PictureContent& content,
                         const RenderJob& job);
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err,
              const OutputContext& context = {});

}  // namespace cartolux::cli
