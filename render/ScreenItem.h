#pragma once

// The screen's item: one 16 x 16 tile at a pixel position on the screen, in
// its own cset and mirroring, colour 0 always transparent, drawn last.

#include <cstddef>

#include "render/ScreenComposer.h"

namespace cartolux {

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
