// The one line --watch prints per run: the time, the run's own last line,
// and which pictures changed since the run before.

#include <gtest/gtest.h>

#include "quest/WatchRuns.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux {
namespace {

using test::TestFolder;
using test::writeFile;

// Takes one batch through its readings in time order: a first run, a run with the same files, then
// a run after two rewrites. The steps share the files on disk, so their order matters.
TEST(WatchRuns, TheLineSaysWhichPicturesChanged) {
    const TestFolder folder;
    const std::string a = folder / "a.png", b = folder / "b.png", c = folder / "c.png";
    ASSERT_TRUE(writeFile(a, "one") && writeFile(b, "two") && writeFile(c, "three"));
    const std::string batch = a + " written\n" + b + " written\n" + c +
                              " written\n3 written, 0 nothing to do, 0 failed\n";
    // Must be read before the files are rewritten: before.pictures stands for this state, and the
    // later readings of the same text are held against it.
    const RunLines before = readRunLines(batch);
    EXPECT_EQ(before.last, "3 written, 0 nothing to do, 0 failed");
    EXPECT_EQ(before.pictures.size(), 3u);
    // With the last argument true the line ends after the summary, although the list of earlier
    // pictures is empty.
    EXPECT_EQ(runLine("10:00:00", before, {}, true),
              "10:00:00 3 written, 0 nothing to do, 0 failed");
    EXPECT_EQ(runLine("10:00:01", readRunLines(batch), before.pictures, false),
              "10:00:01 3 written, 0 nothing to do, 0 failed: no picture changed");
    // The new contents are as long as the old ones, "two" and "TWO", so a difference in size
    // cannot be what gives the change away.
    ASSERT_TRUE(writeFile(b, "TWO") && writeFile(c, "THREE"));
    EXPECT_EQ(runLine("10:00:02", readRunLines(batch), before.pictures, false),
              "10:00:02 3 written, 0 nothing to do, 0 failed: 2 of 3 pictures changed (b.png, "
              "c.png)");

    // A single picture: its own line is the run's.
    const std::string single = a + " successfully written.\n";
    // No summary follows here, so the picture's line serves as both the last line and the one
    // picture, and the wording drops the count.
    const RunLines one = readRunLines(single);
    EXPECT_EQ(runLine("10:00:03", one, one.pictures, false),
              "10:00:03 " + a + " successfully written: the picture is as before");
    ASSERT_TRUE(writeFile(a, "ONE"));
    EXPECT_EQ(runLine("10:00:04", readRunLines(single), one.pictures, false),
              "10:00:04 " + a + " successfully written: the picture changed");
    EXPECT_TRUE(readRunLines("").last.empty());
}

TEST(WatchRuns, ManyChangedPicturesAreCountedAfterTheFirstFew) {
    const TestFolder folder;
    std::string lines;
    for (int i = 0; i < 8; ++i) {
        const std::string path = folder / ("p" + std::to_string(i) + ".png");
        ASSERT_TRUE(writeFile(path, "x"));
        lines += path + " written\n";
    }
    // The / binds tighter than the +, so the path is joined first and the text is added to it.
    lines += folder / "index.html" + " written\n";
    const RunLines run = readRunLines(lines);
    EXPECT_EQ(run.pictures.size(), 8u);  // the page is the run's line, not a picture
    // The list of earlier pictures is empty but this is not marked as a first run, so all eight
    // count as changed: five are named and 8 - 5 = 3 are counted.
    EXPECT_EQ(runLine("10:00:00", run, {}, false),
              "10:00:00 " + folder / "index.html" +
                  " written: 8 of 8 pictures changed (p0.png, p1.png, p2.png, p3.png, p4.png and "
                  "3 more)");
}

}  // namespace
}  // namespace cartolux
