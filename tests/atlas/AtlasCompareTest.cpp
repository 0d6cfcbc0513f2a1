// atlas --compare run in process against versions that differ in known
// ways: exactly the changed screens with their causes, as diff lists them,
// the pictures added and removed, and the old pictures written into the
// atlas as single renders of the old export.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "atlas/AtlasBuild.h"
#include "atlas/AtlasFolder.h"
#include "quest/JsonOutput.h"
#include "tests/atlas/AtlasScripts.h"
#include "tests/atlas/CompareQuests.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/png/PngTestSupport.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using testing_support::CliRun;
using testing_support::readText;
using testing_support::runWith;

// Null for an atlas made without --compare, which the tests below use to tell a plain run from a
// compared one.
Json describedChanges(const fs::path& folder) { return test::atlasDescription(folder)["compare"]; }

// "screen: kind: text" for each cause, "screen: presence" for a screen one
// version alone draws.
std::vector<std::string> causeLines(const Json& screens) {
    std::vector<std::string> lines;
    for (const Json& screen : screens) {
        const std::string number = std::to_string(screen["screen"].get<int>());
        // A screen in both versions gives no line here, only one for each of its causes, so a
        // listed screen without a cause would vanish from the result. Screen 6, drawn by the new
        // version alone, gives "6: new".
        if (screen["presence"] != "both")
            lines.push_back(number + ": " + screen["presence"].get<std::string>());
        for (const Json& cause : screen["causes"])
            lines.push_back(number + ": " + cause["kind"].get<std::string>() + ": " +
                            cause["text"].get<std::string>());
    }
    return lines;
}

// Writes an old and a new export afresh for each test. The base is the one diff's quests start
// from, so what differs between the two is known and the tests can name each change exactly.
class AtlasCompareTest : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test goes on with an export
    // that was not written.
    void SetUp() override {
        ASSERT_TRUE(test::diffBaseQuest().writeTo(oldPath_));
        ASSERT_TRUE(test::compareNewQuest().writeTo(newPath_));
    }

    // The new export is the one the atlas draws; the old one only follows --compare. Swapping the
    // two turns removed pictures into added ones.
    CliRun compared(const fs::path& folder) {
        return runWith({"atlas", newPath_, "--compare", oldPath_, "--output-dir", folder.string()});
    }

    // Declared before the paths, which are initialised from it: members are initialised in the
    // order they are declared.
    test::TestFolder folder_;
    const std::string oldPath_ = folder_ / "old.qsu";
    const std::string newPath_ = folder_ / "new.qsu";
    const fs::path atlas_ = folder_ / "atlas";
};

TEST_F(AtlasCompareTest, ExactlyTheChangedScreensAreListedWithTheirCauses) {
    const CliRun run = compared(atlas_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("3 pictures differ from " + oldPath_ + "\n"), std::string::npos)
        << run.out;
    const Json changes = describedChanges(atlas_);
    ASSERT_TRUE(changes.is_object()) << changes;
    EXPECT_EQ(changes["title"], "old");
    std::map<std::string, Json> byId;
    // Keyed by id because the order of the changes is not under test. The count is asserted before
    // the lookups, since operator[] would add a null entry for an id that is missing.
    for (const Json& change : changes["changes"]) byId[change["id"]] = change;
    // map-002, the overlay layers' source, is the same in both.
    ASSERT_EQ(byId.size(), 3u) << changes;
    const Json& keep = byId["dmap-00"];
    EXPECT_EQ(keep["presence"], "both");
    EXPECT_EQ(keep["name"], "Keep");
    // The whole list is compared, so an extra screen, a missing one or another order fails. Screen
    // 0 shows the form: cell 17 goes from combo 1 to combo 3 while its cset stays 2.
    EXPECT_EQ(causeLines(keep["screens"]),
              (std::vector<std::string>{
                  "0: layer-cell: layer 0 cell 17: combo 1 cset 2 -> combo 3 cset 2",
                  "1: item: item: 01 at (32, 32) -> 02 at (32, 32)",
                  "4: palette: palette: cset 3 (level palette 03 cset 1) changed", "6: new"}));
    // A DMap only the old version has: it is listed by name, but with neither screens nor an old
    // picture.
    const Json& field = byId["dmap-01"];
    EXPECT_EQ(field["presence"], "old");
    EXPECT_EQ(field["name"], "Field");
    EXPECT_TRUE(field["old"].is_null());
    EXPECT_TRUE(field["screens"].empty());
    EXPECT_EQ(byId["map-001"]["presence"], "both");
}

