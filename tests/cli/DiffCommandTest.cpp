// The diff command end to end: exports that differ in known ways list
// exactly those screens and causes, in text and JSON; equal ones none; every
// DMap and map compared unless told otherwise, and counted; pictures one
// version alone holds, listed and marked; -o written or failed; and the exit
// codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/Commands.h"
#include "quest/JsonOutput.h"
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
    std::vector<std::string> causes;
    std::istringstream lines(text);
    std::string line, screen;
    while (std::getline(lines, line)) {
        // Screen lines are indented by two spaces and causes by four; the picture headings and the
        // closing count start at the margin and are passed over.
        if (line.rfind("  screen ", 0) == 0) {
            // "  screen 0A: ...": the number in hexadecimal, listed here in decimal.
            const std::size_t start = std::string("  screen ").size();
            screen =
                std::to_string(std::stoi(line.substr(start, line.find(':') - start), nullptr, 16));
            // A screen in one version alone has no cause lines to stand for it, so its own line
            // supplies the entry: screen 06 of the new version gives "6: only in the new version".
            if (const std::size_t only = line.find("only in"); only != std::string::npos)
                causes.push_back(screen + ": " + line.substr(only));
        } else if (line.rfind("    ", 0) == 0) {
            // A cause belongs to the last screen line read, so the order of the lines matters: "
            // layer 0 cell 17: ..." below screen 00 gives "0: layer 0 cell 17: ...".
            causes.push_back(screen + ": " + line.substr(4));
        }
    }
    return causes;
}

// GoogleTest makes a new object of this class for each test, so each has its own folder_ and a
// freshly written old.qsu, and no test depends on what another one did.
class DiffCommandTest : public ::testing::Test {
  protected:
    const TestFolder folder_;
    const QuestFile old_{"old.qsu", test::diffBaseQuest()};
};

TEST_F(DiffCommandTest, EachKnownChangeListsExactlyItsScreensAndCauses) {
    for (const test::DiffCase& c : test::diffCases()) {
        SCOPED_TRACE(c.name);
        builder::QuestBuilder changed = test::diffBaseQuest();
        c.change(changed);
        const QuestFile changedFile(folder_.file("new.qsu"), changed);
        const auto run =
            runWith({"diff", old_.path(), changedFile.path(), "--dmap", "0", "--exit-code"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("DMap 00, map 1: ", 0), 0u) << run.out;
        // Both the entries and their order have to agree, so a screen or cause too many fails as
        // well as a missing one.
        EXPECT_EQ(listedCauses(run.out), c.expected) << run.out;

        const auto json =
            runWith({"diff", old_.path(), changedFile.path(), "--dmap", "0", "--json"});
        EXPECT_EQ(json.exitCode, 0) << json.err;
        const Json parsed = Json::parse(json.out);
        ASSERT_EQ(parsed["pictures"].size(), 1u) << json.out;
        const Json& picture = parsed["pictures"][0];
        EXPECT_EQ(picture["dmap"], 0);
        EXPECT_EQ(picture["hex"], "00");
        EXPECT_EQ(picture["presence"], "both");
        // The expected list has an entry for each cause line and the JSON one for each screen. The
        // sizes agree just while no case gives a screen two causes, which a new case has to
        // respect; the shared index below relies on it too.
        ASSERT_EQ(picture["screens"].size(), c.expected.size()) << json.out;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const std::string& expected = c.expected[i];
            const Json& screen = picture["screens"][i];
            // Splits at the first colon: "0: layer 0 cell 17: ..." gives 0 and "layer 0 cell 17:
            // ...", since + 2 skips the colon and the space, and later colons stay in the cause.
            const int number = std::stoi(expected.substr(0, expected.find(':')));
            const std::string cause = expected.substr(expected.find(':') + 2);
            const bool only = cause.rfind("only in", 0) == 0;
            EXPECT_EQ(screen["screen"], number);
            // A screen held by one version alone is expected in the new one, so the cases may add
            // screens to the base quest but not take any away.
            EXPECT_EQ(screen["presence"], only ? "new" : "both");
            if (!only) {
                ASSERT_FALSE(screen["causes"].empty()) << json.out;
                EXPECT_EQ(screen["causes"][0]["text"], cause);
            }
        }
    }
}

