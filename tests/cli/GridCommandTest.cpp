/*
 * Runs the grid command on small built quests and compares its exit code, output and error text
 * with what the quest's screens and DMaps imply. Most tests share one quest whose DMaps differ in
 * type, column offset and screen bits, and a helper lays out the text expected from it. In that
 * text # is a proposed screen, - one that is enabled but left out, and . a disabled box. Accepted
 * options must exit with 0, refused ones with 2 and a message naming the option.
 */
#include <gtest/gtest.h>

#include "quest/JsonOutput.h"
#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

using builder::QuestBuilder;
using testing_support::QuestFile;
using testing_support::runWith;

// Map 1 (index 0): every screen valid but 17 (row 1, column 1). Map 2: only
// screen 0 valid. One DMap of each kind the grid tells apart.
QuestBuilder gridQuest() {
    QuestBuilder quest = testing_support::twoMapQuest();
    // The highest bit is the leftmost column: 0xF0 proposes columns 0 to 3 of row 0, and 0x81
    // columns 0 and 7 of row 1, which are screens 16 and 23.
    quest.dmap(0).type(0).map(0).xOffset(0).screenBits(0, 0xF0).screenBits(1, 0x81);
    quest.dmap(1).type(1).map(0).xOffset(5).name("Overworld ignores window and bits");
    // The window is eight columns wide from the offset, so here it is cut at column 15 and only
    // the upper four bits count: 0xA0 gives #-#- in columns 12 to 15.
    quest.dmap(2).type(2).map(0).xOffset(12).allScreenBits(0xA0);
    // A window from -3 covers columns -3 to 4, of which 0 to 4 exist. No bits are set, yet the
    // valid screens there are proposed, because this type keeps the window but ignores the bits.
    quest.dmap(3).type(3).map(0).xOffset(-3);
    quest.dmap(4).type(4).map(0).xOffset(0).screenBits(0, 0x0F);
    quest.dmap(5).type(5).map(0).xOffset(8);
    // The index is beyond the quest's two maps, so every box is disabled, while the doors line
    // still follows the type.
    quest.dmap(6).type(0).map(9).name("map beyond the export");
    quest.dmap(7).type(0).map(1).xOffset(0).allScreenBits(0xFF);
    return quest;
}

// The grid's text: the column header, then each row after its number and
// first screen.
std::string rows(const std::string& row0, const std::string& row1, const std::string& others) {
    std::string text =
        "            0123456789ABCDEF\n"
        "row 0 0x00  " +
        row0 + "\nrow 1 0x10  " + row1 + "\n";
    const char* labels[] = {"row 2 0x20  ", "row 3 0x30  ", "row 4 0x40  ",
                            "row 5 0x50  ", "row 6 0x60  ", "row 7 0x70  "};
    // Rows 2 to 7 share one pattern, so a quest that differs in one of them can't be described
    // with this helper.
    for (const char* label : labels) text += label + others + "\n";
    return text;
}

TEST(GridCommand, ShowsTheRefreshForEachModeAndDMapType) {
    const QuestFile file("grid.qsu", gridQuest());
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    };
    const std::string all = "################";
    const std::string none = "................";
    // Without options the result equals that of DMap 0. Doors are enabled for the type 0 DMaps
    // alone, even when no box is enabled; choosing a map disables them.
    const Case cases[] = {
        {{"--map", "1"}, rows(all, "#.##############", all) + "doors: disabled\n"},
        {{"--map", "0x2"}, rows("#...............", none, none) + "doors: disabled\n"},
        {{"--dmap", "0"},
         rows("####----........", "#.-----#........", "--------........") + "doors: enabled\n"},
        {{}, rows("####----........", "#.-----#........", "--------........") + "doors: enabled\n"},
        {{"--dmap", "1"}, rows(all, "#.##############", all) + "doors: disabled\n"},
        {{"--dmap", "2"},
         rows("............#-#-", "............#-#-", "............#-#-") + "doors: disabled\n"},
        {{"--dmap", "3"},
         rows("#####...........", "#.###...........", "#####...........") + "doors: disabled\n"},
        {{"--dmap", "4"},
         rows("----####........", "-.------........", "--------........") + "doors: disabled\n"},
        {{"--dmap", "0x05"},
         rows("........########", "........########", "........########") + "doors: disabled\n"},
        {{"--dmap", "6"}, rows(none, none, none) + "doors: enabled\n"},
        {{"--dmap", "7"}, rows("#...............", none, none) + "doors: enabled\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"grid", file.path()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.options.empty() ? "no option" : c.options[0] + " " + c.options[1]);
        const auto run = runWith(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.expected);
        EXPECT_EQ(run.err, "");
    }
}

