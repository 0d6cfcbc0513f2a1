#pragma once

// The demo quest's colours. Every tile is painted with colour numbers whose
// meaning depends on the family of csets it is drawn in; the names below are
// those meanings, and the palettes give each family pleasant 6-bit colours.
//
// The cset table of a render takes csets 0, 1, 5 to 8 and 10 to 14 from the
// main palette and csets 2, 3, 4 and 9 from the chosen level palette, so the
// terrain families live in those four and the items in the main ones.

#include <cstdint>

#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::demo {

// Csets of the cset table as the cells and items use them.
namespace cset {
constexpr std::uint8_t kGround = 2;  // overworld grass, dirt, flowers; dungeon and cave walls
constexpr std::uint8_t kWater = 3;   // overworld water and sand; dungeon and cave floor
constexpr std::uint8_t kWood = 4;    // overworld trees and bridges; dungeon doors
constexpr std::uint8_t kRock = 9;    // overworld rock; dungeon and cave stairs, blocks, fire
constexpr std::uint8_t kGold = 5, kRed = 6, kSteel = 7, kGreen = 8;
constexpr std::uint8_t kAutumnLeaves = 10;  // cset 4's layout with autumn leaves
constexpr std::uint8_t kWarmFloor = 11;     // cset 3's dungeon layout in warm stone
constexpr std::uint8_t kBlue = 12, kParchment = 13;
}  // namespace cset

// Colour numbers of each family.
namespace ground {
constexpr std::uint8_t kGrassDark = 1, kGrassMid = 2, kGrassLight = 3, kDirtDark = 4, kDirtMid = 5,
                       kDirtLight = 6, kFlowerRed = 7, kFlowerYellow = 8, kFlowerWhite = 9,
                       kOutline = 10, kGrassHighlight = 11;
}
namespace water {
constexpr std::uint8_t kDeep = 1, kMid = 2, kLight = 3, kFoam = 4, kSandDark = 5, kSandMid = 6,
                       kSandLight = 7;
}
namespace wood {
constexpr std::uint8_t kLeafDark = 1, kLeafMid = 2, kLeafLight = 3, kTrunkDark = 4, kTrunkMid = 5,
                       kTrunkLight = 6, kGrassDark = 7, kGrassMid = 8, kGrassLight = 9,
                       kOutline = 10, kShadow = 11, kPlankDark = 12, kPlankMid = 13,
                       kPlankLight = 14, kRail = 15;
}
namespace rock {
constexpr std::uint8_t kDark = 1, kMid = 2, kLight = 3, kHighlight = 4, kGrassDark = 5,
                       kGrassMid = 6, kGrassLight = 7, kHole = 8, kOutline = 9, kMoss = 10;
}
// Dungeon and cave families (csets 2, 3, 4 and 9 of their level palettes).
namespace wall {
constexpr std::uint8_t kHole = 0, kDark = 1, kMid = 2, kLight = 3, kMortar = 4, kHighlight = 5,
                       kShadow = 6;
}
namespace floor {
constexpr std::uint8_t kDark = 1, kMid = 2, kLight = 3, kGrout = 4;
}
namespace door {
constexpr std::uint8_t kBlack = 0, kWoodDark = 1, kWoodMid = 2, kWoodLight = 3, kMetalDark = 4,
                       kMetalMid = 5, kGold = 6, kPassage = 7, kStoneDark = 8, kStoneMid = 9,
                       kStoneLight = 10, kBars = 11, kMortar = 12, kStoneHighlight = 13,
                       kStoneShadow = 14;
}
namespace accent {
constexpr std::uint8_t kDark = 1, kMid = 2, kLight = 3, kFlameRed = 4, kFlameOrange = 5,
                       kFlameYellow = 6, kMetalDark = 7, kMetalMid = 8, kHighlight = 9;
}
// Items, in any of the main item csets.
namespace item {
constexpr std::uint8_t kDark = 1, kMid = 2, kLight = 3, kHighlight = 4, kOutline = 5, kAccent = 6,
                       kAccentLight = 7;
}

// Level palettes of the demo quest.
namespace palette {
constexpr std::uint8_t kOverworld = 0, kDungeon = 1, kCave = 2, kAutumn = 3;
}

// Writes the main csets 0 to 14, the level palettes and their names.
void writeDemoPalettes(builder::QuestBuilder& quest);

}  // namespace cartolux::demo
