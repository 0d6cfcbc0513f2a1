// The render command end to end: a real run per kind of request, and the
// message and exit code of each outcome.

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

using builder::QuestBuilder;
using testing_support::fileExists;
using testing_support::QuestFile;
using testing_support::readText;
using testing_support::runWith;
using testing_support::TempFile;
using testing_support::writeFile;

// One valid screen (map 1, screen 0), proposed by dungeon DMap 0 whose colour
// is level palette 3; level palette 5 listed too; main cset 2 colour 0 set.
QuestBuilder smallQuest() {
    // Map indexes start at 0 here, so map 0 is what the command line calls --map 1.
    QuestBuilder quest;
    quest.mapCount(1);
    quest.screen(0, 0).valid();
    // Valid on the map but not among the screens DMap 0 proposes. A plain render therefore draws
    // one screen, while --map 1 draws two.
    quest.screen(0, 1).valid();
    quest.dmap(0).type(0).map(0).color(3).screenBits(0, 0x80);
    quest.mainCSet(2).colour(0, 10, 20, 30);
    quest.levelCSet(3, 0).colour(0, 1, 2, 3);
    quest.levelCSet(5, 0).colour(0, 40, 50, 60);
    return quest;
}

// Reads a little-endian number byte by byte, whatever the machine's own byte order: the bytes 00
// 02 00 00 give 512. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended
// into the higher bits.
std::uint32_t u32At(const std::string& file, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[offset + i]))
                 << (8 * i);
    return value;
}

// Offset 28 is the low byte of the BMP header's 16-bit depth field, enough for the depths of 8 and
// 16 checked here.
unsigned bitsPerPixel(const std::string& file) { return static_cast<unsigned char>(file[28]); }

// Colour-table entry i as blue, green, red, reserved.
std::string colourEntry(const std::string& file, std::size_t i) {
    // The table follows the 14-byte file header and the 40-byte info header, with four bytes to an
    // entry: entry 32 starts at 54 + 128 = 182.
    return file.substr(54 + 4 * i, 4);
}

// Each test gets its own export and output path, so a picture written by one test is not there for
// the next to find.
class RenderCommandTest : public ::testing::Test {
  protected:
    const QuestFile quest_{"render-small.qsu", smallQuest()};
    const TempFile output_{"render-small-out.bmp"};
};

