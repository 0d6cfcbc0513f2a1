/*
 * Writes every table of a quest export through the builder, with record contents computed from
 * loop indices, so that a wild or sound quest is the same on each run; only noise and damage draw
 * from a generator. Builders share the tile and palette fillers and one cycle of door values. The
 * other half works on finished exports: one function drives the list and grid readers and tallies
 * their results, another finds where the tables lie in the raw bytes and strikes a copy there.
 * That damage leans on the counts the sound quest sets, so the two must change together.
 */
#include "tests/hardening/HardeningQuests.h"

#include "quest/SelectionModel.h"

namespace cartolux::hardening {

namespace {

// Pixel (x, y) of tile t is ((x ^ y) + t) & 15, so a test can work out any pixel by itself: tile 1
// at (15, 15) gives (0 + 1) & 15 = 1, the value the guard page test expects in the file's last
// tile.
void fillTiles(QuestBuilder& quest, int count) {
    for (int t = 0; t < count; ++t)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                quest.tile(t).pixel(x, y, static_cast<std::uint8_t>((x ^ y) + t) & 15);
}

void fillPalettes(QuestBuilder& quest) {
    for (int c = 0; c < 16; ++c) {
        // Runs from 3 for colour 0 to 63 for colour 15, so no component written here exceeds 63.
        const auto v = static_cast<std::uint8_t>(4 * c + 3);
        for (int cset = 0; cset < 15; ++cset)
            quest.mainCSet(cset).colour(c, v, static_cast<std::uint8_t>(cset * 4), 63);
        for (int cset = 0; cset < 4; ++cset) {
            quest.levelCSet(0, cset).colour(c, 63, v, 0);
            quest.levelCSet(7, cset).colour(c, 0, 63, v);
        }
    }
    quest.levelPaletteName(0, "Zero");
    quest.levelPaletteName(7, "A name of 17 bytes");  // cut to its field, no NUL
}

// Every door value that draws something, some that do not, in a cycle.
constexpr std::uint8_t kDoorValues[] = {0, 1, 2, 3, 4, 6, 8, 10, 14, 15, 255};

}  // namespace

// Draws 1024 numbers from the caller's generator, one for each pixel, before any screen is filled.
// The caller fills the screens it wants with fillWithNoise.
QuestBuilder noiseQuest(std::uint8_t maps, std::mt19937& random) {
    QuestBuilder quest;
    quest.mapCount(maps).comboCount(4).tileCount(4);
    for (int t = 0; t < 4; ++t)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                quest.tile(t).pixel(x, y, static_cast<std::uint8_t>(random() % 16));
    for (int c = 0; c < 4; ++c) quest.combo(c).tile(static_cast<std::uint16_t>(c));
    return quest;
}

// Combos are drawn from 0 to 3, which fits the four combos of noiseQuest; a quest with fewer would
// get references past its table. Csets run from 0 to 14.
void fillWithNoise(builder::MapScreenWriter screen, std::mt19937& random) {
    screen.valid();
    for (int cell = 0; cell < 176; ++cell)
        screen.cell(cell, static_cast<std::uint16_t>(random() % 4),
                    static_cast<std::uint8_t>(random() % 15));
}

// The loops below stay inside the counts of `shape`, so only the values stored in the records
// point outside. With a count of 0 even a reference to record 0 is past its table.
QuestBuilder wildQuest(const WildShape& shape) {
    QuestBuilder quest;
    const int maps = shape.maps, combos = shape.combos, tiles = shape.tiles,
              sets = shape.doorComboSets;
    quest.leadRecordCount(1).doorComboSetCount(shape.doorComboSets).mapCount(shape.maps);
    quest.comboCount(shape.combos).tileCount(shape.tiles);
    fillTiles(quest, tiles);
    fillPalettes(quest);

    const auto lastMap = static_cast<std::uint8_t>(maps > 0 ? maps - 1 : 0);
    // Seven DMaps are filled here, 0 to 5 and 255, and the guard page test expects exactly seven
    // in the list. A DMap counts maps from 0, so DMap 1, on map `maps`, is just past the last one.
    quest.dmap(0).map(0).type(0).xOffset(-3).allScreenBits(0x5A).color(7).name("Dungeon");
    quest.dmap(1).map(static_cast<std::uint8_t>(maps)).type(1).name("Past the maps");
    quest.dmap(2).map(255).type(2).allScreenBits(0xFF).name("Map 255");
    quest.dmap(3).map(lastMap).type(3).xOffset(127).color(255).name("Window right of the grid");
    quest.dmap(4).map(lastMap).type(4).xOffset(-128).allScreenBits(0xFF).name(
        "Window left of the grid");
    quest.dmap(5).map(lastMap).type(0).xOffset(12).allScreenBits(0xFF).color(0).name("Last map");
    quest.dmap(255).map(lastMap).type(0xFF).fill('D', 16,
                                                 204);  // a name without a NUL, the last DMap

    // Combos whose tile lies inside the tiles, just past them, far past them.
    for (int c = 0; c < combos; ++c) {
        // Cycles through three cases: with 3 tiles, combos 0 to 4 get tiles 0, 3, 65535, 0 and 3.
        // The inner check avoids a remainder by zero when there are no tiles.
        const int tile = c % 3 == 0 ? c % (tiles > 0 ? tiles : 1) : c % 3 == 1 ? tiles : 0xFFFF;
        quest.combo(c)
            .tile(static_cast<std::uint16_t>(tile))
            .flip(static_cast<std::uint8_t>(c))
            .csetFlags(static_cast<std::uint8_t>(0x1F * c));
    }
    // Items 1, 2 and 3 name the first tile, the one just past the count and one far past it; item
    // 255 names the last tile. The screens below place items 0 to 3 and 255 in turn.
    quest.item(1).tile(0).flags(12).cset(0x35);
    quest.item(2).tile(static_cast<std::uint16_t>(tiles));
    quest.item(3).tile(0xFFFF);
    quest.item(255)
        .tile(static_cast<std::uint16_t>(tiles > 0 ? tiles - 1 : 0))
        .flags(0xFF)
        .cset(0xFF);

    // Door cells that name combos inside, at and past the count.
    const std::uint16_t comboChoices[] = {0,
                                          static_cast<std::uint16_t>(combos > 0 ? combos - 1 : 0),
                                          static_cast<std::uint16_t>(combos), 0xFFFF};
    for (int d = 0; d < sets; ++d) {
        auto set = quest.doorComboSet(d);
        for (int side = 0; side < 4; ++side) {
            // Sides 0 and 1 have four cells to an entry, the others six. As the index moves on by
            // one with each cell, every entry holds all four choices.
            for (int entry = 0; entry < 9; ++entry)
                for (int cell = 0; cell < (side < 2 ? 4 : 6); ++cell)
                    set.cell(side, entry, cell, comboChoices[(entry + cell + d) % 4],
                             static_cast<std::uint8_t>(cell * 40));
            // Starts at the third choice, so the first two extra cells of each side name combos at
            // the count and at 0xFFFF; a third cell, where there is one, names combo 0.
            for (int cell = 0; cell < (side < 2 ? 2 : 3); ++cell)
                set.extra(side, cell, comboChoices[(cell + 2) % 4], 0xF0);
            set.single(side, comboChoices[(side + 1) % 4], 0x1F);
        }
        set.singleFlag(static_cast<std::uint8_t>(d));
    }

    const std::uint16_t cellCombos[] = {0, 1, static_cast<std::uint16_t>(combos), 0xFFFF};
    const std::uint16_t doorSets[] = {0, static_cast<std::uint16_t>(sets), 0xFFFF};
    for (int m = 0; m < maps; ++m) {
        for (int s = 0; s < 136; ++s) {
            auto screen = quest.screen(m, s);
            // Screens 5, 16, 27 and so on to 126 are left invalid, twelve in each map, so the
            // readers meet both kinds. The colour wraps to a byte from screen 37 on.
            screen.valid(s % 11 != 5).color(static_cast<std::uint8_t>(s * 7));
            for (int cell = 0; cell < 176; ++cell)
                screen.cell(cell, cellCombos[(cell + s) % 4], static_cast<std::uint8_t>(cell + s));
            // The 11 is the length of kDoorValues and must change with it. The step of 3 gives the
            // four sides different values: screen 0 gets entries 0, 3, 6 and 9, which are 0, 3, 8
            // and 15.
            for (int side = 0; side < 4; ++side)
                screen.door(side, kDoorValues[(s + 3 * side) % 11]);
            screen.doorComboSet(doorSets[s % 3]);
            screen.item(static_cast<std::uint8_t>(s % 5 == 4 ? 255 : s % 5));
            // From 250 or 255 a tile 16 pixels wide reaches beyond 255. The two remainders differ
            // in period, so all four pairs of positions occur within six screens.
            screen.itemPosition(static_cast<std::uint8_t>(s % 2 ? 255 : 250),
                                static_cast<std::uint8_t>(s % 3 ? 255 : 170));
            // Layers count maps from 1, unlike DMaps and the builder's screen(), so the count
            // itself names the last map.
            const auto lastMapNumber = static_cast<std::uint8_t>(maps);
            screen.layer(1, lastMapNumber, 135);                      // the last record of the maps
            screen.layer(2, lastMapNumber, 136);                      // past the screens of a map
            screen.layer(3, static_cast<std::uint8_t>(maps + 1), 0);  // past the map count
            screen.layer(4, lastMapNumber, 255);                      // far past the maps
            screen.layer(5, 255, 255);
            screen.layer(6, 1,
                         static_cast<std::uint8_t>(128 + s % 8));  // screens the grid never shows
        }
    }
    return quest;
}

// damaged() relies on these counts: it strikes combos 0 to 3 and the cells of one door combo set.
QuestBuilder soundQuest() {
    QuestBuilder quest;
    quest.leadRecordCount(1).doorComboSetCount(1).mapCount(1).comboCount(4).tileCount(4);
    fillTiles(quest, 4);
    fillPalettes(quest);
    // 0x60 has two bits set and 0x40 one, so the dungeon has three screen bits in all.
    quest.dmap(0)
        .map(0)
        .type(0)
        .xOffset(2)
        .allScreenBits(0)
        .screenBits(1, 0x60)
        .screenBits(2, 0x40)
        .color(7)
        .name("Dungeon");
    quest.dmap(1).map(0).type(1).color(0).name("Overworld");
    quest.dmap(2).map(0).type(2).xOffset(-2).allScreenBits(0x81).name("Cave");
    for (int c = 0; c < 4; ++c)
        quest.combo(c)
            .tile(static_cast<std::uint16_t>(c))
            .flip(static_cast<std::uint8_t>(c))
            .csetFlags(c == 3 ? 0x1F : 0);
    quest.item(1).tile(2).flags(4).cset(3);
    for (int side = 0; side < 4; ++side) {
        for (int entry = 0; entry < 9; ++entry)
            for (int cell = 0; cell < (side < 2 ? 4 : 6); ++cell)
                quest.doorComboSet(0).cell(side, entry, cell, static_cast<std::uint16_t>(cell % 4),
                                           2);
        for (int cell = 0; cell < (side < 2 ? 2 : 3); ++cell)
            quest.doorComboSet(0).extra(side, cell, 1, 9);
        quest.doorComboSet(0).single(side, 2, 4);
    }
    for (int s = 0; s < 136; ++s) {
        auto screen = quest.screen(0, s);
        // Colours 0 and 7 are the two level numbers that fillPalettes fills.
        screen.valid()
            .color(static_cast<std::uint8_t>(s % 2 ? 7 : 0))
            .allCells(static_cast<std::uint16_t>(s % 4), static_cast<std::uint8_t>(s % 16));
        for (int side = 0; side < 4; ++side) screen.door(side, kDoorValues[(s + side) % 11]);
        screen.item(static_cast<std::uint8_t>(s % 2))
            .itemPosition(static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s));
        // Layer 3 shows the next screen, and the remainder takes screen 135 back to 0 so that the
        // reference stays inside the map.
        screen.layer(1, 1, static_cast<std::uint8_t>(128 + s % 8))
            .layer(3, 1, static_cast<std::uint8_t>((s + 1) % 136));
    }
    return quest;
}

