#include "render/ScreenItem.h"

namespace cartolux {

void drawScreenItem(const DrawContext& context, const MapScreen& screen,
                    std::ptrdiff_t screenOrigin, ItemPixels pixels) {
    const std::uint8_t number = screen.item();
    if (number == 0) return;
    const ItemRecord item = context.quest->item(number);
    const std::optional<Tile> tile = context.quest->tile(item.tile());
    if (!tile) return;
    const unsigned cset = item.cset() & 15u;
    const bool mirrorX = (item.flags() & 4) != 0;
    const bool mirrorY = (item.flags() & 8) != 0;

    const PixelTarget& target = context.target;
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    const auto heightPx = static_cast<std::ptrdiff_t>(target.heightPx);
    // Image column and row (from the top) of the screen's top-left pixel.
    const std::ptrdiff_t screenColumn = screenOrigin % widthPx;
    const std::ptrdiff_t screenRow = heightPx - 1 - screenOrigin / widthPx;
    const std::ptrdiff_t itemColumn = screenColumn + screen.itemX();
    const std::ptrdiff_t itemRow = screenRow + screen.itemY();
    const std::ptrdiff_t topLeft = screenOrigin + screen.itemX() - screen.itemY() * widthPx;

    for (int y = 0; y < kCellPx; ++y) {
        if (itemRow + y >= heightPx) break;
        const int sy = mirrorY ? 15 - y : y;
        for (int x = 0; x < kCellPx; ++x) {
            if (itemColumn + x >= widthPx) break;
            const bool onScreen =
                screen.itemX() + x < kScreenWidthPx && screen.itemY() + y < kScreenHeightPx;
            if (onScreen && pixels == ItemPixels::BeyondScreen) continue;
            const unsigned colour = tile->pixel(mirrorX ? 15 - x : x, sy);
            if (colour == 0) continue;
            plot(target, static_cast<std::size_t>(topLeft + x - y * widthPx), cset, colour);
        }
    }
}

}  // namespace cartolux
