// Output faults, through `generate` and through `cartolux-cli render`: each
// ends with the system's text, exit code 4 on the command line, and nothing
// left behind; a run with nothing to do touches no file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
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
#include "render/PictureWriter.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/hardening/OutputFaults.h"
#include "tests/hardening/TestMount.h"
#include "tests/support/Files.h"
#include "tests/support/PictureRuns.h"
#include "tests/support/TestFolder.h"

namespace cartolux::hardening {
namespace {

namespace fs = std::filesystem;

// A build without the atlas (CARTOLUX_ATLAS off) has no atlas files to fault.
#ifdef CARTOLUX_ATLAS
constexpr bool kAtlasBuilt = true;
#else
constexpr bool kAtlasBuilt = false;
#endif

using test::contentsOf;
using test::kIoError;
using test::readText;
using test::writeFile;

constexpr int kExitNothingToDo = 1;
constexpr int kExitOutputError = 4;

// The ways a run stores its picture, from the form table: every form at
// scale 1 and enlarged. The bitmap at scale 1 is written in place through a
// mapping, with no write step; every other picture is drawn in memory first.
struct StoredForm {
    std::string name;                  // "bmp", "bmp scaled"
    std::vector<std::string> options;  // --format and --scale
    std::string extension;
    bool mapped;
};

std::vector<StoredForm> storedForms() {
    std::vector<StoredForm> forms;
    for (const PictureFormEntry& entry : pictureForms()) {
        const std::string name = entry.name;
        forms.push_back(
            {name, {"--format", name}, entry.extension, entry.form == PictureForm::Bmp});
        forms.push_back(
            {name + " scaled", {"--format", name, "--scale", "2"}, entry.extension, false});
    }
    return forms;
}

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
    // The same run in a stored form.
    std::vector<std::string> renderArguments(const std::string& output,
                                             const StoredForm& form) const {
        return renderArguments(output, form.options[1],
                               {form.options.begin() + 2, form.options.end()});
    }

    // The run fails through both front ends with the system's text, and the
    // folder `watched` holds afterwards what it held before.
    void expectRefused(const std::string& output, const fs::path& watched) {
        const auto before = contentsOf(watched);
        QuestExport quest;
        ASSERT_TRUE(quest.open(questPath_).accepted());
        const Outcome outcome = generatePicture(quest, mapPicture(output, {0, 17}));
        EXPECT_EQ(kindOf(outcome), "CreateFailed");
        EXPECT_NE(codeOf(outcome), 0);
        EXPECT_EQ(textOf(outcome).rfind(systemErrorText(codeOf(outcome)), 0), 0u)
            << textOf(outcome);
        EXPECT_EQ(contentsOf(watched), before);
        // The export is still mapped and whole.
        EXPECT_EQ(dmapList(quest).size(), 3u);
        EXPECT_TRUE(quest.screen(0, 135)->isValid());

        // The bitmap of the in-place run, and the pictures made in memory
        // first, meet the fault the same way.
        for (const StoredForm& form : storedForms()) {
            SCOPED_TRACE(form.name);
            const CliRun run = runCommandLine(renderArguments(output, form));
            EXPECT_EQ(run.exitCode, kExitOutputError) << run.err;
            EXPECT_EQ(run.err.rfind("cartolux-cli render: cannot write " + output + ": ", 0), 0u)
                << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(contentsOf(watched), before);
        }
    }

    void expectQuestUnchanged() { EXPECT_EQ(readText(questPath_), questBytes_); }

    // Writing to `path`, a name of the open export, is refused and the export kept.
    void expectExportKeptThrough(const std::string& path) {
        expectRefused(path, folder_.path());
        expectQuestUnchanged();
    }

