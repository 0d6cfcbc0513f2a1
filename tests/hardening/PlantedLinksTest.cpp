// A folder that a batch or diff --output-dir fills may hold a link at a
// picture's name, planted to make the command write over a file elsewhere:
// the link is refused and named, the file it names stays as it was, and the
// other pictures are written. A single -o LINK follows its link, by design.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"
#include "tests/cli/DiffQuests.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using testing_support::CliRun;
using testing_support::runWith;

constexpr int kExitOutput = 4;

TEST(PlantedLinksTest, APictureInAFolderTheCommandFillsIsNeverWrittenThroughALink) {
    const testing_support::TestFolder folder;
    const builder::QuestBuilder base = test::diffBaseQuest();
    builder::QuestBuilder changed = test::diffBaseQuest();
    changed.screen(0, 0).combo(17, 3);
    const std::string oldPath = folder / "old.qsu", newPath = folder / "new.qsu";
    ASSERT_TRUE(base.writeTo(oldPath));
    ASSERT_TRUE(changed.writeTo(newPath));
    const std::string victim = folder / "victim.txt";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string written;  // a picture beside the link, written as usual ("": diff stops)
    };
    const std::vector<Case> cases = {
        {"a batch",
         {"render", newPath, "--all-dmaps", "--format", "png", "--quiet", "--output-dir"},
         "01-Field.png"},
        {"diff --output-dir", {"diff", oldPath, newPath, "--all-dmaps", "--output-dir"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = folder.path() / c.name;
        fs::create_directory(out);
        ASSERT_TRUE(testing_support::writeFile(victim, "the user's"));
        const fs::path link = out / "00-Keep.png";
        fs::create_symlink(victim, link);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(out.string());
        const CliRun run = runWith(arguments);
        EXPECT_EQ(run.exitCode, kExitOutput);
        EXPECT_NE(run.err.find("cannot write " + link.string() +
                               ": it is a link, and the files of a folder the command fills are "
                               "never written through one: remove it or give another folder\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(testing_support::readText(victim), "the user's");
        EXPECT_TRUE(fs::is_symlink(link));
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / c.written)))
                << run.out << run.err;
        }
    }
    // The one picture the user names through a link goes where the link points.
    const std::string named = folder / "named.png";
    fs::create_symlink(victim, named);
    const CliRun single = runWith({"render", newPath, "--dmap", "1", "-o", named, "--quiet"});
    EXPECT_EQ(single.exitCode, 0) << single.err;
    EXPECT_TRUE(fs::is_symlink(named));
    EXPECT_NE(testing_support::readText(victim), "the user's");
}

}  // namespace
}  // namespace cartolux::cli