TEST(GridCommand, NoListedDMapGivesEveryBoxDisabled) {
    QuestBuilder builder;
    builder.mapCount(1);
    // The screen is valid, so the empty grid comes from the lack of a DMap and not from a lack of
    // screens.
    builder.screen(0, 0).valid();
    const QuestFile file("grid-no-dmaps.qsu", builder);
    const auto run = runWith({"grid", file.path()});
    EXPECT_EQ(run.exitCode, 0);
    const std::string none = "................";
    EXPECT_EQ(run.out, rows(none, none, none) + "doors: disabled\n");
}

// --json: every box with its state, the proposal and the doors rule, in
// that order, read back by the JSON library.
TEST(GridCommand, JsonGivesEveryBoxTheProposalAndTheDoorsRule) {
    const QuestFile file("grid-json.qsu", gridQuest());
    const auto run = runWith({"grid", file.path(), "--dmap", "0", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Json grid = Json::parse(run.out);
    // The key order can be compared because Json keeps members as they were read; sorted keys
    // would put doorsEnabled before proposal.
    std::vector<std::string> keys;
    for (const auto& member : grid.items()) keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"boxes", "proposal", "doorsEnabled"}));
    // Eight rows of 16 boxes. The check must stop the test on failure, since the indexing below
    // reaches box 127.
    ASSERT_EQ(grid["boxes"].size(), 128u);
    // Screen 4 is in the DMap's window but not proposed; 17 is not valid; 127
    // lies outside the window.
    const Json boxes = {{0, true, false}, {4, true, true}, {17, false, true}, {127, false, true}};
    for (const Json& box : boxes) {
        // A checked box means a screen left out, so both members take the same value, and disabled
        // boxes count as checked too.
        const Json expected = {
            {"screen", box[0]}, {"enabled", box[1]}, {"checked", box[2]}, {"leftOut", box[2]}};
        EXPECT_EQ(grid["boxes"][box[0].get<std::size_t>()], expected) << box;
    }
    EXPECT_EQ(grid["proposal"], Json({0, 1, 2, 3, 16, 23}));
    EXPECT_EQ(grid["doorsEnabled"], true);
}

TEST(GridCommand, RefusesWhatTheExportDoesNotOfferNamingIt) {
    const QuestFile file("grid-usage.qsu", gridQuest());
    using Case = testing_support::UsageCase;
    // The values lie just outside what is offered: DMaps end at 07 and maps count from 1 to 2.
    // 0x100 would become the listed DMap 0 if it were cut to one byte.
    const Case cases[] = {
        {{"--dmap", "8"},
         "cartolux-cli grid: --dmap: DMap 08 is not listed; the listed DMaps are 00-07\n"},
        {{"--dmap", "0x100"},
         "cartolux-cli grid: --dmap: DMap 100 is not listed; the listed DMaps are 00-07\n"},
        {{"--dmap", "two"},
         "cartolux-cli grid: --dmap 'two': not a number (give hexadecimal digits as the "
         "program shows them, with or without 0x, or 0n and decimal digits)\n"},
        {{"--map", "0"}, "cartolux-cli grid: --map: map 0 is outside 1 to 2\n"},
        {{"--map", "3"}, "cartolux-cli grid: --map: map 3 is outside 1 to 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const auto run = runWith({"grid", file.path(), c.arguments[0], c.arguments[1]});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
    }
}

TEST(GridCommand, MapOnAnExportWithoutMapsIsAUsageError) {
    // With no maps there is no range to quote, so the message differs from the one for a map out
    // of range.
    const QuestFile file("grid-no-maps.qsu", QuestBuilder());
    const auto run = runWith({"grid", file.path(), "--map", "1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "cartolux-cli grid: --map: map 1 does not exist: the export has no maps\n");
}

TEST(GridCommand, DMapAndMapTogetherAreAUsageError) {
    const QuestFile file("grid-both.qsu", gridQuest());
    // Each option is accepted alone with these values, so the refusal comes from the pair.
    const auto run = runWith({"grid", file.path(), "--dmap", "0", "--map", "1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--map"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace cartolux::cli
