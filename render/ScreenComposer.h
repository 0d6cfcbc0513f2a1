#pragma once

// The composition of one screen: 11 rows of 16 combo cells, painted in a fixed
// order of passes, each over the last: layer 0, overlay layers 1 and 2, the
// doors of the four sides, overlay layers 3 to 6, the screen's item, the
// screen grid.
//
// Every pixel goes through `plot` into a PixelTarget, so the same code draws
// into the mapped bitmap or into an image in memory. Screen pixel (x, y) of a
// screen whose top-left pixel has index `screenOrigin` is pixel index
// screenOrigin + x - y x widthPx (the pixel data is stored bottom-up).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quest/QuestExport.h"
#include "render/CellPaint.h"
#include "render/MapBitmap.h"

namespace cartolux {

// Which of the optional passes a run draws; fixed for the whole run.
struct DrawSwitches {
    std::array<bool, 6> drawLayer{};  // overlay layers 1 to 6
    bool drawDoors = false;
    bool drawItems = false;
    // The screen grid (GridOverlay.h), after every other pass. The window's
    // render never sets it.
    bool drawGrid = false;
    // Layer 0. Every picture draws it; only a pass drawn on its own, as one
    // layer of a layered picture (LayerRender.h), leaves it out.
    bool drawBase = true;
};

struct ScreenBuffer;

// What the passes read besides the screen: the export, where pixels go (with
// the cset table in force for the screen being drawn) and the switches.
// With a buffer, each screen is composed in it and then stored into the
// target; without one, every pass draws straight into the target.
struct DrawContext {
    const QuestExport* quest = nullptr;
    PixelTarget target;
    DrawSwitches switches;
    ScreenBuffer* buffer = nullptr;
    CellPainter painter = nullptr;  // none: the path in force for the target's depth
};

// A screen while it is composed: 256 x 176 pixels of up to 3 bytes, stored
// bottom-up like the image, small enough to stay in the processor's cache
// across all passes; then stored into the target a row at a time. One serves
// a whole run, screen after screen; it holds nothing from one to the next.
struct ScreenBuffer {
    static constexpr std::size_t kMaxBytes = std::size_t{kScreenWidthPx} * kScreenHeightPx * 3;

    alignas(64) std::array<std::uint8_t, kMaxBytes> pixels;
    // The cells of layer 0 and of the six overlay layers, resolved once per screen.
    std::array<std::array<CellPaint, kScreenCells>, 7> layers;
    // Per cell, the lowest layer that can show there: the topmost drawn layer
    // whose tile draws every pixel of the cell, or 0. The layers below it are
    // not painted in that cell.
    std::array<std::uint8_t, kScreenCells> lowestShown;
    // Per tile number of the run's export, the tile's TileCoverage: unknown
    // until first asked. At most one byte per tile.
    std::vector<std::uint8_t> tileCoverage;
};

// Which pixels of its cell the 16 x 16 tile of 4-bit pixels draws where
// colour 0 is transparent: none (every pixel is colour 0), every one (no
// pixel is), or some. Mirroring and csets do not change it.
enum class TileCoverage : std::uint8_t { NoPixel, SomePixels, EveryPixel };
TileCoverage tileCoverage(const std::uint8_t* tile);

// Paints one 16 x 16 cell whose top-left pixel has index `topLeftIndex`, with
// the combo's mirroring and quarter cset rule; colour 0 is skipped when
// `colour0Transparent`. A combo number at or above the combo count, or a
// combo whose tile is at or above the tile count, draws nothing.
// REQUIRES: the whole cell lies inside the target's pixel data.
void drawCombo(const DrawContext& context, std::uint16_t comboNumber, std::uint8_t cellCset,
               std::ptrdiff_t topLeftIndex, bool colour0Transparent);

// Paints the 176 cells of `cells` (its combo and cset arrays) at `screenOrigin`.
void drawComboLayer(const DrawContext& context, const MapScreen& cells, std::ptrdiff_t screenOrigin,
                    bool colour0Transparent);

// The screen whose cells form overlay layer k (1 to 6) of `screen`, or none:
// none when its map number is 0 or above the map count, its screen number is
// 136 or more, or the screen it names is not valid.
std::optional<MapScreen> resolveOverlay(const QuestExport& quest, const MapScreen& screen, int k);

// What shows where a cell of layer 0 draws nothing: the pixels the target
// holds in the screen's area (the background, or an earlier screen's item
// that reaches this far), or, when that area has not been written yet, the
// plain background.
enum class Beneath { TargetPixels, Background };

// Runs all passes of one screen, in the context's buffer when it has one.
// Without a buffer every pass draws into the target, so `beneath` must be
// TargetPixels. `screenNumber` (its grid index) labels the screen grid.
void drawScreen(const DrawContext& context, const MapScreen& screen, std::ptrdiff_t screenOrigin,
                unsigned screenNumber = 0, Beneath beneath = Beneath::TargetPixels);

// Stores the background into the 256 x 176 pixels whose top-left pixel has
// index `screenOrigin` in bottom-up pixel data `widthPx` pixels wide: colour
// table index 0xFC in 8-bit output, the word 0x7C7C in 16-bit output, and its
// 6-bit components in 3-byte pixels.
void fillScreenBackground(std::uint8_t* pixels, std::ptrdiff_t screenOrigin, std::ptrdiff_t widthPx,
                          int bytesPerPixel);

}  // namespace cartolux
