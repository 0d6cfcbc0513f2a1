// The diff command end to end: exports that differ in known ways list
// exactly those screens and causes, in text and JSON; equal ones none; and
// the exit codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/Commands.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/cli/DiffQuests.h"

namespace cartolux::cli {
namespace {

using testing_support::fileExists;
using testing_support::QuestFile;
using testing_support::runWith;
using testing_support::TestFolder;

// "screen: cause" for each cause line of the text, "screen: only in the ..."
// for each screen that one version alone draws.
std::vector<std::string> listedCauses(const std::string& text) {
    // Lines with neither prefix, such as the heading of a picture, are skipped. The screen number
    // is kept from one line to the next, because a cause line doesn't name its screen: it belongs
    // to the last screen line before it.
    std::vector<std::string> causes;
    std::istringstream lines(text);
    std::string line, screen;
    while (std::getline(lines, line)) {
        // rfind from position 0 tests for a prefix. A screen line is indented by two spaces and a
        // cause line by four, so neither can be taken for the other.
        if (line.rfind("  screen ", 0) == 0) {
            // "  screen 0A: ...": the number in hexadecimal, listed here in decimal.
            const std::size_t start = std::string("  screen ").size();
            // For "  screen 0A: ..." the start is 9 and the colon stands at 11, so "0A" is read
            // and "10" is kept. stoi throws if no digit stands there, which fails the test.
            screen =
                std::to_string(std::stoi(line.substr(start, line.find(':') - start), nullptr, 16));
            if (const std::size_t only = line.find("only in"); only != std::string::npos)
                causes.push_back(screen + ": " + line.substr(only));
        } else if (line.rfind("    ", 0) == 0) {
            // Drops the four spaces, so that the rest compares equal to the cause in a DiffCase.
            causes.push_back(screen + ": " + line.substr(4));
        }
    }
    return causes;
}

// GoogleTest builds the fixture anew for each test, so each one starts with its own folder and a
// freshly written old version. The tests write the new version themselves and leave these two
// members as they are.
class DiffCommandTest : public ::testing::Test {
  protected:
    const TestFolder folder_;
    const QuestFile old_{"old.qsu", test::diffBaseQuest()};
};

TEST_F(DiffCommandTest, EachKnownChangeListsExactlyItsScreensAndCauses) {
    for (const test::DiffCase& c : test::diffCases()) {
        SCOPED_TRACE(c.name);
        // Starts from the base again for each case. If one quest were carried through the loop,
        // the changes would add up and later cases would list earlier screens too.
        builder::QuestBuilder changed = test::diffBaseQuest();
        c.change(changed);
        const QuestFile changedFile(folder_.file("new.qsu"), changed);
        // With --exit-code a difference gives 1. The JSON run below leaves the option out and
        // gives 0 for the same two files.
        const auto run = runWith({"diff", old_.path(), changedFile.path(), "--exit-code"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("DMap 00, map 1: ", 0), 0u) << run.out;
        EXPECT_EQ(listedCauses(run.out), c.expected) << run.out;

        const auto json = runWith({"diff", old_.path(), changedFile.path(), "--json"});
        EXPECT_EQ(json.exitCode, 0) << json.err;
        EXPECT_EQ(json.out.rfind("{\"differs\":true,\"pictures\":[{\"dmap\":0,\"map\":1,"
                                 "\"presence\":\"both\",\"screens\":[",
                                 0),
                  0u)
            << json.out;
        for (const std::string& expected : c.expected) {
            // Splits at the first colon, since a cause can hold more of them: "0: layer 0 cell 17:
            // combo 1 ..." gives screen "0" and a cause that starts at "layer 0". The 2 steps over
            // the colon and the space.
            const std::string screen = expected.substr(0, expected.find(':'));
            const std::string cause = expected.substr(expected.find(':') + 2);
            const bool only = cause.rfind("only in", 0) == 0;
            const std::string object =
                "{\"screen\":" + screen + ",\"presence\":\"" + (only ? "new" : "both") + "\"";
            EXPECT_NE(json.out.find(object), std::string::npos) << object << '\n' << json.out;
            if (!only) {
                // The closing quote and brace are part of the search, so a longer text that merely
                // starts with the cause doesn't match.
                EXPECT_NE(json.out.find("\"text\":\"" + cause + "\"}"), std::string::npos);
            }
        }
        // The searches above would miss surplus screens or causes, so the objects are counted by
        // their opening braces: the whole, the picture, each screen and each cause. One changed
        // combo gives 2 + 1 + 1 = 4, the shared tile 2 + 6 + 6 = 14, the added screen 2 + 1 + 0 =
        // 3. The first entry can decide for the whole case because no case mixes the two kinds.
        EXPECT_EQ(
            static_cast<std::size_t>(std::count(json.out.begin(), json.out.end(), '{')),
            2 + c.expected.size() +
                (c.expected.front().find("only") == std::string::npos ? c.expected.size() : 0))
            << json.out;
    }
}

TEST_F(DiffCommandTest, PixelCountsAreThoseOfTheChangedCells) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    // Combos 1 and 3 draw tiles filled with one colour each, so every pixel of the two cells
    // changes: 2 cells of 16 by 16 make the 512 expected below.
    changed.screen(0, 0).combo(17, 3).combo(18, 3);
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    const auto run = runWith({"diff", old_.path(), changedFile.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "DMap 00, map 1: 1 screen differs\n"
              "  screen 00: 512 pixels differ\n"
              "    layer 0 cell 17: combo 1 cset 2 -> combo 3 cset 2\n"
              "    layer 0 cell 18: combo 1 cset 2 -> combo 3 cset 2\n");
}

TEST_F(DiffCommandTest, EqualExportsShowNoDifference) {
    const QuestFile same(folder_.file("same.qsu"), test::diffBaseQuest());
    for (const char* batch : {"--all-dmaps", "--all-maps"}) {
        // --exit-code is given so that 0 stands for equality and not merely for a run without
        // errors.
        const auto run = runWith({"diff", old_.path(), same.path(), "--exit-code", batch});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "no differences\n");
    }
    const auto json = runWith({"diff", old_.path(), same.path(), "--json", "--exit-code"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out, "{\"differs\":false,\"pictures\":[]}\n");
}

TEST_F(DiffCommandTest, ADMapOrMapInOneVersionAloneIsListedAsSuch) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    changed.dmap(1).fill(0, 0, kDMapRecordSize);  // DMap 1 blank: no longer listed
    // No screen of the third map is valid, so its presence alone makes the difference and its list
    // of screens in the JSON stays empty.
    changed.mapCount(3);
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    auto run = runWith({"diff", old_.path(), changedFile.path(), "--all-dmaps", "--exit-code"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "DMap 01, map 1: only in the old version\n");
    run = runWith({"diff", old_.path(), changedFile.path(), "--all-maps", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(
        run.out,
        "{\"differs\":true,\"pictures\":[{\"map\":3,\"presence\":\"new\",\"screens\":[]}]}\n");
    // A DMap that just one version lists is still a valid choice, unlike DMap 7 in the next test,
    // which is in neither.
    run = runWith({"diff", old_.path(), changedFile.path(), "--dmap", "1"});
    EXPECT_EQ(run.out, "DMap 01, map 1: only in the old version\n");
}

TEST_F(DiffCommandTest, UsageUnreadableAndUnwritableHaveTheirCodes) {
    const QuestFile same(folder_.file("same.qsu"), test::diffBaseQuest());
    // The old version is a regular file, so nothing can be created beneath it and the write has to
    // fail.
    const std::string folderAsFile = old_.path() + "/x.png";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // The missing export is tried in both positions, since either version can be the unreadable
    // one.
    const Case cases[] = {
        {{"diff", old_.path()}, kExitUsage},
        {{"diff", old_.path(), same.path(), "--dmap", "7"}, kExitUsage},
        {{"diff", old_.path(), same.path(), "--layers", "9"}, kExitUsage},
        {{"diff", old_.path(), same.path(), "-o", "-"}, kExitUsage},
        {{"diff", old_.path(), folder_.file("missing.qsu")}, kExitExport},
        {{"diff", folder_.file("missing.qsu"), same.path()}, kExitExport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(runWith(c.arguments).exitCode, c.exitCode);
    }
    builder::QuestBuilder changed = test::diffBaseQuest();
    // Makes the exports differ, so that there is a marked picture to write.
    changed.screen(0, 0).combo(17, 3);
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    const auto run = runWith({"diff", old_.path(), changedFile.path(), "-o", folderAsFile});
    EXPECT_EQ(run.exitCode, kExitOutput) << run.out;
    EXPECT_NE(run.err.find("cartolux-cli diff: cannot write " + folderAsFile), std::string::npos)
        << run.err;
    EXPECT_FALSE(fileExists(folderAsFile));
}

TEST_F(DiffCommandTest, OutputDirHoldsAMarkedPictureForEachPictureThatDiffers) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    // Both DMaps draw map 1, so this one cell changes two pictures, one for each DMap.
    changed.screen(0, 0).combo(17, 3);
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    const std::string out = folder_.file("marked");
    const auto run =
        runWith({"diff", old_.path(), changedFile.path(), "--all-dmaps", "--output-dir", out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string keep = (std::filesystem::path(out) / "00-Keep.png").string();
    EXPECT_TRUE(fileExists(keep));
    EXPECT_TRUE(fileExists((std::filesystem::path(out) / "01-Field.png").string()));
    EXPECT_NE(run.out.find("marked in " + keep), std::string::npos) << run.out;
}

}  // namespace
}  // namespace cartolux::cli
