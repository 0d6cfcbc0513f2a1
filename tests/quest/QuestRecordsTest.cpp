/*
 * Writes known values into an in-memory export through QuestBuilder, opens its bytes with
 * QuestExport, and compares what the record readers return with what was written. recordsQuest
 * supplies the values for the broad field test, and OddlyPlacedExport opens them at a shifted
 * address. Smaller tests cover the header, names without a terminating NUL, and the free functions
 * that read text, DMap types and hex digits. Expected values repeat the builder's formulas, so a
 * change to a formula in recordsQuest needs the same change in the assertions.
 */
#include <gtest/gtest.h>

#include <string>

#include "quest/QuestExport.h"
#include "quest/QuestRecords.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux {
namespace {

using builder::Bytes;
using builder::QuestBuilder;

// Opens the export from an odd address, so that no 16-bit field is aligned.
class OddlyPlacedExport {
  public:
    // Allocates one byte more than the export needs and copies the export in from index 1, so
    // every even offset in it lands on an odd address. The size passed on is that of the export,
    // without the spare byte.
    explicit OddlyPlacedExport(const QuestBuilder& builder) {
        const Bytes bytes = builder.bytes();
        storage_.assign(bytes.size() + 1, 0);
        std::copy(bytes.begin(), bytes.end(), storage_.begin() + 1);
        result_ = quest_.openBytes(storage_.data() + 1, bytes.size(), "odd.qsu");
    }
    const QuestExport& quest() const { return quest_; }
    const OpenResult& result() const { return result_; }

