#pragma once

// The atlas: every listed DMap and every map of a quest as tile pyramids in
// one folder, with a page that shows them zoomable, screen by screen,
// straight from the disk:
//   index.html, atlas.js, atlas.css   the viewer (atlas/web/)
//   leaflet/                          the map library it uses, with its licence
//   quest.js                          the description of the quest and its pictures
//   tiles/KEY/                        the tiles of each picture, layer by
//                                     layer (tiles/TileSet.h); DMaps that
//                                     draw the same picture share one KEY,
//                                     and a tile equal to an earlier one of
//                                     its KEY is not written again (its
//                                     index links it)
//   pictures/                         each map's cells (cells-001.js) and
//                                     the items' pictures (items.png)
//   old/tiles/KEY/                    with a comparison: the old version of
//                                     each changed picture
//   generation.js                     written last: what the page polls to
//                                     notice a new atlas

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quest/JsonOutput.h"
#include "quest/QuestExport.h"
#include "render/PictureDescription.h"
#include "render/RenderJob.h"
#include "tiles/TileSet.h"

namespace cartolux {

// What every picture of an atlas draws and how.
struct AtlasChoices {
    std::array<bool, 6> layers{};
    bool items = true;
    bool doors = true;        // where the grid enables them
    std::optional<int> jobs;  // none: one thread per core
    // The tiles stay at one export pixel a tile pixel whatever these say:
    // the page zooms them in itself, crisp, until an export pixel covers at
    // least `scale` screen pixels (16 at the least).
    int scale = 1;
    bool optimize = false;  // the tiles written smaller, more slowly
};

// The page's deepest zoom with the least of it, 2 to this power screen pixels
// an export pixel, and the most `scale` an atlas takes.
inline constexpr int kAtlasLeastDeepestZoom = 4;
inline constexpr int kAtlasMaxScale = 64;

// The deepest zoom that shows an export pixel as at least `scale` screen
// pixels: kAtlasLeastDeepestZoom, or more for a scale above 16.
int atlasDeepestZoom(int scale);

struct AtlasComparison;

// One picture of the atlas: a DMap's in DMap mode or a map's in Map mode.
struct AtlasPicture {
    bool isDMap = true;
    int number = 0;              // the DMap number, or the 1-based map number
    std::string id;              // "dmap-0A" or "map-001", as the page's address names it
    std::string name;            // "0A-Grotto", as a rendered picture's file is named
    PictureDescription picture;  // what it shows
    // Set up once from the picture's content, for the description and the
    // drawing alike; none when there is nothing to draw.
    std::optional<RenderJob> job;
    // The folder of its tiles, relative to the atlas ("tiles/KEY", with the
    // key of tiles/TileSet.h's pictureKey), and once written their index.
    std::string tiles;
    std::optional<PictureTiles> tileIndex;
    // The tiles of the index not written again, their bytes those of an
    // earlier tile: "LAYER/Z/X_Y" to that tile's file, relative to the atlas.
    std::map<std::string, std::string> tileLinks;
};

// What the atlas's picture of DMap `number` (`isDMap`) or of 1-based map
// `number` draws: the screens its grid proposes, the doors where the grid
// enables them and `choices` do not leave them out. A map's door rule reads
// the DMap list's first entry, as a render of a map does.
PictureContent atlasContent(const QuestExport& quest, const AtlasChoices& choices, bool isDMap,
                            int number);

// The pictures of an atlas of `quest` drawn as `choices` say, each with its
// job set up: each listed DMap, then each map; their tiles' folders lie in
// `tileFolder` ("tiles", or "old/tiles"). Each draws the screens its grid
// proposes, with the export's own palettes, on a transparent background, so
// that the cells no screen covers show the page's own quiet colour.
std::vector<AtlasPicture> atlasPictures(const QuestExport& quest, const AtlasChoices& choices,
                                        const std::string& tileFolder = "tiles");

// The description of a picture's tiles (its folder, grid, per layer and
// level the index of the tiles written, and the links of those stored
// once for several), for quest.js.
Json tilesJson(const AtlasPicture& picture);

// quest.js: one script statement that sets window.cartoluxAtlas to the
// description of the quest (title, version, build), its DMaps and maps, and
// for each picture its tiles, size and every screen drawn on it (described
// once, and named by its place in the list by each DMap that shows it); with a
// comparison, what changed since the old version; and the page's deepest
// zoom (atlasDeepestZoom).
std::string atlasDescription(const QuestExport& quest, const std::string& title,
                             const std::vector<AtlasPicture>& pictures,
                             const AtlasComparison* comparison = nullptr,
                             int deepestZoom = kAtlasLeastDeepestZoom);

// The page's name of the file of map `map`'s cells ("pictures/cells-001.js")
// and its script: for each valid grid screen of the map, the combo of each
// cell on layer 0 and on each overlay layer that resolves.
std::string atlasCellFileName(int map);
std::string atlasCells(const QuestExport& quest, int map);

}  // namespace cartolux
