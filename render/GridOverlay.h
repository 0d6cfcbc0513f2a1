#pragma once

// The screen grid drawn onto a picture: a thin dashed line along the top and
// the left edge of a screen, and the screen's number in two hex digits in a
// small built-in pixel font in its top-left corner. It is drawn after the
// screen's other passes, in the built-in cset's white and black, so that it
// reads on light and dark maps alike.

#include <cstddef>

#include "render/MapBitmap.h"

namespace cartolux {

// The built-in cset's colours that the grid uses.
inline constexpr unsigned kGridCset = 15;
inline constexpr unsigned kGridLight = 14;  // white
inline constexpr unsigned kGridDark = 13;   // black

// Dashes of the lines: kGridDash light pixels, then kGridDash dark ones,
// counted from the screen's top-left corner.
inline constexpr int kGridDash = 4;

// The label: a dark box at (kGridLabelX, kGridLabelY) of the screen holding
// two light digits of 3 x 5 font cells, each cell kGridFontPx pixels square,
// with a gap of one cell between the digits and around them.
inline constexpr int kGridFontPx = 2;
inline constexpr int kGridLabelX = 1;
inline constexpr int kGridLabelY = 1;
inline constexpr int kGridLabelWidth = kGridFontPx * (1 + 3 + 1 + 3 + 1);  // 18
inline constexpr int kGridLabelHeight = kGridFontPx * (1 + 5 + 1);         // 14

// Draws the lines and the label of screen `screenNumber` (0 to 255, shown as
// two hex digits) whose top-left pixel has index `screenOrigin`.
// REQUIRES: the whole screen lies inside the target's pixel data.
void drawGridOverlay(const PixelTarget& target, std::ptrdiff_t screenOrigin, unsigned screenNumber);

}  // namespace cartolux