    // A second name `name` for the open export, a hard or a symbolic link;
    // the system's reason when it cannot make one here.
    std::string linkToQuest(bool hard, const std::string& name) {
        std::error_code error;
        if (hard)
            fs::create_hard_link(questPath_, folder_ / name, error);
        else
            fs::create_symlink(questPath_, folder_ / name, error);
        return error ? error.message() : "";
    }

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

TEST_F(OutputFaults, TheOpenExportIsRefusedAndKept) { expectExportKeptThrough(questPath_); }

TEST_F(OutputFaults, TheOpenExportThroughAHardLinkIsRefusedAndKept) {
    const std::string unmade = linkToQuest(true, "hard");
    if (!unmade.empty()) GTEST_SKIP() << "no hard links here: " << unmade;
    expectExportKeptThrough(folder_ / "hard");
}

TEST_F(OutputFaults, TheOpenExportThroughASymbolicLinkIsRefusedAndKept) {
    const std::string unmade = linkToQuest(false, "link");
    if (!unmade.empty()) GTEST_SKIP() << "no symbolic links here: " << unmade;
    expectExportKeptThrough(folder_ / "link");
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
        const Outcome outcome = generatePicture(quest, mapPicture(output, everyScreen()));
        EXPECT_EQ(kindOf(outcome), "CreateFailed");
        EXPECT_EQ(codeOf(outcome), ENOSPC);
        EXPECT_EQ(textOf(outcome), systemErrorText(ENOSPC));
        expectKept();

        for (const StoredForm& form : storedForms()) {
            SCOPED_TRACE(form.name);
            std::vector<std::string> arguments = {"render", questPath_, "--map", "1", "-o", output};
            arguments.insert(arguments.end(), form.options.begin(), form.options.end());
            const CliRun run = runCommandLine(arguments);
            EXPECT_EQ(run.exitCode, kExitOutputError);
            EXPECT_EQ(run.err, "cartolux-cli render: cannot write " + output +
                                   ": no space left on device\n");
            expectKept();
        }
    }
}

#ifndef _WIN32
// Starts the command line as a process of its own with `arguments`, its
// messages into `errPath` (none: dropped).
pid_t startCommandLine(const std::vector<std::string>& arguments, const std::string& errPath = {}) {
    std::vector<char*> argv{const_cast<char*>(CARTOLUX_CLI_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        const int err =
            errPath.empty() ? devNull : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(devNull, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

#endif

// Every file below `folder` with its bytes, by its path from there.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        files[name] = entry.is_regular_file() ? readText(entry.path().string()) : "(folder)";
    }
    return files;
}

const struct {
    const char* name;
    OutputStep step;
} kSteps[] = {{"create", OutputStep::Create}, {"write", OutputStep::Write},
              {"flush", OutputStep::Flush},   {"sync", OutputStep::Sync},
              {"close", OutputStep::Close},   {"move over the target", OutputStep::Replace}};

// The system refusing each step of an output, injected through the one
// seam every writer goes through: the run fails with exit code 4 and a
// message naming the file and the cause, the older picture stays byte for
// byte and nothing is left beside it, in every form.
TEST_F(OutputFaults, ARefusalAtAnyStepFailsTheRunAndKeepsTheOlderPicture) {
    const std::string output = folder_ / "map";
    const std::string older = "an older picture, kept";
    ASSERT_TRUE(writeFile(output, older));
    const auto before = contentsOf(folder_.path());
    const SystemError injected{kIoError, "the injected fault"};
    for (const auto& [stepName, step] : kSteps) {
        for (const StoredForm& form : storedForms()) {
            if (form.mapped && step == OutputStep::Write) continue;
            SCOPED_TRACE(std::string(stepName) + ", " + form.name);
            const StepFault fault(step, injected);
            const CliRun run = runCommandLine(renderArguments(output, form), {&fault});
            EXPECT_GE(fault.hits(), 1);
            EXPECT_EQ(run.exitCode, kExitOutputError) << run.err;
            EXPECT_EQ(run.err,
                      "cartolux-cli render: cannot write " + output + ": the injected fault\n");
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(readText(output), older);
            EXPECT_EQ(contentsOf(folder_.path()), before);
        }
    }
    // The window's run meets the same seam.
    for (const auto& [stepName, step] : kSteps) {
        if (step == OutputStep::Write) continue;
        SCOPED_TRACE(std::string("window, ") + stepName);
        QuestExport quest;
        ASSERT_TRUE(quest.open(questPath_).accepted());
        const StepFault fault(step, injected);
        const Outcome outcome = generatePicture(quest, mapPicture(output, {0, 17}), {&fault});
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.failure().path, output);
        EXPECT_EQ(outcome.failure().systemCode, kIoError);
        EXPECT_EQ(outcome.failure().text, injected.text);
        EXPECT_EQ(readText(output), older);
        EXPECT_EQ(contentsOf(folder_.path()), before);
    }
}

// -o -: a refused write or flush of standard output is exit code 4 with the
// cause, in both forms, and no file is made anywhere.
TEST_F(OutputFaults, ARefusedStandardOutputFailsTheRun) {
    const auto before = contentsOf(folder_.path());
    for (const OutputStep step : {OutputStep::Write, OutputStep::Flush}) {
        for (const PictureFormEntry& form : pictureForms()) {
            SCOPED_TRACE(std::string(form.name) +
                         (step == OutputStep::Write ? ", write" : ", flush"));
            const StepFault fault(step, {EPIPE, systemErrorText(EPIPE)});
            const CliRun run = runCommandLine(renderArguments("-", form.name), {&fault});
            EXPECT_EQ(fault.hits(), 1);
            EXPECT_EQ(run.exitCode, kExitOutputError) << run.err;
            EXPECT_EQ(run.err.rfind("cartolux-cli render: cannot write standard output: ", 0), 0u)
                << run.err;
#ifndef _WIN32
            EXPECT_EQ(run.err, "cartolux-cli render: cannot write standard output: broken pipe\n");
#endif
            EXPECT_EQ(contentsOf(folder_.path()), before);
        }
    }
}

// The atlas's page files and pictures go through the same seam: a refusal
// at any step of one of them fails the run with its path and the cause, and
// an earlier atlas in the folder stays file for file, byte for byte.
TEST_F(OutputFaults, ARefusedAtlasFileKeepsTheEarlierAtlas) {
    if (!kAtlasBuilt) GTEST_SKIP() << "built without the atlas";
    const std::string atlas = folder_ / "atlas";
    const CliRun first = runCommandLine({"atlas", questPath_, "--output-dir", atlas});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto before = snapshot(atlas);
    ASSERT_TRUE(before.count("index.html") && before.count("quest.js")) << before.size();
    std::string picture;
    for (const auto& [name, bytes] : before)
        if (name.rfind("pictures/", 0) == 0 && name.size() > 9) picture = name;
    ASSERT_FALSE(picture.empty());
    const SystemError injected{kIoError, "the injected fault"};
    for (const std::string& file :
         {std::string("index.html"), std::string("atlas.js"), std::string("quest.js"), picture}) {
        for (const auto& [stepName, step] : kSteps) {
            SCOPED_TRACE(file + ", " + stepName);
            const StepFault fault(step, injected, fs::path(file).filename().string());
            const CliRun run =
                runCommandLine({"atlas", questPath_, "--output-dir", atlas}, {&fault});
            EXPECT_GE(fault.hits(), 1);
            EXPECT_EQ(run.exitCode, kExitOutputError) << run.err;
            const std::string path = (fs::path(atlas) / fs::path(file)).string();
            EXPECT_NE(run.err.find(path + ": "), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("the injected fault"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find(kTemporaryOutputMark), std::string::npos) << run.err;
            EXPECT_EQ(snapshot(atlas), before);
        }
    }
}

#ifndef _WIN32
// Plants a symbolic link to `victim` at every new file's name the moment
// before it is created, as another program racing the run could.
class PlantedLinks final : public cartolux::OutputFaults {
  public:
    explicit PlantedLinks(std::string victim) : victim_(std::move(victim)) {}
    std::optional<SystemError> faultAt(OutputStep step, const std::string&,
                                       const std::string& file) const override {
        if (step == OutputStep::Create && !file.empty()) fs::create_symlink(victim_, file);
        return std::nullopt;
    }

  private:
    std::string victim_;
};

// A link planted at a new file's name is never written through: the file it
// names stays as it was, in every form and for the atlas's files.
TEST_F(OutputFaults, ALinkPlantedAtANewFilesNameIsNotFollowed) {
    const std::string victim = folder_ / "victim";
    const std::string kept = "a file outside, kept";
    ASSERT_TRUE(writeFile(victim, kept));
    const PlantedLinks planted(victim);
    std::vector<std::vector<std::string>> runs;
    for (const StoredForm& form : storedForms())
        runs.push_back(renderArguments(folder_ / ("map" + form.extension), form));
    if (kAtlasBuilt) runs.push_back({"atlas", questPath_, "--output-dir", folder_ / "atlas"});
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments.back());
        const CliRun run = runCommandLine(arguments, {&planted});
        EXPECT_EQ(run.exitCode, kExitOutputError) << run.err;
        EXPECT_NE(run.err.find("ile exists"), std::string::npos) << run.err;  // either case
        EXPECT_EQ(readText(victim), kept);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(victim)));
    }
}

