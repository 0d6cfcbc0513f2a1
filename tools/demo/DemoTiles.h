#pragma once

// The demo quest's procedural tiles and the combos made from them. Tiles are
// painted on canvases (PixelCanvas.h) with the colour numbers of
// DemoPalettes.h; combos add mirroring and the quarter cset rule.

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "tools/demo/PixelCanvas.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::demo {

// Mirroring of a combo: bit 0 left to right, bit 1 top to bottom.
namespace flip {
constexpr std::uint8_t kNone = 0, kHorizontal = 1, kVertical = 2, kBoth = 3;
}

// Tiles in the order they are added; tile 0 is blank.
class TileBank {
  public:
    TileBank();
    // Adds the 16 x 16 part of `canvas` whose top-left pixel is (x, y).
    std::uint16_t add(const PixelCanvas& canvas, int x = 0, int y = 0);
    std::size_t size() const { return tiles_.size(); }
    void writeTo(builder::QuestBuilder& quest) const;

  private:
    std::vector<PixelCanvas> tiles_;
};

// Combos by (tile, flip, csetFlags), each made once; combo 0 is the blank tile.
class ComboBank {
  public:
    ComboBank();
    std::uint16_t get(std::uint16_t tile, std::uint8_t flip = flip::kNone,
                      std::uint8_t csetFlags = 0);
    std::size_t size() const { return combos_.size(); }
    void writeTo(builder::QuestBuilder& quest) const;

  private:
    struct Combo {
        std::uint16_t tile;
        std::uint8_t flip, csetFlags;
    };
    std::vector<Combo> combos_;
    std::map<std::tuple<std::uint16_t, std::uint8_t, std::uint8_t>, std::uint16_t> index_;
};

// How a cell of one material meets the material around it: the tile shows
// the material with a strip of the other one along its top edge, its left
// edge, both (outer corner) or in its top-left corner only (inner corner).
// Mirrored combos give the other sides and corners.
struct BlendTiles {
    std::uint16_t full, edgeTop, edgeLeft, outerCorner, innerCorner;
};

// A door drawn for the top side, cut into the cells of a door block: 2 x 2
// (block rows from the screen's edge inwards), and for the left side 3 x 2.
struct DoorTiles {
    std::array<std::uint16_t, 4> top;   // cells 0, 1 / 2, 3
    std::array<std::uint16_t, 6> left;  // cells 0, 1 / 2, 3 / 4, 5
};

// The strip that an Extended door adds on the side facing the room.
struct DoorStripTiles {
    std::array<std::uint16_t, 2> top;   // left, right
    std::array<std::uint16_t, 3> left;  // top to bottom
};

struct DemoTiles {
    // Overworld.
    BlendTiles path, shore, rockFace;
    std::uint16_t grass, flowers, tree, bigTreeTrunk, bigTreeCanopy, bush, boulder, caveMouth,
        bridge;
    // Dungeon and cave.
    std::uint16_t brick, rimTop, rimLeft, rimCorner, floor, stairsTop, stairsBottom, block, brazier,
        caveWall, caveFloor;
    DoorTiles openDoor, lockedDoor, shutterDoor, bombedDoor, archDoor;
    DoorStripTiles archSteps;
    std::uint16_t doorSeal;
    // Items.
    std::uint16_t key, heart, bigHeart, sword, gem, scroll;
};

// Paints every tile into `bank`.
DemoTiles paintDemoTiles(TileBank& bank);

}  // namespace cartolux::demo
