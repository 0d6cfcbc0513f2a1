// Writes the exports that the atlas's folder and browser checks open, into
// the folder given as the only argument:
//   odd-names.qsu  DMaps whose names hold markup, quotes, Latin-1 bytes and
//                  characters a file name cannot, or only spaces
//   no-dmaps.qsu   two maps and no listed DMap
//   empty.qsu      no map at all
//   many-dmaps.qsu 140 DMaps with long names, 39 of them drawing nothing
//   wide.qsu       one overworld row of 16 screens, the widest picture
//   what-where.qsu a dungeon with every door value the renderer draws and one
//                  it does not, an item on most screens, overlay layers from
//                  its own and another map; an overworld DMap of the same map
//   many-items.qsu 60 items with pictures in every mirroring and cset, two
//                  without, on screens of several palettes
//   compare-old.qsu, compare-new.qsu
//                  two versions that differ in known ways, for --compare

#include <cstdio>
#include <string>

#include "tests/atlas/CompareQuests.h"
#include "tests/atlas/ManyItemsQuest.h"
#include "tests/atlas/WhatWhereQuest.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace {

using cartolux::builder::QuestBuilder;

// Map `map` with the given screens valid, their cells in plain colours.
void plainScreens(QuestBuilder& quest, int map, std::initializer_list<int> screens) {
    for (const int s : screens)
        quest.screen(map, s).valid().allCells(static_cast<std::uint16_t>(s % 2), 2);
}

QuestBuilder withTiles(std::uint8_t maps) {
    QuestBuilder quest;
    quest.mapCount(maps).comboCount(2).tileCount(2);
    quest.tile(0).fillColour(3);
    quest.tile(1).fillColour(9);
    quest.combo(0).tile(0);
    quest.combo(1).tile(1);
    for (int c = 0; c < 16; ++c)
        quest.mainCSet(2).colour(c, static_cast<std::uint8_t>(4 * c), 40,
                                 static_cast<std::uint8_t>(63 - 4 * c));
    return quest;
}

QuestBuilder oddNames() {
    QuestBuilder quest = withTiles(1);
    plainScreens(quest, 0, {0, 1, 16, 17});
    quest.dmap(0).map(0).type(1).name("<img src=x onerror=alert(1)> & \"quotes\"");
    quest.dmap(1).map(0).type(0).xOffset(0).allScreenBits(0xC0).name(
        "Caf\xE9 / Nord\\S\xFC"
        "d?");
    quest.dmap(2).map(0).type(2).level(1).allScreenBits(0x80).name("   ");
    return quest;
}

QuestBuilder noDMaps() {
    QuestBuilder quest = withTiles(2);
    plainScreens(quest, 0, {0, 1, 2});
    plainScreens(quest, 1, {17});
    return quest;
}

QuestBuilder manyDMaps() {
    QuestBuilder quest = withTiles(1);
    plainScreens(quest, 0, {0, 1, 16, 17});
    for (int d = 0; d < 140; ++d) {
        const std::string name = "A long name for DMap number " + std::to_string(d) +
                                 " of the many in this generated quest";
        // Every eleventh from the start, and two after it: a dungeon whose
        // window holds no screen, so it draws nothing.
        if (d % 11 < 3 && d / 11 < 13)
            quest.dmap(d).map(0).type(0).xOffset(8).name(name);
        else
            quest.dmap(d).map(0).type(1).name(name);
    }
    return quest;
}

QuestBuilder wide() {
    QuestBuilder quest = withTiles(1);
    plainScreens(quest, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    quest.dmap(0).map(0).type(1).name("Wide");
    return quest;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: atlas_write_quests FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const bool written = oddNames().writeTo(folder + "odd-names.qsu") &&
                         noDMaps().writeTo(folder + "no-dmaps.qsu") &&
                         QuestBuilder().writeTo(folder + "empty.qsu") &&
                         manyDMaps().writeTo(folder + "many-dmaps.qsu") &&
                         wide().writeTo(folder + "wide.qsu") &&
                         cartolux::test::whatWhereQuest().writeTo(folder + "what-where.qsu") &&
                         cartolux::test::manyItemsQuest().writeTo(folder + "many-items.qsu") &&
                         cartolux::test::diffBaseQuest().writeTo(folder + "compare-old.qsu") &&
                         cartolux::test::compareNewQuest().writeTo(folder + "compare-new.qsu");
    return written ? 0 : 1;
}
