#pragma once

// Two versions of one small quest for the diff's tests: a base, and the
// changes each test makes to it, each touching one known screen.

#include <functional>
#include <string>
#include <vector>

#include "quest/QuestRecords.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::test {

// Map 1: screens 0 to 5 valid, every cell combo 1 (tile 1, colour 1) in
// cset 2; screen 1 holds item 1 at (32, 32); screen 2 a top door of value 2
// from door combo set 0 (combo 3); screen 3 overlay layer 1 from map 2
// screen 0 (combo 2 in cell 0); screen 4 in cset 3. Map 2: the overlay
// sources, screen 0 (cell 0) and screen 1 (cell 5). DMap 0: a dungeon on
// map 1, screens 0 to 7 in its window, level palette 3; DMap 1: an
// overworld on map 1 named "Field".
inline builder::QuestBuilder diffBaseQuest() {
    builder::QuestBuilder quest;
    quest.mapCount(2).comboCount(4).tileCount(4).doorComboSetCount(1);
    for (int t = 1; t < 4; ++t) {
        quest.tile(t).fillColour(static_cast<std::uint8_t>(t));
        quest.combo(t).tile(static_cast<std::uint16_t>(t));
    }
    for (int s = 0; s < 6; ++s) quest.screen(0, s).valid().allCells(1, 2);
    quest.screen(0, 1).item(1).itemPosition(32, 32);
    quest.item(1).tile(2).cset(5);
    quest.item(2).tile(3).cset(5);
    quest.screen(0, 2).door(MapScreen::kTop, 0).doorComboSet(0);
    for (int cell = 0; cell < 4; ++cell) quest.doorComboSet(0).cell(MapScreen::kTop, 1, cell, 3, 2);
    quest.screen(0, 3).layer(1, 2, 0);
    quest.screen(1, 0).valid().cell(0, 2, 2);
    quest.screen(1, 1).valid().cell(5, 3, 2);
    quest.screen(0, 4).allCells(1, 3);
    quest.dmap(0).type(0).map(0).color(3).screenBits(0, 0xFF).name("Keep");
    quest.dmap(1).type(1).map(0).color(3).name("Field");
    for (int c = 0; c < 16; ++c) {
        const auto v = static_cast<std::uint8_t>(4 * c + 2);
        quest.levelCSet(3, 0).colour(c, v, 10, 20);
        quest.levelCSet(3, 1).colour(c, 20, v, 10);
        quest.mainCSet(5).colour(c, 10, 20, v);
    }
    return quest;
}

// One change from the base, with the screens of DMap 0 it changes and the
// one line of cause that each of them lists.
struct DiffCase {
    const char* name;
    std::function<void(builder::QuestBuilder&)> change;
    std::vector<std::string> expected;  // "screen: first cause" for each differing screen
};

inline std::vector<DiffCase> diffCases() {
    return {
        {"combo in one cell",
         [](builder::QuestBuilder& q) { q.screen(0, 0).combo(17, 3); },
         {"0: layer 0 cell 17: combo 1 cset 2 -> combo 3 cset 2"}},
        {"palette",
         [](builder::QuestBuilder& q) { q.levelCSet(3, 1).colour(1, 63, 63, 63); },
         {"4: palette: cset 3 (level palette 03 cset 1) changed"}},
        {"item",
         [](builder::QuestBuilder& q) { q.screen(0, 1).item(2); },
         {"1: item: 01 at (32, 32) -> 02 at (32, 32)"}},
        {"door",
         [](builder::QuestBuilder& q) { q.screen(0, 2).door(MapScreen::kTop, 2); },
         {"2: doors: top 0 -> 2"}},
        {"overlay source",
         [](builder::QuestBuilder& q) { q.screen(0, 3).layer(1, 2, 1); },
         {"3: layer 1 source: map 2 screen 00 -> map 2 screen 01"}},
        {"tile used by every screen",
         [](builder::QuestBuilder& q) { q.tile(1).pixel(0, 0, 3); },
         {"0: tile 1 changed", "1: tile 1 changed", "2: tile 1 changed", "3: tile 1 changed",
          "4: tile 1 changed", "5: tile 1 changed"}},
        {"screen added",
         [](builder::QuestBuilder& q) { q.screen(0, 6).valid().allCells(1, 2); },
         {"6: only in the new version"}},
    };
}

}  // namespace cartolux::test
