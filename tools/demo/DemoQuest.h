#pragma once

// The demo quest: a small quest that looks like a real one, made entirely by
// our own code. An overworld of a few screens with a river, a lake, a path
// with a bridge, forests and mountains; a dungeon whose rooms use every kind
// of door; a cave; items on screens; overlay layers; four level palettes.

#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::demo {

// DMap numbers of the demo quest.
namespace dmap {
constexpr int kOverworld = 0, kDungeon = 1, kCave = 2, kAutumnOverworld = 3;
}

// Maps of the demo quest, 0-based.
namespace map {
constexpr int kOverworld = 0, kDungeon = 1, kCave = 2;
}

// The overworld's block of screens: grid rows 0 to kOverworldRows - 1 and
// columns 0 to kOverworldColumns - 1 of map kOverworld.
constexpr int kOverworldRows = 3, kOverworldColumns = 5;

// The dungeon DMap's window begins at this grid column.
constexpr int kDungeonXOffset = 4;

builder::QuestBuilder makeDemoQuest();

}  // namespace cartolux::demo
