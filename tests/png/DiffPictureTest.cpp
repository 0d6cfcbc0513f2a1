// The diff's marked picture, read back by an independent decoder and checked
// pixel by pixel against the rule built from the two versions' own renders.

#include <gtest/gtest.h>

#include <array>

#include "tests/cli/CliTestSupport.h"
#include "tests/cli/DiffQuests.h"
#include "tests/png/PngTestSupport.h"

namespace cartolux {
namespace {

using cli::testing_support::QuestFile;
using cli::testing_support::runWith;

using Rgb = std::array<int, 3>;

Rgb pixelOf(const test::DecodedPicture& png, int x, int y) {
    const std::uint8_t* p = png.at(x, y);
    return {p[0], p[1], p[2]};
}

// A decoded component is the 6-bit one times 4; dimming halves the 6-bit one.
Rgb dimmed(Rgb rgb) {
    for (int& c : rgb) c = 4 * ((c / 4) / 2);
    return rgb;
}

bool onOutline(int x, int y) { return x % 256 < 2 || x % 256 >= 254 || y < 2 || y >= 174; }

TEST(DiffPicture, MarksChangedPixelsOutlinesChangedScreensAndDimsTheRest) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    changed.screen(0, 0).combo(17, 3);            // screen 0: one cell
    changed.screen(0, 6).valid().allCells(1, 2);  // screen 6: added
    const QuestFile oldFile("old.qsu", test::diffBaseQuest());
    const QuestFile newFile("new.qsu", changed);
    const test::TestFolder folder;
    const std::string oldPicture = folder.file("old.png");
    const std::string newPicture = folder.file("new.png");
    const std::string marked = folder.file("diff.png");
    ASSERT_EQ(runWith({"render", oldFile.path(), "-o", oldPicture}).exitCode, 0);
    ASSERT_EQ(runWith({"render", newFile.path(), "-o", newPicture}).exitCode, 0);
    const auto run = runWith({"diff", oldFile.path(), newFile.path(), "--dmap", "0", "-o", marked});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto before = test::decodePicture(oldPicture);
    const auto after = test::decodePicture(newPicture);
    const auto picture = test::decodePicture(marked);
    ASSERT_TRUE(before && after && picture);
    ASSERT_EQ(picture->width, after->width);
    ASSERT_EQ(picture->height, after->height);
    ASSERT_EQ(after->width, 7 * 256);  // screens 0 to 6 in one row
    ASSERT_EQ(before->width, 6 * 256);
    int magenta = 0, mismatches = 0;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            const int screen = x / 256;
            const Rgb now = pixelOf(*after, x, y);
            Rgb expected = dimmed(now);
            if (screen == 0) {
                const bool differs = pixelOf(*before, x, y) != now;
                expected = onOutline(x, y) ? Rgb{252, 0, 0} : differs ? Rgb{252, 0, 252} : now;
                magenta += !onOutline(x, y) && differs;
            } else if (screen == 6) {
                expected = onOutline(x, y) ? Rgb{0, 252, 0} : now;
            }
            if (pixelOf(*picture, x, y) != expected && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(magenta, 256);  // cell 17 (column 1, row 1) lies clear of the outline
}

}  // namespace
}  // namespace cartolux