TEST_F(RenderCommandTest, PaletteOptionsChooseTheColourTable) {
    struct Case {
        const char* palette;
        std::string entry32;  // cset 2 colour 0: B, G, R (each x 4), 0
    };
    // Main cset 2 has red 10, green 20, blue 30; times 4 that is 0x28, 0x50, 0x78, stored in the
    // order blue, green, red. The length 4 is given because a string built from the bare literal
    // would end at its first zero byte.
    const Case cases[] = {
        {"own", std::string("\x0C\x08\x04\x00", 4)},   // the DMap's level palette 3
        {"main", std::string("\x78\x50\x28\x00", 4)},  // main cset 2
        {"5", std::string("\xF0\xC8\xA0\x00", 4)},     // level palette 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette);
        const auto run =
            runWith({"render", quest_.path(), "--palette", c.palette, "-o", output_.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, output_.path() + " successfully written.\n");
        EXPECT_EQ(run.err, "");
        const std::string file = readText(output_.path());
        // 54 bytes of headers, 256 table entries of 4 bytes and 256 x 176 pixels make 46134.
        // Checking the size first also keeps the reads at fixed offsets below inside the file.
        ASSERT_EQ(file.size(), 46134u);  // one 8-bit screen
        EXPECT_EQ(bitsPerPixel(file), 8u);
        // A cset has 16 colours, so colour 0 of cset 2 is entry 2 x 16 = 32.
        EXPECT_EQ(colourEntry(file, 32), c.entry32);
    }
}

TEST_F(RenderCommandTest, MapModeWithTheOwnPaletteIsSixteenBit) {
    const auto run = runWith({"render", quest_.path(), "--map", "1", "-o", output_.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string file = readText(output_.path());
    // Each screen adds 256 x 176 x 2 = 90112 bytes of pixels; the remaining 58 bytes are there
    // once, however many screens are drawn.
    ASSERT_EQ(file.size(), 90170u + 90112u);  // two screens side by side, 16-bit
    EXPECT_EQ(bitsPerPixel(file), 16u);
    EXPECT_EQ(u32At(file, 18), 512u);  // width
    EXPECT_EQ(u32At(file, 22), 176u);  // height
}

TEST_F(RenderCommandTest, ScreensAndExcludeChooseTheCells) {
    // Leaving out screen 0 of the map's two leaves one 16-bit screen, half the width of the full
    // map.
    auto run =
        runWith({"render", quest_.path(), "--map", "1", "--exclude", "0", "-o", output_.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readText(output_.path()).size(), 90170u);
    // Without --map the DMap is drawn. Screen 1 can be asked for by name although the DMap does
    // not propose it, and the picture is back to 8 bits.
    run = runWith({"render", quest_.path(), "--screens", "1", "--layers", "all", "--doors",
                   "--items", "-o", output_.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readText(output_.path()).size(), 46134u);
}

TEST_F(RenderCommandTest, DefaultOutputIsTheExportsNameWithBmp) {
    // The picture goes beside the export, not into the current folder, and .bmp takes the place of
    // .qsu.
    const std::string defaultOutput = quest_.folder() / "render-small.bmp";
    const auto run = runWith({"render", quest_.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, defaultOutput + " successfully written.\n");
    EXPECT_TRUE(fileExists(defaultOutput));
}

TEST_F(RenderCommandTest, NothingToDoTouchesNoFile) {
    // The old content makes it visible if the command opens or empties the output before it knows
    // whether there is anything to draw.
    ASSERT_TRUE(writeFile(output_.path(), "an older picture"));
    // Screen 0 is the only one the DMap proposes, so excluding it leaves an empty selection. That
    // gives exit code 1, apart from 2 for usage errors and 4 for failed writing.
    const auto run = runWith({"render", quest_.path(), "--exclude", "0", "-o", output_.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "cartolux-cli render: Nothing to do: no screen of DMap 00 of " + quest_.path() +
                  " is selected (see its grid; --screens all draws every screen it has)\n");
    EXPECT_EQ(readText(output_.path()), "an older picture");
}

// Each reason names the export.
TEST(RenderNothingToDo, SaysWhy) {
    // Map 1 has a screen and map 2 has none. DMap 3 uses map index 1, which is map 2, so drawing
    // by DMap and drawing by map both end with nothing, each with its own reason.
    QuestBuilder empty;
    empty.mapCount(2).screen(0, 0).valid();
    empty.dmap(3).type(1).map(1).name("Bare");
    const QuestFile quest("render-empty.qsu", empty);
    QuestBuilder noDMaps;
    noDMaps.mapCount(1).screen(0, 0).valid();
    const QuestFile bare("render-no-dmaps.qsu", noDMaps);
    const TempFile output("render-nothing.png");
    struct Case {
        // Points at one of the exports above, since the last case needs the one without DMaps.
        const QuestFile* file;
        std::vector<std::string> options;
        std::string reason;
    };
    const Case cases[] = {
        {&quest, {}, "DMap 03 of " + quest.path() + " has no screen to draw"},
        {&quest, {"--map", "2"}, "map 2 of " + quest.path() + " has no screen to draw"},
        {&quest,
         {"--map", "1", "--screens", "none"},
         "no screen of map 1 of " + quest.path() +
             " is selected (see its grid; --screens all draws every screen it has)"},
        {&bare, {}, bare.path() + " lists no DMap; give --map N to draw a map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> arguments{"render", c.file->path(), "-o", output.path()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = runWith(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "cartolux-cli render: Nothing to do: " + c.reason + "\n");
        EXPECT_FALSE(fileExists(output.path()));
    }
}

TEST_F(RenderCommandTest, UnwritableOutputNamesTheProgramThePathAndTheCause) {
    // The folder is not created on demand, so the write fails and the path is named as it was
    // typed.
    const std::string path = output_.folder() / "no-such-folder/out.bmp";
    const auto run = runWith({"render", quest_.path(), "-o", path});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, "");
    const std::string start = "cartolux-cli render: cannot write " + path + ": ";
    ASSERT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    // The wording of the cause depends on the system, so the test asks only that something more
    // than the final newline follows the colon.
    EXPECT_GT(run.err.size(), start.size() + 1);
    EXPECT_FALSE(fileExists(path));
}

TEST_F(RenderCommandTest, OutputNamingTheExportIsRefusedAndTheExportKept) {
    const std::string before = readText(quest_.path());
    // The format is given outright so that the .qsu ending cannot be what the command objects to.
    const auto run = runWith({"render", quest_.path(), "-o", quest_.path(), "--format", "bmp"});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("cartolux-cli render: cannot write " + quest_.path() + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(readText(quest_.path()), before);
}

TEST_F(RenderCommandTest, UsageErrorsWriteNothing) {
    using Case = testing_support::UsageCase;
    // The lists and bounds in the messages come from the small quest: one map, DMap 00, level
    // palettes 03 and 05, screens 00 and 01. DMaps, palettes and screens are spelled in
    // hexadecimal, maps and layers in decimal. --optimize is refused both when .bmp comes from the
    // output's name and when --format says so.
    const Case cases[] = {
        {{"--dmap", "9"},
         "cartolux-cli render: --dmap: DMap 09 is not listed; the listed DMaps are 00\n"},
        {{"--map", "2"}, "cartolux-cli render: --map: map 2 is outside 1 to 1\n"},
        {{"--palette", "4"},
         "cartolux-cli render: --palette: level palette 04 is not listed; the listed level "
         "palettes are 03, 05\n"},
        {{"--screens", "2"},
         "cartolux-cli render: --screens: screen 02 is not an enabled box of the grid; the "
         "enabled boxes are 00-01 (screen numbers are hexadecimal, as the grid shows them)\n"},
        {{"--layers", "7"}, "cartolux-cli render: --layers '7': 7 is outside 1 to 6\n"},
        {{"--optimize"},
         "cartolux-cli render: --optimize: only a PNG is compressed; give --format png or a name "
         "ending in .png\n"},
        {{"--format", "bmp", "--optimize"},
         "cartolux-cli render: --optimize: only a PNG is compressed; give --format png or a name "
         "ending in .png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments{"render", quest_.path(), "-o", output_.path()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto run = runWith(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
        // A usage error must be found before the output is created, or an empty picture would be
        // left behind.
        EXPECT_FALSE(fileExists(output_.path()));
    }
}

TEST_F(RenderCommandTest, LayerListErrorsComeBeforeOpeningTheExport) {
    // The export does not exist, so a message about --layers shows that the list is checked before
    // the file is looked for.
    const auto run = runWith({"render", output_.folder() / "missing.qsu", "--layers", "x"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "cartolux-cli render: --layers 'x': 'x' is not a number\n");
}

}  // namespace
}  // namespace cartolux::cli