// Each cause's fields in JSON, numbers with their hexadecimal spelling where
// the program shows them so; every cause listed there, the text counting
// the rest of a long run.
TEST_F(DiffCommandTest, JsonCausesHaveTheirFieldsAndAreNeverCutShort) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    // Six neighbouring cells, 10 to 15, are more than the text lists one by one: it stops after
    // cell 13 and sums up 14 and 15 as "2 more cells changed", while JSON holds all six.
    for (int cell = 10; cell < 16; ++cell) changed.screen(0, 0).combo(cell, 3);
    changed.screen(0, 3).layer(1, 2, 1);
    changed.screen(0, 1).item(2);
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    const auto text = runWith({"diff", old_.path(), changedFile.path(), "--dmap", "0"});
    EXPECT_NE(text.out.find("    layer 0 cell 13: combo 1 cset 2 -> combo 3 cset 2\n"
                            "    layer 0: 2 more cells changed\n"),
              std::string::npos)
        << text.out;
    const auto json = runWith({"diff", old_.path(), changedFile.path(), "--dmap", "0", "--json"});
    const Json screens = Json::parse(json.out)["pictures"][0]["screens"];
    // Screens come in the order of their numbers, 0, 1, 3, though the changes above were made in
    // another order; the indexes below depend on it.
    ASSERT_EQ(screens.size(), 3u) << json.out;
    const Json& cells = screens[0]["causes"];
    ASSERT_EQ(cells.size(), 6u) << json.out;
    // The sixth cause is cell 15, the last one changed and one of those the text left out. The
    // whole object is compared, so a field too many fails too.
    EXPECT_EQ(cells[5], Json::parse(R"j({"kind":"layer-cell","layer":0,"cell":15,
        "old":{"combo":1,"cset":2},"new":{"combo":3,"cset":2},
        "text":"layer 0 cell 15: combo 1 cset 2 -> combo 3 cset 2"})j"));
    EXPECT_EQ(screens[1]["causes"][0],
              Json::parse(R"j({"kind":"item","old":{"item":1,"itemHex":"01","x":32,"y":32},
        "new":{"item":2,"itemHex":"02","x":32,"y":32},"text":"item: 01 at (32, 32) -> 02 at (32, 32)"
})j"));
    EXPECT_EQ(screens[2]["hex"], "03");
    EXPECT_EQ(screens[2]["causes"][0], Json::parse(R"j({"kind":"layer-source","layer":1,
        "old":{"map":2,"screen":0,"screenHex":"00"},"new":{"map":2,"screen":1,"screenHex":"01"},
        "text":"layer 1 source: map 2 screen 00 -> map 2 screen 01"})j"));
}

