// Output faults, through `generate` and through `cartolux-cli render`: each
// ends with the system's text, exit code 4 on the command line, and nothing
// left behind; a run with nothing to do touches no file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "mapping/OutputFile.h"
#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "render/Generate.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/hardening/OutputFaults.h"
#include "tests/hardening/TestMount.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux::hardening {
namespace {

namespace fs = std::filesystem;

using test::contentsOf;
using test::readText;
using test::writeFile;

constexpr int kExitNothingToDo = 1;
constexpr int kExitOutputError = 4;

class OutputFaults : public ::testing::Test {
  protected:
    OutputFaults() : questBytes_(asText(soundQuest().bytes())), questPath_(folder_ / "quest.qsu") {
        EXPECT_TRUE(writeFile(questPath_, questBytes_));
    }

    // The command line's arguments for a run of two screens to `output` in
    // `format`, and more.
    std::vector<std::string> renderArguments(const std::string& output, const std::string& format,
                                             const std::vector<std::string>& more = {}) const {
        std::vector<std::string> arguments = {"render",    questPath_, "--map", "1",
                                              "--screens", "0,17",     "-o",    output,
                                              "--format",  format};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }

    // The run fails through both front ends with the system's text, and the
    // folder `watched` holds afterwards what it held before.
    void expectRefused(const std::string& output, const fs::path& watched) {
        const auto before = contentsOf(watched);
        QuestExport quest;
        ASSERT_TRUE(quest.open(questPath_).accepted());
        const RenderOutcome outcome = generate(quest, mapRequest(output, {0, 17}));
        EXPECT_EQ(outcome.status, RenderStatus::CreateFailed);
        EXPECT_NE(outcome.error.code, 0);
        EXPECT_EQ(outcome.error.text.rfind(systemErrorText(outcome.error.code), 0), 0u)
            << outcome.error.text;
        EXPECT_EQ(contentsOf(watched), before);
        // The export is still mapped and whole.
        EXPECT_EQ(dmapList(quest).size(), 3u);
        EXPECT_TRUE(quest.screen(0, 135)->isValid());

        // The bitmap of the in-place run, and the pictures made in memory
        // first, an enlarged bitmap and a PNG, meet the fault the same way.
        const std::vector<std::vector<std::string>> forms = {
            renderArguments(output, "bmp"), renderArguments(output, "bmp", {"--scale", "2"}),
            renderArguments(output, "png")};
        for (const auto& arguments : forms) {
            SCOPED_TRACE(arguments.back());
            const CliRun run = runCommandLine(arguments);
            EXPECT_EQ(run.exitCode, kExitOutputError) << run.err;
            EXPECT_EQ(run.err.rfind("cartolux-cli render: cannot write " + output + ": ", 0), 0u)
                << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(contentsOf(watched), before);
        }
    }

    void expectQuestUnchanged() { EXPECT_EQ(readText(questPath_), questBytes_); }

