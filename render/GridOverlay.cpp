/*
 * Draws a dashed line along a screen's top and left edges and a boxed two-digit hex label near the
 * corner, overwriting the pixels there. Lines and label both turn screen coordinates into pixel
 * indexes with indexOf and store through plot. The label box is scanned pixel by pixel, with
 * labelCellLit picking light or dark.
 */
#include "render/GridOverlay.h"

#include "quest/QuestRecords.h"

namespace cartolux {

namespace {

// 3 x 5 hex digits; each row's bit 2 is the left column.
constexpr unsigned char kGlyphs[16][5] = {
    {7, 5, 5, 5, 7},  // 0
    {2, 6, 2, 2, 7},  // 1
    {7, 1, 7, 4, 7},  // 2
    {7, 1, 3, 1, 7},  // 3
    {5, 5, 7, 1, 1},  // 4
    {7, 4, 7, 1, 7},  // 5
    {7, 4, 7, 5, 7},  // 6
    {7, 1, 1, 2, 2},  // 7
    {7, 5, 7, 5, 7},  // 8
    {7, 5, 7, 1, 7},  // 9
    {2, 5, 7, 5, 5},  // A
    {6, 5, 6, 5, 6},  // B
    {3, 4, 4, 4, 3},  // C
    {6, 5, 5, 5, 6},  // D
    {7, 4, 6, 4, 7},  // E
    {7, 4, 6, 4, 4},  // F
};

// Pixel (x, y) of the screen: rows are stored bottom-up.
std::size_t indexOf(const PixelTarget& target, std::ptrdiff_t origin, int x, int y) {
    // Going down a row subtracts one width: with origin 1000 and width 256, pixel (3, 2) is 1000 +
    // 3 - 512 = 491.
    return static_cast<std::size_t>(origin + x - std::ptrdiff_t{y} * target.widthPx);
}

unsigned dashColour(int along) { return (along / kGridDash) % 2 == 0 ? kGridLight : kGridDark; }

void drawLines(const PixelTarget& target, std::ptrdiff_t origin) {
    for (int x = 0; x < kScreenWidthPx; ++x)
        plot(target, indexOf(target, origin, x, 0), kGridCset, dashColour(x));
    // Starts at 1, as the loop above has already painted the corner.
    for (int y = 1; y < kScreenHeightPx; ++y)
        plot(target, indexOf(target, origin, 0, y), kGridCset, dashColour(y));
}

// Font cell (column, row) of the label box lit or not.
bool labelCellLit(unsigned number, int column, int row) {
    if (row < 1 || row > 5) return false;
    // Columns 0, 4 and 8 are gaps, 1 to 3 the high digit, 5 to 7 the low one.
    const int digitColumn = column == 0 || column == 4 || column == 8 ? -1 : column < 4 ? 0 : 1;
    if (digitColumn < 0) return false;
    const unsigned digit = digitColumn == 0 ? (number >> 4) & 15 : number & 15;
    const int bit = 2 - (digitColumn == 0 ? column - 1 : column - 5);
    // For 0x2A, column 6 of row 1 gives digit 10 and bit 1; that glyph row is 2, binary 010, so
    // the cell is lit.
    return (kGlyphs[digit][row - 1] >> bit & 1) != 0;
}

void drawLabel(const PixelTarget& target, std::ptrdiff_t origin, unsigned number) {
    for (int y = 0; y < kGridLabelHeight; ++y) {
        for (int x = 0; x < kGridLabelWidth; ++x) {
            const bool lit = labelCellLit(number, x / kGridFontPx, y / kGridFontPx);
            plot(target, indexOf(target, origin, kGridLabelX + x, kGridLabelY + y), kGridCset,
                 lit ? kGridLight : kGridDark);
        }
    }
}

}  // namespace

void drawGridOverlay(const PixelTarget& target, std::ptrdiff_t screenOrigin,
                     unsigned screenNumber) {
    drawLines(target, screenOrigin);
    drawLabel(target, screenOrigin, screenNumber & 0xFF);
}

}  // namespace cartolux
