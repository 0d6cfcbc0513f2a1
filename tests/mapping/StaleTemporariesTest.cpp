// Which new files and folders beside a target a run may sweep away: those of
// runs that have ended, never one a run still holds, even when the process
// id in its name names no process here, as for a run in another process-id
// namespace (a container) or on another machine sharing the folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mapping/NativePath.h"
#include "mapping/OutputFile.h"
#include "mapping/OutputFilePlatform.h"
#include "mapping/OutputFolder.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux {
namespace {

namespace fs = std::filesystem;

// What a run sees from another process-id namespace: no owner's process id
// names a process that runs.
class SeenFromElsewhere final : public OwnerProbe {
  public:
    SeenFromElsewhere() : previous_(setOwnerProbe(this)) {}
    ~SeenFromElsewhere() override { setOwnerProbe(previous_); }
    bool processIsRunning(std::uint64_t) const override { return false; }

  private:
    const OwnerProbe* previous_;
};

Outcome writeText(OutputFile& file, const std::string& text) {
    Outcome out = file.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (out) out = file.finish();
    return out;
}

TEST(StaleTemporariesTest, ALiveRunsNewFileIsKeptWhateverItsProcessIdSays) {
    const test::TestFolder folder;
    const std::string target = folder / "picture.png";
    const SeenFromElsewhere elsewhere;
    OutputFile live;
    ASSERT_TRUE(live.create(target));
    // Another run to the same target sweeps what it takes for left-overs.
    OutputFile other;
    ASSERT_TRUE(other.create(target));
    EXPECT_TRUE(fs::exists(nativePath(live.temporaryPath())));
    EXPECT_TRUE(writeText(other, "other"));
    const Outcome finished = writeText(live, "live");
    EXPECT_TRUE(finished) << finished.failure().text;
    EXPECT_EQ(test::readText(target), "live");
}

TEST(StaleTemporariesTest, ALiveRunsNewFolderIsKeptWhateverItsProcessIdSays) {
    const test::TestFolder folder;
    const std::string target = folder / "atlas";
    const SeenFromElsewhere elsewhere;
    OutputFolder live;
    ASSERT_TRUE(live.create(target));
    ASSERT_TRUE(test::writeFile(live.path() + "/index.html", "live"));
    OutputFolder other;
    ASSERT_TRUE(other.create(target));
    EXPECT_TRUE(fs::exists(nativePath(live.path() + "/index.html")));
    const Outcome finished = live.finish();
    EXPECT_TRUE(finished) << finished.failure().text;
    EXPECT_EQ(test::readText(target + "/index.html"), "live");
}

TEST(StaleTemporariesTest, AnEndedRunsNewFileAndFolderAreSweptAway) {
    const test::TestFolder folder;
    const SeenFromElsewhere elsewhere;  // every owner has ended
    const std::string picture = folder / "picture.png", atlas = folder / "atlas";
    const std::string leftFile = output::newTemporaryName(nativePath(picture));
    const std::string leftFolder = output::newTemporaryName(nativePath(atlas));
    ASSERT_TRUE(test::writeFile(leftFile, "killed"));
    fs::create_directory(nativePath(leftFolder));
    ASSERT_TRUE(test::writeFile(leftFolder + "/index.html", "killed"));
    OutputFile file;
    ASSERT_TRUE(file.create(picture));
    OutputFolder building;
    ASSERT_TRUE(building.create(atlas));
    EXPECT_FALSE(fs::exists(nativePath(leftFile)));
    EXPECT_FALSE(fs::exists(nativePath(leftFolder)));
}

}  // namespace
}  // namespace cartolux