// Two atlas runs into one folder at once, some rounds: both finish, every
// file whole (as one run alone writes it), and no message names a file of
// the runs' own.
TEST_F(OutputFaults, TwoAtlasRunsIntoOneFolderBothLeaveEveryFileWhole) {
    if (!kAtlasBuilt) GTEST_SKIP() << "built without the atlas";
    const std::string alone = folder_ / "alone";
    ASSERT_EQ(runCommandLine({"atlas", questPath_, "--output-dir", alone}).exitCode, 0);
    const auto expected = snapshot(alone);
    const std::string shared = folder_ / "shared";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < 6 && std::chrono::steady_clock::now() < deadline; ++round) {
        SCOPED_TRACE(round);
        const std::string errA = folder_ / "err-a", errB = folder_ / "err-b";
        const std::vector<std::string> arguments = {"atlas", questPath_, "--output-dir", shared};
        const pid_t a = startCommandLine(arguments, errA);
        const pid_t b = startCommandLine(arguments, errB);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        int statusA = 0, statusB = 0;
        ::waitpid(a, &statusA, 0);
        ::waitpid(b, &statusB, 0);
        for (const auto& [status, err] : {std::pair{statusA, errA}, std::pair{statusB, errB}}) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(err);
            EXPECT_EQ(readText(err).find(kTemporaryOutputMark), std::string::npos) << readText(err);
        }
        EXPECT_EQ(snapshot(shared), expected);
    }
}
#endif

#ifndef _WIN32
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
        for (const PictureFormEntry& form : pictureForms()) {
            SCOPED_TRACE(std::string(c.what) + ", " + form.name);
            const CliRun run = runCommandLine(renderArguments(c.output, form.name));
            EXPECT_EQ(run.exitCode, kExitOutputError);
            const std::string start = "cartolux-cli render: cannot write " + c.output + ": ";
            EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
#ifndef _WIN32
            const bool png = form.form == PictureForm::Png;
            EXPECT_EQ(run.err, start + (png && !c.pngCause.empty() ? c.pngCause : c.cause) + "\n");
#else
            EXPECT_GT(run.err.size(), start.size() + 1) << run.err;
            // A device's name is refused before anything is written, in every form.
            if (c.output == device) {
                EXPECT_EQ(run.err,
                          start + "the name NUL is a device name on Windows; give another name\n");
            }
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
        EXPECT_EQ(kindOf(generatePicture(quest, mapPicture(output, {}))), "NothingToDo");
        for (const PictureFormEntry& form : pictureForms()) {
            const CliRun run = runCommandLine({"render", questPath_, "--map", "1", "--exclude",
                                               "0-7F", "-o", output, "--format", form.name});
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
