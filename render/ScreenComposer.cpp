#include "render/ScreenComposer.h"

#include <bit>
#include <cstring>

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

// One cell's tile, mirroring and quarter csets, as drawCombo found them.
struct CellPaint {
    const std::uint8_t* tile;  // 16 rows of 8 bytes
    bool mirrorX, mirrorY;
    std::array<unsigned, 4> csets;
};

// Stores one pixel, or keeps the stored one where a transparent colour 0 is
// drawn. The keep is a select, not a branch: colour 0 is scattered through
// many tiles, where a branch would often be mispredicted.
template <int kBytesPerPixel, bool kTransparent>
void paintPixel(std::uint8_t* pixels, std::size_t index, unsigned cset, const std::uint16_t* words,
                unsigned colour) {
    if constexpr (kBytesPerPixel == 1) {
        const auto value = static_cast<std::uint8_t>(cset << 4 | colour);
        if constexpr (kTransparent)
            pixels[index] = colour == 0 ? pixels[index] : value;
        else
            pixels[index] = value;
    } else {
        std::uint8_t* const at = pixels + 2 * index;
        if constexpr (kTransparent)
            store16(at, colour == 0 ? load16(at) : words[colour]);
        else
            store16(at, words[colour]);
    }
}

// Paints the eight pixels of one half row, from the four tile bytes that
// hold them (in drawing order of the bytes when mirrored).
template <int kBytesPerPixel, bool kTransparent, bool kMirrorX>
void paintHalfRow(std::uint8_t* pixels, std::size_t index, unsigned cset,
                  const std::uint16_t* words, const std::uint8_t* source) {
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t byte = kMirrorX ? source[3 - i] : source[i];
        const unsigned first = kMirrorX ? byte >> 4 : byte & 15u;
        const unsigned second = kMirrorX ? byte & 15u : byte >> 4;
        paintPixel<kBytesPerPixel, kTransparent>(pixels, index + 2 * i, cset, words, first);
        paintPixel<kBytesPerPixel, kTransparent>(pixels, index + 2 * i + 1, cset, words, second);
    }
}

template <int kBytesPerPixel, bool kTransparent, bool kMirrorX>
void paintCell(const PixelTarget& target, const CellPaint& cell, std::ptrdiff_t topLeftIndex) {
    std::uint8_t* const pixels = target.pixels;
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    std::array<const std::uint16_t*, 4> words{};
    if constexpr (kBytesPerPixel == 2)
        for (int quarter = 0; quarter < 4; ++quarter)
            words[quarter] = target.csets->words555(cell.csets[quarter]);
    for (int y = 0; y < kCellPx; ++y) {
        const std::uint8_t* const source = cell.tile + 8 * (cell.mirrorY ? 15 - y : y);
        if constexpr (kTransparent) {
            // A tile row of colour 0 only leaves the pixels beneath as they are;
            // overlay layers are mostly such rows.
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, source, 8);
            if (bytes == 0) continue;
        }
        const auto row = static_cast<std::size_t>(topLeftIndex - y * widthPx);
        const int top = y < 8 ? 0 : 2;
        // Drawn columns 0 to 7 come from tile bytes 0 to 3, or 4 to 7 when mirrored.
        paintHalfRow<kBytesPerPixel, kTransparent, kMirrorX>(
            pixels, row, cell.csets[top], words[top], source + (kMirrorX ? 4 : 0));
        paintHalfRow<kBytesPerPixel, kTransparent, kMirrorX>(
            pixels, row + 8, cell.csets[top + 1], words[top + 1], source + (kMirrorX ? 0 : 4));
    }
}

// Any other target, one plot at a time.
void paintCellByPlot(const PixelTarget& target, const CellPaint& cell, std::ptrdiff_t topLeftIndex,
                     bool colour0Transparent) {
    const Tile tile(cell.tile);
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    for (int y = 0; y < kCellPx; ++y) {
        for (int x = 0; x < kCellPx; ++x) {
            const unsigned colour =
                tile.pixel(cell.mirrorX ? 15 - x : x, cell.mirrorY ? 15 - y : y);
            if (colour0Transparent && colour == 0) continue;
            const unsigned cset = cell.csets[(y < 8 ? 0 : 2) + (x < 8 ? 0 : 1)];
            plot(target, static_cast<std::size_t>(topLeftIndex + x - y * widthPx), cset, colour);
        }
    }
}

template <int kBytesPerPixel, bool kTransparent>
void paintCell(const PixelTarget& target, const CellPaint& cell, std::ptrdiff_t topLeftIndex) {
    if (cell.mirrorX)
        paintCell<kBytesPerPixel, kTransparent, true>(target, cell, topLeftIndex);
    else
        paintCell<kBytesPerPixel, kTransparent, false>(target, cell, topLeftIndex);
}

}  // namespace

void drawCombo(const DrawContext& context, std::uint16_t comboNumber, std::uint8_t cellCset,
               std::ptrdiff_t topLeftIndex, bool colour0Transparent) {
    const std::optional<ComboRecord> combo = context.quest->combo(comboNumber);
    if (!combo) return;
    const std::optional<Tile> tile = context.quest->tile(combo->tile());
    if (!tile) return;
    const CellPaint cell{tile->bytes(), (combo->flip() & 1) != 0, (combo->flip() & 2) != 0,
                         quarterCsets(cellCset, combo->csetFlags())};
    const PixelTarget& target = context.target;
    if (target.bytesPerPixel == 1)
        colour0Transparent ? paintCell<1, true>(target, cell, topLeftIndex)
                           : paintCell<1, false>(target, cell, topLeftIndex);
    else if (target.bytesPerPixel == 2)
        colour0Transparent ? paintCell<2, true>(target, cell, topLeftIndex)
                           : paintCell<2, false>(target, cell, topLeftIndex);
    else
        paintCellByPlot(target, cell, topLeftIndex, colour0Transparent);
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

void drawOverlay(const DrawContext& context, const MapScreen& screen, int k,
                 std::ptrdiff_t screenOrigin) {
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