// Computes mapCount + 262 grids: 256 DMap numbers, one with no DMap, mapCount + 4 map numbers and
// 256. An export of one map gives 263.
ReaderTally runEveryReader(const QuestExport& quest) {
    ReaderTally tally;
    tally.dmaps = dmapList(quest).size();
    tally.palettes = paletteList(quest).size();
    auto count = [&tally](const GridState& state) {
        ++tally.grids;
        for (const auto& box : state.boxes) tally.enabledBoxes += box.enabled ? 1 : 0;
    };
    for (int number = 0; number < 256; ++number)
        count(refreshGrid(quest, {SelectionMode::DMap, number, 1}));
    count(refreshGrid(quest, {SelectionMode::DMap, std::nullopt, 1}));
    // The cast keeps the comparison signed, so that the loop can start at -1.
    for (int map = -1; map <= static_cast<int>(quest.mapCount()) + 2; ++map)
        count(refreshGrid(quest, {SelectionMode::Map, std::nullopt, map}));
    // 256 would become 0 if a reader narrowed the map number to a byte.
    count(refreshGrid(quest, {SelectionMode::Map, std::nullopt, 256}));
    return tally;
}

namespace {

// Offsets of the fields that count or refer, for a sound export's layout.
struct Layout {
    // Only the first offset is fixed; the others depend on the counts before them and hold no
    // value until layoutOf sets them.
    std::size_t leadCount = 602, doorSetCount, doorSets, dmaps, items, maps, comboCount, combos,
                tileCount, tiles, end;
};

// Reads without bounds checks, so it needs a whole export. Each offset builds on the one before:
// with the counts of soundQuest the door set count is at 604 + 108 = 712, the sets at 714, the
// DMaps at 714 + 638 = 1352, the items at 58088 and the maps at 62184.
Layout layoutOf(const Bytes& bytes) {
    auto u16 = [&bytes](std::size_t at) {
        return static_cast<std::size_t>(bytes[at] | (bytes[at + 1] << 8));
    };
    Layout l;
    l.doorSetCount = 604 + 108 * u16(602);
    l.doorSets = l.doorSetCount + 2;
    l.dmaps = l.doorSets + 638 * u16(l.doorSetCount);
    // 52224 is 256 DMaps of 204 bytes, the stride damaged() uses.
    l.items = l.dmaps + 52224 + 4512;
    l.maps = l.items + 2048 + 2048;
    // 190400 is 136 screens of 1400 bytes.
    l.comboCount = l.maps + 190400 * bytes[39];
    l.combos = l.comboCount + 2;
    l.tileCount = l.combos + 24 * u16(l.comboCount) + 166256;
    l.tiles = l.tileCount + 2;
    l.end = bytes.size();
    return l;
}

}  // namespace

