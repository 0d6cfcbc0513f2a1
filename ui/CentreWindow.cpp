/*
 * Centres a window on a reference window and keeps it inside an area. centreWindow() collects the
 * rectangles, in screen coordinates for a top-level window and in the parent's client coordinates
 * for a child, as SetWindowPos expects; centredPosition() does the arithmetic without touching a
 * window.
 */
#include "ui/CentreWindow.h"

namespace cartolux {

namespace {

int clampStart(int start, int size, LONG areaStart, LONG areaEnd) {
    if (start < areaStart) return areaStart;
    // A start of 900 with size 200 in an area from 0 to 1000 moves back to 800.
    if (start + size > areaEnd) return areaEnd - size;
    return start;
}

bool isChild(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0; }

}  // namespace

POINT centredPosition(int width, int height, const RECT& centre, const RECT& area) {
    // Each halving truncates toward zero, as C++ division does.
    const int x = (centre.left + centre.right) / 2 - width / 2;
    const int y = (centre.top + centre.bottom) / 2 - height / 2;
    return {clampStart(x, width, area.left, area.right),
            clampStart(y, height, area.top, area.bottom)};
}

void centreWindow(HWND window, HWND reference) {
    const bool child = isChild(window);
    if (!reference) reference = child ? GetParent(window) : GetWindow(window, GW_OWNER);

    RECT own{};
    GetWindowRect(window, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;

    RECT area{}, centre{};
    if (!child) {
        // A hidden or minimised reference has no useful place on screen, so the work area is used
        // instead.
        if (reference && (!IsWindowVisible(reference) || IsIconic(reference))) reference = nullptr;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        if (reference)
            GetWindowRect(reference, &centre);
        else
            centre = area;
    } else {
        const HWND parent = GetParent(window);
        GetClientRect(parent, &area);
        GetClientRect(reference, &centre);
        // Treats the rectangle as two points and moves them into the parent's coordinates, so that
        // it can be compared with `area`.
        MapWindowPoints(reference, parent, reinterpret_cast<POINT*>(&centre), 2);
    }

    const POINT corner = centredPosition(width, height, centre, area);
    SetWindowPos(window, nullptr, corner.x, corner.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace cartolux
