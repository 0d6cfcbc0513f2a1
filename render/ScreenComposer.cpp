#include "render/ScreenComposer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "render/Doors.h"
#include "render/GridOverlay.h"
#include "render/ScreenItem.h"

namespace cartolux {

namespace {

// The cset of each quarter of the drawn cell (top-left, top-right,
// bottom-left, bottom-right): the cell's cset, shifted by the combo's signed
// 4-bit offset where the quarter's bit is set. Only the low four bits count,
// so the offset may be added unsigned.
std::array<std::uint8_t, 4> quarterCsets(std::uint8_t cellCset, std::uint8_t csetFlags) {
    const auto shifted = static_cast<std::uint8_t>((cellCset + (csetFlags & 15u)) & 15u);
    const auto plain = static_cast<std::uint8_t>(cellCset & 15u);
    std::array<std::uint8_t, 4> csets{};
    for (int quarter = 0; quarter < 4; ++quarter)
        csets[static_cast<std::size_t>(quarter)] =
            (csetFlags & (0x10u << quarter)) ? shifted : plain;
    return csets;
}

// The cell's tile, mirroring and quarter csets, stored into `paint` field by
// field: a whole record built aside and copied in would be read back before
// its parts have all been written. False, with no tile, when the combo or its
// tile lies outside its table; else `tileNumber` is the tile's number.
bool resolveCell(const QuestExport& quest, std::uint16_t comboNumber, std::uint8_t cellCset,
                 CellPaint& paint, std::uint32_t& tileNumber) {
    paint.tile = nullptr;
    const std::optional<ComboRecord> combo = quest.combo(comboNumber);
    if (!combo) return false;
    const std::optional<Tile> tile = quest.tile(combo->tile());
    if (!tile) return false;
    tileNumber = combo->tile();
    paint.tile = tile->bytes();
    paint.mirrorX = (combo->flip() & 1) != 0;
    paint.mirrorY = (combo->flip() & 2) != 0;
    paint.csets = quarterCsets(cellCset, combo->csetFlags());
    return true;
}

// The passes of a screen in the order they are painted, each over the last,
// whether the screen is composed in the buffer or straight in the target.
enum class Pass : std::uint8_t {
    Layer0,
    Layer1,
    Layer2,
    Doors,
    Layer3,
    Layer4,
    Layer5,
    Layer6,
    Item,
    Grid
};
constexpr Pass kPasses[] = {Pass::Layer0, Pass::Layer1, Pass::Layer2, Pass::Doors, Pass::Layer3,
                            Pass::Layer4, Pass::Layer5, Pass::Layer6, Pass::Item,  Pass::Grid};

// The layer a pass paints, 0 to 6; -1 for a pass that is not a layer.
int layerOf(Pass pass) {
    constexpr Pass kLayers[] = {Pass::Layer0, Pass::Layer1, Pass::Layer2, Pass::Layer3,
                                Pass::Layer4, Pass::Layer5, Pass::Layer6};
    for (int k = 0; k < 7; ++k)
        if (kLayers[k] == pass) return k;
    return -1;
}

// Paints the passes the switches ask for into the context's target, whose
// screen has its top-left pixel at `screenOrigin`; `paintLayer(k)` paints
// layer k (0 to 6) the caller's way.
template <typename PaintLayer>
void paintPasses(const DrawContext& context, const MapScreen& screen, std::ptrdiff_t screenOrigin,
                 unsigned screenNumber, const PaintLayer& paintLayer) {
    const DrawSwitches& switches = context.switches;
    for (const Pass pass : kPasses) {
        switch (pass) {
            case Pass::Doors:
                if (switches.drawDoors)
                    for (int side = 0; side < 4; ++side)
                        drawDoor(context, screen, side, screenOrigin);
                break;
            case Pass::Item:
                if (switches.drawItems) drawScreenItem(context, screen, screenOrigin);
                break;
            case Pass::Grid:
                if (switches.drawGrid) drawGridOverlay(context.target, screenOrigin, screenNumber);
                break;
            default:
                paintLayer(layerOf(pass));
                break;
        }
    }
}

CellPainter painterOf(const DrawContext& context) {
    return context.painter ? context.painter : cellPainter(context.target.bytesPerPixel);
}

std::ptrdiff_t cellTopLeft(std::ptrdiff_t screenOrigin, int cell, std::ptrdiff_t widthPx) {
    const int r = cell / kScreenColumns, c = cell % kScreenColumns;
    return screenOrigin + kCellPx * c - kCellPx * r * widthPx;
}

bool layerDrawn(const DrawSwitches& switches, int k) {
    return switches.drawLayer[static_cast<std::size_t>(k - 1)];
}

// Every pass straight into the context's target.
void drawPasses(const DrawContext& context, const MapScreen& screen, std::ptrdiff_t screenOrigin,
                unsigned screenNumber) {
    paintPasses(context, screen, screenOrigin, screenNumber, [&](int k) {
        if (k == 0) {
            if (context.switches.drawBase) drawComboLayer(context, screen, screenOrigin, false);
        } else if (layerDrawn(context.switches, k)) {
            if (const std::optional<MapScreen> overlay = resolveOverlay(*context.quest, screen, k))
                drawComboLayer(context, *overlay, screenOrigin, true);
        }
    });
}

// --- Composition in the screen buffer ---------------------------------------

// Rows of the screen between the target and the buffer, top row first.
void copyScreenRows(std::uint8_t* to, std::ptrdiff_t toOrigin, std::ptrdiff_t toWidth,
                    const std::uint8_t* from, std::ptrdiff_t fromOrigin, std::ptrdiff_t fromWidth,
                    int bytesPerPixel) {
    const auto rowBytes = static_cast<std::size_t>(kScreenWidthPx * bytesPerPixel);
    for (int y = 0; y < kScreenHeightPx; ++y)
        std::memcpy(to + (toOrigin - y * toWidth) * bytesPerPixel,
                    from + (fromOrigin - y * fromWidth) * bytesPerPixel, rowBytes);
}

// Remembered coverage of each tile: kCoverageUnknown until first asked,
// else a TileCoverage plus one.
constexpr std::uint8_t kCoverageUnknown = 0;

// One byte per tile of the export, all unknown; none when that memory cannot
// be had, and then every tile is checked each time it is asked about.
void resetTileCoverage(ScreenBuffer& buffer, std::uint32_t tileCount) {
    try {
        buffer.tileCoverage.assign(tileCount, kCoverageUnknown);
    } catch (const std::bad_alloc&) {
        buffer.tileCoverage.clear();
    }
}

TileCoverage coverageOf(ScreenBuffer& buffer, std::uint32_t tileNumber, const std::uint8_t* tile) {
    if (tileNumber >= buffer.tileCoverage.size()) return tileCoverage(tile);
    std::uint8_t& known = buffer.tileCoverage[tileNumber];
    if (known == kCoverageUnknown) known = static_cast<std::uint8_t>(tileCoverage(tile)) + 1;
    return static_cast<TileCoverage>(known - 1);
}

// Every cell of `layer` into the buffer. On an overlay layer, where colour 0
// is transparent, a cell whose tile draws no pixel is left out, and one whose
// tile draws every pixel raises the cell's lowest shown layer to `layer`;
// layers are resolved bottom up, so the topmost such layer wins.
void resolveLayer(const QuestExport& quest, const MapScreen& cells, int layer,
                  ScreenBuffer& buffer) {
    std::array<CellPaint, kScreenCells>& resolved = buffer.layers[static_cast<std::size_t>(layer)];
    for (int cell = 0; cell < kScreenCells; ++cell) {
        CellPaint& paint = resolved[static_cast<std::size_t>(cell)];
        std::uint32_t tileNumber = 0;
        if (!resolveCell(quest, cells.combo(cell), cells.cset(cell), paint, tileNumber) ||
            layer == 0)
            continue;
        const TileCoverage coverage = coverageOf(buffer, tileNumber, paint.tile);
        if (coverage == TileCoverage::NoPixel)
            paint.tile = nullptr;
        else if (coverage == TileCoverage::EveryPixel)
            buffer.lowestShown[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(layer);
    }
}

// Paints the cells of `layer` that can show: those where no drawn layer above
// it covers every pixel. Only the passes of later layers, the doors and the
// item draw over a cell after its lowest shown layer, so the pixels of the
// layers below it would all be painted over.
void paintLayer(const DrawContext& context, const ScreenBuffer& buffer, int layer,
                std::ptrdiff_t screenOrigin) {
    const CellPainter paint = painterOf(context);
    const auto widthPx = static_cast<std::ptrdiff_t>(context.target.widthPx);
    const std::array<CellPaint, kScreenCells>& cells =
        buffer.layers[static_cast<std::size_t>(layer)];
    for (int cell = 0; cell < kScreenCells; ++cell) {
        const CellPaint& paintCell = cells[static_cast<std::size_t>(cell)];
        if (paintCell.tile && buffer.lowestShown[static_cast<std::size_t>(cell)] <= layer)
            paint(context.target, paintCell, cellTopLeft(screenOrigin, cell, widthPx), layer > 0);
    }
}

// The passes into the buffer; then the buffer is stored into the target and
// the item's pixels past the screen's edges are drawn there.
void composeInBuffer(const DrawContext& context, const MapScreen& screen,
                     std::ptrdiff_t screenOrigin, unsigned screenNumber, Beneath beneath) {
    ScreenBuffer& buffer = *context.buffer;
    const QuestExport& quest = *context.quest;
    const int bytesPerPixel = context.target.bytesPerPixel;

    // Each layer's combos and tiles are looked up once, before any painting.
    if (buffer.tileCoverage.size() != quest.tileCount())
        resetTileCoverage(buffer, quest.tileCount());
    buffer.lowestShown.fill(0);
    std::array<bool, 7> drawn{};
    if (context.switches.drawBase) {
        resolveLayer(quest, screen, 0, buffer);
        drawn[0] = true;
    } else {
        for (CellPaint& cell : buffer.layers[0]) cell.tile = nullptr;
    }
    for (int k = 1; k <= 6; ++k) {
        if (!layerDrawn(context.switches, k)) continue;
        if (const std::optional<MapScreen> overlay = resolveOverlay(quest, screen, k)) {
            resolveLayer(quest, *overlay, k, buffer);
            drawn[static_cast<std::size_t>(k)] = true;
        }
    }

    const PixelTarget screenTarget{buffer.pixels.data(), kScreenWidthPx, kScreenHeightPx,
                                   bytesPerPixel, context.target.csets};
    const DrawContext inBuffer{context.quest, screenTarget, context.switches, nullptr,
                               painterOf(context)};
    constexpr std::ptrdiff_t kBufferOrigin = std::ptrdiff_t{kScreenWidthPx} * (kScreenHeightPx - 1);
    const auto widthPx = static_cast<std::ptrdiff_t>(context.target.widthPx);

    // Layer 0 paints every pixel of the screen unless a cell of it draws
    // nothing; there what lies beneath shows (the background, or the item of
    // an earlier screen that reached this far), so the buffer starts from it.
    // A cell whose lowest shown layer is an overlay is painted whole by it.
    bool coversAll = true;
    for (std::size_t cell = 0; cell < kScreenCells; ++cell)
        coversAll = coversAll && (buffer.layers[0][cell].tile || buffer.lowestShown[cell] > 0);
    if (!coversAll && beneath == Beneath::Background)
        fillScreenBackground(buffer.pixels.data(), kBufferOrigin, kScreenWidthPx, bytesPerPixel);
    else if (!coversAll)
        copyScreenRows(buffer.pixels.data(), kBufferOrigin, kScreenWidthPx, context.target.pixels,
                       screenOrigin, widthPx, bytesPerPixel);

    paintPasses(inBuffer, screen, kBufferOrigin, screenNumber, [&](int k) {
        if (drawn[static_cast<std::size_t>(k)]) paintLayer(inBuffer, buffer, k, kBufferOrigin);
    });

    copyScreenRows(context.target.pixels, screenOrigin, widthPx, buffer.pixels.data(),
                   kBufferOrigin, kScreenWidthPx, bytesPerPixel);
    // The item's pixels past the screen's edges land on the areas of later
    // screens or on the background, straight in the target.
    if (context.switches.drawItems)
        drawScreenItem(context, screen, screenOrigin, ItemPixels::BeyondScreen);
}

}  // namespace

TileCoverage tileCoverage(const std::uint8_t* tile) {
    bool anyZero = false, anyDrawn = false;
    for (std::size_t i = 0; i < kTileSize; ++i) {
        const auto low = static_cast<unsigned>(tile[i] & 0x0Fu), high = tile[i] & 0xF0u;
        anyZero = anyZero || low == 0 || high == 0;
        anyDrawn = anyDrawn || low != 0 || high != 0;
    }
    if (!anyDrawn) return TileCoverage::NoPixel;
    return anyZero ? TileCoverage::SomePixels : TileCoverage::EveryPixel;
}

void drawCombo(const DrawContext& context, std::uint16_t comboNumber, std::uint8_t cellCset,
               std::ptrdiff_t topLeftIndex, bool colour0Transparent) {
    CellPaint cell;
    std::uint32_t tileNumber = 0;
    if (resolveCell(*context.quest, comboNumber, cellCset, cell, tileNumber))
        painterOf(context)(context.target, cell, topLeftIndex, colour0Transparent);
}

void drawComboLayer(const DrawContext& context, const MapScreen& cells, std::ptrdiff_t screenOrigin,
                    bool colour0Transparent) {
    const CellPainter paint = painterOf(context);
    const auto widthPx = static_cast<std::ptrdiff_t>(context.target.widthPx);
    CellPaint resolved;
    std::uint32_t tileNumber = 0;
    for (int cell = 0; cell < kScreenCells; ++cell) {
        if (resolveCell(*context.quest, cells.combo(cell), cells.cset(cell), resolved, tileNumber))
            paint(context.target, resolved, cellTopLeft(screenOrigin, cell, widthPx),
                  colour0Transparent);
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

void drawScreen(const DrawContext& context, const MapScreen& screen, std::ptrdiff_t screenOrigin,
                unsigned screenNumber, Beneath beneath) {
    const int bytesPerPixel = context.target.bytesPerPixel;
    if (context.buffer && bytesPerPixel >= 1 && bytesPerPixel <= 3)
        composeInBuffer(context, screen, screenOrigin, screenNumber, beneath);
    else
        drawPasses(context, screen, screenOrigin, screenNumber);
}

void fillScreenBackground(std::uint8_t* pixels, std::ptrdiff_t screenOrigin, std::ptrdiff_t widthPx,
                          int bytesPerPixel) {
    constexpr auto kWidth = static_cast<std::size_t>(kScreenWidthPx);
    const std::uint8_t* const top = pixels + screenOrigin * bytesPerPixel;
    for (int y = 0; y < kScreenHeightPx; ++y) {
        std::uint8_t* const row = pixels + (screenOrigin - y * widthPx) * bytesPerPixel;
        if (bytesPerPixel == 1) {
            std::memset(row, MapBitmap::kBackground8, kWidth);
        } else if (bytesPerPixel == 2) {
            std::memset(row, MapBitmap::kBackground16, 2 * kWidth);
        } else if (y > 0) {
            std::memcpy(row, top, 3 * kWidth);  // the top row, already filled
        } else {
            for (std::size_t x = 0; x < kWidth; ++x) {
                row[3 * x] = kBackground16Rgb6.red;
                row[3 * x + 1] = kBackground16Rgb6.green;
                row[3 * x + 2] = kBackground16Rgb6.blue;
            }
        }
    }
}

}  // namespace cartolux
