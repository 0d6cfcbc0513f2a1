/*
 * Builds the fixture export in memory and gives the window tests their control registration and
 * text helpers.
 */
#include "tests/ui/UiTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace cartolux::test {

void initCommonControls() {
    // The static's initializer runs at the first call only, so later calls cost nothing.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)registered;
}

builder::QuestBuilder sampleQuest() {
    builder::QuestBuilder quest;
    quest.mapCount(2).comboCount(2).tileCount(2);
    quest.tile(1).fillColour(3);
    quest.combo(1).tile(1);
    // Red stays at 63 while green climbs by 4, from 0 to 60, so the sixteen colours differ and
    // stay within six bits.
    for (int c = 0; c < 16; ++c)
        quest.mainCSet(0).colour(c, 63, static_cast<std::uint8_t>(4 * c), 0);
    // Screen 5 is left out to give map 0 a gap among its valid screens.
    for (int s = 0; s < 128; ++s)
        if (s != 5) quest.screen(0, s).valid().allCells(1, 0);
    for (int s = 0; s < 16; ++s) quest.screen(1, s).valid().allCells(1, 0);
    quest.dmap(0).map(0).level(1).xOffset(2).color(0).type(0).name("Keep").screenBits(0, 0xF0);
    quest.dmap(3).map(1).level(2).color(2).type(1).name("Field");
    quest.dmap(7).map(0).level(3).xOffset(12).color(0).type(2).name("Grotto").allScreenBits(0xFF);
    quest.levelCSet(0, 0).colour(1, 10, 20, 30);
    quest.levelPaletteName(0, "Dusk");
    quest.levelCSet(2, 1).colour(1, 30, 20, 10);
    quest.levelPaletteName(2, "Dawn");
    return quest;
}

std::string lowerCase(std::string text) {
    // Through unsigned char, because std::tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string windowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace cartolux::test