  private:
    // Declared before quest_, so it is destroyed after it: members go in reverse order, and the
    // bytes outlast the export opened on them.
    Bytes storage_;
    QuestExport quest_;
    OpenResult result_;
};

// A different value in every interpreted field and its neighbours, each
// 16-bit field with distinct low and high bytes.
QuestBuilder recordsQuest() {
    QuestBuilder quest;
    // The counts make the indexes used below the last ones of their kind: map 1 of 2, combo 2 of
    // 3, tile 1 of 2, door combo set 1 of 2. An error in the record size therefore shows up in the
    // offset.
    quest.doorComboSetCount(2).mapCount(2).comboCount(3).tileCount(2);

    auto dmap = quest.dmap(7);
    // The fill has to come before the setters, or it would wipe them out. Bytes that no setter
    // touches stay 0x5A, so a read from a wrong offset tends to give a value no assertion expects.
    dmap.fill(0x5A, 0, 204);
    dmap.map(0x11).level(0x22).xOffset(-3).color(0x44).type(0x87).name("Hall");
    for (int row = 0; row < 8; ++row) dmap.screenBits(row, static_cast<std::uint8_t>(0x80 >> row));

    auto screen = quest.screen(1, 135);
    screen.fill(0x5A, 0, 1400);
    screen.flags(0xA1).item(0x05).doorComboSet(0x0908).itemPosition(0x0E, 0x0F).color(0x10);
    for (int side = 0; side < 4; ++side) screen.door(side, static_cast<std::uint8_t>(0x20 + side));
    // The builder numbers layers from 1 and the reader from 0: layer 1 is written as 0x31 and 0x41
    // and read back as entry 0.
    for (int k = 1; k <= 6; ++k)
        screen.layer(k, static_cast<std::uint8_t>(0x30 + k), static_cast<std::uint8_t>(0x40 + k));
    // The high byte is the cell and the low byte the cell plus one, so cell 1 holds 0x0102 and
    // cell 175 holds 0xAFB0. Swapped bytes or a neighbour's value cannot match. The csets fall
    // from 0xF0 to 0x41 and are distinct too.
    for (int cell = 0; cell < 176; ++cell)
        screen.cell(cell, static_cast<std::uint16_t>(0x0100 * (cell % 200) + cell + 1),
                    static_cast<std::uint8_t>(0xF0 - cell));

    quest.combo(2).fill(0x5A, 0, 24);
    quest.combo(2).tile(0x0201).flip(0x03).csetFlags(0xF8);

    auto tile = quest.tile(1);
    // The factor 3 tells the axes apart: pixel (1,0) is 1 but pixel (0,1) is 3. The mask keeps
    // values within four bits, so (15,1) gives 18 & 15 = 2.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) tile.pixel(x, y, static_cast<std::uint8_t>((x + 3 * y) & 15));

    quest.item(255).fill(0x5A, 0, 8);
    quest.item(255).tile(0x0C0B).flags(0x0C).cset(0x3D);

    auto doors = quest.doorComboSet(1);
    doors.fill(0x5A, 0, 638);
    for (int side = 0; side < 4; ++side) {
        // Sides 0 and 1 have four cells per entry, sides 2 and 3 have six. Side 2, entry 8, cell 5
        // gets combo 0x3805 and cset 0x80 + 48 + 5 = 0xB5. Within a side the cset part reaches at
        // most 53, below the step of 0x40, so cells of different sides do not share a cset.
        const int cells = side < 2 ? 4 : 6;
        for (int entry = 0; entry < 9; ++entry)
            for (int cell = 0; cell < cells; ++cell)
                doors.cell(side, entry, cell,
                           static_cast<std::uint16_t>(0x1000 * (side + 1) + 0x0100 * entry + cell),
                           static_cast<std::uint8_t>(0x40 * side + 6 * entry + cell));
        for (int cell = 0; cell < (side < 2 ? 2 : 3); ++cell)
            doors.extra(side, cell, static_cast<std::uint16_t>(0xE000 + 0x100 * side + cell),
                        static_cast<std::uint8_t>(0xE0 + 4 * side + cell));
        doors.single(side, static_cast<std::uint16_t>(0xD000 + side),
                     static_cast<std::uint8_t>(0xD0 + side));
    }
    doors.singleFlag(0x77);

    quest.mainCSet(14).colour(15, 1, 2, 3).colour(0, 4, 5, 6);
    quest.levelCSet(3, 12).colour(7, 60, 61, 62);
    return quest;
}

TEST(QuestRecords, EveryFieldIsReadAtItsOffsetWhateverTheAlignment) {
    OddlyPlacedExport placed(recordsQuest());
    // A fatal assertion, because the optional records below are dereferenced without a further
    // test.
    ASSERT_EQ(placed.result().outcome, OpenOutcome::Accepted);
    const QuestExport& quest = placed.quest();

    const DMapRecord dmap = quest.dmap(7);
    EXPECT_EQ(dmap.map(), 0x11);
    EXPECT_EQ(dmap.level(), 0x22);
    // Reads back as -3 only if the byte is taken as signed; unsigned it would be 253.
    EXPECT_EQ(dmap.xOffset(), -3);
    EXPECT_EQ(dmap.color(), 0x44);
    EXPECT_EQ(dmap.type(), 0x87);
    for (int row = 0; row < 8; ++row) EXPECT_EQ(dmap.screenBits(row), 0x80 >> row);
    // The fill had put 0x5A, the letter Z, in the whole field, so the text ends after four letters
    // only if the builder's name() also writes a NUL.
    EXPECT_EQ(dmap.name(), "Hall");

    // Screens, combos, tiles and door combo sets have a count in the export, so their readers
    // return something to dereference. DMaps and items come back directly.
    const MapScreen screen = *quest.screen(1, 135);
    EXPECT_EQ(screen.flags(), 0xA1);
    EXPECT_TRUE(screen.isValid());
    EXPECT_EQ(screen.item(), 0x05);
    EXPECT_EQ(screen.doorComboSet(), 0x0908);
    EXPECT_EQ(screen.itemX(), 0x0E);
    EXPECT_EQ(screen.itemY(), 0x0F);
    EXPECT_EQ(screen.color(), 0x10);
    for (int side = 0; side < 4; ++side) EXPECT_EQ(screen.door(side), 0x20 + side);
    for (int entry = 0; entry < 6; ++entry) {
        EXPECT_EQ(screen.layerMap(entry), 0x31 + entry);
        EXPECT_EQ(screen.layerScreen(entry), 0x41 + entry);
    }
    for (int cell = 0; cell < 176; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(screen.combo(cell), 0x0100 * (cell % 200) + cell + 1);
        EXPECT_EQ(screen.cset(cell), 0xF0 - cell);
    }
    // Screen 134 was given no flags. Screen 135 is valid through bit 0 of 0xA1.
    EXPECT_FALSE(quest.screen(1, 134)->isValid());

    const ComboRecord combo = *quest.combo(2);
    EXPECT_EQ(combo.tile(), 0x0201);
    EXPECT_EQ(combo.flip(), 0x03);
    EXPECT_EQ(combo.csetFlags(), 0xF8);

    const Tile tile = *quest.tile(1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(tile.pixel(x, y), (x + 3 * y) & 15) << x << "," << y;

    const ItemRecord item = quest.item(255);
    EXPECT_EQ(item.tile(), 0x0C0B);
    EXPECT_EQ(item.flags(), 0x0C);
    EXPECT_EQ(item.cset(), 0x3D);

    const DoorComboSet doors = *quest.doorComboSet(1);
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(::testing::Message() << "side " << side);
        // Compared with literal sizes first, since the same function bounds the loop below and a
        // value too small would silently skip cells.
        EXPECT_EQ(DoorComboSet::cellsOnSide(side), side < 2 ? 4 : 6);
        for (int entry = 0; entry < 9; ++entry)
            for (int cell = 0; cell < DoorComboSet::cellsOnSide(side); ++cell) {
                EXPECT_EQ(doors.combo(side, entry, cell),
                          0x1000 * (side + 1) + 0x0100 * entry + cell);
                EXPECT_EQ(doors.cset(side, entry, cell), 0x40 * side + 6 * entry + cell);
            }
        for (int cell = 0; cell < DoorComboSet::extraCells(side); ++cell) {
            EXPECT_EQ(doors.extraCombo(side, cell), 0xE000 + 0x100 * side + cell);
            EXPECT_EQ(doors.extraCSet(side, cell), 0xE0 + 4 * side + cell);
        }
        EXPECT_EQ(doors.singleCombo(side), 0xD000 + side);
        EXPECT_EQ(doors.singleCSet(side), 0xD0 + side);
    }
    EXPECT_EQ(doors.singleFlag(), 0x77);

    const PaletteBlock palettes = quest.palettes();
    const Rgb6 last = palettes.mainCSet(14).colour(15);
    EXPECT_EQ(last.red, 1);
    EXPECT_EQ(last.green, 2);
    EXPECT_EQ(last.blue, 3);
    EXPECT_EQ(palettes.mainCSet(14).colour(0).red, 4);
    const Rgb6 level = palettes.levelPalette(3).levelCSet(12).colour(7);
    EXPECT_EQ(level.red, 60);
    EXPECT_EQ(level.green, 61);
    EXPECT_EQ(level.blue, 62);
}

TEST(QuestRecords, HeaderFieldsAreReadWhereTheyLie) {
    QuestBuilder builder;
    builder.mapCount(1);
    // Runs before version() and build(), which write their own bytes over it. The map count byte
    // is restored by hand afterwards.
    std::fill(builder.header.begin(), builder.header.end(), 0x5A);  // every other byte
    builder.version(0x0192).build(182);
    builder.header[39] = 1;  // the map count, overwritten by the fill
    OddlyPlacedExport placed(builder);
    ASSERT_EQ(placed.result().outcome, OpenOutcome::Accepted);
    EXPECT_EQ(placed.quest().header().version(), 0x0192);
    EXPECT_EQ(placed.quest().header().build(), 182);
    EXPECT_EQ(placed.quest().header().mapCount(), 1);
    EXPECT_EQ(placed.quest().mapCount(), 1u);
}

TEST(QuestRecords, NamesThatFillTheirFieldEndWithIt) {
    QuestBuilder builder;
    // As long as the field itself, which leaves no room for a NUL, so the reader has to stop by
    // length. Running on from DMap 0 would append the x bytes of DMap 1, and from palette name 0
    // the text "second".
    const std::string dmapName(188, 'D');
    const std::string paletteName(17, 'P');
    builder.dmap(0).name(dmapName);
    builder.dmap(1).fill('x', 0, 204);  // the next record holds no NUL either
    builder.dmap(255).name(dmapName);
    // DMap 255 has no DMap after it, so the bytes that follow the DMaps are made non-zero to
    // expose an overrun there.
    std::fill(builder.afterDMaps.begin(), builder.afterDMaps.end(), 'y');
    builder.levelPaletteName(0, paletteName).levelPaletteName(1, "second");
    builder.levelPaletteName(255, paletteName);
    builder.tileCount(1);
    std::fill(builder.tiles.begin(), builder.tiles.end(), 'z');
    const Bytes bytes = builder.bytes();
    QuestExport quest;
    ASSERT_TRUE(quest.openBytes(bytes.data(), bytes.size(), "n.qsu").accepted());
    EXPECT_EQ(quest.dmap(0).name(), dmapName);
    EXPECT_EQ(quest.dmap(255).name(), dmapName);
    EXPECT_EQ(quest.palettes().name(0), paletteName);
    EXPECT_EQ(quest.palettes().name(1), "second");
    EXPECT_EQ(quest.palettes().name(255), paletteName);
    EXPECT_EQ(quest.palettes().name(2), "");
}

// The text ends at the NUL or at the given length, whichever comes first. Starting on the NUL
// gives an empty string, and the last case ends at the array's end without meeting one.
TEST(QuestRecords, FieldTextEndsAtTheFirstNul) {
    const std::uint8_t bytes[] = {'a', 'b', 0, 'c', 'd'};
    EXPECT_EQ(fieldText(bytes, 5), "ab");
    EXPECT_EQ(fieldText(bytes, 1), "a");
    EXPECT_EQ(fieldText(bytes + 2, 3), "");
    EXPECT_EQ(fieldText(bytes + 3, 2), "cd");
}

// Each rule reads its own bits of a DMap's type: the kind two, the grid's
// kind three, the grid's whole-window proposal one.
TEST(QuestRecords, DMapTypeReadersReadTheirOwnBits) {
    // Type 5 shows the three readings apart: 5 & 3 = 1 is Overworld, 5 & 7 = 5 is no grid kind,
    // and bit 0 proposes the whole window. In 0xF8 the low three bits are zero, so it reads like
    // type 0.
    const struct {
        std::uint8_t type;
        DMapKind kind;
        std::optional<DMapKind> gridKind;
        bool wholeWindow;
    } cases[] = {
        {0, DMapKind::Dungeon, DMapKind::Dungeon, false},
        {1, DMapKind::Overworld, DMapKind::Overworld, true},
        {2, DMapKind::Cave, DMapKind::Cave, false},
        {3, DMapKind::BsOverworld, DMapKind::BsOverworld, true},
        {4, DMapKind::Dungeon, std::nullopt, false},
        {5, DMapKind::Overworld, std::nullopt, true},
        {0xF8, DMapKind::Dungeon, DMapKind::Dungeon, false},
        {0x83, DMapKind::BsOverworld, DMapKind::BsOverworld, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(dmapKindOf(c.type), c.kind);
        EXPECT_EQ(gridKindOf(c.type), c.gridKind);
        EXPECT_EQ(proposesWholeWindow(c.type), c.wholeWindow);
    }
}

// Digits are upper case and padded to two; higher bits are dropped, so 0x1AB gives "AB".
TEST(QuestRecords, HexByteShowsTheLowByteInTwoDigits) {
    EXPECT_EQ(hexByte(0), "00");
    EXPECT_EQ(hexByte(10), "0A");
    EXPECT_EQ(hexByte(0xFF), "FF");
    EXPECT_EQ(hexByte(0x1AB), "AB");
}

}  // namespace
}  // namespace cartolux
