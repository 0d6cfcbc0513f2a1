#pragma once

// The screen's item: one 16 x 16 tile at a pixel position on the screen, in
// its own cset and mirroring, colour 0 always transparent, drawn last.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "render/ScreenComposer.h"

namespace cartolux {

// Item `number`'s 16 x 16 pixels as the item pass draws them: the colour of
// each, mirrored as the item's flags say, row by row from the top (colour 0
// is not drawn), all in one cset. None when its tile is at or above the tile
// count.
struct ItemTile {
    unsigned cset = 0;
    std::array<std::uint8_t, kCellPx * kCellPx> colours{};
    unsigned colour(int x, int y) const {
        return colours[static_cast<std::size_t>(kCellPx * y + x)];
    }
};
std::optional<ItemTile> itemTile(const QuestExport& quest, std::uint8_t number);

// Paints the item of `screen`, or nothing (item 0, or an item whose tile is
// at or above the tile count). Pixels past the screen's right or bottom edge
// fall on the neighbouring screen's area; pixels past the image's right or
// bottom edge are not written.
// With ItemPixels::BeyondScreen only the pixels past the screen's edges are
// painted: a screen composed in a buffer draws the rest there.
enum class ItemPixels { All, BeyondScreen };
void drawScreenItem(const DrawContext& context, const MapScreen& screen,
                    std::ptrdiff_t screenOrigin, ItemPixels pixels = ItemPixels::All);

}  // namespace cartolux
