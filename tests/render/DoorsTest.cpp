/*
 * Renders one screen with doors on it and compares the whole picture with an image built by hand.
 * Each rendering test edits the fixture's quest and calls renderDoors(), which renders to a file
 * and decodes it again, then sets the result against pixels laid out from the area tables or by
 * formula. The screen beneath is one flat colour, so a missing, shifted or extra cell shows as a
 * difference. Three forms are covered: plain values that pick an entry, value 6 with an added
 * strip, and value 8 with a single combo.
 */
#include "RenderTestSupport.h"
#include "render/Doors.h"

namespace cartolux::test {
namespace {

// Which values draw a door at all; what each one draws is checked by its pixels below.
TEST(DoorStyleTest, OnlyTheSevenDoorValuesHaveAStyle) {
    // Walking the whole byte range also shows that high values are not folded onto low ones.
    std::vector<int> withStyle;
    for (int value = 0; value < 256; ++value)
        if (doorStyle(static_cast<std::uint8_t>(value))) withStyle.push_back(value);
    EXPECT_EQ(withStyle, (std::vector<int>{1, 2, 4, 6, 8, 10, 14}));
}

// The screen uses set 1 of two, so code that took set 0 regardless would be noticed. Its cells are
// all combo 1 in cset 0, which is why the expected images start from colour(0, 1).
class DoorsTest : public RenderTest {
  protected:
    DoorsTest() {
        quest.doorComboSetCount(2);
        quest.screen(0, 0).valid().allCells(1, 0).doorComboSet(1);
    }
    static Rgb8 colour(int e, int c) { return decoded8(tableColour(e, c, -1)); }
    Image renderDoors(bool doors = true) {
        // Tests edit the quest between calls, so the export must not stay open from the previous
        // render.
        exported.close();
        PictureContent content = mapContent();
        content.dmap = 7;  // DMap 7 is left blank: type 0, a dungeon
        content.passes.doors = doors;
        selectOnly(content, {0});
        const Outcome outcome = render(content);
        EXPECT_EQ(kindOf(outcome), "Written") << textOf(outcome);
        return decoded();
    }
};

// Pixels counted from the screen's top-left corner. The tables below are indexed by side: 0 top, 1
// bottom, 2 left, 3 right.
struct Area {
    int x, y, w, h;
};

// The pixel areas of the doors, by side, as the composition promises them.
constexpr Area kPlainArea[4] = {
    {112, 0, 32, 32}, {112, 144, 32, 32}, {0, 64, 32, 48}, {224, 64, 32, 48}};
// Each area grows by 16 pixels towards the middle of the screen and keeps its outer edge: the
// bottom one starts at 128 instead of 144 and still ends at 176.
constexpr Area kExtendedArea[4] = {
    {112, 0, 32, 48}, {112, 128, 32, 48}, {0, 64, 48, 48}, {208, 64, 48, 48}};
// One cell centred on the doorway and 16 pixels clear of the screen edge: the top one has x = 112
// + 8 = 120 and y = 16.
constexpr Area kSingleArea[4] = {
    {120, 16, 16, 16}, {120, 144, 16, 16}, {16, 80, 16, 16}, {224, 80, 16, 16}};

// Within a side the cset tells the entry and the colour tells the cell, so a mix-up of either is
// visible. Value 1 on side 3 uses entry 5 and must show cset 8 with colours 2 to 7.
TEST_F(DoorsTest, PlainDoorsOfEveryValueAndSide) {
    // Entry E of side s: cell i shows solid colour 2 + i in cset E + s.
    for (int side = 0; side < 4; ++side)
        for (int entry = 0; entry < 9; ++entry)
            for (int cell = 0; cell < DoorComboSet::cellsOnSide(side); ++cell)
                quest.doorComboSet(1).cell(side, entry, cell, static_cast<std::uint16_t>(2 + cell),
                                           static_cast<std::uint8_t>(entry + side));
    // Values 4 and 14 share entry 2. Values 6 and 8 are absent because they draw the other two
    // forms.
    const struct {
        std::uint8_t value;
        int entry;
    } values[] = {{1, 5}, {2, 1}, {4, 2}, {10, 3}, {14, 2}};
    for (const auto& v : values) {
        for (int side = 0; side < 4; ++side) {
            SCOPED_TRACE(testing::Message() << "value " << int{v.value} << " side " << side);
            // The quest keeps the door of the previous pass, so all four sides are cleared before
            // one is set.
            quest.screen(0, 0).door(0, 0).door(1, 0).door(2, 0).door(3, 0).door(side, v.value);
            Image expected(256, 176, colour(0, 1));
            const Area a = kPlainArea[side];
            // A cell covers 256 pixels, so the area gives the count: 32 by 32 makes 4 cells, 32 by
            // 48 makes 6. Cells run left to right, two to a row, which puts cell 5 at 16 right and
            // 32 down.
            for (int cell = 0; cell * 256 < a.w * a.h; ++cell)
                expected.fillRect(a.x + 16 * (cell % 2), a.y + 16 * (cell / 2), 16, 16,
                                  colour(v.entry + side, 2 + cell));
            EXPECT_TRUE(sameImage(renderDoors(), expected));
        }
    }
}

TEST_F(DoorsTest, ValuesWithoutADoorDrawNothing) {
    // Every entry gets a visible combo, and so do the singles below, so a value wrongly taken for
    // a door would paint colour(3, 3) over the screen.
    for (int cell = 0; cell < 6; ++cell)
        for (int side = 0; side < 4; ++side)
            for (int entry = 0; entry < 9; ++entry)
                quest.doorComboSet(1).cell(side, entry, cell, 3, 3);
    quest.doorComboSet(1).single(0, 3, 3).single(1, 3, 3).single(2, 3, 3).single(3, 3, 3);
    for (int value : {0, 3, 5, 7, 9, 11, 12, 13, 15, 16, 255}) {
        SCOPED_TRACE(value);
        const auto v = static_cast<std::uint8_t>(value);
        quest.screen(0, 0).door(0, v).door(1, v).door(2, v).door(3, v);
        EXPECT_TRUE(sameImage(renderDoors(), Image(256, 176, colour(0, 1))));
    }
}

// Plain doors are opaque: colour 0 of the pattern and cells of combo 0 must cover the screen.
// Cells 2 to 5 are not set here, so they stand for the combo 0 case in cset 0.
TEST_F(DoorsTest, PlainDoorsPaintColourZeroAndCombo0) {
    quest.doorComboSet(1)
        .cell(MapScreen::kLeft, 1, 0, 0, 6)
        .cell(MapScreen::kLeft, 1, 1, kPatternTile, 6);
    quest.screen(0, 0).door(MapScreen::kLeft, 2);
    Image expected(256, 176, colour(0, 1));
    expected.fillRect(0, 64, 32, 48, colour(0, 0));  // cells of combo 0 in cset 0 show colour 0
    expected.fillRect(0, 64, 16, 16, colour(6, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) expected.at(16 + x, 64 + y) = colour(6, patternColour(x, y));
    EXPECT_TRUE(sameImage(renderDoors(), expected));
}

TEST_F(DoorsTest, ExtendedDoorsJoinTheirStripFacingTheMiddle) {
    // Door cells solid colour 2 + i in cset 4; strip cells the pattern tile
    // (colour 0 transparent there) in cset 9 + strip cell.
    for (int side = 0; side < 4; ++side) {
        for (int cell = 0; cell < DoorComboSet::cellsOnSide(side); ++cell)
            quest.doorComboSet(1).cell(side, 8, cell, static_cast<std::uint16_t>(2 + cell), 4);
        for (int cell = 0; cell < DoorComboSet::extraCells(side); ++cell)
            quest.doorComboSet(1).extra(side, cell, kPatternTile,
                                        static_cast<std::uint8_t>(9 + cell));
    }
    // Strip cell positions (screen pixel of the top-left) per side.
    const auto stripCell = [](int side, int i) -> std::pair<int, int> {
        // The strip is one cell thick and touches the door's inner edge: below the top door's two
        // rows at y = 32, and left of the right door's columns at x = 224 - 16 = 208.
        switch (side) {
            case 0:
                return {112 + 16 * i, 32};
            case 1:
                return {112 + 16 * i, 128};
            case 2:
                return {32, 64 + 16 * i};
            default:
                return {208, 64 + 16 * i};
        }
    };
    const auto doorCell = [](int side, int i) -> std::pair<int, int> {
        switch (side) {
            case 0:
                return {112 + 16 * (i % 2), 16 * (i / 2)};
            case 1:
                return {112 + 16 * (i % 2), 144 + 16 * (i / 2)};
            case 2:
                return {16 * (i % 2), 64 + 16 * (i / 2)};
            default:
                return {224 + 16 * (i % 2), 64 + 16 * (i / 2)};
        }
    };
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        quest.screen(0, 0).door(0, 0).door(1, 0).door(2, 0).door(3, 0).door(side, 6);
        Image expected(256, 176, colour(0, 1));
        for (int i = 0; i < DoorComboSet::cellsOnSide(side); ++i) {
            const auto [x, y] = doorCell(side, i);
            expected.fillRect(x, y, 16, 16, colour(4, 2 + i));
        }
        // Pattern pixels of colour 0 are skipped, so the flat screen colour must remain there.
        for (int i = 0; i < DoorComboSet::extraCells(side); ++i) {
            const auto [x0, y0] = stripCell(side, i);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (patternColour(x, y) != 0)
                        expected.at(x0 + x, y0 + y) = colour(9 + i, patternColour(x, y));
        }
        const Area a = kExtendedArea[side];
        // Cross-checks the table against the cell counts: 32 by 48 is 6 cells, 4 of door and 2 of
        // strip; 48 by 48 is 9, made of 6 and 3.
        EXPECT_EQ(a.w * a.h,
                  256 * (DoorComboSet::cellsOnSide(side) + DoorComboSet::extraCells(side)));
        EXPECT_TRUE(sameImage(renderDoors(), expected));
    }
}

// Plain doors paint combo 0, extended ones must not. Cells 0 and 2 form the left column, so the
// right column and the strip area keep the screen's colour.
TEST_F(DoorsTest, ExtendedCellsWithCombo0AreLeftOut) {
    // Entry-8 cells 1 and 3 and every strip cell of the top door are combo 0.
    quest.doorComboSet(1).cell(MapScreen::kTop, 8, 0, 5, 2).cell(MapScreen::kTop, 8, 2, 5, 3);
    quest.screen(0, 0).door(MapScreen::kTop, 6);
    Image expected(256, 176, colour(0, 1));
    expected.fillRect(112, 0, 16, 16, colour(2, 5));
    expected.fillRect(112, 16, 16, 16, colour(3, 5));
    EXPECT_TRUE(sameImage(renderDoors(), expected));
}

TEST_F(DoorsTest, SingleDoorsWithBothFlagValues) {
    for (int side = 0; side < 4; ++side)
        quest.doorComboSet(1).single(side, kPatternTile, static_cast<std::uint8_t>(10 + side));
    // Flag 0 paints the tile's colour 0, other values leave it transparent. 0x80 shows that any
    // set bit counts, not just the lowest.
    for (int flag : {0, 1, 0x80}) {
        quest.doorComboSet(1).singleFlag(static_cast<std::uint8_t>(flag));
        for (int side = 0; side < 4; ++side) {
            SCOPED_TRACE(testing::Message() << "flag " << flag << " side " << side);
            quest.screen(0, 0).door(0, 0).door(1, 0).door(2, 0).door(3, 0).door(side, 8);
            Image expected(256, 176, colour(0, 1));
            const Area a = kSingleArea[side];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (flag == 0 || patternColour(x, y) != 0)
                        expected.at(a.x + x, a.y + y) = colour(10 + side, patternColour(x, y));
            EXPECT_TRUE(sameImage(renderDoors(), expected));
        }
    }
}

// A cset of its own for each side exposes doors that overwrite or replace one another when all are
// drawn in one run.
TEST_F(DoorsTest, AllFourSidesAtOnceAndTheSwitch) {
    for (int side = 0; side < 4; ++side)
        for (int cell = 0; cell < 6; ++cell)
            quest.doorComboSet(1).cell(side, 1, cell, 6, static_cast<std::uint8_t>(side + 1));
    quest.screen(0, 0).door(0, 2).door(1, 2).door(2, 2).door(3, 2);
    Image expected(256, 176, colour(0, 1));
    for (int side = 0; side < 4; ++side) {
        const Area a = kPlainArea[side];
        expected.fillRect(a.x, a.y, a.w, a.h, colour(side + 1, 6));
    }
    EXPECT_TRUE(sameImage(renderDoors(), expected));
    // With the pass switched off, the same quest must give the bare screen.
    EXPECT_TRUE(sameImage(renderDoors(false), Image(256, 176, colour(0, 1))));
}

// The count is 2, so 2 is the first index out of range and 0xFFFF the largest that fits. Set 1
// holds a visible door, so clamping to the last set would show up.
TEST_F(DoorsTest, ADoorComboSetPastTheCountDrawsNoDoors) {
    for (int cell = 0; cell < 4; ++cell) quest.doorComboSet(1).cell(0, 1, cell, 6, 6);
    for (int set : {2, 0xFFFF}) {
        SCOPED_TRACE(set);
        quest.screen(0, 0).doorComboSet(static_cast<std::uint16_t>(set)).door(0, 2);
        EXPECT_TRUE(sameImage(renderDoors(), Image(256, 176, colour(0, 1))));
    }
}

}  // namespace
}  // namespace cartolux::test
