#include "render/ScreenComposer.h"

#include "render/Doors.h"
#include "render/ScreenItem.h"

namespace cartolux {

namespace {

// The cset of each quarter of the drawn cell (top-left, top-right,
// bottom-left, bottom-right): the cell's cset, shifted by the combo's signed
// 4-bit offset where the quarter's bit is set. Only the low four bits count,
// so the offset may be added unsigned.
std::array<unsigned, 4> quarterCsets(std::uint8_t cellCset, std::uint8_t csetFlags) {
    const unsigned shifted = (cellCset + (csetFlags & 15u)) & 15u;
    const unsigned plain = cellCset & 15u;
    std::array<unsigned, 4> csets{};
    for (int quarter = 0; quarter < 4; ++quarter)
        csets[quarter] = (csetFlags & (0x10u << quarter)) ? shifted : plain;
    return csets;
}

}  // namespace

void drawCombo(const DrawContext& context, std::uint16_t comboNumber, std::uint8_t cellCset,
               std::ptrdiff_t topLeftIndex, bool colour0Transparent) {
    const std::optional<ComboRecord> combo = context.quest->combo(comboNumber);
    if (!combo) return;
    const std::optional<Tile> tile = context.quest->tile(combo->tile());
    if (!tile) return;
    const bool mirrorX = (combo->flip() & 1) != 0;
    const bool mirrorY = (combo->flip() & 2) != 0;
    const std::array<unsigned, 4> csets = quarterCsets(cellCset, combo->csetFlags());
    const auto widthPx = static_cast<std::ptrdiff_t>(context.target.widthPx);
    for (int y = 0; y < kCellPx; ++y) {
        const int sy = mirrorY ? 15 - y : y;
        const unsigned left = csets[y < 8 ? 0 : 2];
        const unsigned right = csets[y < 8 ? 1 : 3];
        const std::ptrdiff_t row = topLeftIndex - y * widthPx;
        for (int x = 0; x < kCellPx; ++x) {
            const unsigned colour = tile->pixel(mirrorX ? 15 - x : x, sy);
            if (colour0Transparent && colour == 0) continue;
            plot(context.target, static_cast<std::size_t>(row + x), x < 8 ? left : right, colour);
        }
    }
}

void drawComboLayer(const DrawContext& context, const MapScreen& cells, std::ptrdiff_t screenOrigin,
                    bool colour0Transparent) {
    const auto widthPx = static_cast<std::ptrdiff_t>(context.target.widthPx);
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            const int cell = r * kScreenColumns + c;
            const std::ptrdiff_t topLeft = screenOrigin + kCellPx * c - kCellPx * r * widthPx;
            drawCombo(context, cells.combo(cell), cells.cset(cell), topLeft, colour0Transparent);
        }
    }
}

std::optional<MapScreen> resolveOverlay(const QuestExport& quest, const MapScreen& screen, int k) {
    const unsigned map = screen.layerMap(k - 1);
    if (map == 0 || map > quest.mapCount()) return std::nullopt;
    // quest.screen also refuses screen numbers of 136 and more.
    const std::optional<MapScreen> overlay = quest.screen(map - 1, screen.layerScreen(k - 1));
    if (!overlay || !overlay->isValid()) return std::nullopt;
    return overlay;
}

namespace {

void drawOverlay(const DrawContext& context, const MapScreen& screen, int k, std::ptrdiff_t screenOrigin) {
    if (!context.switches.drawLayer[static_cast<std::size_t>(k - 1)]) return;
    if (const std::optional<MapScreen> overlay = resolveOverlay(*context.quest, screen, k))
        drawComboLayer(context, *overlay, screenOrigin, true);
}

}  // namespace

void drawScreen(const DrawContext& context, const MapScreen& screen, std::ptrdiff_t screenOrigin) {
    drawComboLayer(context, screen, screenOrigin, false);
    drawOverlay(context, screen, 1, screenOrigin);
    drawOverlay(context, screen, 2, screenOrigin);
    if (context.switches.drawDoors) {
        for (int side = 0; side < 4; ++side) drawDoor(context, screen, side, screenOrigin);
    }
    for (int k = 3; k <= 6; ++k) drawOverlay(context, screen, k, screenOrigin);
    if (context.switches.drawItems) drawScreenItem(context, screen, screenOrigin);
}

}  // namespace cartolux
