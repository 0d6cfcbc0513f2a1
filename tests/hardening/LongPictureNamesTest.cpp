// A DMap whose name makes a file name longer than a file system takes: its
// picture's name is cut, letters whole, and the batch and the atlas write
// every picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/BatchCommand.h"
#include "mapping/NativePath.h"
#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using testing_support::CliRun;
using testing_support::runWith;

// DMap 0 named with 188 Latin-1 letters: 376 bytes in UTF-8; DMap 1 the
// same but for its last letter.
builder::QuestBuilder longNamedQuest() {
    builder::QuestBuilder quest = testing_support::twoMapQuest();
    quest.dmap(0).type(1).map(0).name(std::string(188, '\xE9'));
    quest.dmap(1).type(1).map(0).name(std::string(187, '\xE9') + "x");
    return quest;
}

TEST(LongPictureNamesTest, ANameTooLongForAFileIsCutWithItsLettersWhole) {
    const std::string name = dmapPictureName(0x0A, std::string(188, '\xE9'));
    EXPECT_LE(name.size() + 4, kLongestFileName);
    EXPECT_GT(name.size() + 4, kLongestFileName - 2);
    EXPECT_EQ(name.rfind("0A-\xC3\xA9", 0), 0u);
    EXPECT_EQ(utf8FromWide(wideFromUtf8(name)), name);
    // A space the cut leaves at the end goes too.
    const std::string spaced =
        dmapPictureName(0x0A, std::string(123, '\xE9') + " " + std::string(10, '\xE9'));
    EXPECT_EQ(spaced, "0A-" + std::string(utf8Start(name, 3 + 246)).substr(3));
}

TEST(LongPictureNamesTest, TheBatchAndTheAtlasWriteEveryPicture) {
    const testing_support::QuestFile quest("quest.qsu", longNamedQuest());
    const test::TestFolder folder;
    const CliRun batch = runWith({"render", quest.path(), "--all-dmaps", "--format", "png",
                                  "--output-dir", folder / "batch", "--quiet"});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    const CliRun atlas =
        runWith({"atlas", quest.path(), "--output-dir", folder / "atlas", "--quiet"});
    EXPECT_EQ(atlas.exitCode, 0) << atlas.err;
    for (const fs::path& pictures :
         {fs::path(folder / "batch"), folder.path() / "atlas" / "pictures"}) {
        int count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(pictures))
            if (nativeText(entry.path().filename()).rfind("0", 0) == 0) ++count;
        EXPECT_EQ(count, 2) << pictures;
    }
}

}  // namespace
}  // namespace cartolux::cli
