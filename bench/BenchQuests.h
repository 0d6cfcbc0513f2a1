#pragma once

// The exports the benchmarks read, made with the quest builder from the demo
// quest's tiles, combos, palettes and door combo sets.

#include <string>

#include "render/PictureDescription.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::bench {

// What the six overlay layers of every screen refer to.
enum class Overlays {
    Sparse,  // the demo's overlay screens (tree tops, bridges, braziers): mostly empty cells
    Dense,   // drawn screens: every cell of every layer is painted
};

// Map 1 holds 128 valid screens, each with doors on all four sides, an item
// and six overlay layers that all resolve; DMap 1 is a dungeon.
builder::QuestBuilder largestJobQuest(Overlays overlays);

// The largest job's export with that map alone and every screen in a level
// palette of its own, each a tint of the demo's: a picture of thousands of
// colours, so an RGB PNG (the first map of --all-maps).
builder::QuestBuilder manyColoursQuest();

// The tiles' big quest: the largest job's map seen through twelve DMaps in
// four palettes, overworlds and dungeons, every screen shown.
builder::QuestBuilder bigTilesQuest();
inline constexpr int kBigTilesDMaps = 12;

// The largest job: Map mode on map 1, every screen, 16-bit (each screen in
// its own palette), six layers, doors (the DMap list on the dungeon DMap),
// items: a 4096 x 1408 image.
PictureDescription largestJobPicture(const std::string& outputPath);

// The demo quest with `mapCount` maps (the first kept, the others empty).
builder::QuestBuilder questWithMaps(std::uint8_t mapCount);

// A folder for the benchmarks' files, on memory-backed storage where there is
// one, so that the figures measure the program, not the disk; removed at exit.
std::string scratchPath(const std::string& name);

}  // namespace cartolux::bench
