// --watch goes on where a user's tools take the export: into a folder made
// in place of the old one, and it says so when the export is gone. Run in
// process, stopped by SIGINT as Ctrl-C stops it (POSIX).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "cli/WatchLoop.h"
#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits up to ten seconds for `runs` to reach `count`.
bool reaches(const std::atomic<int>& runs, int count) {
    for (int turn = 0; turn < 200 && runs.load() < count; ++turn) std::this_thread::sleep_for(50ms);
    return runs.load() >= count;
}

TEST(WatchFollowTest, ASaveIntoAFolderMadeInPlaceOfTheOldOneIsSeenAndAGoneExportIsTold) {
    const testing_support::TestFolder folder;
    const fs::path project = folder.path() / "project";
    fs::create_directory(project);
    const std::string quest = (project / "quest.qsu").string();
    const builder::QuestBuilder builder = testing_support::twoMapQuest();
    ASSERT_TRUE(builder.writeTo(quest));
    std::atomic<int> runs{0};
    std::atomic<bool> followed{false};
    std::thread user([&] {
        if (!reaches(runs, 1)) return;
        // A checkout: the folder renamed away and a new one in its place.
        fs::rename(project, folder.path() / "project.old");
        fs::create_directory(project);
        EXPECT_TRUE(builder.writeTo(quest));
        followed = reaches(runs, 2);
        // Deleted for good.
        fs::remove(quest);
        std::this_thread::sleep_for(2500ms);
        ::kill(::getpid(), SIGINT);
    });
    std::ostringstream out, err;
    const int code = runWatching(
        "atlas", quest, [&](std::ostream&) { return ++runs, 0; }, {"writes the folder again", true},
        out, err);
    user.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(followed);
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(err.str(), "cartolux-cli atlas: --watch: " + quest +
                             " is gone (deleted or moved away); watching for it to come back\n");
}

}  // namespace
}  // namespace cartolux::cli
