/*
 * Builds exports with QuestBuilder, opens them through OpenedExport, and checks the DMap list, the
 * palette list and the screen grid derived from them. The list tests settle which records appear,
 * in what order, and the exact bytes of their labels. The grid tests pass a GridChoice to
 * refreshGrid and compare the resulting boxes, drawn as text by picture, with expected drawings.
 * Most of them share gridQuest for the maps and addDMap for DMaps with a fixed bit pattern, so
 * changing either alters many drawings at once.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "quest/SelectionModel.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux {
namespace {

using builder::Bytes;
using builder::QuestBuilder;

// An export opened from the builder's bytes, kept alive with it.
class OpenedExport {
  public:
    // bytes_ is filled in the initialiser list, before openBytes takes its address in the body. It
    // is declared ahead of quest_ and so is destroyed after it.
    explicit OpenedExport(const QuestBuilder& builder) : bytes_(builder.bytes()) {
        result_ = quest_.openBytes(bytes_.data(), bytes_.size(), "sel.qsu");
    }
    const QuestExport& quest() const { return quest_; }
    bool accepted() const { return result_.accepted(); }

  private:
    Bytes bytes_;
    QuestExport quest_;
    OpenResult result_;
};

// Keeps the order of the entries, so comparing the result also checks how the list is sorted.
std::vector<int> dataOf(const std::vector<ListEntry>& entries) {
    std::vector<int> data;
    for (const ListEntry& entry : entries) data.push_back(entry.data);
    return data;
}

// --- DMap list ---------------------------------------------------------------

TEST(DMapList, ListsARecordWithOneNonBlankByteAnywhere) {
    // A DMap is blank when each of its 204 bytes is 0x00 or 0x20. One other byte at any position
    // is enough to list it, even outside the name.
    QuestBuilder builder;
    // The direct neighbours of the two blank values, and high bytes that would be negative as
    // signed chars.
    constexpr std::uint8_t kNonBlank[] = {0x01, 0x1F, 0x21, 0x7F, 0x80, 0xFF};
    // DMap i (0 to 203) is blank but for byte i; the blank bytes are a mix of NULs and spaces.
    for (int i = 0; i < 204; ++i) {
        auto dmap = builder.dmap(i);
        for (int b = 0; b < 204; ++b)
            dmap.u8(static_cast<std::size_t>(b), (b + i) % 3 ? 0x00 : 0x20);
        // Must follow the loop, which writes a blank value to this byte as well. DMap 7, for
        // example, gets 0x1F in byte 7, since 7 % 6 = 1.
        dmap.u8(static_cast<std::size_t>(i), kNonBlank[i % 6]);
    }
    builder.dmap(205).fill(0x20, 0, 204);  // all spaces
    for (int b = 0; b < 204; ++b)
        builder.dmap(206).u8(static_cast<std::size_t>(b), b % 2 ? 0x20 : 0x00);
    builder.dmap(207).fill(0x20, 0, 100);  // 204, 208 to 255: all NULs
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());

    std::vector<int> expected;
    for (int i = 0; i < 204; ++i) expected.push_back(i);
    EXPECT_EQ(dataOf(dmapList(opened.quest())), expected);
    // Asks the predicate directly for the records the list left out, covering spaces only, NULs
    // only and mixtures of both.
    for (int i = 204; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(isBlankDMap(opened.quest().dmap(static_cast<std::uint8_t>(i))));
    }
}

TEST(DMapList, IsEmptyWhenEveryDMapIsBlankOrNoExportIsOpen) {
    // The braces matter: with parentheses around QuestBuilder() this line would declare a function
    // instead of an object.
    OpenedExport opened{QuestBuilder()};
    ASSERT_TRUE(opened.accepted());
    EXPECT_TRUE(dmapList(opened.quest()).empty());
    EXPECT_TRUE(dmapList(QuestExport()).empty());
}

TEST(DMapList, LabelsAreWrittenByteForByte) {
    QuestBuilder builder;
    builder.dmap(0x0A).type(2).name("Grotto").level(3).color(12);
    struct TypeCase {
        std::uint8_t type;
        const char* label;
    };
    // The label takes its kind from the low two bits alone: 0xFE & 3 = 2 is Cave and 0x41 & 3 = 1
    // is Overworld. Type 4 is still labelled Dungeon, although it has no grid kind.
    const TypeCase types[] = {
        {0, "Dungeon"}, {1, "Overworld"},       {2, "Cave"},       {3, "BS-Overworld"},
        {4, "Dungeon"}, {5, "Overworld"},       {6, "Cave"},       {7, "BS-Overworld"},
        {8, "Dungeon"}, {0x41, "Overworld"},    {0x80, "Dungeon"}, {0xFC, "Dungeon"},
        {0xFE, "Cave"}, {0xFF, "BS-Overworld"},
    };
    // The fourteen types take DMaps 0x20 to 0x2D, clear of the records set from 0x40 on.
    int number = 0x20;
    for (const TypeCase& t : types)
        builder.dmap(number++).type(t.type).name("T").level(0xAB).color(0xFF);
    // Bytes outside ASCII and the control byte 0x7F have to reach the label unchanged, with no
    // conversion or replacement.
    builder.dmap(0x40).name("Caf\xE9 \x80\x7F!");
    builder.dmap(0x41).name(std::string(188, 'N'));
    builder.dmap(0x42).name("A");
    // The name is the last 188 of the record's 204 bytes and so starts at byte 16. "A" lies there,
    // byte 17 stays NUL, and this text from byte 18 on must not appear in the label.
    builder.dmap(0x42).text(18, 10, "after NUL");
    // Only the level is set. The record is listed all the same, and its empty name leaves two
    // spaces between the dashes.
    builder.dmap(0xFF).level(0xC4);
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());

    std::vector<ListEntry> expected = {{"0A - Cave - Grotto - Level 03 - Color 0C", 0x0A}};
    number = 0x20;
    for (const TypeCase& t : types) {
        // Holds the five characters of a head such as "20 - " and the NUL.
        char head[8];
        std::snprintf(head, sizeof head, "%02X - ", number);
        // The number is increased only after it has been printed into head and stored as the
        // entry's data.
        expected.push_back({std::string(head) + t.label + " - T - Level AB - Color FF", number++});
    }
    expected.push_back({"40 - Dungeon - Caf\xE9 \x80\x7F! - Level 00 - Color 00", 0x40});
    expected.push_back(
        {"41 - Dungeon - " + std::string(188, 'N') + " - Level 00 - Color 00", 0x41});
    expected.push_back({"42 - Dungeon - A - Level 00 - Color 00", 0x42});
    expected.push_back({"FF - Dungeon -  - Level C4 - Color 00", 0xFF});

    const std::vector<ListEntry> entries = dmapList(opened.quest());
    // Fatal, because the loop below indexes both vectors by the same count.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(entries[i].label, expected[i].label);
        EXPECT_EQ(entries[i].data, expected[i].data);
    }
}

// --- Palette list ------------------------------------------------------------

std::size_t levelPaletteByte(int palette, std::size_t offset) {
    // The main palette takes the first 720 bytes and each level palette 624 more. Byte 623 of
    // palette 1 is thus at 720 + 624 + 623 = 1967, and palette 255 ends just before 160464.
    return 720 + 624 * static_cast<std::size_t>(palette) + offset;
}

TEST(PaletteList, MainComesFirstEvenWithoutLevelPalettes) {
    QuestBuilder builder;
    // Names and the trailing csets alone make no palette.
    for (int p = 0; p < 256; ++p) builder.levelPaletteName(p, "unused");
    // Starts right after the last level palette, at 720 + 624 * 256 = 160464. Together with the
    // fill of the main 720 bytes it surrounds the level palettes with non-zero data, which would
    // list one if a range were off by a byte.
    std::fill(builder.palettes.begin() + 160464, builder.palettes.begin() + 161904, 0xFF);
    std::fill(builder.palettes.begin(), builder.palettes.begin() + 720, 0x3F);
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());
    const std::vector<ListEntry> entries = paletteList(opened.quest());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "Main");
    // Main uses -1 because 0 is the number of the first level palette.
    EXPECT_EQ(entries[0].data, -1);
}

// The test for content differs from the DMap one: only zero counts as empty, so palette 3, full of
// 0x20, is listed. A name has no say either way: palette 0 has one and is left out, palette 1 has
// none and is listed.
TEST(PaletteList, ListsEveryLevelPaletteWithANonZeroByte) {
    QuestBuilder builder;
    builder.levelPaletteName(0, "Named but empty");
    builder.palettes[levelPaletteByte(1, 623)] = 1;  // last byte, no name
    builder.levelCSet(2, 0).colour(0, 1, 0, 0);
    builder.levelPaletteName(2, "Forest");
    // Runs to the first byte of palette 4, which covers palette 3's 624 bytes and no more.
    std::fill(builder.palettes.begin() + static_cast<std::ptrdiff_t>(levelPaletteByte(3, 0)),
              builder.palettes.begin() + static_cast<std::ptrdiff_t>(levelPaletteByte(4, 0)), 0x20);
    builder.levelPaletteName(3, "Spaces");
    builder.levelCSet(0x1A, 12).colour(15, 0, 0, 9);  // only in the uninterpreted csets
    builder.levelPaletteName(0x1A, std::string(17, 'Q'));
    builder.levelCSet(255, 3).colour(8, 63, 63, 63);
    // The space after \xFF is needed: a hex escape takes in all the hex digits that follow, and
    // the e of "end" is one.
    builder.levelPaletteName(255, "\xC0\xFF end");
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());

    const std::vector<ListEntry> expected = {
        {"Main", -1},
        {"01 - ", 1},
        {"02 - Forest", 2},
        {"03 - Spaces", 3},
        {"1A - " + std::string(17, 'Q'), 0x1A},
        {"FF - \xC0\xFF end", 255},
    };
    const std::vector<ListEntry> entries = paletteList(opened.quest());
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(entries[i].label, expected[i].label);
        EXPECT_EQ(entries[i].data, expected[i].data);
    }
}

// --- Screen grid -------------------------------------------------------------

// The grid drawn as the command line draws it: '#' proposed (enabled and
// unchecked), '-' enabled and checked, '.' disabled; 'u' flags a disabled box
// that is unchecked.
std::array<std::string, 8> picture(const GridState& state) {
    std::array<std::string, 8> rows;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c) {
            const GridBox box = state.boxes[static_cast<std::size_t>(16 * r + c)];
            rows[static_cast<std::size_t>(r)] +=
                box.enabled ? (box.checked ? '-' : '#') : (box.checked ? '.' : 'u');
        }
    return rows;
}

using Picture = std::array<std::string, 8>;

const Picture kAllOut = {"................", "................", "................",
                         "................", "................", "................",
                         "................", "................"};

// One byte per row, with bit 7 at the window's left column: 0x80 draws "#-------" and 0x01 draws
// "-------#". The lopsided rows reveal a mirrored or shifted window.
constexpr std::uint8_t kScreenBits[8] = {0xFF, 0x80, 0x01, 0xAA, 0x55, 0x00, 0xF0, 0x0F};

// Two maps. Map 0: every screen valid except screen 37 (row 2, column 5,
// flags 0xFE) and screen 126 (row 7, column 14, flags 0); some valid ones
// carry other flag bits. Map 1: only row 0 valid.
QuestBuilder gridQuest() {
    QuestBuilder builder;
    builder.mapCount(2);
    // Covers the map's 136 screens, of which the grid shows the first 128. Both values have bit 0
    // set, the bit that makes a screen valid; 0xFE below has all the others and is still invalid.
    for (int s = 0; s < 136; ++s) builder.screen(0, s).flags(s % 3 ? 0x01 : 0xFF);
    builder.screen(0, 37).flags(0xFE);
    builder.screen(0, 126).flags(0x00);
    for (int s = 0; s < 16; ++s) builder.screen(1, s).flags(0x03);
    return builder;
}

// The map is counted from 0 here, as the record stores it.
void addDMap(QuestBuilder& builder, int number, std::uint8_t type, std::int8_t xOffset,
             std::uint8_t map = 0) {
    auto dmap = builder.dmap(number);
    dmap.map(map).type(type).xOffset(xOffset).name("D");
    for (int row = 0; row < 8; ++row) dmap.screenBits(row, kScreenBits[row]);
}

// The map number 1 has no effect in DMap mode, where the map comes from the DMap's own record.
GridChoice dmapChoice(int number) { return {SelectionMode::DMap, number, 1}; }
// Map numbers in a choice count from 1, so mapChoice(2) shows the map that a DMap calls 1.
GridChoice mapChoice(int mapNumber) { return {SelectionMode::Map, std::nullopt, mapNumber}; }

void expectGrid(const GridState& state, const Picture& expected, bool doorsEnabled) {
    const Picture actual = picture(state);
    for (std::size_t r = 0; r < 8; ++r) EXPECT_EQ(actual[r], expected[r]) << "row " << r;
    EXPECT_EQ(state.doorsEnabled, doorsEnabled);
}

// Map mode and Overworld offer the full 16 columns. The other kinds offer eight columns from
// xOffset on, cut off at the grid's edges; BS-Overworld proposes all of them, while Dungeon and
// Cave propose those whose bit is set. Doors are enabled for Dungeon only.
TEST(RefreshGrid, FollowsTheModeAndTheDMapType) {
    QuestBuilder builder = gridQuest();
    addDMap(builder, 0, 1, 5);     // Overworld: offset and bits ignored
    addDMap(builder, 1, 3, 4);     // BS-Overworld
    addDMap(builder, 2, 0, 0);     // Dungeon
    addDMap(builder, 3, 2, 12);    // Cave at the right edge
    addDMap(builder, 4, 0, -3);    // Dungeon hanging off the left edge
    addDMap(builder, 5, 2, 0);     // Cave
    addDMap(builder, 6, 1, 0, 1);  // Overworld on map 1
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());

    // The two dots are the invalid screens 37 and 126.
    const Picture whole = {"################", "################", "#####.##########",
                           "################", "################", "################",
                           "################", "##############.#"};
    // Row 2 has bits 0x01, which alone would draw "-------#"; invalid screen 37 turns column 5
    // into a dot.
    const Picture dungeon = {"########........", "#-------........", "-----.-#........",
                             "#-#-#-#-........", "-#-#-#-#........", "--------........",
                             "####----........", "----####........"};
    struct Case {
        const char* name;
        GridChoice choice;
        Picture expected;
        bool doors;
    };
    // At xOffset -3 the window spans columns -3 to 4, so the top three bits of each row fall off.
    // Row 3 is 0xAA, or 10101010, whose last five bits 01010 draw "-#-#-". At 12 only the top four
    // bits remain, in columns 12 to 15.
    const Case cases[] = {
        {"map mode", mapChoice(1), whole, false},
        {"overworld", dmapChoice(0), whole, false},
        {"bs-overworld at 4",
         dmapChoice(1),
         {"....########....", "....########....", "....#.######....", "....########....",
          "....########....", "....########....", "....########....", "....########...."},
         false},
        {"dungeon at 0", dmapChoice(2), dungeon, true},
        {"cave at 12",
         dmapChoice(3),
         {"............####", "............#---", "............----", "............#-#-",
          "............-#-#", "............----", "............####", "............--.-"},
         false},
        {"dungeon at -3",
         dmapChoice(4),
         {"#####...........", "-----...........", "----#...........", "-#-#-...........",
          "#-#-#...........", "-----...........", "#----...........", "-####..........."},
         true},
        {"cave at 0", dmapChoice(5), dungeon, false},
        {"map 2 in map mode",
         mapChoice(2),
         {"################", "................", "................", "................",
          "................", "................", "................", "................"},
         false},
        {"overworld on map 1",
         dmapChoice(6),
         {"################", "................", "................", "................",
          "................", "................", "................", "................"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectGrid(refreshGrid(opened.quest(), c.choice), c.expected, c.doors);
    }
}

TEST(RefreshGrid, TypeBytesWithBitTwoOrHigherBitsAreWindowed) {
    QuestBuilder builder = gridQuest();
    struct Case {
        std::uint8_t type;
        std::uint8_t sameGridAs;  // the plain type whose grid it shows
        bool doors;
    };
    // The low three bits decide. Values 0 to 3 act as the plain type, so 9 and 0x81 match type 1.
    // Values 4 to 7 keep the eight-column window, with bit 0 choosing between the whole window and
    // the screen bits: 5 matches 3, not 1. Doors need all three bits to be zero, so 8 has them and
    // 0xFC does not.
    const Case cases[] = {
        {4, 0, false},    {5, 3, false},    {6, 2, false},    {7, 3, false},
        {8, 0, true},     {9, 1, false},    {0x81, 1, false}, {0xF8, 0, true},
        {0xFC, 0, false}, {0xFF, 3, false}, {0x0A, 2, false}, {0x0B, 3, false},
    };
    // DMaps 0 to 3 each get their own number as type, which lets sameGridAs serve as a DMap number
    // below. The cases start at 16 to stay clear of them.
    for (int plain = 0; plain < 4; ++plain)
        addDMap(builder, plain, static_cast<std::uint8_t>(plain), 2);
    int number = 16;
    for (const Case& c : cases) addDMap(builder, number++, c.type, 2);
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());

    // Starts over so that the second loop meets the DMaps in the order they were added.
    number = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type byte " << int{c.type});
        const GridState state = refreshGrid(opened.quest(), dmapChoice(number++));
        const GridState plain = refreshGrid(opened.quest(), dmapChoice(c.sameGridAs));
        EXPECT_EQ(picture(state), picture(plain));
        EXPECT_EQ(state.doorsEnabled, c.doors);
    }
    // Type 4 keeps its screen bits: a proposal differs from type 5's.
    EXPECT_NE(picture(refreshGrid(opened.quest(), dmapChoice(16))),
              picture(refreshGrid(opened.quest(), dmapChoice(17))));
}

TEST(RefreshGrid, AWindowEntirelyOffTheGridLeavesEveryScreenOut) {
    QuestBuilder builder = gridQuest();
    // A window covers xOffset to xOffset + 7, so -8 ends at column -1 and 16 begins past the last
    // column. These are the nearest misses on each side; -128 and 127 are the limits of the signed
    // byte.
    const std::int8_t offsets[] = {-8, -9, -128, 16, 17, 127};
    int number = 0;
    for (const std::int8_t x : offsets) addDMap(builder, number++, 0, x);
    addDMap(builder, number, 2, -7);      // only column 0, bit 0
    addDMap(builder, number + 1, 3, 15);  // only column 15, bit 7
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());
    // number is now 6, the count of offsets. Doors stay enabled although no column is visible,
    // since they depend on the type and not on the window.
    for (int i = 0; i < number; ++i) {
        SCOPED_TRACE(::testing::Message() << "xOffset " << int{offsets[i]});
        expectGrid(refreshGrid(opened.quest(), dmapChoice(i)), kAllOut, true);
    }
    // The window covers columns -7 to 0, so column 0 shows bit 0 of each row: set in 0xFF, 0x01,
    // 0x55 and 0x0F.
    expectGrid(refreshGrid(opened.quest(), dmapChoice(number)),
               {"#...............", "-...............", "#...............", "-...............",
                "#...............", "-...............", "-...............", "#..............."},
               false);
    // Type 3 ignores the screen bits, so column 15 is proposed in all eight rows.
    expectGrid(refreshGrid(opened.quest(), dmapChoice(number + 1)),
               {"...............#", "...............#", "...............#", "...............#",
                "...............#", "...............#", "...............#", "...............#"},
               false);
}

// Without set bits the boxes in the window stay enabled but checked, which keeps them selectable.
// Only columns outside the window and invalid screen 37 are disabled.
TEST(RefreshGrid, ZeroScreenBitsProposeNothing) {
    QuestBuilder builder = gridQuest();
    builder.dmap(9).type(0).xOffset(4).name("Empty dungeon");
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());
    expectGrid(refreshGrid(opened.quest(), dmapChoice(9)),
               {"....--------....", "....--------....", "....-.------....", "....--------....",
                "....--------....", "....--------....", "....--------....", "....--------...."},
               true);
}

TEST(RefreshGrid, AnInvalidScreenIsLeftOutInEveryModeAndType) {
    QuestBuilder builder = gridQuest();
    const std::uint8_t types[] = {0, 1, 2, 3, 4, 5, 6, 7, 0x80, 0xFF};
    for (std::size_t i = 0; i < std::size(types); ++i) {
        addDMap(builder, static_cast<int>(i), types[i], 0);
        // Replaces the pattern from addDMap, so that a missing bit cannot be the reason a screen
        // is left out.
        builder.dmap(static_cast<int>(i)).allScreenBits(0xFF);
    }
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());
    std::vector<GridChoice> choices = {mapChoice(1)};
    for (std::size_t i = 0; i < std::size(types); ++i)
        choices.push_back(dmapChoice(static_cast<int>(i)));
    for (const GridChoice& choice : choices) {
        SCOPED_TRACE(::testing::Message() << "dmap " << choice.dmapNumber.value_or(-1));
        const GridState state = refreshGrid(opened.quest(), choice);
        EXPECT_EQ(state.boxes[37], (GridBox{false, true}));
        EXPECT_EQ(state.boxes[126], (GridBox{false, true}));
        // The valid neighbour of screen 37 lies inside the window at offset 0 and is proposed in
        // each case, which shows that validity alone made the difference.
        EXPECT_EQ(state.boxes[36], (GridBox{true, false}));
    }
}

// With two maps, DMaps may name 0 or 1 and map mode 1 or 2. Anything else gives an all-disabled
// grid, not an error, and a Dungeon keeps its doors because they follow from the type.
TEST(RefreshGrid, AMapTheExportDoesNotHoldLeavesEveryScreenOut) {
    QuestBuilder builder = gridQuest();
    addDMap(builder, 0, 0, 0, 2);  // map 2 of maps 0 and 1
    addDMap(builder, 1, 2, 0, 255);
    addDMap(builder, 2, 1, 0, 2);
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());
    struct Case {
        const char* name;
        GridChoice choice;
        bool doors;
    };
    const Case cases[] = {
        {"dungeon on map 2", dmapChoice(0), true},    {"cave on map 255", dmapChoice(1), false},
        {"overworld on map 2", dmapChoice(2), false}, {"map number 0", mapChoice(0), false},
        {"map number 3", mapChoice(3), false},        {"map number -1", mapChoice(-1), false},
        {"map number 256", mapChoice(256), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectGrid(refreshGrid(opened.quest(), c.choice), kAllOut, c.doors);
    }
}

// An export with no maps still opens, and both modes then have no screen to offer.
TEST(RefreshGrid, AnExportWithoutMapsLeavesEveryScreenOut) {
    QuestBuilder builder;
    addDMap(builder, 0, 0, 0, 0);
    OpenedExport opened(builder);
    ASSERT_TRUE(opened.accepted());
    expectGrid(refreshGrid(opened.quest(), dmapChoice(0)), kAllOut, true);
    expectGrid(refreshGrid(opened.quest(), mapChoice(1)), kAllOut, false);
}

TEST(RefreshGrid, DMapModeWithoutADMapLeavesEveryScreenOutAndDoorsOff) {
    OpenedExport opened(gridQuest());  // every DMap blank
    ASSERT_TRUE(opened.accepted());
    ASSERT_TRUE(dmapList(opened.quest()).empty());
    // No number at all, and the values just outside the range 0 to 255. With no DMap there is no
    // type to read, so doors are off.
    for (const std::optional<int> number :
         {std::optional<int>{}, std::optional<int>{-1}, std::optional<int>{256}}) {
        // Here -99 stands for no number, because -1 is itself one of the cases.
        SCOPED_TRACE(number.value_or(-99));
        expectGrid(refreshGrid(opened.quest(), {SelectionMode::DMap, number, 1}), kAllOut, false);
    }
    // Map mode still proposes the map's screens.
    EXPECT_TRUE(refreshGrid(opened.quest(), mapChoice(1)).boxes[0].enabled);
}

// Unlike the screens left out of an open export, which are disabled but checked, these boxes are
// unchecked as well. They are compared directly, for each kind of choice and a default one.
TEST(RefreshGrid, WithoutAnExportEveryBoxIsDisabledAndUnchecked) {
    const QuestExport closed;
    for (const GridChoice& choice : {mapChoice(1), dmapChoice(0), GridChoice{}}) {
        const GridState state = refreshGrid(closed, choice);
        for (const GridBox& box : state.boxes) EXPECT_EQ(box, (GridBox{false, false}));
        EXPECT_FALSE(state.doorsEnabled);
    }
}

}  // namespace
}  // namespace cartolux