TEST_F(AtlasCompareTest, EachScreenOfAnAddedPictureIsListedAsAdded) {
    // Compared the other way round, the DMap the new version removed is one added.
    const CliRun run =
        runWith({"atlas", oldPath_, "--compare", newPath_, "--output-dir", atlas_.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json description = test::atlasDescription(atlas_);
    // Stays null if no change has the id; looking up "presence" in it then gives null, and the
    // assertion below fails with the whole comparison printed.
    Json added;
    for (const Json& change : description["compare"]["changes"])
        if (change["id"] == "dmap-01") added = change;
    ASSERT_EQ(added["presence"], "new") << description["compare"];
    EXPECT_TRUE(added["old"].is_null());
    std::vector<int> drawn, listed;
    for (const Json& dmap : description["dmaps"])
        if (dmap["id"] == "dmap-01")
            for (const Json& screen : dmap["picture"]["screens"]) drawn.push_back(screen["screen"]);
    for (const Json& screen : added["screens"]) {
        listed.push_back(screen["screen"]);
        EXPECT_EQ(screen["presence"], "new") << screen;
        // All 45056 pixels of the screen count as changed, since there is no old screen to compare
        // with; for the same reason it has no causes.
        EXPECT_EQ(screen["pixels"], 256 * 176) << screen;
        EXPECT_TRUE(screen["causes"].empty()) << screen;
    }
    // Equal in order as well as in content. The count of six after it keeps two empty lists from
    // passing.
    EXPECT_EQ(listed, drawn);
    EXPECT_EQ(drawn.size(), 6u);
}

// Checks both directions: each picture diff lists must be in the atlas's changes, and is then
// struck off, so what remains at the end is listed by the atlas alone.
TEST_F(AtlasCompareTest, TheScreensAreThoseDiffFinds) {
    ASSERT_EQ(compared(atlas_).exitCode, 0);
    std::map<std::string, Json> byId;
    // Held in a variable because the loop refers to an element inside it, which a temporary would
    // not keep alive.
    const Json described = describedChanges(atlas_);
    for (const Json& change : described["changes"]) byId[change["id"]] = change;
    for (const char* batch : {"--all-dmaps", "--all-maps"}) {
        const CliRun diff = runWith({"diff", oldPath_, newPath_, batch, "--json"});
        ASSERT_EQ(diff.exitCode, 0) << diff.err;
        const Json listed = Json::parse(diff.out);
        for (const Json& picture : listed["pictures"]) {
            // Rebuilds the atlas's id from diff's number: DMaps in two hexadecimal digits, maps in
            // three decimal ones, so DMap 10 is dmap-0A and map 10 is map-010.
            char id[16];
            if (picture.contains("dmap"))
                std::snprintf(id, sizeof id, "dmap-%02X", picture["dmap"].get<int>());
            else
                std::snprintf(id, sizeof id, "map-%03d", picture["map"].get<int>());
            SCOPED_TRACE(id);
            ASSERT_TRUE(byId.count(id));
            EXPECT_EQ(byId[id]["presence"], picture["presence"]);
            // A picture the new version lacks has no place in the atlas for its
            // screens, which diff lists as removed.
            if (picture["presence"] == "old")
                EXPECT_TRUE(byId[id]["screens"].empty());
            else
                EXPECT_EQ(causeLines(byId[id]["screens"]), causeLines(picture["screens"]));
            byId.erase(id);
        }
    }
    // The message is evaluated only when the check fails, so begin() is never dereferenced on an
    // empty map.
    EXPECT_TRUE(byId.empty()) << "listed by the atlas alone: " << byId.begin()->first;
}

TEST_F(AtlasCompareTest, OldPicturesAreSingleRendersOfTheOldExportInTheAtlas) {
    ASSERT_EQ(compared(atlas_).exitCode, 0);
    // A copy, so it outlives the temporary it is taken from.
    const Json changes = describedChanges(atlas_)["changes"];
    int withOld = 0;
    for (const Json& change : changes) {
        if (change["old"].is_null()) continue;
        ++withOld;
        const std::string file = change["old"]["file"];
        const std::string id = change["id"];
        const std::string single = folder_ / "single.png";
        // The id selects the picture in render: dmap-00 gives --dmap 00, map-001 gives --map 001.
        // The background is transparent so that the files can match byte for byte, not just in
        // their pixels.
        const CliRun render =
            runWith({"render", oldPath_, id.rfind("dmap", 0) == 0 ? "--dmap" : "--map",
                     id.substr(id.find('-') + 1), "--format", "png", "--background", "transparent",
                     "-o", single});
        ASSERT_EQ(render.exitCode, 0) << render.err;
        EXPECT_EQ(test::readFile((atlas_ / file).string()), test::readFile(single)) << file;
    }
    // dmap-00 and map-001; the removed dmap-01 has no old picture and was skipped. Without the
    // count, a run that wrote no old pictures would pass.
    EXPECT_EQ(withOld, 2);
    // The marker owns the old pictures: a second run replaces the folder without --force.
    const CliRun again = runWith({"atlas", newPath_, "--output-dir", atlas_.string()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // This run had no --compare, so both the old pictures and the description's comparison must be
    // gone.
    EXPECT_FALSE(fs::exists(atlas_ / "old"));
    EXPECT_TRUE(describedChanges(atlas_).is_null());
}

// An atlas is made first so that there is something to lose. quest.js stands for the folder, as it
// holds the description a comparison would change.
TEST_F(AtlasCompareTest, AnOldExportThatDoesNotOpenLeavesTheFolderAsItWas) {
    ASSERT_EQ(runWith({"atlas", newPath_, "--output-dir", atlas_.string()}).exitCode, 0);
    const std::string before = readText((atlas_ / "quest.js").string());
    const CliRun run = runWith(
        {"atlas", newPath_, "--compare", folder_ / "missing.qsu", "--output-dir", atlas_.string()});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("missing.qsu"), std::string::npos) << run.err;
    EXPECT_EQ(readText((atlas_ / "quest.js").string()), before);
}

TEST_F(AtlasCompareTest, TheGenerationChangesWithTheAtlasAndOnlyThen) {
    // Reads the file anew at each call, as each run below writes into the same folder.
    const auto generation = [&] { return readText((atlas_ / "generation.js").string()); };
    ASSERT_EQ(runWith({"atlas", newPath_, "--output-dir", atlas_.string()}).exitCode, 0);
    const std::string first = generation();
    EXPECT_NE(first.find("window.cartoluxGeneration = \""), std::string::npos) << first;
    // The same export again must give the same text, which a token taken from the time of the run
    // would not. The other export in the same folder must then change it.
    ASSERT_EQ(runWith({"atlas", newPath_, "--output-dir", atlas_.string()}).exitCode, 0);
    EXPECT_EQ(generation(), first);
    ASSERT_EQ(runWith({"atlas", oldPath_, "--output-dir", atlas_.string()}).exitCode, 0);
    EXPECT_NE(generation(), first);
}

// Only a watched atlas has its page poll, and the watch's end stops it:
// the same token, the line that says so gone.
TEST_F(AtlasCompareTest, OnlyAWatchedAtlasTellsItsPageToPollUntilTheWatchEnds) {
    ASSERT_EQ(runWith({"atlas", newPath_, "--output-dir", atlas_.string()}).exitCode, 0);
    const std::string plain = readText((atlas_ / "generation.js").string());
    EXPECT_EQ(plain.find("cartoluxWatched"), std::string::npos) << plain;
    // Ending a watch that never began succeeds and leaves the file as it was.
    ASSERT_TRUE(cartolux::endAtlasWatch(atlas_.string()).ok());
    EXPECT_EQ(readText((atlas_ / "generation.js").string()), plain);

    // The watched state is built by hand, with no watch running. Each call gets the same folder
    // and files, so the results can differ only by the last argument.
    const std::vector<std::string> files{"quest.js", "index.html"};
    const std::string watched = atlasGeneration(atlas_.string(), files, true);
    EXPECT_EQ(watched,
              atlasGeneration(atlas_.string(), files, false) + "window.cartoluxWatched = true;\n");
    // The line is removed first from the text alone, then, below, from the file on disk by the
    // call that ends the watch.
    EXPECT_EQ(unwatchedGeneration(watched), atlasGeneration(atlas_.string(), files, false));
    ASSERT_TRUE(test::writeFile((atlas_ / "generation.js").string(), watched));
    ASSERT_TRUE(cartolux::endAtlasWatch(atlas_.string()).ok());
    EXPECT_EQ(readText((atlas_ / "generation.js").string()),
              atlasGeneration(atlas_.string(), files, false));
    // No atlas: nothing to tell.
    EXPECT_TRUE(cartolux::endAtlasWatch(folder_ / "none").ok());
}

}  // namespace
}  // namespace cartolux::cli
