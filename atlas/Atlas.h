#pragma once

// The atlas: every listed DMap and every map of a quest as PNG pictures in
// one folder, with a page that shows them zoomable, screen by screen,
// straight from the disk:
//   index.html, atlas.js, atlas.css   the viewer (atlas/web/)
//   leaflet/                          the map library it uses, with its licence
//   quest.js                          the description of the quest and its pictures
//   pictures/                         one PNG per listed DMap and per map,
//                                     each map's cells (cells-001.js) and
//                                     the items' pictures (items.png)
//   old/pictures/                     with a comparison: the old version of
//                                     each changed picture
//   generation.js                     written last: what the page polls to
//                                     notice a new atlas

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "quest/QuestExport.h"
#include "render/PictureDescription.h"
#include "render/RenderJob.h"

namespace cartolux {

// What every picture of an atlas draws and how.
struct AtlasChoices {
    std::array<bool, 6> layers{};
    bool items = true;
    bool doors = true;  // where the grid enables them
    int scale = 1;
    bool optimize = false;
    std::optional<int> jobs;  // none: the runner's choice
};

struct AtlasComparison;

// One picture of the atlas: a DMap's in DMap mode or a map's in Map mode.
struct AtlasPicture {
    bool isDMap = true;
    int number = 0;              // the DMap number, or the 1-based map number
    std::string id;              // "dmap-0A" or "map-001", as the page's address names it
    std::string file;            // "pictures/0A-Grotto.png", relative to the folder
    PictureDescription picture;  // what it shows and where it goes
    // Set up once from the picture's content, for the description and the
    // drawing alike; none when there is nothing to draw.
    std::optional<RenderJob> job;
};

// What the atlas's picture of DMap `number` (`isDMap`) or of 1-based map
// `number` draws: the screens its grid proposes, the doors where the grid
// enables them and `choices` do not leave them out. A map's door rule reads
// the DMap list's first entry, as a render of a map does.
PictureContent atlasContent(const QuestExport& quest, const AtlasChoices& choices, bool isDMap,
                            int number);

// The pictures of an atlas of `quest` drawn as `choices` say, each with its
// job set up: each listed DMap, then each map; their output paths lie in
// `folder`. Each draws the screens its grid proposes, with the export's own
// palettes, PNG on a transparent background, so that the cells no screen
// covers show the page's own quiet colour.
std::vector<AtlasPicture> atlasPictures(const QuestExport& quest, const AtlasChoices& choices,
                                        const std::string& folder);

// quest.js: one script statement that sets window.cartoluxAtlas to the
// description of the quest (title, version, build), its DMaps and maps, and
// for each picture its file, size and every screen drawn on it; with a
// comparison, what changed since the old version.
std::string atlasDescription(const QuestExport& quest, const std::string& title,
                             const std::vector<AtlasPicture>& pictures,
                             const AtlasComparison* comparison = nullptr);

// The page's name of the file of map `map`'s cells ("pictures/cells-001.js")
// and its script: for each valid grid screen of the map, the combo of each
// cell on layer 0 and on each overlay layer that resolves.
std::string atlasCellFileName(int map);
std::string atlasCells(const QuestExport& quest, int map);

}  // namespace cartolux
