// The screen grid on the pictures (render --grid): a fixture whose screens
// are plain colours, so that every pixel of the lines and the labels shows.
// Pictures are decoded by stb_image.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"
#include "tests/png/PngTestSupport.h"
#include "tests/support/Files.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using Rgb = std::array<std::uint8_t, 3>;

constexpr int kWidth = 256;
constexpr int kHeight = 176;
constexpr Rgb kWhite{252, 252, 252};
constexpr Rgb kBlack{0, 0, 0};

// The plain screens: map 1, screens 5B, 5C, 6B and 6C; light and dark csets
// by turns (main csets 5 and 6, which no level palette replaces).
constexpr int kScreens[] = {0x5B, 0x5C, 0x6B, 0x6C};
constexpr Rgb kLight{240, 232, 200};  // 6-bit (60, 58, 50) times 4
constexpr Rgb kDark{16, 8, 40};       // 6-bit (4, 2, 10) times 4

Rgb plainColourOf(int screen) { return screen % 2 == 1 ? kLight : kDark; }

builder::QuestBuilder plainQuest() {
    builder::QuestBuilder quest;
    quest.mapCount(1).comboCount(1).tileCount(1);
    quest.tile(0).fillColour(1);
    quest.combo(0).tile(0);
    quest.mainCSet(5).colour(1, 60, 58, 50);
    quest.mainCSet(6).colour(1, 4, 2, 10);
    for (const int s : kScreens) quest.screen(0, s).valid().allCells(0, s % 2 == 1 ? 5 : 6);
    // A dungeon whose window starts at map column 8: its column 3 is map column 11.
    quest.dmap(1).map(0).type(0).xOffset(8).name("Window");
    quest.dmap(1).screenBits(5, 0x18).screenBits(6, 0x18);
    return quest;
}

// The label of a screen as the font draws it, one character a font cell:
// '#' light, '.' dark; a dark cell of padding all round and between the digits.
std::vector<std::string> expectedLabel(int screen) {
    static const std::array<std::array<const char*, 5>, 16> kDigits = {{
        {"###", "#.#", "#.#", "#.#", "###"},
        {".#.", "##.", ".#.", ".#.", "###"},
        {"###", "..#", "###", "#..", "###"},
        {"###", "..#", ".##", "..#", "###"},
        {"#.#", "#.#", "###", "..#", "..#"},
        {"###", "#..", "###", "..#", "###"},
        {"###", "#..", "###", "#.#", "###"},
        {"###", "..#", "..#", ".#.", ".#."},
        {"###", "#.#", "###", "#.#", "###"},
        {"###", "#.#", "###", "..#", "###"},
        {".#.", "#.#", "###", "#.#", "#.#"},
        {"##.", "#.#", "##.", "#.#", "##."},
        {".##", "#..", "#..", "#..", ".##"},
        {"##.", "#.#", "#.#", "#.#", "##."},
        {"###", "#..", "##.", "#..", "###"},
        {"###", "#..", "##.", "#..", "#.."},
    }};
    std::vector<std::string> rows{"........."};
    for (int row = 0; row < 5; ++row)
        rows.push_back(std::string(".") + kDigits[screen >> 4][row] + "." +
                       kDigits[screen & 15][row] + ".");
    rows.push_back(".........");
    return rows;
}

// What one screen of the picture shows, with or without the grid.
Rgb expectedPixel(int screen, int x, int y, bool grid) {
    if (!grid) return plainColourOf(screen);
    if (y == 0) return (x / 4) % 2 == 0 ? kWhite : kBlack;
    if (x == 0) return (y / 4) % 2 == 0 ? kWhite : kBlack;
    // The label box: 9 x 7 font cells of 2 x 2 pixels from (1, 1).
    if (x >= 1 && x < 19 && y >= 1 && y < 15) {
        const char cell = expectedLabel(screen)[(y - 1) / 2][(x - 1) / 2];
        return cell == '#' ? kWhite : kBlack;
    }
    return plainColourOf(screen);
}

struct GridCase {
    const char* name;
    std::vector<std::string> options;
    const char* file;
    int scale;
    bool grid;
};

class GridPictureTest : public testing::Test {
  protected:
    void SetUp() override {
        questPath_ = folder_ / "plain.qsu";
        ASSERT_TRUE(plainQuest().writeTo(questPath_));
    }

    test::TestFolder folder_;
    std::string questPath_;
};

// Every picture holds the 2 x 2 block of screens 5B, 5C (top) and 6B, 6C.
TEST_F(GridPictureTest, LinesLieOnScreenBoundariesAndLabelsNameTheMapScreens) {
    const std::vector<GridCase> cases = {
        {"8-bit bitmap", {"--map", "1", "--palette", "main"}, "map.bmp", 1, true},
        {"8-bit PNG", {"--map", "1", "--palette", "main"}, "map.png", 1, true},
        {"16-bit PNG, each screen's palette", {"--map", "1"}, "own.png", 1, true},
        {"PNG at scale 2", {"--map", "1", "--palette", "main", "--scale", "2"}, "x2.png", 2, true},
        {"DMap window: map screen numbers",
         {"--dmap", "1", "--palette", "main"},
         "dmap.png",
         1,
         true},
        {"without --grid", {"--map", "1", "--palette", "main"}, "plain.png", 1, false},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_ / c.file;
        std::vector<std::string> arguments{"render", questPath_, "-o", path};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        if (c.grid) arguments.push_back("--grid");
        const testing_support::CliRun run = testing_support::runWith(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto picture = test::decodePicture(path);
        ASSERT_TRUE(picture.has_value()) << path;
        ASSERT_EQ(picture->width, 2 * kWidth * c.scale);
        ASSERT_EQ(picture->height, 2 * kHeight * c.scale);
        int wrong = 0;
        for (int y = 0; y < picture->height && wrong < 5; ++y) {
            for (int x = 0; x < picture->width && wrong < 5; ++x) {
                const int px = x / c.scale, py = y / c.scale;
                const int screen = kScreens[2 * (py / kHeight) + px / kWidth];
                const Rgb expected = expectedPixel(screen, px % kWidth, py % kHeight, c.grid);
                const std::uint8_t* actual = picture->at(x, y);
                if (Rgb{actual[0], actual[1], actual[2]} == expected) continue;
                ++wrong;
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") of screen " << std::hex << screen
                              << std::dec << ": " << int(actual[0]) << "," << int(actual[1]) << ","
                              << int(actual[2]) << ", expected " << int(expected[0]) << ","
                              << int(expected[1]) << "," << int(expected[2]);
            }
        }
    }
}

// A batch draws the grid as a single render does.
TEST_F(GridPictureTest, BatchPicturesCarryTheSameGrid) {
    const std::string single = folder_ / "single.png";
    const std::string batch = folder_ / "batch";
    const auto singleRun =
        testing_support::runWith({"render", questPath_, "--map", "1", "--grid", "-o", single});
    ASSERT_EQ(singleRun.exitCode, 0) << singleRun.err;
    const auto batchRun = testing_support::runWith(
        {"render", questPath_, "--all-maps", "--grid", "--format", "png", "--output-dir", batch});
    ASSERT_EQ(batchRun.exitCode, 0) << batchRun.err;
    EXPECT_TRUE(test::readFile(single) == test::readFile(batch + "/map-001.png"));
}

}  // namespace
}  // namespace cartolux::cli
