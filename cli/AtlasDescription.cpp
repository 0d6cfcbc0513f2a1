// The atlas's description of a quest: what the page lists and shows, written
// as a script the page loads (a page opened from the disk may not fetch a
// data file).

#include <optional>

#include "cli/AtlasCommand.h"
#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "cli/JsonOutput.h"
#include "quest/SelectionModel.h"
#include "render/Doors.h"
#include "render/RenderJob.h"
#include "render/ScreenComposer.h"

namespace cartolux::cli {

namespace {

#ifndef CARTOLUX_ATLAS_SCHEMA_VERSION
#error "CARTOLUX_ATLAS_SCHEMA_VERSION: the version of cli/atlas/quest-schema.json, given by CMake"
#endif
// The shape of quest.js that this program writes and the page checks for.
constexpr int kAtlasSchemaVersion = CARTOLUX_ATLAS_SCHEMA_VERSION;

// Columns in the window of a DMap that is not an overworld; addDMapFields gives an overworld the
// full kGridColumns instead.
constexpr int kWindowColumns = 8;
// Indexed by the side number that MapScreen::door takes, so the order must stay that of the sides
// 0 to 3.
constexpr const char* kSideNames[4] = {"top", "bottom", "left", "right"};

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when DoorKind gains one.
const char* doorKindName(DoorKind kind) {
    switch (kind) {
        case DoorKind::Plain:
            return "Plain";
        case DoorKind::Extended:
            return "Extended";
        case DoorKind::Single:
            return "Single";
    }
    // Reached only by a value outside the enumerators above.
    return "Plain";
}

// The overlay layers 1 to 6 of `screen` that name a valid screen.
std::vector<int> resolvingLayers(const QuestExport& quest, const MapScreen& screen) {
    // Layers are numbered from 1 here and in the description, and an overlay that does not resolve
    // is left out. With overlays only on layers 2 and 5 the result is [2, 5], and with none it is
    // an empty list.
    std::vector<int> layers;
    for (int k = 1; k <= 6; ++k)
        if (resolveOverlay(quest, screen, k)) layers.push_back(k);
    return layers;
}

// Gives one entry per side that has a door style, from none to four. A side without a style is
// skipped, so a reader must go by "side" and not by the position in the array.
Json doorsOf(const MapScreen& screen) {
    Json doors = Json::array();
    for (int side = 0; side < 4; ++side) {
        const std::optional<DoorStyle> style = doorStyle(screen.door(side));
        if (!style) continue;
        doors.push_back({{"side", kSideNames[side]},
                         {"value", screen.door(side)},
                         {"kind", doorKindName(style->kind)}});
    }
    return doors;
}

// Item number 0 stands for no item and becomes a JSON null; any other number is written with its
// position on the screen.
Json itemOf(const MapScreen& screen) {
    if (screen.item() == 0) return nullptr;
    return {{"number", screen.item()}, {"x", screen.itemX()}, {"y", screen.itemY()}};
}

// Every screen the picture draws: the selected cells of its rectangle that
// hold a valid screen, as drawSelectedScreens finds them.
Json screensOf(const QuestExport& quest, const RenderJob& job) {
    // Goes row by row, first and last included, so the screens come out in ascending number.
    Json screens = Json::array();
    for (int row = job.firstRow; row <= job.lastRow; ++row) {
        for (int column = job.firstColumn; column <= job.lastColumn; ++column) {
            if (!job.isSelected(row, column)) continue;
            // Screens are numbered row by row: with 16 columns, row 2 and column 3 give 16 * 2 + 3
            // = 35, which is 23 in hex.
            const int number = kGridColumns * row + column;
            const std::optional<MapScreen> screen =
                quest.screen(job.mapIndex, static_cast<std::uint32_t>(number));
            if (!screen) continue;
            // At 16 bits per pixel each screen has its own palette; at any other depth the whole
            // picture shares the one chosen for the job.
            const int palette = job.bitsPerPixel == 16 ? screen->color() : job.paletteChoice;
            screens.push_back({{"screen", number},
                               {"hex", hexByte(static_cast<unsigned>(number))},
                               {"row", row},
                               {"column", column},
                               {"map", job.mapIndex + 1},
                               {"palette", palette},
                               {"layers", resolvingLayers(quest, *screen)},
                               {"doors", doorsOf(*screen)},
                               {"item", itemOf(*screen)}});
        }
    }
    return screens;
}

// The layers switched on for the whole picture, whether or not a screen has them; resolvingLayers
// tells that per screen. Layer k sits at index k - 1 of the switches.
std::vector<int> drawnLayers(const DrawSwitches& switches) {
    std::vector<int> layers;
    for (int k = 1; k <= 6; ++k)
        if (switches.drawLayer[static_cast<std::size_t>(k - 1)]) layers.push_back(k);
    return layers;
}

// Needs picture.picture to be set, which entryOf checks before calling. Width and height are those
// of the written image: a job 256 pixels wide at scale 2 is listed as 512, while the row and
// column bounds stay in grid cells.
Json pictureOf(const QuestExport& quest, const AtlasPicture& picture, const RenderJob& job) {
    const int scale = picture.picture->output.scale;
    return {{"file", picture.file},
            {"width", job.widthPx * scale},
            {"height", job.heightPx * scale},
            {"scale", scale},
            {"depth", job.bitsPerPixel},
            {"firstRow", job.firstRow},
            {"lastRow", job.lastRow},
            {"firstColumn", job.firstColumn},
            {"lastColumn", job.lastColumn},
            {"layersDrawn", drawnLayers(job.switches)},
            {"doorsDrawn", job.switches.drawDoors},
            {"itemsDrawn", job.switches.drawItems},
            {"screens", screensOf(quest, job)}};
}

// The screens the picture draws where they are valid: those the grid proposes.
std::vector<int> proposedScreens(const PictureContent& content) {
    // Unlike screensOf this reads only the selection, so a number may be listed here although the
    // export holds no valid screen for it.
    std::vector<int> screens;
    for (int s = 0; s < kGridScreens; ++s)
        if (content.screens[static_cast<std::size_t>(s)]) screens.push_back(s);
    return screens;
}

// DMap fields: as listed, with the window of grid columns it shows.
void addDMapFields(Json& entry, const QuestExport& quest, int number) {
    // The number is narrowed to a byte, so it must lie within 0 to 255.
    const DMapRecord dmap = quest.dmap(static_cast<std::uint8_t>(number));
    const bool overworld = dmap.kind() == DMapKind::Overworld;
    entry["number"] = number;
    entry["hex"] = hexByte(static_cast<unsigned>(number));
    // Names are converted because JSON text is UTF-8, and a raw Latin-1 byte above 127 would make
    // it invalid.
    entry["name"] = latin1ToUtf8(dmap.name());
    entry["label"] = latin1ToUtf8(dmapLabel(static_cast<std::uint8_t>(number), dmap));
    entry["kind"] = dmapTypeLabel(dmap.type());
    // The record counts maps from 0 and the page's description from 1, as "map" in screensOf does.
    entry["map"] = dmap.map() + 1;
    entry["level"] = dmap.level();
    entry["palette"] = dmap.color();
    // An overworld shows the grid from column 0 at full width and its offset is ignored. Any other
    // kind shows kWindowColumns columns from its offset: an offset of 4 gives columns 4 to 11.
    entry["window"] = {{"firstColumn", overworld ? 0 : static_cast<int>(dmap.xOffset())},
                       {"columns", overworld ? kGridColumns : kWindowColumns}};
}

// An entry has one of three forms: no picture described (empty "proposed", null "picture"),
// described but without a job (proposed screens, null "picture"), or drawn (both filled). Both
// keys are present in each form, so the page can read them without testing for them first.
Json entryOf(const QuestExport& quest, const AtlasPicture& picture) {
    Json entry = {{"id", picture.id}};
    if (picture.isDMap)
        addDMapFields(entry, quest, picture.number);
    else
        entry["number"] = picture.number;
    if (!picture.picture) {
        entry["proposed"] = Json::array();
        entry["picture"] = nullptr;
        return entry;
    }
    entry["proposed"] = proposedScreens(picture.picture->content);
    entry["picture"] = picture.job ? pictureOf(quest, picture, *picture.job) : Json(nullptr);
    return entry;
}

// DMaps and maps share one vector; each call picks one sort and keeps its order.
Json entriesOf(const QuestExport& quest, const std::vector<AtlasPicture>& pictures, bool dmaps) {
    Json entries = Json::array();
    for (const AtlasPicture& picture : pictures)
        if (picture.isDMap == dmaps) entries.push_back(entryOf(quest, picture));
    return entries;
}

// The sizes the page lays its grid out by, so that it repeats none of them.
Json geometry() {
    return {{"screenWidth", kScreenWidthPx},
            {"screenHeight", kScreenHeightPx},
            {"gridRows", kGridRows},
            {"gridColumns", kGridColumns}};
}

}  // namespace

// Passes over the pictures twice, once for the DMaps and once for the maps, and puts the schema
// version beside them so that the page can tell whether it understands the rest.
std::string atlasDescription(const QuestExport& quest, const std::string& title,
                             const std::vector<AtlasPicture>& pictures) {
    const Json description = {{"schemaVersion", kAtlasSchemaVersion},
                              {"title", title},
                              {"version", quest.version()},
                              {"build", static_cast<unsigned>(quest.build())},
                              {"mapCount", quest.mapCount()},
                              {"geometry", geometry()},
                              {"dmaps", entriesOf(quest, pictures, true)},
                              {"maps", entriesOf(quest, pictures, false)}};
    // The JSON becomes the value of a global variable, which the page can read once the script has
    // loaded.
    return "// The quest atlas's description, written by cartolux-cli atlas.\n"
           "window.cartoluxAtlas = " +
           jsonText(description, -1) + ";\n";
}

}  // namespace cartolux::cli
