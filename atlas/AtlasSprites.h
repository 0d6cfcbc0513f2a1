#pragma once

// The atlas's item pictures: every item its screens hold, drawn as the item
// pass draws it, in one sprite sheet of 16 x 16 cells (pictures/items.png)
// that the page shows for the item markers and in the legend. An item's
// colours are those of the csets in force for its screen, so an item whose
// cset a level palette switches has a cell for each palette that gives it
// other colours. An item whose tile is missing or draws no pixel has no cell.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "atlas/Atlas.h"
#include "mapping/OutputFile.h"
#include "platform/Result.h"
#include "quest/JsonOutput.h"

namespace cartolux {

inline constexpr const char* kItemSheetFile = "pictures/items.png";

// The palette a picture's screen is drawn with: the screen's own level
// palette in a 16-bit picture, the picture's one (-1: the main csets alone)
// in an 8-bit one.
int atlasScreenPalette(const RenderJob& job, const MapScreen& screen);

// One cell's pixels as 8-bit red, green, blue, alpha, top row first; alpha
// 0 where the item draws nothing.
using ItemSprite = std::array<std::uint8_t, 16 * 16 * 4>;

// Item `number` as a render with the csets of `palette` draws it; none when
// it has no picture to draw.
std::optional<ItemSprite> itemSprite(const QuestExport& quest, std::uint8_t number, int palette);

struct ItemSpriteSheet {
    static constexpr int kCellSize = 16;
    static constexpr int kColumns = 16;

    std::vector<ItemSprite> cells;
    // By item number and palette, the cell of its screens drawn with it.
    std::map<std::pair<int, int>, int> cellOf;
    // By item number, the cell the legend shows: its first.
    std::map<int, int> itemCell;

    int columns() const;
    int rows() const;
    std::optional<int> cellFor(int item, int palette) const;
};

// The sheet of the items the pictures' screens hold, cells in item order.
ItemSpriteSheet itemSpriteSheet(const QuestExport& quest,
                                const std::vector<AtlasPicture>& pictures);

// The sheet as a PNG at `path`, through the output routine; nothing to
// write for a sheet without cells.
Outcome writeItemSheet(const ItemSpriteSheet& sheet, const std::string& path,
                       const OutputContext& context);

// Into the description: "itemSprites" (the sheet's file, cell size, layout
// and each item's cell; null without cells) and each drawn screen's item's
// "cell" (null where it has none), on each of the description's "pictures".
void describeItemSprites(Json& description, const ItemSpriteSheet& sheet);

}  // namespace cartolux
