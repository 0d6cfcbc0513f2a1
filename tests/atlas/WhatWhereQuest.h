#pragma once

// A quest for what the atlas says is where: a dungeon DMap (doors drawn) and
// an overworld DMap of map 1, whose twelve screens hold every door value the
// renderer draws and one it does not, items 7, 12 and 200 on three screens
// in four, and overlay layers from map 1 (a screen past the grid, a grid
// screen), from map 2, and one naming an invalid screen.

#include <cstdint>

#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::test {

// Door values: each kind's, and 3, which draws nothing.
inline constexpr std::uint8_t kWhatWhereDoorValues[] = {1, 2, 4, 6, 8, 10, 14, 3};

inline builder::QuestBuilder whatWhereQuest() {
    builder::QuestBuilder quest;
    quest.mapCount(2).comboCount(2).tileCount(2);
    quest.tile(0).fillColour(3);
    quest.tile(1).fillColour(9);
    quest.combo(0).tile(0);
    quest.combo(1).tile(1);
    quest.doorComboSetCount(1);
    quest.item(7).tile(1).cset(2);
    quest.item(12).tile(0).cset(2);
    quest.item(200).tile(1).flags(4).cset(2);
    const int screens[] = {0, 1, 2, 3, 16, 17, 18, 19, 32, 33, 34, 35};
    for (int i = 0; i < 12; ++i) {
        const int s = screens[i];
        auto screen = quest.screen(0, s);
        screen.valid().allCells(static_cast<std::uint16_t>(i % 2), 2).doorComboSet(0);
        for (int side = 0; side < 4; ++side)
            screen.door(side, kWhatWhereDoorValues[(i + side) % 8]);
        const std::uint8_t items[] = {7, 12, 200, 0};
        screen.item(items[i % 4])
            .itemPosition(static_cast<std::uint8_t>(16 * (i % 12)),
                          static_cast<std::uint8_t>(8 * i));
    }
    // Overlay layers: from this map, from the other map, from a screen past
    // the grid, and one naming an invalid screen, which does not resolve.
    quest.screen(0, 130).valid().allCells(1, 2);
    quest.screen(1, 5).valid().allCells(0, 2);
    quest.screen(0, 1).layer(1, 1, 130).layer(3, 2, 5).layer(4, 2, 6);
    quest.screen(0, 17).layer(2, 1, 0).layer(6, 2, 5);
    quest.dmap(0).map(0).type(0).xOffset(0).allScreenBits(0xF0).name("Doors");
    quest.dmap(1).map(0).type(1).name("Items");
    return quest;
}

}  // namespace cartolux::test
