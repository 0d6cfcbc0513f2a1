/*
 * Tests how a quest export is opened, refused and read. Most cases build an export with
 * QuestBuilder, sometimes cut it or overwrite a count, hand the bytes or a file to QuestExport,
 * and then compare the OpenResult, its message and the lookups. Opening first needs a whole
 * header, then applies the version rule, then checks that the sections its counts call for fit in
 * the size given. The section offsets are worked out here a second time from the counts, so the
 * reader is not measured against itself.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "quest/QuestExport.h"
#include "tests/support/Files.h"
#include "tests/support/GuardedRegion.h"
#include "tests/support/TestFolder.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux {
namespace {

using builder::Bytes;
using builder::QuestBuilder;
using test::GuardedRegion;
using test::TempFile;
using test::TestFolder;
using test::writeFile;

// Where each section must start, worked out from the counts alone.
struct ExpectedSections {
    // Offsets from the start of the export. A section with a two-byte count in front starts after
    // that count, and end lies just past the last tile, leaving out any trailing bytes.
    std::size_t leadRecords, doorComboSets, dmaps, afterDMaps, items, afterItems, maps, combos,
        palettes, tiles, end;
};

// Takes the counts of lead records, door combo sets, maps, combos and tiles, in that order. With
// 1, 1, 0, 1, 1 the door combo sets start at 714, the combos at 62,186 and the tiles at 228,468,
// and the end is 228,596.
ExpectedSections expectedSections(std::size_t l, std::size_t d, std::size_t m, std::size_t c,
                                  std::size_t t) {
    ExpectedSections s{};
    // The 602-byte header and the two-byte lead record count come first.
    s.leadRecords = 604;
    s.doorComboSets = 604 + 108 * l + 2;
    s.dmaps = s.doorComboSets + 638 * d;
    s.afterDMaps = s.dmaps + 52224;
    s.items = s.afterDMaps + 4512;
    s.afterItems = s.items + 2048;
    // No two bytes are added here, because the map count is a header byte. The 2 in the next line
    // belongs to the combo count, which follows the maps.
    s.maps = s.afterItems + 2048;
    s.combos = s.maps + 190400 * m + 2;
    s.palettes = s.combos + 24 * c;
    s.tiles = s.palettes + 166256 + 2;
    s.end = s.tiles + 128 * t;
    return s;
}

// Uses EXPECT throughout, so one wrong section size shows as a run of shifted offsets and the
// first one reported names the section to look at.
void expectSections(const QuestExport& quest, const ExpectedSections& e) {
    const auto& s = quest.sections();
    EXPECT_EQ(s.leadRecords, e.leadRecords);
    EXPECT_EQ(s.doorComboSets, e.doorComboSets);
    EXPECT_EQ(s.dmaps, e.dmaps);
    EXPECT_EQ(s.afterDMaps, e.afterDMaps);
    EXPECT_EQ(s.items, e.items);
    EXPECT_EQ(s.afterItems, e.afterItems);
    EXPECT_EQ(s.maps, e.maps);
    EXPECT_EQ(s.combos, e.combos);
    EXPECT_EQ(s.palettes, e.palettes);
    EXPECT_EQ(s.tiles, e.tiles);
    EXPECT_EQ(s.end, e.end);
}

// A small valid export with one record in each counted section but no maps.
QuestBuilder smallQuest() {
    // The builder starts with no maps, and leaving them out keeps the export at 228,596 bytes,
    // where one map alone would add 190,400.
    QuestBuilder quest;
    quest.leadRecordCount(1).doorComboSetCount(1).comboCount(1).tileCount(1);
    return quest;
}

// Everything but the version and build stays at the builder's defaults, so the sections are
// complete and the version alone decides the outcome.
QuestBuilder versioned(std::int16_t version, std::uint8_t build) {
    QuestBuilder quest;
    quest.version(version).build(build);
    return quest;
}

TEST(QuestExportVersion, OrdersByVersionThenBuild) {
    struct Case {
        std::int16_t version;
        std::uint8_t build;
        OpenOutcome outcome;
    };
    // The build matters only when the version is exactly 0x0192: 0x0191 is refused even with build
    // 255, and 0x0193 is newer even with build 0. Within 0x0192, 181 and 182 lie on either side of
    // the oldest accepted build, 183 and 184 on either side of the newest known one.
    const Case cases[] = {
        {0x0191, 0, OpenOutcome::RefusedTooOld},
        {0x0191, 255, OpenOutcome::RefusedTooOld},
        {0x0192, 0, OpenOutcome::RefusedTooOld},
        {0x0192, 181, OpenOutcome::RefusedTooOld},
        {0x0192, 182, OpenOutcome::Accepted},
        {0x0192, 183, OpenOutcome::Accepted},
        {0x0192, 184, OpenOutcome::AcceptedNewer},
        {0x0192, 255, OpenOutcome::AcceptedNewer},
        {0x0193, 0, OpenOutcome::AcceptedNewer},
        {0x0193, 255, OpenOutcome::AcceptedNewer},
        {0x7FFF, 255, OpenOutcome::AcceptedNewer},
        {0, 0, OpenOutcome::RefusedTooOld},
        // The version is signed: 0xFFFF is -1, far below 1.92.
        {-1, 255, OpenOutcome::RefusedTooOld},
        {std::numeric_limits<std::int16_t>::min(), 183, OpenOutcome::RefusedTooOld},
    };
    for (const Case& c : cases) {
        // The braces turn the build into an int, as a std::uint8_t would be printed as a
        // character.
        SCOPED_TRACE(::testing::Message() << "version " << c.version << " build " << int{c.build});
        // The rule is tried on its own first and then through openBytes, so a failure shows
        // whether the rule or its use is at fault.
        EXPECT_EQ(versionOutcome(c.version, c.build), c.outcome);

        const Bytes bytes = versioned(c.version, c.build).bytes();
        QuestExport quest;
        const OpenResult result = quest.openBytes(bytes.data(), bytes.size(), "v.qsu");
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(quest.isOpen(), result.accepted());
        // A newer version is accepted and so has no failure text. The warning about it has to come
        // from the outcome, not from this function.
        if (c.outcome == OpenOutcome::RefusedTooOld)
            EXPECT_EQ(openFailureText(result), kTooOldText);
        else
            EXPECT_EQ(openFailureText(result), "");
        if (result.accepted()) {
            EXPECT_EQ(quest.version(), c.version);
            EXPECT_EQ(quest.build(), c.build);
        }
    }
}

// Opening a file goes through the same rule as the bytes above; a refused file
// is let go at once.
TEST(QuestExportVersion, AFileOfAnOlderVersionIsRefusedAndLetGo) {
    // The file is complete, so nothing but build 181 can be the reason for the refusal.
    TempFile file("version.qsu");
    ASSERT_TRUE(versioned(0x0192, 181).writeTo(file.path()));
    QuestExport quest;
    const OpenResult result = quest.open(file.path());
    EXPECT_EQ(result.outcome, OpenOutcome::RefusedTooOld);
    EXPECT_EQ(openFailureText(result), kTooOldText);
    EXPECT_EQ(result.fileName, "version.qsu");
    EXPECT_FALSE(quest.isOpen());
    // Path and mapping are both given up on a refusal, while the result keeps the bare file name
    // for messages.
    EXPECT_EQ(quest.path(), "");
    EXPECT_FALSE(quest.mapping().isOpen());
}

TEST(QuestExportVersion, IsAppliedBeforeTheSectionsAreChecked) {
    // A header alone is far too short for its sections; too old wins.
    Bytes header = versioned(0x0192, 181).bytes();
    // 602 bytes are exactly the header: the version can be read, but not even the lead record
    // count that follows it.
    header.resize(602);
    QuestExport quest;
    EXPECT_EQ(quest.openBytes(header.data(), header.size(), "h.qsu").outcome,
              OpenOutcome::RefusedTooOld);

    // With a current version the same cut is too short.
    header = versioned(0x0192, 183).bytes();
    header.resize(602);
    const OpenResult result = quest.openBytes(header.data(), header.size(), "h.qsu");
    EXPECT_EQ(result.outcome, OpenOutcome::RefusedTooShort);
    EXPECT_FALSE(result.newerVersion);
    EXPECT_FALSE(quest.isOpen());

    // A newer version is warned about first, even when the file is then too short.
    header = versioned(0x0192, 184).bytes();
    header.resize(602);
    const OpenResult newer = quest.openBytes(header.data(), header.size(), "h.qsu");
    EXPECT_EQ(newer.outcome, OpenOutcome::RefusedTooShort);
    EXPECT_TRUE(newer.newerVersion);

    // Without a whole header there is no version to apply.
    header = versioned(0x0191, 0).bytes();
    // One byte less than a header. Version 0x0191 would be refused as too old, so getting too
    // short here shows that the size of the header is checked before the version.
    header.resize(601);
    EXPECT_EQ(quest.openBytes(header.data(), header.size(), "h.qsu").outcome,
              OpenOutcome::RefusedTooShort);
}

TEST(QuestExportTooShort, EveryCutIsRefusedWithoutReadingPastTheEnd) {
    const Bytes bytes = smallQuest().bytes();
    // The same counts as smallQuest(), in the order of expectedSections. The assertion below fails
    // if the two drift apart.
    const ExpectedSections layout = expectedSections(1, 1, 0, 1, 1);
    ASSERT_EQ(bytes.size(), layout.end);
    // One region large enough for the whole export serves all the cuts. Each placement ends at the
    // guard page, so a read past the cut faults instead of quietly finding bytes of the full
    // export.
    GuardedRegion guarded(bytes.size());
    ASSERT_TRUE(guarded.isReady());

    QuestExport quest;
    // Runs through all 228,596 shorter sizes with the same QuestExport, so a refused attempt must
    // also leave the object fit for the next one. The whole export is accepted by it at the end.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::uint8_t* data = guarded.placeAtEnd(bytes.data(), size);
        const OpenResult result = quest.openBytes(data, size, "cut.qsu");
        // The needed size has to be larger than the cut but not larger than the full export: a
        // count that is cut off reads as 0, which can only lower the sum. From layout.tiles on the
        // tile count is readable too, so the needed size must then be exact.
        if (result.outcome != OpenOutcome::RefusedTooShort || quest.isOpen() ||
            result.fileSize != size || result.neededSize <= size ||
            result.neededSize > bytes.size() ||
            (size >= layout.tiles && result.neededSize != bytes.size())) {
            ADD_FAILURE() << "cut at " << size << ": outcome " << static_cast<int>(result.outcome)
                          << ", needs " << result.neededSize;
            // Stops at the first bad cut, since one mistake would otherwise be reported for
            // thousands of sizes.
            break;
        }
        // Below a whole header no count is used, so the needed size is the header's own 602 bytes.
        if (size < 602) {
            ASSERT_EQ(result.neededSize, 602u) << "cut at " << size;
        }
    }
    const std::uint8_t* whole = guarded.placeAtEnd(bytes.data(), bytes.size());
    EXPECT_EQ(quest.openBytes(whole, bytes.size(), "whole.qsu").outcome, OpenOutcome::Accepted);
    EXPECT_TRUE(quest.isOpen());
}

#if GTEST_HAS_DEATH_TEST
// The guard is real: the byte after bytes placed against it cannot be read.
TEST(GuardedRegionDeathTest, AReadPastTheEndFaults) {
    // The threadsafe style runs the test program afresh for the child process instead of only
    // forking, which also holds up when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    GuardedRegion guarded(4);
    ASSERT_TRUE(guarded.isReady());
    // Volatile, so that the compiler has to carry out the read past the end although its value is
    // not used.
    const volatile std::uint8_t* data = guarded.placeAtEnd(bytes, 4);
    EXPECT_EQ(data[3], 4);
    // The empty pattern accepts whatever the child prints; only its death counts.
    EXPECT_DEATH({ [[maybe_unused]] const std::uint8_t past = data[4]; }, "");
}
#endif

TEST(QuestExportTooShort, CutFilesAreRefusedWithBothSizes) {
    const Bytes bytes = smallQuest().bytes();
    // Pins the size as a plain number, because the messages below spell out figures that follow
    // from it.
    ASSERT_EQ(bytes.size(), 228596u);
    struct Case {
        std::size_t size;
        std::string text;
    };
    // At 602 bytes no section count is readable, so all are 0 and the fixed sections alone need
    // 227,698. At 1,024 bytes the counts of lead records (at 602) and door combo sets (at 712) are
    // readable, each 1, which adds 108 + 638 and gives 228,444. The last case lacks a single byte.
    const Case cases[] = {
        {0, "cut.qsu is empty: a quest export holds at least 602 bytes."},
        {1, "cut.qsu is too short: 1 bytes, its header needs 602."},
        {601, "cut.qsu is too short: 601 bytes, its header needs 602."},
        {602, "cut.qsu is too short: 602 bytes, its sections need 227,698."},
        {1024, "cut.qsu is too short: 1,024 bytes, its sections need 228,444."},
        {228595, "cut.qsu is too short: 228,595 bytes, its sections need 228,596."},
    };
    TempFile file("cut.qsu");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size);
        ASSERT_TRUE(writeFile(file.path(), std::span(bytes.data(), c.size)));
        QuestExport quest;
        const OpenResult result = quest.open(file.path());
        EXPECT_EQ(result.outcome, OpenOutcome::RefusedTooShort);
        EXPECT_FALSE(quest.isOpen());
        EXPECT_FALSE(quest.mapping().isOpen());
        EXPECT_EQ(result.fileSize, c.size);
        EXPECT_EQ(openFailureText(result), c.text);
    }
}

// Counts that promise more than the file holds, each alone, read from a file
// that ends flush against a guard page.
TEST(QuestExportTooShort, CountsBeyondTheEndAreRefused) {
    const Bytes valid = smallQuest().bytes();
    const ExpectedSections layout = expectedSections(1, 1, 0, 1, 1);
    struct Case {
        const char* name;
        std::size_t countOffset;  // 0 for the header's map count
        // The size expected after the change. The valid export already holds one record of each
        // two-byte count, so raising one of these to 65,535 adds 65,534 records. Records whose own
        // count now lies past the end drop out and are subtracted: 638 for the door combo set, 24
        // for the combo, 128 for the tile. The maps start from 0, so all 255 are added.
        std::size_t needed;
    };
    // Counts that then lie past the end are not read and count as 0.
    const Case cases[] = {
        {"L", 602, layout.end + 108 * 65534 - 638 - 24 - 128},
        {"D", layout.doorComboSets - 2, layout.end + 638 * 65534 - 24 - 128},
        {"M", 0, layout.end + 190400 * 255 - 24 - 128},
        {"C", layout.combos - 2, layout.end + 24 * 65534 - 128},
        {"T", layout.tiles - 2, layout.end + 128 * 65534},
    };
    GuardedRegion guarded(valid.size());
    ASSERT_TRUE(guarded.isReady());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = valid;
        if (c.countOffset == 0) {
            // The map count is a single byte, so 255 is its largest value. The maps then need
            // 48,552,000 bytes.
            bytes[39] = 255;
        } else {
            // Both bytes are 0xFF, which makes 65,535 whatever the byte order.
            bytes[c.countOffset] = 0xFF;
            bytes[c.countOffset + 1] = 0xFF;
        }
        QuestExport quest;
        const OpenResult result = quest.openBytes(guarded.placeAtEnd(bytes.data(), bytes.size()),
                                                  bytes.size(), "big.qsu");
        EXPECT_EQ(result.outcome, OpenOutcome::RefusedTooShort);
        EXPECT_FALSE(quest.isOpen());
        EXPECT_EQ(result.neededSize, c.needed);
        // The counts read during the attempt must not remain: a caller looping up to mapCount() or
        // comboCount() after a refusal would ask for records that do not exist.
        EXPECT_EQ(quest.mapCount(), 0u);
        EXPECT_EQ(quest.comboCount(), 0u);
    }
}

TEST(QuestExportTooShort, MessageGroupsThousands) {
    OpenResult result;
    // Filled in by hand, which works because openFailureText needs nothing but the result; the
    // quest itself may be gone by then.
    result.outcome = OpenOutcome::RefusedTooShort;
    result.fileName = "quest.qsu";
    result.fileSize = 1024;
    result.neededSize = 402112;
    EXPECT_EQ(openFailureText(result),
              "quest.qsu is too short: 1,024 bytes, its sections need 402,112.");

    // The pairs sit where grouping goes wrong: 999 takes no comma and 1,000 the first, 100,000
    // must not begin with one, zeros inside a group have to be kept, and the last is the largest
    // 64-bit value.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {18446744073709551615u, "18,446,744,073,709,551,615"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(withThousands(n), text);
}

TEST(QuestExportTooShort, TrailingBytesAreAllowed) {
    QuestBuilder builder = smallQuest();
    builder.trailer.assign(1000, 0xEE);
    const Bytes bytes = builder.bytes();
    QuestExport quest;
    EXPECT_EQ(quest.openBytes(bytes.data(), bytes.size(), "t.qsu").outcome, OpenOutcome::Accepted);
    // The end is that of the last tile, so the 1,000 added bytes are accepted but belong to no
    // section.
    EXPECT_EQ(quest.sections().end, bytes.size() - 1000);
}

TEST(QuestExportOpen, AFolderIsRefusedByName) {
    const TestFolder parent;
    const std::string folder = parent / "quests.d";
    std::filesystem::create_directory(folder);
    // With the trailing slash the part after the last separator is empty, yet the message has to
    // name the folder all the same.
    for (const std::string& path : {folder, folder + "/"}) {
        SCOPED_TRACE(path);
        QuestExport quest;
        const OpenResult result = quest.open(path);
        EXPECT_EQ(result.outcome, OpenOutcome::Failed);
        EXPECT_TRUE(result.isDirectory);
        EXPECT_FALSE(quest.isOpen());
        EXPECT_EQ(openFailureText(result), "quests.d is a folder, not a quest export.");
    }
    std::filesystem::remove(folder);
}

TEST(QuestExportOpen, AMissingFileGivesTheSystemsText) {
    const TestFolder folder;
    QuestExport quest;
    const OpenResult result = quest.open(folder / "no-such-quest.qsu");
    EXPECT_EQ(result.outcome, OpenOutcome::Failed);
    EXPECT_FALSE(result.isDirectory);
    EXPECT_FALSE(quest.isOpen());
    EXPECT_EQ(result.error.code, 2);  // ENOENT and ERROR_FILE_NOT_FOUND alike
    EXPECT_FALSE(result.error.text.empty());
    EXPECT_EQ(result.error.text, systemErrorText(result.error.code));
    // For a system error the message is the system's text alone, without the file name that the
    // other messages begin with.
    EXPECT_EQ(openFailureText(result), result.error.text);
}

TEST(QuestExportOpen, ASecondOpenClosesTheFirstEvenWhenItFails) {
    TempFile file("first.qsu");
    QuestBuilder builder;
    builder.mapCount(1);
    ASSERT_TRUE(builder.writeTo(file.path()));
    QuestExport quest;
    ASSERT_TRUE(quest.open(file.path()).accepted());
    // One map is enough for this lookup to succeed, which gives the failed lookup after the second
    // open its meaning.
    ASSERT_TRUE(quest.screen(0, 0));
    EXPECT_EQ(quest.path(), file.path());
    EXPECT_TRUE(quest.mapping().isOpen());

    // The second open fails, and still the first quest is gone in every respect: mapping, counts,
    // records and path. Any record view taken from it before must not be used from here on.
    EXPECT_EQ(quest.open(file.folder() / "missing.qsu").outcome, OpenOutcome::Failed);
    EXPECT_FALSE(quest.isOpen());
    EXPECT_FALSE(quest.mapping().isOpen());
    EXPECT_EQ(quest.mapCount(), 0u);
    EXPECT_FALSE(quest.screen(0, 0));
    EXPECT_EQ(quest.path(), "");

    quest.close();  // closing a closed export does nothing
    EXPECT_FALSE(quest.isOpen());
}

TEST(QuestExportOpen, ClosedExportHasNoRecords) {
    QuestExport quest;
    // The export is closed by way of a refused attempt, not merely left unopened, so leftovers of
    // that attempt would show in the reads below.
    const Bytes refused = versioned(0x0191, 0).bytes();
    ASSERT_EQ(quest.openBytes(refused.data(), refused.size(), "old.qsu").outcome,
              OpenOutcome::RefusedTooOld);
    EXPECT_FALSE(quest.isOpen());
    // The fixed records of a closed export read as zeros, never through a null view.
    EXPECT_EQ(quest.version(), 0);
    EXPECT_EQ(quest.build(), 0);
    EXPECT_EQ(quest.dmap(255).name(), "");
    EXPECT_EQ(quest.dmap(255).type(), 0);
    EXPECT_EQ(quest.item(255).tile(), 0);
    EXPECT_EQ(quest.palettes().name(255), "");
    EXPECT_EQ(quest.palettes().levelPalette(255).levelCSet(12).colour(15).blue, 0);
    EXPECT_FALSE(quest.screen(0, 0));
    EXPECT_FALSE(quest.combo(0));
    EXPECT_FALSE(quest.tile(0));
    EXPECT_FALSE(quest.doorComboSet(0));
}

TEST(QuestExportSections, ZeroMapsPutTheComboCountRightAfterTheItems) {
    const Bytes bytes = QuestBuilder().comboCount(3).bytes();
    QuestExport quest;
    ASSERT_EQ(quest.openBytes(bytes.data(), bytes.size(), "z.qsu").outcome, OpenOutcome::Accepted);
    EXPECT_EQ(quest.mapCount(), 0u);
    EXPECT_EQ(quest.comboCount(), 3u);
    // After the 2,048 bytes that follow the items come the two bytes of the combo count, and then
    // the combos, with no maps between.
    EXPECT_EQ(quest.sections().combos, quest.sections().afterItems + 2048 + 2);
    EXPECT_FALSE(quest.screen(0, 0));
}

TEST(QuestExportSections, EmptyCountedSectionsEndAtTheirCount) {
    struct Case {
        const char* name;
        std::uint16_t l, d, c, t;
    };
    const Case cases[] = {
        {"all zero", 0, 0, 0, 0}, {"L zero", 0, 2, 3, 4}, {"D zero", 1, 0, 3, 4},
        {"C zero", 1, 2, 0, 4},   {"T zero", 1, 2, 3, 0},
    };
    // Each count is 0 in turn while the others stay above 0, so the sections behind the empty one
    // must still be found. One map is present throughout.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuestBuilder builder;
        builder.leadRecordCount(c.l).doorComboSetCount(c.d).mapCount(1).comboCount(c.c).tileCount(
            c.t);
        const Bytes bytes = builder.bytes();
        QuestExport quest;
        ASSERT_EQ(quest.openBytes(bytes.data(), bytes.size(), "e.qsu").outcome,
                  OpenOutcome::Accepted);
        EXPECT_EQ(quest.leadRecordCount(), c.l);
        EXPECT_EQ(quest.doorComboSetCount(), c.d);
        EXPECT_EQ(quest.comboCount(), c.c);
        EXPECT_EQ(quest.tileCount(), c.t);
        expectSections(quest, expectedSections(c.l, c.d, 1, c.c, c.t));
        EXPECT_EQ(quest.sections().end, bytes.size());
    }
}

// Every section holds its own byte, and each record its own number, so a
// section found one byte off or a record one place off shows.
TEST(QuestExportSections, EachSectionAndRecordIsFoundWhereItLies) {
    // The counts are small and, apart from the door combo sets at 3 and the two pairs of 2,
    // differ, so most mix-ups between two counts move a section.
    constexpr std::uint16_t l = 2, d = 3, c = 5, t = 7;
    constexpr std::uint8_t m = 2;
    QuestBuilder builder;
    builder.leadRecordCount(l).doorComboSetCount(d).mapCount(m).comboCount(c).tileCount(t);
    // The fills have to come before the record setters below, as they would overwrite the numbers
    // otherwise. The trailer gets its own byte so that the end can be recognised too.
    std::fill(builder.leadRecords.begin(), builder.leadRecords.end(), 0xA1);
    std::fill(builder.doorComboSets.begin(), builder.doorComboSets.end(), 0xA2);
    std::fill(builder.dmaps.begin(), builder.dmaps.end(), 0xA3);
    std::fill(builder.afterDMaps.begin(), builder.afterDMaps.end(), 0xA4);
    std::fill(builder.items.begin(), builder.items.end(), 0xA5);
    std::fill(builder.afterItems.begin(), builder.afterItems.end(), 0xA6);
    std::fill(builder.maps.begin(), builder.maps.end(), 0xA7);
    std::fill(builder.combos.begin(), builder.combos.end(), 0xA8);
    std::fill(builder.palettes.begin(), builder.palettes.end(), 0xA9);
    std::fill(builder.tiles.begin(), builder.tiles.end(), 0xAA);
    builder.trailer.assign(16, 0xAB);
    for (int i = 0; i < d; ++i)
        builder.doorComboSet(i).singleFlag(static_cast<std::uint8_t>(0x10 + i));
    // A level is one byte, so the 256 records use each value once.
    for (int i = 0; i < 256; ++i) builder.dmap(i).level(static_cast<std::uint8_t>(i));
    for (int i = 0; i < 256; ++i) builder.item(i).tile(static_cast<std::uint16_t>(0x1000 + i));
    // Numbers the screens straight through both maps: screen 0 of map 1 gets 0x2000 + 136, so a
    // wrong map stride gives a number that belongs to another screen. The ranges from 0x1000,
    // 0x2000 and 0x3000 do not meet, so a number also tells which section it came from.
    for (int map = 0; map < m; ++map)
        for (int s = 0; s < 136; ++s)
            builder.screen(map, s).doorComboSet(static_cast<std::uint16_t>(0x2000 + 136 * map + s));
    for (int i = 0; i < c; ++i) builder.combo(i).tile(static_cast<std::uint16_t>(0x3000 + i));
    for (int i = 0; i < t; ++i)
        builder.tile(i).pixel(0, 0, static_cast<std::uint8_t>(i)).pixel(15, 15, 9);
    // The very first and the very last colour are set, so the ends of the palette data are both
    // covered. 63 is the largest six-bit value.
    builder.mainCSet(0).colour(0, 1, 2, 3);
    builder.levelCSet(255, 12).colour(15, 61, 62, 63);
    builder.levelPaletteName(255, "last");
    const Bytes bytes = builder.bytes();

    QuestExport quest;
    ASSERT_EQ(quest.openBytes(bytes.data(), bytes.size(), "s.qsu").outcome, OpenOutcome::Accepted);
    const ExpectedSections e = expectedSections(l, d, m, c, t);
    expectSections(quest, e);
    // The first and last byte of every uninterpreted or uniform section.
    const std::pair<std::size_t, std::uint8_t> marks[] = {
        {e.leadRecords, 0xA1},   {e.doorComboSets - 3, 0xA1},
        {e.doorComboSets, 0xA2}, {e.dmaps - 1, 0xA2},
        {e.afterDMaps, 0xA4},    {e.items - 1, 0xA4},
        {e.afterItems, 0xA6},    {e.maps - 1, 0xA6},
        {e.combos - 3, 0xA7},    {e.combos + 2, 0xA8},
        {e.palettes - 1, 0xA8},  {e.palettes, 0x01},
        {e.tiles - 3, 0xA9},     {e.end, 0xAB},
    };
    // These look at the builder's bytes, not at the quest, and confirm that the expected offsets
    // match what was built. The offsets ending in - 3 step back over a two-byte count to the last
    // byte before it; combos + 2 skips the tile number that replaced the fill.
    for (const auto& [offset, value] : marks) {
        SCOPED_TRACE(::testing::Message() << "offset " << offset);
        EXPECT_EQ(bytes[offset], value);
    }
    for (int i = 0; i < d; ++i)
        EXPECT_EQ(quest.doorComboSet(static_cast<std::uint32_t>(i))->singleFlag(), 0x10 + i);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(quest.dmap(static_cast<std::uint8_t>(i)).level(), i);
        EXPECT_EQ(quest.item(static_cast<std::uint8_t>(i)).tile(), 0x1000 + i);
    }
    for (std::uint32_t map = 0; map < m; ++map)
        for (std::uint32_t s = 0; s < 136; ++s)
            EXPECT_EQ(quest.screen(map, s)->doorComboSet(), 0x2000 + 136 * map + s);
    for (int i = 0; i < c; ++i)
        EXPECT_EQ(quest.combo(static_cast<std::uint32_t>(i))->tile(), 0x3000 + i);
    for (int i = 0; i < t; ++i) {
        // The first pixel holds the tile's number, and the last one a 9 that shows the view covers
        // the whole tile.
        EXPECT_EQ(quest.tile(static_cast<std::uint32_t>(i))->pixel(0, 0), i);
        EXPECT_EQ(quest.tile(static_cast<std::uint32_t>(i))->pixel(15, 15), 9);
    }
    const Rgb6 first = quest.palettes().mainCSet(0).colour(0);
    EXPECT_EQ(first.red, 1);
    EXPECT_EQ(first.green, 2);
    EXPECT_EQ(first.blue, 3);
    // Goes the long way through palette 255, CSet 12 and colour 15, so each of the three steps has
    // to use its own size.
    const Rgb6 last = quest.palettes().levelPalette(255).levelCSet(12).colour(15);
    EXPECT_EQ(last.red, 61);
    EXPECT_EQ(last.blue, 63);
    EXPECT_EQ(quest.palettes().name(255), "last");
}

TEST(QuestExportLookups, GiveNoneAtAndPastEachCount) {
    QuestBuilder builder;
    // The counts differ for combos and tiles, and there are two maps, so that a screen number too
    // large for map 0 would land on a real record of map 1.
    builder.doorComboSetCount(2).mapCount(2).comboCount(3).tileCount(4);
    const Bytes bytes = builder.bytes();
    QuestExport quest;
    ASSERT_TRUE(quest.openBytes(bytes.data(), bytes.size(), "b.qsu").accepted());
    // An offset computed from this index in 32 bits would wrap round and could fall inside the
    // export again.
    constexpr std::uint32_t huge = std::numeric_limits<std::uint32_t>::max();
    // The last valid index of each kind, so that the refusals below cannot come from a lookup that
    // finds nothing at all.
    EXPECT_TRUE(quest.doorComboSet(1));
    EXPECT_TRUE(quest.combo(2));
    EXPECT_TRUE(quest.tile(3));
    EXPECT_TRUE(quest.screen(1, 135));
    // 65,535 catches an index cut to 16 bits: 2 + 65,535 is 65,537, which would become 1, a door
    // combo set that exists. The same holds for the other lookups, where it would give the last
    // valid index.
    for (const std::uint32_t past : {0u, 1u, 1000u, 65535u}) {
        SCOPED_TRACE(::testing::Message() << "past by " << past);
        EXPECT_FALSE(quest.doorComboSet(2 + past));
        EXPECT_FALSE(quest.combo(3 + past));
        EXPECT_FALSE(quest.tile(4 + past));
        EXPECT_FALSE(quest.screen(2 + past, 0));
        // Map 0, screen 136 would be map 1, screen 0 if only the combined number were checked, so
        // the screen needs a limit of its own.
        EXPECT_FALSE(quest.screen(0, 136 + past));
    }
    EXPECT_FALSE(quest.doorComboSet(huge));
    EXPECT_FALSE(quest.combo(huge));
    EXPECT_FALSE(quest.tile(huge));
    EXPECT_FALSE(quest.screen(huge, 0));
    EXPECT_FALSE(quest.screen(0, huge));
    EXPECT_FALSE(quest.screen(huge, huge));
}

TEST(DefaultOutputName, ReplacesOnlyTheFileNamesExtension) {
    // Only a dot after the last separator counts, so the one in "/data/v1.2/quest" stays and the
    // ending is added. Both kinds of slash separate on either system, even mixed in one path. Of
    // "a.b.qsu" only the last part goes, and a bare final dot counts as an empty extension:
    // "quest." becomes "quest.bmp" and not "quest..bmp".
    const std::pair<const char*, const char*> cases[] = {
        {"quest.qsu", "quest.bmp"},
        {"C:\\maps\\quest.qsu", "C:\\maps\\quest.bmp"},
        {"/home/u/a.b.qsu", "/home/u/a.b.bmp"},
        {"a.b.qsu", "a.b.bmp"},
        {"quest", "quest.bmp"},
        {"/data/v1.2/quest", "/data/v1.2/quest.bmp"},
        {"C:\\v1.2\\quest", "C:\\v1.2\\quest.bmp"},
        {"C:\\v1.2/quest", "C:\\v1.2/quest.bmp"},
        {"/data.d/q.QSU", "/data.d/q.bmp"},
        {"quest.", "quest.bmp"},
        {"dir\\quest.", "dir\\quest.bmp"},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(defaultOutputName(path), name);
    }
}

}  // namespace
}  // namespace cartolux
