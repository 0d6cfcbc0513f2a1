// The atlas's description of a quest: what the page lists and shows, written
// as a script the page loads (a page opened from the disk may not fetch a
// data file).

#include <map>
#include <optional>
#include <string>

#include "atlas/Atlas.h"
#include "atlas/AtlasCompare.h"
#include "atlas/AtlasSprites.h"
#include "quest/JsonOutput.h"
#include "quest/QuestListing.h"
#include "quest/SelectionModel.h"
#include "render/Doors.h"
#include "render/RenderJob.h"
#include "render/ScreenComposer.h"
#include "tiles/TileSet.h"

namespace cartolux {

namespace {

#ifndef CARTOLUX_ATLAS_SCHEMA_VERSION
#error "CARTOLUX_ATLAS_SCHEMA_VERSION: the version of atlas/web/quest-schema.json, given by CMake"
#endif
// The shape of quest.js that this program writes and the page checks for.
constexpr int kAtlasSchemaVersion = CARTOLUX_ATLAS_SCHEMA_VERSION;

// The width, in grid columns, of the window that a DMap other than an overworld shows, counted
// from its x offset.
constexpr int kWindowColumns = 8;
// Indexed by the same side number that doorTarget takes, so this order must match its step tables:
// 0 goes up a row, 3 goes right a column.
constexpr const char* kSideNames[4] = {"top", "bottom", "left", "right"};

const char* doorKindName(DoorKind kind) {
    switch (kind) {
        case DoorKind::Plain:
            return "Plain";
        case DoorKind::Extended:
            return "Extended";
        case DoorKind::Single:
            return "Single";
    }
    // Reached only by a value that is none of the three kinds, which then reads as Plain.
    return "Plain";
}

// The overlay layers 1 to 6 of `screen` that name a valid screen.
std::vector<int> resolvingLayers(const QuestExport& quest, const MapScreen& screen) {
    std::vector<int> layers;
    // The layer number k counts from 1 here and in the result, as resolveOverlay takes it.
    for (int k = 1; k <= 6; ++k)
        if (resolveOverlay(quest, screen, k)) layers.push_back(k);
    return layers;
}

// Where each overlay layer that resolves comes from: its 1-based map and
// its screen there.
Json sourcesOf(const QuestExport& quest, const MapScreen& screen) {
    // Lists the same layers as resolvingLayers, by the same test. The screen's own accessors count
    // layers from 0, hence k - 1 for them and k for the page.
    Json sources = Json::array();
    for (int k = 1; k <= 6; ++k)
        if (resolveOverlay(quest, screen, k))
            sources.push_back({{"layer", k},
                               {"map", screen.layerMap(k - 1)},
                               {"screen", screen.layerScreen(k - 1)}});
    return sources;
}

// The grid screen a door on `side` of screen `number` opens onto, or null
// at the grid's edge.
Json doorTarget(int number, int side) {
    // Screens are numbered row by row, so the quotient is the row and the remainder the column.
    const int row = number / kGridColumns;
    const int column = number % kGridColumns;
    constexpr int kRowStep[4] = {-1, 1, 0, 0};
    constexpr int kColumnStep[4] = {0, 0, -1, 1};
    // Stepping by row and column, not by number, keeps a door from wrapping round: the left door
    // of column 0 gives column -1 and so null, where number - 1 would name the last screen of the
    // row above.
    const int toRow = row + kRowStep[side];
    const int toColumn = column + kColumnStep[side];
    if (toRow < 0 || toRow >= kGridRows || toColumn < 0 || toColumn >= kGridColumns) return nullptr;
    return kGridColumns * toRow + toColumn;
}

// `drawn` is the picture's one switch for doors, repeated on each door, so a door is listed even
// when the picture leaves it out.
Json doorsOf(const MapScreen& screen, int number, bool drawn) {
    Json doors = Json::array();
    for (int side = 0; side < 4; ++side) {
        const std::optional<DoorStyle> style = doorStyle(screen.door(side));
        // A side whose value has no door style gets no entry, so the list can be shorter than four
        // and a reader must go by "side", not by position.
        if (!style) continue;
        doors.push_back({{"side", kSideNames[side]},
                         {"value", screen.door(side)},
                         {"kind", doorKindName(style->kind)},
                         {"drawn", drawn},
                         {"target", doorTarget(number, side)}});
    }
    return doors;
}

Json itemOf(const MapScreen& screen) {
    // Item 0 means that the screen holds none. The null matters later: describeItemSprites passes
    // over it and adds a "cell" to the others.
    if (screen.item() == 0) return nullptr;
    return {{"number", screen.item()}, {"x", screen.itemX()}, {"y", screen.itemY()}};
}

// Every screen the picture draws: the selected cells of its rectangle that
// hold a valid screen, as drawSelectedScreens finds them.
Json screensOf(const QuestExport& quest, const RenderJob& job) {
    Json screens = Json::array();
    for (int row = job.firstRow; row <= job.lastRow; ++row) {
        for (int column = job.firstColumn; column <= job.lastColumn; ++column) {
            if (!job.isSelected(row, column)) continue;
            const int number = kGridColumns * row + column;
            const std::optional<MapScreen> screen =
                quest.screen(job.mapIndex, static_cast<std::uint32_t>(number));
            if (!screen) continue;
            // Must come from the function that itemSpriteSheet uses too: the item's number and
            // this palette together are the key by which its sprite cell is found.
            const int palette = atlasScreenPalette(job, *screen);
            // "screen" counts from 0 and "map" from 1, as the page's other map numbers do, while
            // the job's mapIndex counts from 0.
            screens.push_back({{"screen", number},
                               {"hex", hexByte(static_cast<unsigned>(number))},
                               {"row", row},
                               {"column", column},
                               {"map", job.mapIndex + 1},
                               {"palette", palette},
                               {"layers", resolvingLayers(quest, *screen)},
                               {"sources", sourcesOf(quest, *screen)},
                               {"doors", doorsOf(*screen, number, job.switches.drawDoors)},
                               {"item", itemOf(*screen)}});
        }
    }
    return screens;
}

// The overlay layers switched on for the picture as a whole, numbered from 1. Whether a given
// screen has such a layer is told by its own "layers".
std::vector<int> drawnLayers(const DrawSwitches& switches) {
    std::vector<int> layers;
    for (int k = 1; k <= 6; ++k)
        if (switches.drawLayer[static_cast<std::size_t>(k - 1)]) layers.push_back(k);
    return layers;
}

// The text of this result decides whether two entries share a picture (SharedPictures), so it must
// hold only what belongs to the picture. A field of the entry, such as its id, would make each
// text differ and end the sharing.
Json pictureOf(const QuestExport& quest, const AtlasPicture& picture, const RenderJob& job) {
    return {{"tiles", tilesJson(picture)},
            {"width", job.widthPx},
            {"height", job.heightPx},
            {"scale", 1},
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
    // The index into content.screens is the screen's grid number, so the result is in ascending
    // order.
    std::vector<int> screens;
    for (int s = 0; s < kGridScreens; ++s)
        if (content.screens[static_cast<std::size_t>(s)]) screens.push_back(s);
    return screens;
}

// DMap fields: as listed, with the window of grid columns it shows.
void addDMapFields(Json& entry, const QuestExport& quest, int number) {
    const DMapRecord dmap = quest.dmap(static_cast<std::uint8_t>(number));
    // An overworld shows the full width of the grid and its x offset is ignored; other kinds show
    // a window that starts at their offset.
    const bool overworld = dmap.kind() == DMapKind::Overworld;
    entry["number"] = number;
    entry["hex"] = hexByte(static_cast<unsigned>(number));
    // Names are held as Latin-1 bytes, but JSON text has to be UTF-8, so a name with an accented
    // letter must be converted first.
    entry["name"] = latin1ToUtf8(dmap.name());
    entry["label"] = latin1ToUtf8(dmapLabel(static_cast<std::uint8_t>(number), dmap));
    entry["kind"] = dmapTypeLabel(dmap.type());
    // The record counts maps from 0, the page from 1.
    entry["map"] = dmap.map() + 1;
    entry["level"] = dmap.level();
    entry["palette"] = dmap.color();
    // For example, an x offset of 4 on a DMap that is no overworld gives columns 4 to 11.
    entry["window"] = {{"firstColumn", overworld ? 0 : static_cast<int>(dmap.xOffset())},
                       {"columns", overworld ? kGridColumns : kWindowColumns}};
}

// Map fields: the listed DMaps that show it and the file of its cells.
void addMapFields(Json& entry, const QuestExport& quest, int number) {
    // The map number counts from 1 here, which is why the loop below adds 1 to each DMap's map
    // before it compares.
    entry["number"] = number;
    // Only DMaps that dmapList returns are searched, so one left out of that list is not named
    // here even if it uses the map.
    Json dmaps = Json::array();
    for (const ListEntry& listed : dmapList(quest))
        if (quest.dmap(static_cast<std::uint8_t>(listed.data)).map() + 1 == number)
            dmaps.push_back(listed.data);
    entry["dmaps"] = std::move(dmaps);
    // The same function names the file that the combos are written to, so the page's reference and
    // the file agree.
    entry["cells"] = atlasCellFileName(number);
}

// The pictures of quest.js, each described once however many DMaps show
// it: the index of each in the list, by its text.
struct SharedPictures {
    // In order of first use. Entries hold indices into it, so nothing may be removed or reordered
    // once add has returned one.
    Json list = Json::array();
    // Key: a picture's compact JSON text. Value: its index in `list`.
    std::map<std::string, std::size_t> atText;

    std::size_t add(Json picture) {
        // list.size() is the index the picture will get if it is new; for a known text emplace
        // changes nothing and `at` holds the earlier index. Three pictures of which the third
        // repeats the first return 0, 1 and 0, and leave two in the list. The text must be taken
        // before the picture is moved away.
        const auto [at, added] = atText.emplace(jsonText(picture, -1), list.size());
        if (added) list.push_back(std::move(picture));
        return at->second;
    }
};

// An entry refers to its picture by index instead of holding it, so `shared` has to be the one
// whose list ends up in the same description.
Json entryOf(const QuestExport& quest, const AtlasPicture& picture, SharedPictures& shared) {
    Json entry = {{"id", picture.id}};
    if (picture.isDMap)
        addDMapFields(entry, quest, picture.number);
    else
        addMapFields(entry, quest, picture.number);
    // Taken from the content, not from the job, so an entry without a picture has its proposed
    // screens too.
    entry["proposed"] = proposedScreens(picture.picture.content);
    entry["picture"] =
        picture.job ? Json(shared.add(pictureOf(quest, picture, *picture.job))) : Json(nullptr);
    return entry;
}

// Keeps the order of `pictures`. Both calls of atlasDescription pass the same `shared`, so a map
// and a DMap can point to one picture.
Json entriesOf(const QuestExport& quest, const std::vector<AtlasPicture>& pictures, bool dmaps,
               SharedPictures& shared) {
    Json entries = Json::array();
    for (const AtlasPicture& picture : pictures)
        if (picture.isDMap == dmaps) entries.push_back(entryOf(quest, picture, shared));
    return entries;
}

// The sizes the page lays its grid out by, so that it repeats none of them.
Json geometry() {
    return {{"screenWidth", kScreenWidthPx},
            {"screenHeight", kScreenHeightPx},
            {"gridRows", kGridRows},
            {"gridColumns", kGridColumns},
            {"cellSize", kCellPx}};
}

// The combos of each cell of `screen` on layer 0, then on each overlay layer
// 1 to 6 (null where the layer does not resolve).
Json screenCells(const QuestExport& quest, const MapScreen& screen) {
    auto combos = [](const MapScreen& cells) {
        Json row = Json::array();
        for (int cell = 0; cell < kScreenCells; ++cell) row.push_back(cells.combo(cell));
        return row;
    };
    // Layer 0 goes in as a single element, so that an index into the result is the layer's number.
    Json layers = Json::array({combos(screen)});
    for (int k = 1; k <= 6; ++k) {
        const std::optional<MapScreen> overlay = resolveOverlay(quest, screen, k);
        // The null holds the place of a missing layer; skipping it would shift the layers after it
        // to wrong numbers.
        layers.push_back(overlay ? combos(*overlay) : Json(nullptr));
    }
    return layers;
}

}  // namespace

// The picture's tileIndex must be set, as it is read without a check. pictureOf calls this only
// for pictures that have a job.
Json tilesJson(const AtlasPicture& picture) {
    const PictureTiles& tiles = *picture.tileIndex;
    const TileGrid& grid = tiles.grid;
    // The position in this list is the zoom level z, the same count as "nativeLevel".
    Json levels = Json::array();
    for (int z = 0; z < grid.levelCount(); ++z)
        levels.push_back({{"width", grid.levelWidthPx(z)},
                          {"height", grid.levelHeightPx(z)},
                          {"columns", grid.columns(z)},
                          {"rows", grid.rows(z)}});
    Json layers = Json::object();
    for (const LayerTiles& layer : tiles.layers) {
        // One string per level, in the order in which the layer holds them.
        Json bits = Json::array();
        for (const TileLevelIndex& level : layer.levels) bits.push_back(tileBitsBase64(level));
        layers[std::string(pictureLayerName(layer.layer))] = std::move(bits);
    }
    Json links = Json::object();
    for (const auto& [name, file] : picture.tileLinks) links[name] = file;
    return {{"folder", picture.tiles},           {"tileSize", grid.tileSizePx},
            {"nativeLevel", grid.nativeLevel()}, {"levels", std::move(levels)},
            {"layers", std::move(layers)},       {"links", std::move(links)}};
}

std::string atlasCellFileName(int map) {
    // Map 7 gives pictures/cells-007.js. The longest int takes 11 characters, which makes 30 with
    // the terminator, so the buffer cannot overflow.
    char name[40];
    std::snprintf(name, sizeof name, "pictures/cells-%03d.js", map);
    return name;
}

// `map` counts from 1 and must not be 0, as map - 1 is made unsigned for quest.screen.
std::string atlasCells(const QuestExport& quest, int map) {
    Json screens = Json::object();
    for (int number = 0; number < kGridScreens; ++number) {
        const std::optional<MapScreen> screen =
            quest.screen(static_cast<std::uint32_t>(map - 1), static_cast<std::uint32_t>(number));
        // Screens are keyed by their number as text, so those left out need no placeholder.
        if (screen && screen->isValid())
            screens[std::to_string(number)] = screenCells(quest, *screen);
    }
    const Json cells = {{"map", map}, {"screens", screens}};
    // The script creates the shared table only if it is not there yet and then sets its own map's
    // member, so the files of several maps can load in any order without wiping each other.
    return "// The combos of map " + std::to_string(map) +
           "'s cells, layer by layer, written by cartolux-cli atlas.\n"
           "(window.cartoluxCells = window.cartoluxCells || {})[" +
           std::to_string(map) + "] = " + jsonText(cells, -1) + ";\n";
}

int atlasDeepestZoom(int scale) {
    // Raises the zoom from its least value until 2 to its power reaches `scale`: a scale of 5
    // needs 3, as 4 is too small and 8 is enough, unless the least value is higher. The limit of
    // 30 keeps the shift within an int.
    int zoom = kAtlasLeastDeepestZoom;
    while ((1 << zoom) < scale && zoom < 30) ++zoom;
    return zoom;
}

std::string atlasDescription(const QuestExport& quest, const std::string& title,
                             const std::vector<AtlasPicture>& pictures,
                             const AtlasComparison* comparison, int deepestZoom) {
    // Must be filled by both entriesOf calls before its list is moved into the description; an
    // entry made later would point to a picture that is not there.
    SharedPictures shared;
    Json dmaps = entriesOf(quest, pictures, true, shared);
    Json maps = entriesOf(quest, pictures, false, shared);
    Json description = {{"schemaVersion", kAtlasSchemaVersion},
                        {"title", title},
                        {"version", quest.version()},
                        {"build", static_cast<unsigned>(quest.build())},
                        {"mapCount", quest.mapCount()},
                        {"geometry", geometry()},
                        {"deepestZoom", deepestZoom},
                        {"pictures", std::move(shared.list)},
                        {"dmaps", std::move(dmaps)},
                        {"maps", std::move(maps)},
                        {"compare", comparison ? comparisonJson(*comparison) : Json(nullptr)}};
    // Needs the finished description, as it adds a cell to the items inside "pictures", and must
    // come before the description is turned into text. Adding the cells after the sharing also
    // leaves the sharing's keys alone.
    describeItemSprites(description, itemSpriteSheet(quest, pictures));
    return "// The quest atlas's description, written by cartolux-cli atlas.\n"
           "window.cartoluxAtlas = " +
           jsonText(description, -1) + ";\n";
}

}  // namespace cartolux
