// What a command that fills or replaces a folder must never lose: the
// user's files in an atlas folder it cannot read through, the export it is
// reading, a folder it cannot remove, a file put there while it runs.
// Run in process; where the system's own refusal matters, as an ordinary
// user in a child process (the tests run as root, which every folder lets in).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/AtlasCommand.h"
#include "mapping/FolderScan.h"
#include "mapping/OutputFile.h"
#include "platform/SystemError.h"
#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

namespace fs = std::filesystem;
using testing_support::CliRun;
using testing_support::runWith;
using testing_support::TestFolder;

constexpr int kExitOutput = 4;
constexpr uid_t kNobody = 65534;

// The listing of every folder whose path ends in `ending` refused as the
// system refuses a folder it may not read.
class RefusedListing final : public ScanFaults {
  public:
    explicit RefusedListing(std::string ending) : ending_(std::move(ending)) {
        previous_ = setScanFaults(this);
    }
    ~RefusedListing() override { setScanFaults(previous_); }
    std::optional<SystemError> faultAt(const std::string& folder) const override {
        if (!folder.ends_with(ending_)) return std::nullopt;
        return SystemError{EACCES, systemErrorText(EACCES)};
    }

  private:
    std::string ending_;
    const ScanFaults* previous_ = nullptr;
};

// `run` in a child process as an ordinary user when this one is root (who
// may read every folder), else here; its exit code, and its error text.
CliRun runUnprivileged(const std::vector<std::string>& arguments) {
    if (::geteuid() != 0) return runWith(arguments);
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
        const CliRun run = runWith(arguments);
        const std::string text = run.out + run.err;
        [[maybe_unused]] const ssize_t written = ::write(ends[1], text.data(), text.size());
        ::_exit(run.exitCode);
    }
    ::close(ends[1]);
    CliRun run;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Hands the folder and all it holds to the user the child runs as.
void giveToNobody(const fs::path& folder) {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
}

class FolderSafetyTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::twoMapQuest().writeTo(questPath_));
        atlas_ = folder_ / "atlas";
    }
    std::vector<std::string> atlasArguments(std::vector<std::string> more = {}) const {
        std::vector<std::string> arguments{"atlas", questPath_, "--output-dir", atlas_, "--quiet"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    // An earlier atlas with a file of the user's in its pictures folder.
    void atlasWithUsersFile() {
        const CliRun first = runWith(atlasArguments());
        ASSERT_EQ(first.exitCode, 0) << first.err;
        ASSERT_TRUE(testing_support::writeFile(usersFile(), "mine"));
    }
    std::string usersFile() const { return (fs::path(atlas_) / "pictures" / "mine.txt").string(); }

    TestFolder folder_;
    std::string questPath_ = folder_ / "quest.qsu";
    std::string atlas_;
};

TEST_F(FolderSafetyTest, AFolderTheScanCannotListIsRefusedNamedWithItsCauseUnlessForced) {
    atlasWithUsersFile();
    {
        const RefusedListing refused("pictures");
        const CliRun run = runWith(atlasArguments());
        EXPECT_EQ(run.exitCode, kExitOutput);
        EXPECT_EQ(run.err, "cartolux-cli atlas: cannot tell whether " + atlas_ +
                               " holds files the atlas did not write: " + atlas_ +
                               "/pictures: permission denied; give --force to replace the "
                               "folder with all it holds\n");
        EXPECT_TRUE(fs::exists(usersFile()));
        // Forced, it is still a folder that could not be removed whole.
        const CliRun forced = runWith(atlasArguments({"--force"}));
        EXPECT_EQ(forced.exitCode, kExitOutput);
        EXPECT_NE(forced.err.find("/pictures cannot be removed (permission denied)"),
                  std::string::npos)
            << forced.err;
        EXPECT_TRUE(fs::exists(usersFile()));
    }
    EXPECT_EQ(runWith(atlasArguments({"--force"})).exitCode, 0);
    EXPECT_FALSE(fs::exists(usersFile()));
}

TEST_F(FolderSafetyTest, AnOrdinaryUserCannotReplaceAnAtlasWhoseFoldersTheyCannotRead) {
    struct Case {
        const char* name;
        std::string locked;  // the folder left without the right to list it
    };
    atlasWithUsersFile();
    giveToNobody(folder_.path());
    for (const Case& c : {Case{"a folder in it", atlas_ + "/pictures"}, Case{"itself", atlas_}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(c.locked.c_str(), 0300), 0);
        const CliRun run = runUnprivileged(atlasArguments());
        ASSERT_EQ(::chmod(c.locked.c_str(), 0755), 0);
        EXPECT_EQ(run.exitCode, kExitOutput) << run.err;
        EXPECT_NE(run.err.find(c.locked + ": permission denied; give --force"), std::string::npos)
            << run.err;
        EXPECT_TRUE(fs::exists(usersFile()));
    }
}

TEST_F(FolderSafetyTest, AFolderThatHoldsAnExportTheAtlasReadsIsRefusedForcedOrNot) {
    const fs::path project = folder_.path() / "project";
    fs::create_directories(project / "old");
    const std::string quest = (project / "quest.qsu").string();
    const std::string older = (project / "old" / "quest.qsu").string();
    fs::copy_file(questPath_, quest);
    fs::copy_file(questPath_, older);
    fs::create_directory_symlink(project, folder_.path() / "link");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string folder, held;
    };
    const std::string linked = (folder_.path() / "link").string();
    const std::vector<Case> cases = {
        {"the export in the folder, forced",
         {"atlas", quest, "--output-dir", project.string(), "--force"},
         project.string(),
         quest},
        {"the folder as a link to it", {"atlas", quest, "--output-dir", linked}, linked, quest},
        {"the compared export below it",
         {"atlas", questPath_, "--compare", older, "--output-dir", project.string(), "--force"},
         project.string(),
         older},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runWith(c.arguments);
        EXPECT_EQ(run.exitCode, kExitOutput);
        EXPECT_EQ(run.err,
                  "cartolux-cli atlas: cannot write " + c.folder + ": it holds " + c.held +
                      ", an export the atlas reads; give a folder that does not hold it\n");
        EXPECT_TRUE(fs::exists(quest));
        EXPECT_TRUE(fs::exists(older));
    }
}

