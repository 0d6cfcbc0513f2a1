/*
 * Checks the builder that the quest tests rely on for their input, by looking at the raw bytes it
 * produces. Setters change section buffers held by the builder, and bytes() or writeTo() joins
 * these with their counts into one export.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::builder {
namespace {

using test::readFile;
using test::TempFile;

// Reads the low byte first: 0x92 followed by 0x01 gives 0x0192.
std::uint16_t u16At(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

TEST(QuestBuilder, WritesEachCountBeforeItsSection) {
    QuestBuilder quest;
    quest.leadRecordCount(3).doorComboSetCount(2).mapCount(1).comboCount(5).tileCount(4);
    const Bytes bytes = quest.bytes();
    // The three offsets come to 928, 253,438 and 419,816. The map count has no place among them,
    // as it is the single header byte 39.
    const std::size_t doorCount = 604 + 3 * 108;
    const std::size_t comboCount = doorCount + 2 + 2 * 638 + 52224 + 4512 + 2048 + 2048 + 190400;
    const std::size_t tileCount = comboCount + 2 + 5 * 24 + 166256;
    EXPECT_EQ(u16At(bytes, 32), 0x0192);
    EXPECT_EQ(bytes[245], 183);
    EXPECT_EQ(bytes[39], 1);
    EXPECT_EQ(u16At(bytes, 602), 3);
    EXPECT_EQ(u16At(bytes, doorCount), 2);
    EXPECT_EQ(u16At(bytes, comboCount), 5);
    EXPECT_EQ(u16At(bytes, tileCount), 4);
    EXPECT_EQ(bytes.size(), tileCount + 2 + 4 * 128);
}

TEST(QuestBuilder, ChangingACountKeepsTheRecordsWritten) {
    QuestBuilder quest;
    quest.comboCount(2);
    quest.combo(1).tile(0x1234);
    quest.comboCount(4);
    // Combo 1 starts at byte 24, and its tile fills the first two bytes.
    EXPECT_EQ(u16At(quest.combos, 24), 0x1234);
    EXPECT_EQ(quest.combos.size(), 4u * 24);
}

TEST(QuestBuilder, TextEndsWithANulOnlyWhenShorterThanItsField) {
    QuestBuilder quest;
    quest.dmap(0).fill(0xEE, 0, 204);
    quest.dmap(0).name("ab");
    EXPECT_EQ(quest.dmaps[16], 'a');
    // The name starts at byte 16 of the record, so "ab" puts its NUL at 18 and leaves 19 as
    // filled.
    EXPECT_EQ(quest.dmaps[18], 0);
    EXPECT_EQ(quest.dmaps[19], 0xEE);
    quest.levelPaletteName(1, std::string(20, 'x'));  // cut to its 17 bytes
    EXPECT_EQ(quest.palettes[161904 + 17 + 16], 'x');
    // This is the first byte of name 2, which the cut name must not reach.
    EXPECT_EQ(quest.palettes[161904 + 34], 0);
}

TEST(QuestBuilder, TilePixelsKeepTheirNeighbours) {
    QuestBuilder quest;
    quest.tileCount(1);
    quest.tile(0).pixel(0, 0, 0x3).pixel(1, 0, 0xC).pixel(15, 15, 0x7);
    // Two pixels share a byte, the left one in the low half. Pixel (15, 15) is number 255, the
    // high half of byte 127.
    EXPECT_EQ(quest.tiles[0], 0xC3);
    EXPECT_EQ(quest.tiles[127], 0x70);
}

TEST(QuestBuilder, WritesOutsideASectionAreRefused) {
    QuestBuilder quest;
    quest.comboCount(1).tileCount(1);
    EXPECT_THROW(quest.combo(1).tile(1), std::out_of_range);
    EXPECT_THROW(quest.screen(0, 0).flags(1), std::out_of_range);  // no maps
    EXPECT_THROW(quest.doorComboSet(0).singleFlag(1), std::out_of_range);
    EXPECT_THROW(quest.tile(0).pixel(16, 0, 1), std::out_of_range);
    EXPECT_THROW(quest.dmap(256).map(0), std::out_of_range);
    EXPECT_THROW(quest.dmap(255).fill(0, 0, 205), std::out_of_range);
    EXPECT_NO_THROW(quest.dmap(255).fill(0x20, 0, 204));
    // 16 + 188 is 204, so this name exactly fills the rest of the record.
    EXPECT_NO_THROW(quest.dmap(255).name(std::string(188, 'n')));
}

TEST(QuestBuilder, WritesTheSameBytesToAFile) {
    QuestBuilder quest;
    quest.mapCount(1).comboCount(1);
    // Screen 135 is the last of a map's 136.
    quest.screen(0, 135).flags(1);
    TempFile file("built.qsu");
    ASSERT_TRUE(quest.writeTo(file.path()));
    EXPECT_EQ(readFile(file.path()), quest.bytes());
    EXPECT_FALSE(quest.writeTo(file.folder() / "no-such-folder/built.qsu"));
}

}  // namespace
}  // namespace cartolux::builder
