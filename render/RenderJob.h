#pragma once

// The state of one render run, set up once from the picture's content: the
// map, the colour depth and palette, the optional passes, the selection
// rectangle and the image geometry. It owns the cset table and does not
// outlive the run.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "quest/QuestExport.h"
#include "render/CSetTable.h"
#include "render/MapBitmap.h"
#include "render/PictureDescription.h"
#include "render/ScreenComposer.h"

namespace cartolux {

// The bounding box of the selected grid cells, in candidate columns: grid
// columns 0 to 15 with 16 grid columns, DMap columns 0 to 7 with 8. Empty
// while firstRow > lastRow.
struct SelectionRectangle {
    int firstRow = kGridRows;
    int lastRow = 0;
    int firstColumn = kGridColumns;
    int lastColumn = 0;
    bool isEmpty() const { return firstRow > lastRow; }
};

// With 16 grid columns every grid column is a candidate. With 8, DMap column d
// (0 to 7) stands for grid column xOffset + d and is a candidate when that
// lies within 0 to 15. `screens` holds the selected cells, by grid index.
SelectionRectangle findSelectionRectangle(const std::bitset<kGridScreens>& screens, int gridColumns,
                                          int xOffset);

struct RenderJob {
    int bitsPerPixel = 8;
    std::uint16_t mapIndex = 0;      // 0-based, held by the export
    std::optional<DMapRecord> dmap;  // the current DMap in DMap mode; none in Map mode
    int paletteChoice = -1;          // level palette of an 8-bit image; -1: main alone
    int gridColumns = 16;
    DrawSwitches switches;
    // The image rectangle in grid rows and grid columns (already shifted by
    // the DMap's xOffset with 8 grid columns).
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    std::uint32_t widthPx = 0, heightPx = 0;
    std::bitset<kGridScreens> screens;  // the selected cells, by grid index
    CSetTable csets;

    // The job for `content`, or none when the run has nothing to do: no
    // screen selected, DMap mode without a DMap, or a map the export does
    // not hold. Reads the export, touches no file.
    static std::optional<RenderJob> setUp(const QuestExport& quest, const PictureContent& content);

    bool isSelected(int row, int column) const {
        return screens[static_cast<std::size_t>(kGridColumns * row + column)];
    }
    // Pixel index of the top-left pixel of the screen in grid cell (row, column).
    std::ptrdiff_t screenOrigin(int row, int column) const;
};

// Draws every selected screen of the rectangle into `target`, over the
// background it stores in the areas no screen covers (each byte written once
// where it can), row by row from the top and left to right, switching a 16-bit run's cset table to
// each screen's own level palette first. The bitmap's pixels and an in-memory image are both drawn
// by it. Stops and gives false when the export changed under its view (checked after each screen).
// `rowDrawn`, when given, is told each grid row once all its screens are drawn.
bool drawSelectedScreens(const QuestExport& quest, RenderJob& job, const PixelTarget& target,
                         const std::function<void(int row)>& rowDrawn = {});

}  // namespace cartolux