// The damage follows from the order of the draws, so adding or moving one changes what every seed
// gives. The distributions belong to the standard library, and another library may turn the same
// seed into other damage.
Damage damaged(const Bytes& sound, std::uint32_t seed) {
    std::mt19937 random(seed);
    // Gives a number from 0 to n - 1. For n = 0, as after a cut to nothing, n - 1 would wrap to
    // the largest size, so 0 is returned and poke then drops the hit.
    auto below = [&random](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    auto byte = [&random]() {
        // Extremes more often than chance would give them.
        static constexpr std::uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0x87, 0x88, 0xFE, 0xFF};
        // 0x87 is 135, the last screen of a map, and 0x88 is 136, the first past it.
        return std::uniform_int_distribution<int>(0, 1)(random)
                   ? kEdges[std::uniform_int_distribution<int>(0, 7)(random)]
                   : static_cast<std::uint8_t>(random());
    };
    // Taken from the sound bytes, not the copy: an earlier hit may have cut the copy or changed a
    // count, and the offsets must still be those of the real tables.
    const Layout l = layoutOf(sound);
    Damage damage{sound, {}};
    Bytes& b = damage.bytes;
    auto poke = [&](std::size_t at, const char* what) {
        // A cut may have removed the target. Such a hit changes nothing and leaves no trace.
        if (at >= b.size()) return;
        b[at] = byte();
        damage.what +=
            std::string(what) + "@" + std::to_string(at) + "=" + std::to_string(b[at]) + " ";
    };
    const std::size_t screens = 136 * static_cast<std::size_t>(sound[39]);
    const int hits = 1 + static_cast<int>(below(4));
    for (int hit = 0; hit < hits; ++hit) {
        const std::size_t screen = l.maps + 1400 * below(screens);
        switch (below(9)) {
            case 0: {  // a cut
                // At most the size less one, so a cut takes at least one byte unless none is left.
                const std::size_t length = below(b.size());
                b.resize(length);
                damage.what += "cut to " + std::to_string(length) + " ";
                break;
            }
            case 1: {  // a count, or the map count, or the version
                // Both bytes of each 16-bit count are listed, so that either half can be struck
                // alone. Offset 39 is the map count that layoutOf reads.
                const std::size_t counts[] = {l.leadCount,
                                              l.leadCount + 1,
                                              l.doorSetCount,
                                              l.doorSetCount + 1,
                                              39,
                                              l.comboCount,
                                              l.comboCount + 1,
                                              l.tileCount,
                                              l.tileCount + 1,
                                              32,
                                              33,
                                              245};
                poke(counts[below(std::size(counts))], "count");
                break;
            }
            case 2:  // a cell's combo or cset
                // The cells' combos take 352 bytes from 696 on, two for each, and their csets the
                // next 176.
                poke(screen + 696 + below(2 * 176 + 176), "cell");
                break;
            case 3: {  // a screen's references: flags, item, door combo set, item position, colour,
                       // doors, layers
                const std::size_t fields[] = {0,  5,  8,  9,  14, 15, 16, 18, 19, 20, 21, 65,
                                              66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76};
                poke(screen + fields[below(std::size(fields))], "screen");
                break;
            }
            case 4:  // a DMap's map, level, offset, colour, type, screen bits
                poke(l.dmaps + 204 * below(8) + below(16), "dmap");
                break;
            case 5:  // a combo's tile, flip, cset flags
                poke(l.combos + 24 * below(4) + below(6), "combo");
                break;
            case 6:  // an item's tile, flags, cset
                poke(l.items + 8 * below(4) + below(4), "item");
                break;
            case 7:  // a door combo set's cells
                // Skips the first 22 of the set's 638 bytes and covers the other 616, up to the
                // byte before the DMaps.
                poke(l.doorSets + 22 + below(616), "doors");
                break;
            default:  // anywhere
                poke(below(b.size()), "byte");
                break;
        }
    }
    return damage;
}

}  // namespace cartolux::hardening
