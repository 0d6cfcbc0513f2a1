/*
 * Turns the fuzzer's bytes into an export and a picture request that fit each other. openRecipe
 * takes the counts and a block of screens into a Shape, the add functions spend the next bytes on
 * records sized by it, and contentOf spends the last ones on the request. They share one
 * ByteReader, so the order of the calls decides which byte feeds which field. Input that runs out
 * reads as zeros, so a short input still gives a complete export.
 */
#include "fuzz/QuestRecipe.h"

#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::fuzzing {

namespace {

using builder::QuestBuilder;

// What the records and the request must agree on. openRecipe fills it except for dmapNumbers,
// which addDMaps writes and contentOf reads.
struct Shape {
    int maps, doorSets, combos, tiles;
    int dmapNumbers[3];
    int firstRow, firstColumn, rows, columns;
};

void addTiles(ByteReader& r, QuestBuilder& quest, const Shape& shape) {
    for (int t = 0; t < shape.tiles; ++t) {
        // Bits 0-2 of the pattern step the colour along x and bits 3-5 along y: with pattern 10
        // and base 5, pixel (1, 1) is (5 + 2 + 1) % 16 = 8.
        const std::uint8_t pattern = r.u8();
        const int base = r.u8();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                quest.tile(t).pixel(x, y,
                                    static_cast<std::uint8_t>(
                                        (base + x * (pattern & 7) + y * (pattern >> 3 & 7)) % 16));
    }
}

void addCombosAndColours(ByteReader& r, QuestBuilder& quest, const Shape& shape) {
    // The modulus is two more than the tile count, so with 4 tiles the numbers 4 and 5 occur too
    // and point past the table. Items, door combos and screen cells get such references the same
    // way.
    for (int c = 0; c < shape.combos; ++c)
        quest.combo(c)
            .tile(static_cast<std::uint16_t>(r.u8() % (shape.tiles + 2)))
            .flip(r.u8())
            .csetFlags(r.u8());
    // The step is read after each cset, so 4 to 15 csets are written and the skipped ones keep the
    // builder's initial colours.
    for (int cset = 0; cset < 15; cset += 1 + r.u8() % 4) {
        const std::uint8_t seed = r.u8();
        for (int c = 0; c < 16; ++c)
            quest.mainCSet(cset).colour(c, static_cast<std::uint8_t>(seed * c), seed,
                                        static_cast<std::uint8_t>(c * 4));
    }
    for (int palette = 0; palette < 3; ++palette) {
        const std::uint8_t seed = r.u8();
        if (seed & 1) continue;  // an all-zero palette is not listed
        for (int cset = 0; cset < 13; cset += 3)
            for (int c = 0; c < 16; ++c)
                quest.levelCSet(palette, cset).colour(c, seed, static_cast<std::uint8_t>(c * 3), 9);
    }
    for (int item = 0; item < 3; ++item)
        quest.item(item)
            .tile(static_cast<std::uint16_t>(r.u8() % (shape.tiles + 2)))
            .flags(r.u8())
            .cset(r.u8());
    for (int set = 0; set < shape.doorSets; ++set) {
        auto doors = quest.doorComboSet(set);
        doors.singleFlag(r.u8());
        for (int side = 0; side < 4; ++side) {
            const auto combo = static_cast<std::uint16_t>(r.u8() % (shape.combos + 2));
            doors.single(side, combo, r.u8());
            // Each cell picks its own entry, so a side's cells are spread over the nine entries.
            for (int cell = 0; cell < (side < 2 ? 4 : 6); ++cell)
                doors.cell(side, r.u8() % 9, cell, combo, r.u8());
        }
    }
}

void addDMaps(ByteReader& r, QuestBuilder& quest, Shape& shape) {
    for (int d = 0; d < 3; ++d) {
        // Numbers may repeat; the later record then overwrites the earlier one, and both places in
        // dmapNumbers name it.
        const int number = r.u8();
        shape.dmapNumbers[d] = number;
        quest.dmap(number)
            .map(static_cast<std::uint8_t>(r.u8() % (shape.maps + 1)))
            .type(r.u8())
            .xOffset(static_cast<std::int8_t>(r.within(-16, 16)))
            .allScreenBits(r.u8())
            .color(r.u8())
            .level(r.u8())
            .name(d == 0 ? "First" : "Other");
    }
}

void addScreen(ByteReader& r, QuestBuilder& quest, const Shape& shape, int map, int s) {
    auto screen = quest.screen(map, s);
    screen.flags(r.u8()).color(r.u8()).item(static_cast<std::uint8_t>(r.u8() % 4));
    screen.doorComboSet(static_cast<std::uint16_t>(r.u8() % (shape.doorSets + 2)));
    screen.itemPosition(r.u8(), r.u8());
    for (int side = 0; side < 4; ++side) screen.door(side, r.u8());
    // The map byte runs from 0, which means no overlay, to one past the map count.
    for (int k = 1; k <= 6; ++k)
        screen.layer(k, static_cast<std::uint8_t>(r.u8() % (shape.maps + 2)), r.u8());
    const int base = r.u8(), stride = r.u8(), csetBase = r.u8();
    // With base 3, stride 2 and 4 combos, cell 5 gets combo 13 % 6 = 1. The cset byte rises by one
    // with each row of 16 cells.
    for (int cell = 0; cell < 176; ++cell)
        screen.cell(cell, static_cast<std::uint16_t>((base + cell * stride) % (shape.combos + 2)),
                    static_cast<std::uint8_t>(csetBase + cell / 16));
}

// Reads its bytes after all the records, so where they lie in the input depends on the counts.
// Screens outside the block keep the state a new PictureContent gives them.
PictureContent contentOf(ByteReader& r, const Shape& shape) {
    PictureContent content;
    const std::uint8_t switches = r.u8();
    content.mode = (switches & 1) != 0 ? PictureMode::Map : PictureMode::DMap;
    const bool ownPalette = (switches & 2) == 0;
    content.passes.doors = (switches & 4) != 0;
    content.passes.items = (switches & 8) != 0;
    const std::uint8_t layers = r.u8();
    for (std::size_t k = 0; k < content.passes.layers.size(); ++k)
        content.passes.layers[k] = ((layers >> k) & 1) != 0;
    // The lists' entries are taken from what the recipe wrote: scanning all
    // 256 DMaps and palettes for them would cost more than the render.
    const std::uint8_t dmap = r.u8();
    if (dmap != 0xFF) content.dmap = shape.dmapNumbers[dmap % 3];
    content.map = r.within(1, shape.maps + 1);
    const std::uint8_t palette = r.u8();
    if (ownPalette) {
        content.palette = PaletteSource::Own;
    } else if (palette % 5 == 4) {
        content.palette = PaletteSource::Main;
    } else {
        // Palette 3 is one addCombosAndColours never writes: byte 7 gives 7 % 5 = 2, so a level
        // palette, and 7 % 4 = 3.
        content.palette = PaletteSource::Level;
        content.levelPalette = palette % 4;
    }
    // Each row takes two bits even when the block is one column wide; in a 2 x 2 block the value 2
    // leaves out the top right screen.
    const std::uint8_t leftOut = r.u8();
    for (int row = 0; row < shape.rows; ++row)
        for (int column = 0; column < shape.columns; ++column)
            content.screens[static_cast<std::size_t>(16 * (shape.firstRow + row) +
                                                     shape.firstColumn + column)] =
                ((leftOut >> (2 * row + column)) & 1) == 0;
    return content;
}

}  // namespace