// The names beside the atlas folder: a hidden one is a copy left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FolderSafetyTest, AnOldAtlasThatCannotBeRemovedIsRefusedBeforeAnythingIsBuilt) {
    const CliRun first = runWith(atlasArguments());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    giveToNobody(folder_.path());
    const std::string index = (fs::path(atlas_) / "index.html").string();
    const std::string page = testing_support::readText(index);
    for (const std::string& locked : {atlas_ + "/pictures", atlas_}) {
        SCOPED_TRACE(locked);
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        const CliRun run = runUnprivileged(atlasArguments({"--force"}));
        ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
        EXPECT_EQ(run.exitCode, kExitOutput) << run.err;
        EXPECT_EQ(run.err, "cartolux-cli atlas: cannot write " + atlas_ + ": " + locked +
                               " cannot be removed (permission denied), so the folder is left as "
                               "it was\n");
        EXPECT_EQ(namesIn(folder_.path()), (std::vector<std::string>{"atlas", "quest.qsu"}));
        EXPECT_EQ(testing_support::readText(index), page);
    }
}

// Puts a file of the user's into `folder` as the run writes its last file,
// after every check made at its start.
class FileDuringTheRun final : public OutputFaults {
  public:
    explicit FileDuringTheRun(std::string path) : path_(std::move(path)) {}
    std::optional<SystemError> faultAt(OutputStep step, const std::string& target,
                                       const std::string&) const override {
        if (step == OutputStep::Create && target.ends_with("generation.js")) {
            EXPECT_TRUE(testing_support::writeFile(path_, "late"));
        }
        return std::nullopt;
    }

  private:
    std::string path_;
};

TEST_F(FolderSafetyTest, AFilePutIntoTheOldAtlasDuringTheRunIsKeptWithTheOldAtlas) {
    const CliRun first = runWith(atlasArguments());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string late = (fs::path(atlas_) / "pictures" / "late.txt").string();
    const std::string index = (fs::path(atlas_) / "index.html").string();
    const std::string page = testing_support::readText(index);
    const FileDuringTheRun putting(late);
    AtlasOptions options;
    options.questPath = questPath_;
    options.outputDir = atlas_;
    options.quiet = true;
    std::ostringstream out, err;
    EXPECT_EQ(runAtlas(options, out, err, {&putting, nullptr}), kExitOutput);
    EXPECT_EQ(err.str(), "cartolux-cli atlas: cannot write " + atlas_ + ": " + late +
                             " was put there while the new folder was built; the folder is left "
                             "as it was\n");
    EXPECT_EQ(testing_support::readText(late), "late");
    EXPECT_EQ(testing_support::readText(index), page);
    EXPECT_EQ(namesIn(folder_.path()), (std::vector<std::string>{"atlas", "quest.qsu"}));
}

TEST_F(FolderSafetyTest, AnAtlasFolderThatIsALinkIsRefusedAsALink) {
    const fs::path real = folder_.path() / "real";
    fs::create_directory(real);
    const fs::path link = folder_.path() / "link";
    fs::create_directory_symlink(real, link);
    const CliRun run = runWith({"atlas", questPath_, "--output-dir", link.string(), "--quiet"});
    EXPECT_EQ(run.exitCode, kExitOutput);
    EXPECT_EQ(run.err, "cartolux-cli atlas: " + link.string() +
                           ": it is a link; give the folder it names\n");
    EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace cartolux::cli
