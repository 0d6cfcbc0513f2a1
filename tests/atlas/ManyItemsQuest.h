#pragma once

// A quest for the atlas's item pictures: 60 items on 60 screens of map 1,
// their tiles patterned so that every mirroring shows, in every cset (those
// a level palette switches among them, and one with high bits set), some at
// the screen's right and bottom edges; item 61's tile lies past the tile
// count and item 62's draws no pixel. Two DMaps with other level palettes,
// and screens of other palettes in the map's own 16-bit picture, so that an
// item of a switched cset shows in more than one set of colours.

#include <cstdint>

#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::test {

inline constexpr int kManyItems = 60;

inline builder::QuestBuilder manyItemsQuest() {
    builder::QuestBuilder quest;
    constexpr int kTiles = 44;
    quest.mapCount(1).comboCount(1).tileCount(kTiles);
    quest.tile(0).fillColour(3);
    quest.combo(0).tile(0);
    // Tiles 1 to 40: each a pattern of its own with transparent pixels; tile
    // 41 stays blank.
    for (int t = 1; t <= 40; ++t)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                quest.tile(t).pixel(x, y, static_cast<std::uint8_t>((x * 3 + y * y + t) % 16));
    auto rgb = [](int a, int b) { return static_cast<std::uint8_t>((a * 7 + b * 13) % 64); };
    for (int cset = 0; cset < 15; ++cset)
        for (int c = 0; c < 16; ++c)
            quest.mainCSet(cset).colour(c, rgb(cset, c), rgb(c, cset + 1), rgb(cset + c, 5));
    for (int palette = 0; palette < 4; ++palette)
        for (int cset = 0; cset < 4; ++cset)
            for (int c = 0; c < 16; ++c)
                quest.levelCSet(palette, cset)
                    .colour(c, rgb(palette + 20, c), rgb(cset + 30, c), rgb(c, palette + cset));
    const std::uint8_t csets[] = {0, 1, 2, 3, 4, 5, 9, 15, 0x35, 0x92};
    for (int n = 1; n <= kManyItems; ++n)
        quest.item(n)
            .tile(static_cast<std::uint16_t>(1 + n % 40))
            .flags(static_cast<std::uint8_t>(n % 16))
            .cset(csets[n % 10]);
    quest.item(61).tile(kTiles + 5).cset(2);
    quest.item(62).tile(41).cset(3);
    for (int n = 1; n <= 62; ++n) {
        auto screen = quest.screen(0, n - 1);
        const bool edge = n % 9 == 0;
        screen.valid()
            .allCells(0, 2)
            .color(static_cast<std::uint8_t>(n % 4))
            .item(static_cast<std::uint8_t>(n));
        screen.itemPosition(static_cast<std::uint8_t>(edge ? 248 : (n * 37) % 240),
                            static_cast<std::uint8_t>(edge ? 170 : (n * 23) % 160));
    }
    quest.dmap(0).map(0).type(1).color(1).name("Items");
    quest.dmap(1).map(0).type(1).color(2).name("Items again");
    return quest;
}

}  // namespace cartolux::test
