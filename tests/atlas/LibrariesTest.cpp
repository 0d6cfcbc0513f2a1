// The libraries of many pictures, of comparisons and of the atlas used as a
// front end other than the command line would use them: this program links
// them and nothing of cli/.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "atlas/AtlasBuild.h"
#include "compare/VersionCompare.h"
#include "pictures/PictureRunner.h"
#include "render/ScreenProposal.h"
#include "tests/atlas/AtlasScripts.h"
#include "tests/atlas/AtlasTiles.h"
#include "tests/cli/DiffQuests.h"
#include "tests/support/TestFolder.h"

namespace cartolux {
namespace {

namespace fs = std::filesystem;

// A progress that counts the pictures and tiles it is told of; it ends with
// the run.
class CountedProgress final : public RunProgress {
  public:
    // The counters belong to the fixture and are held by reference, because the run owns this
    // object and the counts are read after it is gone.
    CountedProgress(int& pictures, int& tiles) : pictures_(pictures), tiles_(tiles) {}
    // The write is handed over to be called here; without the call it wouldn't happen. Counting
    // comes after it, so a write that throws isn't counted, nor is one that doesn't finish a
    // picture.
    void around(const std::function<void()>& write, bool pictureDone) override {
        write();
        if (pictureDone) ++pictures_;
    }
    void screenDrawn(const std::string&, int, int) override {}
    void tileWritten() override { ++tiles_; }

  private:
    int& pictures_;
    int& tiles_;
};

class LibrariesTest : public testing::Test {
  protected:
    // The diff's base quest, and the same with one cell's combo changed.
    void SetUp() override {
        builder::QuestBuilder base = test::diffBaseQuest();
        ASSERT_TRUE(base.writeTo(folder_.file("old.qsu")));
        // The change is made on the same builder after old.qsu is written, so the two files differ
        // by this one change only. Swapping the steps would put it in both.
        test::diffCases().front().change(base);
        ASSERT_TRUE(base.writeTo(folder_.file("new.qsu")));
        ASSERT_TRUE(old_.open(folder_.file("old.qsu")).accepted());
        ASSERT_TRUE(new_.open(folder_.file("new.qsu")).accepted());
    }

    // The request points at new_ and its progress captures the fixture, so it is valid only while
    // the test runs and after SetUp() has opened the quest.
    AtlasRequest request() {
        AtlasRequest request;
        request.quest = &new_;
        request.questPath = folder_.file("new.qsu");
        request.folder = folder_.file("atlas");
        request.choices.layers.fill(true);
        // Each progress made here adds to the same two counters, so the totals hold however many
        // the run asks for.
        request.progress = [this](std::size_t) {
            return std::make_unique<CountedProgress>(picturesDone_, tilesWritten_);
        };
        return request;
    }

