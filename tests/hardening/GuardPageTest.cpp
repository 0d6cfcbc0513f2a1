// Exports whose last byte lies right before an inaccessible page, with every
// kind of reference past its table: opening them and computing every list and
// grid must not touch a byte past the end.

#include <gtest/gtest.h>

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/support/GuardedRegion.h"

namespace cartolux::hardening {
namespace {

using test::GuardedRegion;

volatile std::uint8_t gSink;

struct Shape {
    const char* name;
    WildShape shape;
};

// Each shape ends the file with another section: the tiles, the tile count
// (no tiles), the palettes and two counts (no combos, no tiles), no maps.
const Shape kShapes[] = {
    {"tiles last", {1, 1, 2, 2}},
    {"no tiles", {1, 1, 2, 0}},
    {"no combos, no tiles", {1, 1, 0, 0}},
    {"no door combo sets", {1, 0, 3, 1}},
    {"two maps", {2, 2, 5, 3}},
    {"no maps", {0, 1, 2, 2}},
};

// The guard itself: the byte after the placed ones cannot be read, nor one
// far beyond.
TEST(GuardPage, AReadPastThePlacedBytesFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Bytes bytes(1000, 0x5A);
    GuardedRegion region(bytes.size());
    ASSERT_TRUE(region.isReady());
    const volatile std::uint8_t* data = region.placeAtEnd(bytes.data(), bytes.size());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[bytes.size() - 1], 0x5A);
    EXPECT_DEATH(gSink = data[bytes.size()], "");
    EXPECT_DEATH(gSink = data[bytes.size() + (std::size_t{60} << 20)], "");
}

TEST(GuardPage, WildExportsOpenAndEveryGridIsComputed) {
    for (const auto& [name, shape] : kShapes) {
        SCOPED_TRACE(name);
        const Bytes bytes = wildQuest(shape).bytes();
        GuardedRegion region(bytes.size());
        ASSERT_TRUE(region.isReady());
        const std::uint8_t* data = region.placeAtEnd(bytes.data(), bytes.size());
        ASSERT_NE(data, nullptr);

        QuestExport quest;
        ASSERT_TRUE(quest.openBytes(data, bytes.size(), "wild.qsu").accepted());
        EXPECT_EQ(quest.sections().end, bytes.size());
        const ReaderTally tally = runEveryReader(quest);
        EXPECT_EQ(tally.dmaps, 7u);
        EXPECT_EQ(tally.palettes, 3u);
    }
}

TEST(GuardPage, LookupsPastEveryTableGiveNone) {
    const WildShape shape{1, 1, 2, 2};
    const Bytes bytes = wildQuest(shape).bytes();
    GuardedRegion region(bytes.size());
    ASSERT_TRUE(region.isReady());
    QuestExport quest;
    ASSERT_TRUE(openAtGuardedEnd(quest, region, bytes));

    EXPECT_TRUE(quest.screen(0, 135).has_value());  // the last record of the maps
    EXPECT_FALSE(quest.screen(0, 136).has_value());
    EXPECT_FALSE(quest.screen(1, 0).has_value());
    EXPECT_TRUE(quest.tile(1).has_value());  // the last bytes of the file
    EXPECT_FALSE(quest.tile(2).has_value());
    EXPECT_FALSE(quest.tile(0xFFFF).has_value());
    EXPECT_FALSE(quest.combo(2).has_value());
    EXPECT_FALSE(quest.combo(0xFFFF).has_value());
    EXPECT_FALSE(quest.doorComboSet(1).has_value());
    EXPECT_FALSE(quest.doorComboSet(0xFFFF).has_value());
    // The last tile's last byte is the file's last byte.
    EXPECT_EQ(quest.tile(1)->pixel(15, 15), ((15 ^ 15) + 1) & 15);
}

TEST(GuardPage, ChoicesOfMapsTheExportDoesNotHoldDisableEveryBox) {
    const Bytes bytes = wildQuest({1, 1, 2, 2}).bytes();
    GuardedRegion region(bytes.size());
    ASSERT_TRUE(region.isReady());
    QuestExport quest;
    ASSERT_TRUE(openAtGuardedEnd(quest, region, bytes));

    const struct {
        const char* what;
        GridChoice choice;
    } kCases[] = {
        {"DMap past the maps", {SelectionMode::DMap, 1, 1}},
        {"DMap on map 255", {SelectionMode::DMap, 2, 1}},
        {"map number 0", {SelectionMode::Map, std::nullopt, 0}},
        {"map number 2", {SelectionMode::Map, std::nullopt, 2}},
        {"DMap mode with no DMap", {SelectionMode::DMap, std::nullopt, 1}},
    };
    for (const auto& [what, choice] : kCases) {
        SCOPED_TRACE(what);
        const GridState state = refreshGrid(quest, choice);
        for (const auto& box : state.boxes) {
            EXPECT_FALSE(box.enabled);
            EXPECT_TRUE(box.checked);
        }
    }
}

}  // namespace
}  // namespace cartolux::hardening
