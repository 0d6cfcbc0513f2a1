// Numbers typed as the program shows them select what it shows: the grid's
// screens, info's DMaps and palettes and the atlas's screen numbers, all in
// hexadecimal; 0x and 0n (decimal) select the same; a screen typed in
// decimal by mistake is refused rather than read as another one.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

using builder::QuestBuilder;
using testing_support::QuestFile;
using testing_support::readText;
using testing_support::runWith;
using testing_support::TestFolder;

// Map 1: screens 0x11, 0x17 and 0x3A valid, each drawn in its own combo.
// DMaps 0x0A and 0x10, overworlds on map 1, with names; level palettes 0x0C
// and 0x12 listed, each colouring the combos' colour 1 differently.
QuestBuilder spellingQuest() {
    QuestBuilder quest;
    quest.mapCount(1).comboCount(3).tileCount(3);
    const int screens[] = {0x11, 0x17, 0x3A};
    for (int i = 0; i < 3; ++i) {
        quest.tile(i).fillColour(static_cast<std::uint8_t>(i + 1));
        quest.combo(i).tile(static_cast<std::uint16_t>(i));
        auto screen = quest.screen(0, screens[i]);
        screen.valid();
        for (int cell = 0; cell < 176; ++cell) screen.cell(cell, static_cast<std::uint16_t>(i), 2);
    }
    for (int c = 1; c <= 3; ++c)
        quest.mainCSet(2).colour(c, static_cast<std::uint8_t>(20 * c), 0, 0);
    quest.dmap(0x0A).type(1).map(0).color(0x0C).name("Ten");
    quest.dmap(0x10).type(1).map(0).color(0x12).name("Sixteen");
    quest.levelCSet(0x0C, 0).colour(1, 63, 0, 0);
    quest.levelCSet(0x12, 0).colour(1, 0, 63, 0);
    quest.levelPaletteName(0x0C, "Red");
    quest.levelPaletteName(0x12, "Green");
    return quest;
}

class NumberSpellings : public ::testing::Test {
  protected:
    NumberSpellings() : quest_("spellings.qsu", spellingQuest()) {}

    // The picture of a render with these options, or the error it gave.
    std::string picture(std::vector<std::string> options) {
        const std::string output = folder_ / ("picture-" + std::to_string(count_++) + ".bmp");
        options.insert(options.begin(), {"render", quest_.path(), "-o", output});
        const auto run = runWith(options);
        return run.exitCode == 0 ? readText(output) : "error: " + run.err;
    }

    std::string lineOf(const std::string& text, const std::string& containing) const {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.find(containing) != std::string::npos) return line;
        return {};
    }

    QuestFile quest_;
    TestFolder folder_;
    int count_ = 0;
};

TEST_F(NumberSpellings, ScreensAsTheGridAndTheAtlasShowThem) {
    // The grid shows screen 0x17 in the row labelled 0x10, column 7.
    const std::string grid = runWith({"grid", quest_.path(), "--map", "1"}).out;
    ASSERT_EQ(lineOf(grid, "row 1 0x10"), "row 1 0x10  .#.....#........") << grid;
    const std::string screen17 = picture({"--map", "1", "--palette", "main", "--screens", "0x17"});
    ASSERT_TRUE(screen17.rfind("BM", 0) == 0) << screen17.substr(0, 200);
    // "17" as the grid's rows and columns spell it, "17" as the atlas's
    // links and labels, and its other forms.
    for (const char* spelling : {"17", "0x17", "0X17", "0n23", "17-17"}) {
        SCOPED_TRACE(spelling);
        EXPECT_TRUE(picture({"--map", "1", "--palette", "main", "--screens", spelling}) ==
                    screen17);
    }
    EXPECT_TRUE(picture({"--map", "1", "--palette", "main", "--screens", "11"}) !=
                screen17);  // screen 0x11
    EXPECT_TRUE(picture({"--map", "1", "--palette", "main", "--screens", "3a"}) ==
                picture({"--map", "1", "--palette", "main", "--screens", "0n58"}));
}

