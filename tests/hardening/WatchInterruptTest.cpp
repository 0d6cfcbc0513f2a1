// Ctrl-C under atlas --watch while a run is under way stops that run as it
// stops an atlas without --watch: at once, with nothing of it left and
// exit 130; between runs it ends the watch with 0. The program as a child
// process (POSIX).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mapping/OutputFile.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux::hardening {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Maps of noise: an optimised atlas of them takes seconds to write.
std::string slowAtlasQuest() {
    std::mt19937 random(31);
    QuestBuilder quest = noiseQuest(6, random);
    for (int map = 0; map < 6; ++map)
        for (int screen = 0; screen < 8; ++screen) fillWithNoise(quest.screen(map, screen), random);
    return asText(quest.bytes());
}

// A name below `folder` that a run made for itself, or empty.
std::string temporaryIn(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(kTemporaryOutputMark) != std::string::npos)
            return entry.path().string();
    return {};
}

TEST(WatchInterruptTest, CtrlCDuringARunStopsItAtOnceWithNothingLeft) {
    const test::TestFolder folder;
    const std::string quest = folder / "quest.qsu", err = folder / "err.txt";
    ASSERT_TRUE(test::writeFile(quest, slowAtlasQuest()));
    const pid_t child = test::startChild(
        CARTOLUX_CLI_PATH,
        {"atlas", quest, "--output-dir", folder / "atlas", "--watch", "--optimize", "--jobs", "1"},
        err);
    // Under way: its new folder is there.
    for (int turn = 0; turn < 400 && temporaryIn(folder.path()).empty(); ++turn)
        std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(temporaryIn(folder.path()).empty());
    ::kill(child, SIGINT);
    // Not once the run is done, and not with 0, as the end of a watch between runs.
    const test::ChildRun ended = test::waitForChild(child, err);
    EXPECT_TRUE(ended.exited(130)) << ended.status << " " << ended.err;
    EXPECT_EQ(ended.err, "cartolux-cli: interrupted\n");
    EXPECT_EQ(temporaryIn(folder.path()), "");
    EXPECT_FALSE(fs::exists(folder / "atlas"));
}

}  // namespace
}  // namespace cartolux::hardening