TEST_F(DiffCommandTest, PixelCountsAreThoseOfTheChangedCells) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    changed.screen(0, 0).combo(17, 3).combo(18, 3);
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    const auto run = runWith({"diff", old_.path(), changedFile.path(), "--dmap", "0"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Each changed cell adds 256 pixels, 2 * 256 = 512, so combos 1 and 3 differ in every pixel of
    // a cell and nothing outside the two cells is counted.
    EXPECT_EQ(run.out,
              "DMap 00, map 1: 1 screen differs\n"
              "  screen 00: 512 pixels differ\n"
              "    layer 0 cell 17: combo 1 cset 2 -> combo 3 cset 2\n"
              "    layer 0 cell 18: combo 1 cset 2 -> combo 3 cset 2\n"
              "compared DMap 00, map 1: pictures 1 changed, 0 added, 0 removed; screens 1 changed, "
              "0 added, 0 removed\n");
}

TEST_F(DiffCommandTest, EqualExportsShowNoDifference) {
    const QuestFile same(folder_.file("same.qsu"), test::diffBaseQuest());
    const std::pair<const char*, const char*> cases[] = {
        {"--all-dmaps", "compared 2 DMaps: no differences\n"},
        {"--all-maps", "compared 2 maps: no differences\n"},
        {"--exit-code", "compared 2 DMaps and 2 maps: no differences\n"},
    };
    for (const auto& [option, text] : cases) {
        // The third row passes --exit-code a second time, which the flag allows, and so stands for
        // a run without a choice: both DMaps and maps are compared.
        const auto run = runWith({"diff", old_.path(), same.path(), "--exit-code", option});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, text);
    }
    const auto json = runWith({"diff", old_.path(), same.path(), "--json", "--exit-code"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // The text is compared byte for byte, so the order of the keys and the line break at the end
    // are fixed. DMaps count from 0 and maps from 1.
    EXPECT_EQ(
        json.out,
        "{\"differs\":false,\"compared\":{\"dmaps\":[{\"dmap\":0,\"hex\":\"00\"},{\"dmap\":1,"
        "\"hex\":\"01\"}],\"maps\":[1,2]},\"counts\":{\"pictures\":{\"changed\":0,\"added\":0,"
        "\"removed\":0},\"screens\":{\"changed\":0,\"added\":0,\"removed\":0}},\"pictures\":[]}\n");
}

TEST_F(DiffCommandTest, ADMapOrMapInOneVersionAloneIsListedAsSuch) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    changed.dmap(1).fill(0, 0, kDMapRecordSize);  // DMap 1 blank: no longer listed
    changed.mapCount(3);
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    auto run = runWith({"diff", old_.path(), changedFile.path(), "--all-dmaps", "--stat"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Both DMaps count as compared although the new export lists just one of them: the choice
    // covers what either version holds. DMap 00 is equal and gets no line.
    EXPECT_EQ(run.out,
              "DMap 01, map 1: only in the old version, 6 screens\n"
              "compared 2 DMaps: pictures 0 changed, 0 added, 1 removed; screens 0 changed, 0 "
              "added, 6 removed\n");
    // Map 3 is empty: no screen to list.
    run = runWith({"diff", old_.path(), changedFile.path(), "--all-maps", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Maps 1 and 2 are equal and stay out of the list, which leaves map 3 with an empty list of
    // screens.
    EXPECT_EQ(Json::parse(run.out)["pictures"],
              Json::parse(R"j([{"map":3,"presence":"new","screens":[]}])j"));
    run = runWith({"diff", old_.path(), changedFile.path(), "--dmap", "1"});
    EXPECT_EQ(run.out.rfind("DMap 01, map 1: only in the old version, 6 screens\n"
                            "  screen 00: only in the old version\n",
                            0),
              0u)
        << run.out;
}

TEST_F(DiffCommandTest, UsageUnreadableAndUnwritableHaveTheirCodes) {
    const QuestFile same(folder_.file("same.qsu"), test::diffBaseQuest());
    // A path below a regular file: no folder can exist there, so writing fails whatever rights the
    // user has.
    const std::string folderAsFile = old_.path() + "/x.png";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // Choices that do not parse or do not fit the exports are usage errors; a file that does not
    // open is an export error, on the old side as on the new.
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
    changed.screen(0, 0).combo(17, 3);              // on map 1: DMaps 00 and 01 show it
    changed.screen(0, 6).valid().allCells(1, 2);    // added to map 1
    changed.dmap(2).type(1).map(1).name("Cellar");  // a DMap added, on map 2
    // Map mode colours each screen with its own level palette 0, which holds
    // no colour: the combo changed there draws the same.
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    // One DMap is chosen because -o takes a single picture; with several the run would end as a
    // usage error and not show what a failed write does.
    const auto run =
        runWith({"diff", old_.path(), changedFile.path(), "--dmap", "0", "-o", folderAsFile});
    EXPECT_EQ(run.exitCode, kExitOutput) << run.out;
    EXPECT_NE(run.err.find("cartolux-cli diff: cannot write " + folderAsFile), std::string::npos)
        << run.err;
    EXPECT_FALSE(fileExists(folderAsFile));
}

TEST_F(DiffCommandTest, OutputDirHoldsAMarkedPictureForEachPictureThatDiffers) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    changed.screen(0, 0).combo(17, 3);
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    const std::string out = folder_.file("marked");
    const auto run =
        runWith({"diff", old_.path(), changedFile.path(), "--all-dmaps", "--output-dir", out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The file name is the DMap's number in two hexadecimal digits and its name. The path is built
    // with std::filesystem because the printed one is compared with its separators.
    const std::string keep = (std::filesystem::path(out) / "00-Keep.png").string();
    EXPECT_TRUE(fileExists(keep));
    EXPECT_TRUE(fileExists((std::filesystem::path(out) / "01-Field.png").string()));
    EXPECT_NE(run.out.find("marked in " + keep), std::string::npos) << run.out;
}

// Without a choice every DMap and map is compared; the last line says so
// and counts what differs, and --stat keeps a line per picture.
TEST_F(DiffCommandTest, EveryPictureIsComparedAndCounted) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    changed.screen(0, 0).combo(17, 3);              // on map 1: DMaps 00 and 01, map 1
    changed.screen(0, 6).valid().allCells(1, 2);    // added to map 1 and DMap 00's window
    changed.dmap(2).type(1).map(1).name("Cellar");  // a DMap added, on map 2
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    const auto brief = runWith({"diff", old_.path(), changedFile.path(), "--stat"});
    EXPECT_EQ(brief.exitCode, 0) << brief.err;
    // Totals add up over the pictures: screens changed 1 + 1 + 0 = 2 and added 1 + 1 + 2 + 1 = 5,
    // so a screen shown by several pictures counts in each. The two screens of the added DMap 02
    // are part of that sum. Map 2 is equal and has no line, but it is among the 2 maps compared.
    EXPECT_EQ(brief.out,
              "DMap 00, map 1: screens 1 changed, 1 added, 0 removed\n"
              "DMap 01, map 1: screens 1 changed, 1 added, 0 removed\n"
              "DMap 02, map 2: only in the new version, 2 screens\n"
              "map 1: screens 0 changed, 1 added, 0 removed\n"
              "compared 3 DMaps and 2 maps: pictures 3 changed, 1 added, 0 removed; screens 2 "
              "changed, 5 added, 0 removed\n");
    const auto full = runWith({"diff", old_.path(), changedFile.path()});
    EXPECT_NE(full.out.find("DMap 02, map 2: only in the new version, 2 screens\n"
                            "  screen 00: only in the new version\n"
                            "  screen 01: only in the new version\n"),
              std::string::npos)
        << full.out;
    const Json counts =
        Json::parse(runWith({"diff", old_.path(), changedFile.path(), "--json"}).out);
    EXPECT_EQ(counts["counts"], Json::parse(R"j({"pictures":{"changed":3,"added":1,"removed":0},
        "screens":{"changed":2,"added":5,"removed":0}})j"));
    EXPECT_EQ(counts["compared"]["maps"], Json::parse("[1,2]"));
}

// -o writes the one picture asked for, differing or not, added or removed;
// what it cannot write is said and fails.
TEST_F(DiffCommandTest, DashOWritesItsPictureOrFails) {
    builder::QuestBuilder changed = test::diffBaseQuest();
    changed.dmap(1).fill(0, 0, kDMapRecordSize);  // DMap 01 removed
    changed.dmap(2).type(1).map(0).name("New");   // DMap 02 added
    const QuestFile changedFile(folder_.file("new.qsu"), changed);
    struct Case {
        std::vector<std::string> choice;
        int exitCode;
        std::string line;  // the start of the first line, or of the error
    };
    // DMap 00 is equal and is written all the same. The last two rows ask for more than one
    // picture, which -o with one file name cannot take.
    const Case cases[] = {
        {{"--dmap", "0"}, 0, "DMap 00, map 1: 0 screens differ, marked in "},
        {{"--dmap", "1"}, 0, "DMap 01, map 1: only in the old version, 6 screens, marked in "},
        {{"--dmap", "2"}, 0, "DMap 02, map 1: only in the new version, 6 screens, marked in "},
        {{}, 2, "cartolux-cli diff: -o '"},
        {{"--all-dmaps"}, 2, "cartolux-cli diff: -o '"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each row gets a name of its own, so that a picture left by an earlier row cannot satisfy
        // the check for this one.
        const std::string path = folder_.file("marked-" + std::to_string(n++) + ".png");
        std::vector<std::string> arguments = {"diff", old_.path(), changedFile.path(), "-o", path};
        arguments.insert(arguments.end(), c.choice.begin(), c.choice.end());
        SCOPED_TRACE(arguments.back());
        const auto run = runWith(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ((c.exitCode == 0 ? run.out : run.err).rfind(c.line, 0), 0u) << run.out << run.err;
        EXPECT_EQ(fileExists(path), c.exitCode == 0);
    }
    // A picture with no screen in either version has nothing to write.
    builder::QuestBuilder blank = test::diffBaseQuest();
    blank.dmap(3).type(1).map(1).name("Nothing").screenBits(0, 0).xOffset(8);
    const QuestFile blankFile(folder_.file("blank.qsu"), blank);
    // --screens none empties the choice although map 2 has screens, and the same export is on both
    // sides, so neither version has anything to draw.
    const auto nothing = runWith({"diff", blankFile.path(), blankFile.path(), "--map", "2",
                                  "--screens", "none", "-o", folder_.file("none.png")});
    // The options themselves are valid, so this is an output error and not a usage error as in the
    // rows above.
    EXPECT_EQ(nothing.exitCode, kExitOutput) << nothing.out;
    EXPECT_EQ(nothing.err.rfind("cartolux-cli diff: cannot write " + folder_.file("none.png") +
                                    ": map 2 has no screen to draw in either version",
                                0),
              0u)
        << nothing.err;
    EXPECT_FALSE(fileExists(folder_.file("none.png")));
}

}  // namespace
}  // namespace cartolux::cli