PictureContent openRecipe(const std::uint8_t* data, std::size_t size, QuestExport& opened) {
    ByteReader r(data, size);
    const std::uint8_t counts = r.u8();
    // Counts 0x0B gives two maps, one door set and, from bit 3, two columns. The braces evaluate
    // in order, so the combo count is read before the tile count.
    Shape shape{
        1 + (counts & 1), (counts >> 1) & 3, r.within(1, 12), r.within(1, 8), {}, 0, 0, 1, 1};
    const std::uint8_t block = r.u8();
    shape.firstRow = block & 7;
    shape.firstColumn = (block >> 3) & 15;
    // Keeps the block inside the 8 x 16 grid: block 0x87 asks for two rows from row 7 and gets
    // one.
    shape.rows = std::min(1 + (block >> 7), 8 - shape.firstRow);
    shape.columns = std::min(1 + (counts >> 3 & 1), 16 - shape.firstColumn);

    // One builder and one buffer for every run, reset to a new builder's
    // state each time: their storage is kept, so a run allocates nothing
    // large (which costs more than the render under the sanitizers).
    static const QuestBuilder fresh;
    static QuestBuilder quest;
    static builder::Bytes bytes;
    quest = fresh;
    quest.doorComboSetCount(static_cast<std::uint16_t>(shape.doorSets))
        .mapCount(static_cast<std::uint8_t>(shape.maps))
        .comboCount(static_cast<std::uint16_t>(shape.combos))
        .tileCount(static_cast<std::uint16_t>(shape.tiles));
    addTiles(r, quest, shape);
    addCombosAndColours(r, quest, shape);
    addDMaps(r, quest, shape);
    // Every map gets the same block of screens, and the rest stay as the fresh builder has them.
    for (int map = 0; map < shape.maps; ++map)
        for (int row = 0; row < shape.rows; ++row)
            for (int column = 0; column < shape.columns; ++column)
                addScreen(r, quest, shape, map,
                          16 * (shape.firstRow + row) + shape.firstColumn + column);
    quest.bytesInto(bytes);

    // A refusal is a finding here, not an input to skip as in FuzzRender, and contentOf runs only
    // once the export is open.
    if (!opened.openBytes(bytes.data(), bytes.size(), "recipe.qsu").accepted())
        finding("an export built by the quest builder does not open");
    return contentOf(r, shape);
}

}  // namespace cartolux::fuzzing
