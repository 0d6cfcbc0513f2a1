// Paths as users type them, taken as the system takes them: an export's
// path that begins with '/' (a path from the drive's root on Windows, not
// an option), and a batch's folder whose name ends in a space, which holds
// the pictures under that very name.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "mapping/NativePath.h"
#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using testing_support::CliRun;
using testing_support::runWith;

// The absolute path with '/' between its names and without its drive:
// "/users/me/quest.qsu" for "C:\users\me\quest.qsu".
std::string fromTheRoot(const fs::path& path) {
    std::string text = genericText(fs::absolute(path));
    if (text.size() > 1 && text[1] == ':') text.erase(0, 2);
    return text;
}

// A new folder in the working folder, so on its drive, where a path that
// begins with '/' starts (also under Wine, which takes such a path as the
// host's, the root of drive Z:, where the tests run); removed when it goes.
class FolderHere {
  public:
    FolderHere() : path_(fs::absolute("path-arguments-" + std::to_string(std::random_device{}()))) {
        fs::create_directory(path_);
    }
    ~FolderHere() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

TEST(PathArgumentsTest, AnExportPathBeginningWithASlashIsTheExport) {
    const FolderHere folder;
    const fs::path quest = folder.path() / "quest.qsu";
    ASSERT_TRUE(testing_support::twoMapQuest().writeTo(nativeText(quest)));
    const std::string path = fromTheRoot(quest);
    ASSERT_EQ(path.front(), '/');
    const CliRun run = runWith({"info", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("mapCount: 2"), std::string::npos) << run.out;
}

// The path with every name as given: Windows takes a final space off a
// name unless the path is a long one.
fs::path exactly(const std::string& path) {
#ifdef _WIN32
    return fs::path(L"\\\\?\\" + fs::absolute(nativePath(path)).wstring());
#else
    return nativePath(path);
#endif
}

TEST(PathArgumentsTest, ABatchFolderWhoseNameEndsInASpaceHoldsThePictures) {
    const testing_support::QuestFile quest("quest.qsu", testing_support::twoMapQuest());
    const testing_support::TestFolder folder;
    const std::string spaced = folder / "pictures ";
    const CliRun run = runWith({"render", quest.path(), "--all-maps", "--format", "png",
                                "--output-dir", spaced, "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::size_t names = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
        ++names;
        EXPECT_EQ(nativeText(entry.path().filename()), "pictures ");
    }
    EXPECT_EQ(names, 1u);
    // By name: the library's listing of such a folder never ends under
    // Windows, nor does its removal of a tree that holds one.
    for (const char* picture : {"map-001.png", "map-002.png"}) {
        EXPECT_TRUE(fs::is_regular_file(exactly(spaced) / picture)) << picture;
        fs::remove(exactly(spaced) / picture);
    }
    fs::remove(exactly(spaced));
}

}  // namespace
}  // namespace cartolux::cli
