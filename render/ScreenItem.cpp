/*
 * Turns an item record into a block of mirrored colour indexes and paints that block into an image
 * whose rows are stored bottom first. drawScreenItem gets the block from itemTile, works out its
 * place from the screen's origin, then clips and plots it pixel by pixel.
 */
#include "render/ScreenItem.h"

namespace cartolux {

std::optional<ItemTile> itemTile(const QuestExport& quest, std::uint8_t number) {
    const ItemRecord item = quest.item(number);
    const std::optional<Tile> tile = quest.tile(item.tile());
    if (!tile) return std::nullopt;
    // With this flag drawn column 0 takes tile column 15; the next flag does the same for rows.
    const bool mirrorX = (item.flags() & 4) != 0;
    const bool mirrorY = (item.flags() & 8) != 0;
    ItemTile drawn;
    drawn.cset = item.cset() & 15u;
    for (int y = 0; y < kCellPx; ++y)
        for (int x = 0; x < kCellPx; ++x)
            drawn.colours[static_cast<std::size_t>(kCellPx * y + x)] =
                static_cast<std::uint8_t>(tile->pixel(mirrorX ? 15 - x : x, mirrorY ? 15 - y : y));
    return drawn;
}

void drawScreenItem(const DrawContext& context, const MapScreen& screen,
                    std::ptrdiff_t screenOrigin, ItemPixels pixels) {
    const std::uint8_t number = screen.item();
    if (number == 0) return;
    const std::optional<ItemTile> item = itemTile(*context.quest, number);
    if (!item) return;

    const PixelTarget& target = context.target;
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    const auto heightPx = static_cast<std::ptrdiff_t>(target.heightPx);
    // Image column and row (from the top) of the screen's top-left pixel.
    const std::ptrdiff_t screenColumn = screenOrigin % widthPx;
    const std::ptrdiff_t screenRow = heightPx - 1 - screenOrigin / widthPx;
    const std::ptrdiff_t itemColumn = screenColumn + screen.itemX();
    const std::ptrdiff_t itemRow = screenRow + screen.itemY();
    // Going down one row subtracts widthPx: in a 256 x 176 image with origin 44800, itemY 32 gives
    // 44800 - 8192 = 36608, 32 rows below the top.
    const std::ptrdiff_t topLeft = screenOrigin + screen.itemX() - screen.itemY() * widthPx;

    for (int y = 0; y < kCellPx; ++y) {
        // Below the last row the index would turn negative and wrap in the cast.
        if (itemRow + y >= heightPx) break;
        for (int x = 0; x < kCellPx; ++x) {
            // Past the right edge the index would run on into the row above.
            if (itemColumn + x >= widthPx) break;
            const bool onScreen =
                screen.itemX() + x < kScreenWidthPx && screen.itemY() + y < kScreenHeightPx;
            if (onScreen && pixels == ItemPixels::BeyondScreen) continue;
            const unsigned colour = item->colour(x, y);
            if (colour == 0) continue;
            plot(target, static_cast<std::size_t>(topLeft + x - y * widthPx), item->cset, colour);
        }
    }
}

}  // namespace cartolux