    const test::TestFolder folder_;
    std::string questBytes_;
    std::string questPath_;
};

TEST_F(OutputFaults, AFolderThatDoesNotExistIsReportedAndNotCreated) {
    expectRefused(folder_ / "missing" + "/map", folder_.path());
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(OutputFaults, APathThatIsAFolderIsReportedAndTheFolderKept) {
    fs::create_directory(folder_ / "pictures");
    ASSERT_TRUE(writeFile(folder_ / "pictures" + "/inside.txt", "kept"));
    expectRefused(folder_ / "pictures", folder_.path());
    EXPECT_TRUE(fs::is_directory(folder_ / "pictures"));
    EXPECT_EQ(readText(folder_ / "pictures" + "/inside.txt"), "kept");
}

// A folder that refuses writes: a read-only tmpfs as root (permissions do not
// stop root), the folder's permissions otherwise. `skip` says why the system
// cannot give one.
class ReadOnlyPlace {
  public:
    ReadOnlyPlace(const std::string& folder, const std::string& keptFile,
                  const std::string& keptBytes)
        : folder_(folder) {
        fs::create_directory(folder_);
        std::string whyNotMounted;
        mount_ = TestMount::mountTmpfs(folder_, 64 * 1024, whyNotMounted);
        if (!keptFile.empty()) {
            keptPath_ = (fs::path(folder_) / keptFile).string();
            writeFile(keptPath_, keptBytes);
        }
        std::string whyNotReadOnly;
        if (!mount_ || !mount_->remountReadOnly(whyNotReadOnly)) {
            if (!keptPath_.empty())
                fs::permissions(keptPath_, fs::perms::owner_read | fs::perms::group_read);
            fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        }
        if (!refusesNewFiles(folder_) || (!keptPath_.empty() && !refusesWritesTo(keptPath_)))
            skip_ =
                "this user may write whatever the permissions say, and no read-only tmpfs could be "
                "mounted (" +
                whyNotMounted + (whyNotReadOnly.empty() ? "" : "; " + whyNotReadOnly) + ")";
    }
    ~ReadOnlyPlace() {
        mount_.reset();
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, ignored);
        if (!keptPath_.empty()) fs::permissions(keptPath_, fs::perms::owner_all, ignored);
    }
    const std::string& skip() const { return skip_; }

  private:
    std::string folder_, keptPath_, skip_;
    std::unique_ptr<TestMount> mount_;
};

TEST_F(OutputFaults, AReadOnlyFolderIsReportedAndNothingIsCreated) {
    ReadOnlyPlace place(folder_ / "locked", "", "");
    if (!place.skip().empty()) GTEST_SKIP() << place.skip();
    expectRefused(folder_ / "locked" + "/map", folder_.path());
}

TEST_F(OutputFaults, AReadOnlyFileIsReportedAndKeptByteForByte) {
    const std::string kept = "an older picture, kept";
    ReadOnlyPlace place(folder_ / "locked", "map", kept);
    if (!place.skip().empty()) GTEST_SKIP() << place.skip();
    expectRefused(folder_ / "locked" + "/map", folder_.path());
    EXPECT_EQ(readText(folder_ / "locked" + "/map"), kept);
}

TEST_F(OutputFaults, TheOpenExportIsRefusedAndKept) {
    expectRefused(questPath_, folder_.path());
    expectQuestUnchanged();
}

TEST_F(OutputFaults, TheOpenExportThroughAHardLinkIsRefusedAndKept) {
    std::error_code error;
    fs::create_hard_link(questPath_, folder_ / "hard", error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    expectRefused(folder_ / "hard", folder_.path());
    expectQuestUnchanged();
}

TEST_F(OutputFaults, TheOpenExportThroughASymbolicLinkIsRefusedAndKept) {
    std::error_code error;
    fs::create_symlink(questPath_, folder_ / "link", error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
    expectRefused(folder_ / "link", folder_.path());
    expectQuestUnchanged();
    EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
}

TEST_F(OutputFaults, AnExportNamedLikeItsDefaultOutputIsRefusedAndKept) {
    // quest.bmp is its own default output name.
    const std::string path = folder_ / "quest.bmp";
    ASSERT_TRUE(writeFile(path, questBytes_));
    const auto before = contentsOf(folder_.path());
    const CliRun run = runCommandLine({"render", path, "--map", "1"});
    EXPECT_EQ(run.exitCode, kExitOutputError) << run.err;
    EXPECT_EQ(run.err.rfind("cartolux-cli render: cannot write " + path + ": ", 0), 0u) << run.err;
    EXPECT_EQ(readText(path), questBytes_);
    EXPECT_EQ(contentsOf(folder_.path()), before);
}

TEST_F(OutputFaults, ANamedPipeIsRefusedAndKept) {
    const std::string pipe = folder_ / "pipe";
    std::string whyNot;
    if (!makeNamedPipe(pipe, whyNot)) GTEST_SKIP() << whyNot;
    expectRefused(pipe, folder_.path());
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

// A full disk, over a new name and over an older picture: the run fails with
// the system's text, the older picture stays byte for byte and no file is
// left beside it, in every form of output.
TEST_F(OutputFaults, ADiskThatFillsUpFailsWithTheSystemsTextAndKeepsTheOlderPicture) {
    fs::create_directory(folder_ / "small");
    std::string whyNot;
    const auto mount = TestMount::mountTmpfs(folder_ / "small", 64 * 1024, whyNot);
    if (!mount) GTEST_SKIP() << "no small disk to fill: " << whyNot;
    const std::string output = folder_ / "small" + "/map";
    const std::string older = "an older picture, kept";

    for (const bool overAPicture : {false, true}) {
        SCOPED_TRACE(overAPicture ? "over an older picture" : "a new picture");
        if (overAPicture) {
            ASSERT_TRUE(writeFile(output, older));
        }
        const auto before = contentsOf(folder_ / "small");
        auto expectKept = [&] {
            EXPECT_EQ(contentsOf(folder_ / "small"), before);
            if (overAPicture) {
                EXPECT_EQ(readText(output), older);
            }
        };

        QuestExport quest;
        ASSERT_TRUE(quest.open(questPath_).accepted());
        const RenderOutcome outcome = generate(quest, mapRequest(output, everyScreen()));
        EXPECT_EQ(outcome.status, RenderStatus::CreateFailed);
        EXPECT_EQ(outcome.error.code, ENOSPC);
        EXPECT_EQ(outcome.error.text, systemErrorText(ENOSPC));
        expectKept();

        const std::vector<std::vector<std::string>> forms = {
            {"--format", "bmp"}, {"--format", "png"}, {"--format", "bmp", "--scale", "2"}};
        for (const auto& form : forms) {
            SCOPED_TRACE(form[1] + (form.size() > 2 ? " scaled" : ""));
            std::vector<std::string> arguments = {"render", questPath_, "--map", "1", "-o", output};
            arguments.insert(arguments.end(), form.begin(), form.end());
            const CliRun run = runCommandLine(arguments);
            EXPECT_EQ(run.exitCode, kExitOutputError);
            EXPECT_EQ(run.err, "cartolux-cli render: cannot write " + output +
                                   ": no space left on device\n");
            expectKept();
        }
    }
}

// The system refusing a step of finishing the file (injected at the mapping
// layer's seam): each front end reports the failure, and the older picture
// stays byte for byte with nothing beside it.
TEST_F(OutputFaults, AFailedFlushCloseOrMoveFailsTheRunAndKeepsTheOlderPicture) {
    const std::string output = folder_ / "map";
    const std::string older = "an older picture, kept";
    ASSERT_TRUE(writeFile(output, older));
    const auto before = contentsOf(folder_.path());
    const SystemError injected{EIO, "the injected fault"};
    const struct {
        const char* name;
        OutputStep step;
    } kSteps[] = {{"flush", OutputStep::Flush},
                  {"close", OutputStep::Close},
                  {"move over the target", OutputStep::Replace}};
    const std::vector<std::vector<std::string>> forms = {
        {"--format", "bmp"}, {"--format", "png"}, {"--format", "bmp", "--scale", "2"}};
    for (const auto& [name, step] : kSteps) {
        SCOPED_TRACE(name);
        QuestExport quest;
        ASSERT_TRUE(quest.open(questPath_).accepted());
        injectOutputFault(step, injected);
        const RenderOutcome outcome = generate(quest, mapRequest(output, {0, 17}));
        EXPECT_EQ(outcome.status, RenderStatus::FinishFailed);
        EXPECT_EQ(outcome.error.text, injected.text);
        EXPECT_EQ(readText(output), older);
        EXPECT_EQ(contentsOf(folder_.path()), before);
        quest.close();

        for (const auto& form : forms) {
            SCOPED_TRACE(form[1] + (form.size() > 2 ? " scaled" : ""));
            std::vector<std::string> arguments = {"render",    questPath_, "--map", "1",
                                                  "--screens", "0,17",     "-o",    output};
            arguments.insert(arguments.end(), form.begin(), form.end());
            injectOutputFault(step, injected);
            const CliRun run = runCommandLine(arguments);
            clearOutputFault();
            EXPECT_EQ(run.exitCode, kExitOutputError) << run.err;
            EXPECT_NE(run.err.find(injected.text), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(readText(output), older);
            EXPECT_EQ(contentsOf(folder_.path()), before);
        }
    }
}

#ifndef _WIN32
// Starts the command line as a process of its own with `arguments`.
pid_t startCommandLine(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(CARTOLUX_CLI_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

std::optional<fs::path> temporaryFileIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(kTemporaryOutputMark) != std::string::npos)
            return entry.path();
    return std::nullopt;
}

// A large enlarged run killed while it writes: the older picture stays whole;
// the run's temporary file is left, and the next run to that target removes
// it. The run is stopped first, so that it is certain to be killed before its
// file took the target's place.
TEST_F(OutputFaults, ARunKilledMidWayLeavesTheOlderPictureWhole) {
    const std::string output = folder_ / "map.bmp";
    const std::string older = "an older picture, kept";
    ASSERT_TRUE(writeFile(output, older));
    bool killedMidWay = false;
    for (int attempt = 0; attempt < 5 && !killedMidWay; ++attempt) {
        const pid_t child =
            startCommandLine({"render", questPath_, "--map", "1", "--scale", "8", "-o", output});
        ASSERT_GT(child, 0);
        int status = 0;
        while (!temporaryFileIn(folder_.path()) && ::waitpid(child, &status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(child, SIGSTOP);
        killedMidWay = temporaryFileIn(folder_.path()).has_value();
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        if (!killedMidWay) {  // it finished first
            ASSERT_TRUE(writeFile(output, older));
        }
    }
    ASSERT_TRUE(killedMidWay) << "every run finished before it could be stopped";
    EXPECT_EQ(readText(output), older);

    const CliRun next =
        runCommandLine({"render", questPath_, "--map", "1", "--screens", "0,17", "-o", output});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(contentsOf(folder_.path()), (std::set<std::string>{"map.bmp", "quest.qsu"}));
    EXPECT_NE(readText(output), older);
}
#endif

// Every output fault the command line meets, in one message: the program,
// the output's path and the cause in plain words.
TEST_F(OutputFaults, EachFaultsMessageNamesTheProgramThePathAndTheCause) {
    std::error_code error;
    fs::create_directory(folder_ / "pictures");
    fs::create_hard_link(questPath_, folder_ / "hard", error);
    fs::create_symlink(questPath_, folder_ / "link", error);
    std::string whyNoPipe;
    const bool hasPipe = makeNamedPipe(folder_ / "pipe", whyNoPipe);
#ifdef _WIN32
    const std::string device = "NUL";
#else
    const std::string device = "/dev/full";
#endif
    struct Case {
        const char* what;
        std::string output;
        std::string cause;  // the system's words on POSIX; any words elsewhere
        bool made = true;
        std::string pngCause = "";  // where a PNG, streamed into a device or pipe, meets another
    };
    const Case cases[] = {
        {"a folder that does not exist", folder_ / "missing" + "/map", "no such file or directory"},
        {"a folder", folder_ / "pictures", "is a directory"},
        {"the open export", questPath_, "the output file is the open quest export"},
        {"the export through a hard link", folder_ / "hard",
         "the output file is the open quest export", fs::exists(folder_ / "hard")},
        {"the export through a symbolic link", folder_ / "link",
         "the output file is the open quest export", fs::is_symlink(folder_ / "link")},
        {"a named pipe", folder_ / "pipe", "the output is a device or a pipe, not a file", hasPipe,
         "no such device or address"},
        {"a device", device, "the output is a device or a pipe, not a file", true,
         "no space left on device"},
    };
    for (const Case& c : cases) {
        if (!c.made) continue;
        for (const char* format : {"bmp", "png"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + format);
#ifdef _WIN32
            // NUL takes a streamed PNG whole; only the bitmap, which must be
            // mapped, is refused there.
            if (c.output == device && std::string(format) == "png") continue;
#endif
            const CliRun run = runCommandLine(renderArguments(c.output, format));
            EXPECT_EQ(run.exitCode, kExitOutputError);
            const std::string start = "cartolux-cli render: cannot write " + c.output + ": ";
            EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
#ifndef _WIN32
            const bool png = std::string(format) == "png";
            EXPECT_EQ(run.err, start + (png && !c.pngCause.empty() ? c.pngCause : c.cause) + "\n");
#else
            EXPECT_GT(run.err.size(), start.size() + 1) << run.err;
#endif
        }
    }
    expectQuestUnchanged();
}

// A batch folder that cannot be made is one line with the cause, and nothing
// is tried.
TEST_F(OutputFaults, ABatchFolderThatCannotBeMadeIsOneLineAndTheBatchStops) {
    ASSERT_TRUE(writeFile(folder_ / "taken", "a file where the folder would be"));
    const std::string folder = folder_ / "taken" + "/pictures";
    const auto before = contentsOf(folder_.path());
    const CliRun run =
        runCommandLine({"render", questPath_, "--all-dmaps", "--output-dir", folder});
    EXPECT_EQ(run.exitCode, kExitOutputError);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("cartolux-cli render: cannot make the folder " + folder + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
#ifndef _WIN32
    EXPECT_EQ(run.err,
              "cartolux-cli render: cannot make the folder " + folder + ": not a directory\n");
#endif
    EXPECT_EQ(contentsOf(folder_.path()), before);
}

TEST_F(OutputFaults, ARunWithNothingToDoTouchesNoFile) {
    const std::string kept = "an older picture, kept";
    ASSERT_TRUE(writeFile(folder_ / "kept", kept));
    const auto before = contentsOf(folder_.path());
    const struct {
        const char* what;
        std::string output;
    } kCases[] = {
        {"an existing file", folder_ / "kept"},
        {"the open export", questPath_},
        {"a folder that does not exist", folder_ / "missing" + "/map"},
    };
    QuestExport quest;
    ASSERT_TRUE(quest.open(questPath_).accepted());
    for (const auto& [what, output] : kCases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(generate(quest, mapRequest(output, {})).status, RenderStatus::NothingToDo);
        for (const char* format : {"bmp", "png"}) {
            const CliRun run = runCommandLine({"render", questPath_, "--map", "1", "--exclude",
                                               "0-7F", "-o", output, "--format", format});
            EXPECT_EQ(run.exitCode, kExitNothingToDo) << run.err;
            EXPECT_NE(run.err.find("Nothing to do"), std::string::npos) << run.err;
        }
        EXPECT_EQ(contentsOf(folder_.path()), before);
        EXPECT_EQ(readText(folder_ / "kept"), kept);
        expectQuestUnchanged();
    }
}

}  // namespace
}  // namespace cartolux::hardening
