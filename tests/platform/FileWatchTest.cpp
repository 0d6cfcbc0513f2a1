// The watch on an export's folder follows the folder's path: a folder
// renamed away and one made in its place, or one removed and made again, is
// watched anew, and a save into it is seen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileWatch.h"
#include "tests/support/TestFolder.h"

namespace cartolux {
namespace {

namespace fs = std::filesystem;

void save(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Whether a change to the file is seen within a few seconds.
bool seesAChange(FileWatch& watch) {
    for (int turn = 0; turn < 50; ++turn) {
        const Result<WatchEvent> event = watch.wait(100);
        if (!event) {
            ADD_FAILURE() << event.failure().path << ": " << event.failure().text;
            return false;
        }
        if (*event == WatchEvent::Touched) return true;
    }
    return false;
}

// Takes every change that has come, until none comes for a while.
void settle(FileWatch& watch) {
    for (int turn = 0; turn < 50; ++turn)
        if (const Result<WatchEvent> event = watch.wait(400);
            !event || *event != WatchEvent::Touched)
            return;
}

TEST(FileWatchTest, AFolderRenamedOrRemovedAndMadeAgainIsWatchedAtItsPath) {
    struct Case {
        const char* name;
        bool keepOld;  // renamed away rather than removed
    };
    std::vector<Case> cases = {{"renamed away, a new one in its place", true}};
#ifndef _WIN32
    // Windows keeps a removed folder's name while the watch holds it open.
    cases.push_back({"removed and made again", false});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TestFolder folder;
        const fs::path project = folder.path() / "project";
        fs::create_directory(project);
        save(project / "quest.qsu", "first");
        Result<FileWatch> watch = FileWatch::open((project / "quest.qsu").string());
        ASSERT_TRUE(watch) << watch.failure().text;
        if (c.keepOld)
            fs::rename(project, folder.path() / "project.old");
        else
            fs::remove_all(project);
        fs::create_directory(project);
        save(project / "quest.qsu", "second");
        EXPECT_TRUE(seesAChange(*watch));
        settle(*watch);
        if (c.keepOld) {
            // The old folder is no longer the export's.
            save(folder.path() / "project.old" / "quest.qsu", "elsewhere");
            const Result<WatchEvent> event = watch->wait(600);
            ASSERT_TRUE(event);
            EXPECT_EQ(*event, WatchEvent::TimedOut);
        }
        save(project / "quest.qsu", "third");
        EXPECT_TRUE(seesAChange(*watch));
    }
}

}  // namespace
}  // namespace cartolux
