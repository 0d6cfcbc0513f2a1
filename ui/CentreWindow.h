#pragma once

#include "platform/WindowsHeaders.h"

namespace cartolux {

// Moves `window` (without resizing, activating or reordering it) to the
// centre of `reference`, kept inside the available area. With no reference a
// child window takes its parent and any other window its owner; a top-level
// window whose reference is hidden or minimised, or that has none, is centred
// on the desktop's work area.
void centreWindow(HWND window, HWND reference = nullptr);

// The top-left corner that centres a `width` x `height` window on `centre`,
// moved back inside `area` where it would stick out.
POINT centredPosition(int width, int height, const RECT& centre, const RECT& area);

}  // namespace cartolux