    const test::TestFolder folder_;
    QuestExport old_, new_;
    int picturesDone_ = 0;
    int tilesWritten_ = 0;
};

TEST_F(LibrariesTest, AnAtlasIsBuiltWithItsPictureCountsAndProgress) {
    std::ostringstream err;
    const Result<AtlasBuilt> built = buildAtlas(request(), err);
    ASSERT_TRUE(built) << built.failure().text;
    EXPECT_EQ(err.str(), "");
    // DMaps 00 and 01, maps 1 and 2.
    const PictureCounts& counts = built->counts;
    // A picture counts as written or as having nothing to do; the test asks only that the two make
    // up all four.
    EXPECT_EQ(counts.written + counts.nothingToDo, 4);
    EXPECT_EQ(counts.failed, 0);
    EXPECT_EQ(picturesDone_, 4);
    // Each tile told as it is written (those equal to an earlier one's
    // removed afterwards), each folder of tiles once.
    std::size_t tiles = 0;
    std::set<std::string> folders;
    const Json description = test::atlasDescription(folder_.path() / "atlas");
    for (const char* kind : {"dmaps", "maps"})
        for (const Json& entry : description[kind])
            if (!entry["picture"].is_null() &&
                folders.insert(entry["picture"]["tiles"]["folder"].get<std::string>()).second)
                tiles += test::indexedTiles(entry["picture"]["tiles"]).size();
    // Without this, an atlas with no tiles at all would pass the comparison below as 0 equal to 0.
    EXPECT_GT(tiles, 0u);
    EXPECT_EQ(static_cast<std::size_t>(tilesWritten_), tiles);
    // The page is compared as text, so the separator has to be the platform's own.
    EXPECT_EQ(built->page, folder_.file("atlas") +
                               static_cast<char>(fs::path::preferred_separator) + "index.html");
    for (const char* file : {"index.html", "quest.js", "generation.js"})
        EXPECT_TRUE(fs::is_regular_file(folder_.path() / "atlas" / file)) << file;
    EXPECT_TRUE(fs::is_directory(folder_.path() / "atlas" / "tiles"));
    // No older export was given, so the count of changes is absent rather than 0.
    EXPECT_FALSE(built->changes);
}

TEST_F(LibrariesTest, AComparisonOfTwoContentsFindsTheChangedScreen) {
    // Supplies what to draw for either version: the screens proposed for the picture's DMap, with
    // the passes for all layers and the items switched on. Both versions get the same choices, so
    // a difference comes from the quests.
    const ContentOf content = [](const QuestExport& quest,
                                 const ComparedPicture& picture) -> Result<PictureContent> {
        PictureContent drawn;
        drawn.dmap = picture.dmap;
        proposeScreens(quest, drawn);
        drawn.passes.layers.fill(true);
        drawn.passes.items = true;
        return drawn;
    };
    std::vector<ComparedPicture> pictures =
        comparedPictures(old_, new_, {CompareScope::Kind::DMap, 0});
    ASSERT_EQ(pictures.size(), 1u);
    PictureVersion oldVersion, newVersion;
    // The result is put into pictures[0].comparison, which the checks below read; the return value
    // only tells whether the comparison worked.
    const Outcome compared =
        compareVersionsOf(old_, new_, content, pictures[0], oldVersion, newVersion);
    ASSERT_TRUE(compared) << compared.failure().text;
    ASSERT_EQ(pictures[0].comparison.screens.size(), 1u);
    EXPECT_EQ(pictures[0].comparison.screens[0].screen, 0);
    EXPECT_EQ(pictures[0].fileName, "00-Keep");
}

TEST_F(LibrariesTest, AnAtlasComparedWithAnOlderExportCountsWhatDiffers) {
    AtlasRequest compared = request();
    compared.oldPath = folder_.file("old.qsu");
    // The path is read from compared when the callback runs, not when it is made, so compared has
    // to outlive the build.
    compared.openOld = [&](QuestExport& old) { return old.open(*compared.oldPath).accepted(); };
    std::ostringstream err;
    const Result<AtlasBuilt> built = buildAtlas(compared, err);
    ASSERT_TRUE(built) << built.failure().text;
    // DMap 00 and map 1 draw the changed cell.
    EXPECT_EQ(built->changes, 2u);
    EXPECT_TRUE(fs::is_directory(folder_.path() / "atlas" / "old" / "tiles"));
}

TEST_F(LibrariesTest, AnOldExportThatDoesNotOpenFailsTheAtlasAsItsOpen) {
    AtlasRequest compared = request();
    compared.oldPath = folder_.file("missing.qsu");
    // Refuses whatever it is given, so the test depends on the callback's answer and not on how
    // the reader treats a missing file.
    compared.openOld = [](QuestExport&) { return false; };
    std::ostringstream err;
    const Result<AtlasBuilt> built = buildAtlas(compared, err);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.failure().kind, FailureKind::OpenFailed);
    // The failed build has to leave no atlas folder behind, not even an empty one.
    EXPECT_FALSE(fs::exists(folder_.path() / "atlas"));
}

}  // namespace
}  // namespace cartolux