// --exclude 17 leaves out the screen the grid shows as 17.
TEST_F(NumberSpellings, ExcludeSeventeenLeavesOutScreenSeventeen) {
    EXPECT_TRUE(picture({"--map", "1", "--palette", "main", "--exclude", "17"}) ==
                picture({"--map", "1", "--palette", "main", "--screens", "11,3A"}));
    EXPECT_TRUE(picture({"--map", "1", "--palette", "main", "--exclude", "17"}) !=
                picture({"--map", "1", "--palette", "main"}));
    // In decimal, 17 was screen 0x11; typed so now it names a disabled box,
    // which is said.
    EXPECT_TRUE(picture({"--map", "1", "--palette", "main", "--exclude", "0n17"}) ==
                picture({"--map", "1", "--palette", "main", "--screens", "17,3A"}));
    const std::string refused =
        picture({"--map", "1", "--palette", "main", "--exclude", "0n23,12"});
    EXPECT_NE(refused.find("--exclude: screen 12 is not an enabled box of the grid; the enabled "
                           "boxes are 11, 17, 3A"),
              std::string::npos)
        << refused;
    EXPECT_TRUE(picture({"--map", "1", "--palette", "main", "--screens", "23"})
                    .find("screen 23 is not an enabled box") != std::string::npos);
}

TEST_F(NumberSpellings, DMapsAndPalettesAsInfoShowsThem) {
    const std::string info = runWith({"info", quest_.path()}).out;
    ASSERT_EQ(lineOf(info, "Ten"), "  0A - Overworld - Ten - level 00, palette 0C, map 1") << info;
    ASSERT_EQ(lineOf(info, "Red"), "  0C - Red") << info;
    const std::string gridOfTen = runWith({"grid", quest_.path(), "--dmap", "0A"}).out;
    for (const char* spelling : {"0A", "0a", "A", "0x0A", "0n10"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(runWith({"grid", quest_.path(), "--dmap", spelling}).out, gridOfTen);
        EXPECT_TRUE(picture({"--dmap", spelling}) == picture({"--dmap", "0x0A"}));
    }
    // "10" is DMap 0x10, as info lists it, not DMap 0x0A.
    EXPECT_TRUE(picture({"--dmap", "10"}) == picture({"--dmap", "0n16"}));
    EXPECT_TRUE(picture({"--dmap", "10"}) != picture({"--dmap", "0A"}));

    const std::string red = picture({"--map", "1", "--palette", "0C"});
    ASSERT_TRUE(red.rfind("BM", 0) == 0) << red.substr(0, 200);
    for (const char* spelling : {"0C", "c", "0x0c", "0n12"}) {
        SCOPED_TRACE(spelling);
        EXPECT_TRUE(picture({"--map", "1", "--palette", spelling}) == red);
    }
    EXPECT_TRUE(picture({"--map", "1", "--palette", "12"}) != red);  // level palette 0x12
}

// Every number option takes 0x for hexadecimal and 0n for decimal, whatever
// its own form.
TEST_F(NumberSpellings, EveryNumberOptionTakesBothMarks) {
    struct Case {
        std::vector<std::string> plain;  // the option in its own form
        std::vector<std::vector<std::string>> spellings;
    };
    const Case cases[] = {
        {{"--map", "1", "--scale", "2"},
         {{"--map", "0n1", "--scale", "2"},
          {"--map", "0x1", "--scale", "2"},
          {"--map", "1", "--scale", "0n2"},
          {"--map", "1", "--scale", "0x2"}}},
        {{"--map", "1", "--layers", "1-2"}, {{"--map", "1", "--layers", "0n1-0x2"}}},
        {{"--dmap", "0A"}, {{"--dmap", "0n10"}, {"--dmap", "0x0A"}}},
        {{"--map", "1", "--screens", "17"}, {{"--map", "1", "--screens", "0n23"}}},
    };
    for (const Case& c : cases) {
        const std::string expected = picture(c.plain);
        ASSERT_TRUE(expected.rfind("BM", 0) == 0) << expected.substr(0, 200);
        for (const auto& spelling : c.spellings) {
            SCOPED_TRACE(spelling[1] + " " + spelling.back());
            EXPECT_TRUE(picture(spelling) == expected) << picture(spelling).substr(0, 200);
        }
    }
    for (const char* jobs : {"0n2", "0x2"}) {
        SCOPED_TRACE(jobs);
        const auto run = runWith({"render", quest_.path(), "--all-maps", "-q", "--output-dir",
                                  folder_ / jobs, "--jobs", jobs});
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

}  // namespace
}  // namespace cartolux::cli
