// The cartolux-cli program itself, run as a child process (POSIX): the
// signals the system sends a writer and two runs that write one output.
// - A file-size limit and a pipe whose reader has gone end the run with
//   exit 4 and a message naming the output, not by SIGXFSZ or SIGPIPE; the
//   picture that was there stays as it was and no other file is left.
// - Two runs to the same output at the same time leave one whole picture,
//   byte for byte that of one of them alone.
// - A picture asked for on standard output is refused when that is a terminal.
// - Batches under a low open-file or address-space limit write every picture.
// - Batches and atlases show progress on a terminal, updated in place and
//   cleared at the end, and none on a pipe, with --quiet or TERM=dumb.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/SystemError.h"
#include "render/PictureWriter.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/support/AddressSanitizer.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux::hardening {
namespace {

using test::contentsOf;
using test::readText;
using test::writeFile;

constexpr int kExitUsage = 2;
constexpr int kExitOutput = 4;

// A map of four screens whose tiles are noise, so that its pictures do not
// compress to a few bytes: a PNG of it is far larger than a pipe holds.
QuestBuilder noisyBuilder() {
    std::mt19937 random(13);
    QuestBuilder quest = noiseQuest(1, random);
    for (int cset = 0; cset < 15; ++cset)
        for (int c = 0; c < 16; ++c)
            quest.mainCSet(cset).colour(c, static_cast<std::uint8_t>(random() % 64),
                                        static_cast<std::uint8_t>(random() % 64),
                                        static_cast<std::uint8_t>(random() % 64));
    for (const int s : {0, 1, 2, 3}) fillWithNoise(quest.screen(0, s), random);
    return quest;
}

std::string noisyQuest() { return asText(noisyBuilder().bytes()); }

// Three overworld DMaps over the noisy map, one named with a Latin-1 letter.
std::string batchQuest() {
    QuestBuilder quest = noisyBuilder();
    quest.dmap(0).type(1).map(0).name("North");
    quest.dmap(1).type(1).map(0).name("Caf\xE9");
    quest.dmap(2).type(1).map(0).name("South");
    return asText(quest.bytes());
}

// Many DMaps over the noisy map: far more pictures than a low limit lets be
// drawn at once.
constexpr int kManyPictures = 24;
std::string manyPicturesQuest() {
    QuestBuilder quest = noisyBuilder();
    for (int d = 0; d < kManyPictures; ++d)
        quest.dmap(d).type(1).map(0).name("Part " + std::to_string(d));
    return asText(quest.bytes());
}

using ProgramRun = test::ChildRun;
using test::ChildSetUp;

pid_t startProgram(const std::vector<std::string>& arguments, const std::string& errPath,
                   const ChildSetUp& setUp) {
    return test::startChild(CARTOLUX_CLI_PATH, arguments, errPath, setUp);
}

ProgramRun waitFor(pid_t child, const std::string& errPath) {
    return test::waitForChild(child, errPath);
}

ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& errPath,
                      const ChildSetUp& setUp = {}) {
    return waitFor(startProgram(arguments, errPath, setUp), errPath);
}

testing::AssertionResult exitedWith(const ProgramRun& run, int code) {
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == code)
        return testing::AssertionSuccess();
    if (WIFSIGNALED(run.status))
        return testing::AssertionFailure()
               << "ended by signal " << WTERMSIG(run.status) << "; " << run.err;
    return testing::AssertionFailure() << "exit " << WEXITSTATUS(run.status) << "; " << run.err;
}

class ProgramRuns : public ::testing::Test {
  protected:
    ProgramRuns()
        : quest_(noisyQuest()),
          questPath_(folder_ / "quest.qsu"),
          outFolder_(folder_ / "out"),
          errPath_(folder_ / "err.txt") {
        EXPECT_TRUE(writeFile(questPath_, quest_));
        std::filesystem::create_directories(outFolder_);
    }

    std::vector<std::string> render(const std::string& output,
                                    std::vector<std::string> extra = {}) const {
        std::vector<std::string> arguments = {"render", questPath_, "--map", "1", "-o", output};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    test::TestFolder folder_;
    std::string quest_;
    std::string questPath_;
    std::string outFolder_;
    std::string errPath_;
};

// The system's text as the command line's messages give a cause: in lower case.
std::string causeOf(int code) {
    std::string text = systemErrorText(code);
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

TEST_F(ProgramRuns, AFileSizeLimitIsAnOutputErrorAndKeepsTheOldPicture) {
    // Each form as drawn in one pass and as enlarged.
    struct Case {
        std::string fileName;
        std::vector<std::string> extra;
    };
    std::vector<Case> cases;
    std::set<std::string> olds;
    for (const PictureFormEntry& form : pictureForms()) {
        const std::string fileName = std::string("old") + form.extension;
        cases.push_back({fileName, {}});
        cases.push_back({fileName, {"--scale", "2"}});
        olds.insert(fileName);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName + (c.extra.empty() ? "" : " enlarged"));
        const std::string output = outFolder_ + "/" + c.fileName;
        const std::string old(1000, 'o');  // far below the limit
        ASSERT_TRUE(writeFile(output, old));
        ChildSetUp setUp;
        setUp.fileSizeLimit = 16 * 1024;  // below even the PNG, at its smallest
        const ProgramRun run = runProgram(render(output, c.extra), errPath_, setUp);
        EXPECT_TRUE(exitedWith(run, kExitOutput));
        EXPECT_NE(run.err.find(": " + causeOf(EFBIG)), std::string::npos) << run.err;
        // The older picture stays as it was, with nothing beside it.
        EXPECT_EQ(readText(output), old);
        for (const std::string& name : contentsOf(outFolder_))
            EXPECT_TRUE(olds.count(name)) << name;
    }
}

TEST_F(ProgramRuns, APipeClosedEarlyIsAnOutputError) {
    const std::string pipePath = folder_ / "pipe.png";
    ASSERT_EQ(::mkfifo(pipePath.c_str(), 0600), 0);
    // The reader is there before the writer opens the pipe, reads the start
    // of the picture and goes.
    // Close-on-exec: the program must not hold a reader of its own.
    const int reader = ::open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Enlarged: a picture far beyond what the pipe holds.
    const pid_t child =
        startProgram(render(pipePath, {"--format", "png", "--scale", "8"}), errPath_, {});
    ::fcntl(reader, F_SETFL, 0);
    // Until the program opens its end a read finds no writer and gives 0.
    char start[8] = {};
    std::size_t got = 0;
    for (int wait = 0; got < sizeof start && wait < 30000; ++wait) {
        const ssize_t n = ::read(reader, start + got, sizeof start - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else
            ::usleep(1000);
    }
    EXPECT_EQ(std::string(start + 1, 3), "PNG");
    ::close(reader);
    const ProgramRun run = waitFor(child, errPath_);
    EXPECT_TRUE(exitedWith(run, kExitOutput));
    EXPECT_NE(run.err.find(": " + causeOf(EPIPE)), std::string::npos) << run.err;
}

// -o -: standard output that takes nothing (a full device) or whose reader
// has gone is exit code 4 with the system's cause, in both forms; no file
// is made in the temporary folder or anywhere else.
TEST_F(ProgramRuns, AStandardOutputThatTakesNothingIsAnOutputError) {
    for (const PictureFormEntry& form : pictureForms()) {
        const std::string format = form.name;
        SCOPED_TRACE(format);
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        ChildSetUp toFull;
        toFull.standardOutput = full;
        const ProgramRun filled = runProgram(render("-", {"--format", format}), errPath_, toFull);
        ::close(full);
        EXPECT_TRUE(exitedWith(filled, kExitOutput));
        EXPECT_EQ(filled.err,
                  "cartolux-cli render: cannot write standard output: " + causeOf(ENOSPC) + "\n");

        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);  // nobody reads
        ChildSetUp toClosed;
        toClosed.standardOutput = ends[1];
        const ProgramRun closed = runProgram(render("-", {"--format", format}), errPath_, toClosed);
        ::close(ends[1]);
        EXPECT_TRUE(exitedWith(closed, kExitOutput));
        EXPECT_EQ(closed.err,
                  "cartolux-cli render: cannot write standard output: " + causeOf(EPIPE) + "\n");
    }
    EXPECT_EQ(contentsOf(outFolder_), std::set<std::string>{});
}

// At the default jobs and at many more than the limits hold, every picture
// of the batch is written: the jobs heed the limits, and a picture that ran
// short of files or memory is drawn again with fewer at once.
TEST_F(ProgramRuns, BatchesUnderLowLimitsWriteEveryPicture) {
#ifdef CARTOLUX_WITH_ADDRESS_SANITIZER
    // The sanitizers need files and address space of their own (a pipe to
    // probe memory, the shadow memory): under these limits they fail first.
    GTEST_SKIP() << "the sanitizers' own needs exceed the limits";
#endif
    const std::string questPath = folder_ / "many.qsu";
    ASSERT_TRUE(writeFile(questPath, manyPicturesQuest()));
    std::set<std::string> pictures;
    for (int d = 0; d < kManyPictures; ++d) {
        char name[32];
        std::snprintf(name, sizeof name, "%02X-Part %d.png", d, d);
        pictures.insert(name);
    }
    ChildSetUp fewFiles;
    fewFiles.openFileLimit = 16;
    ChildSetUp littleMemory;
    // Room for the program and a few of its pictures at a time, not for a
    // thread per core.
    littleMemory.addressSpaceLimit = rlim_t{256} << 20;
    struct Limit {
        const char* name;
        ChildSetUp setUp;
    };
    const Limit limits[] = {{"ulimit -n 16", fewFiles}, {"ulimit -v 262144", littleMemory}};
    int round = 0;
    for (const Limit& limit : limits) {
        for (const std::vector<std::string>& jobs :
             {std::vector<std::string>{}, std::vector<std::string>{"--jobs", "64"}}) {
            SCOPED_TRACE(std::string(limit.name) + (jobs.empty() ? "" : " --jobs 64"));
            const std::string pictureFolder = outFolder_ + "/" + std::to_string(++round);
            std::vector<std::string> arguments = {
                "render", questPath, "--all-dmaps", "--scale", "8", "--output-dir", pictureFolder};
            arguments.insert(arguments.end(), jobs.begin(), jobs.end());
            const ProgramRun run = runProgram(arguments, errPath_, limit.setUp);
            EXPECT_TRUE(exitedWith(run, 0));
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(contentsOf(pictureFolder), pictures);
        }
    }
}

TEST_F(ProgramRuns, TwoRunsToOneOutputLeaveOneWholePicture) {
    // Two different pictures of the same size: the main palette and level
    // palette 0's csets differ.
    for (const PictureFormEntry& form : pictureForms()) {
        SCOPED_TRACE(form.name);
        const std::string extension = form.extension;
        const std::vector<std::string> first = {"--screens", "0,1"};
        const std::vector<std::string> second = {"--screens", "2,3"};
        const auto with = [&](std::vector<std::string> a) { return a; };
        const std::string soloFirst = outFolder_ + "/solo-first" + extension,
                          soloSecond = outFolder_ + "/solo-second" + extension;
        ASSERT_TRUE(exitedWith(runProgram(render(soloFirst, with(first)), errPath_), 0));
        ASSERT_TRUE(exitedWith(runProgram(render(soloSecond, with(second)), errPath_), 0));
        const std::string pictureFirst = readText(soloFirst), pictureSecond = readText(soloSecond);
        ASSERT_NE(pictureFirst, pictureSecond);
        const std::string shared = outFolder_ + "/shared" + extension;
        for (int round = 0; round < 10; ++round) {
            const std::string errFirst = folder_ / "err-first.txt",
                              errSecond = folder_ / "err-second.txt";
            const pid_t a = startProgram(render(shared, with(first)), errFirst, {});
            const pid_t b = startProgram(render(shared, with(second)), errSecond, {});
            const ProgramRun runA = waitFor(a, errFirst), runB = waitFor(b, errSecond);
            // Each run's report is true of the picture it wrote, and the
            // picture left is whole: one of the two.
            EXPECT_TRUE(exitedWith(runA, 0));
            EXPECT_TRUE(exitedWith(runB, 0));
            const std::string left = readText(shared);
            EXPECT_TRUE(left == pictureFirst || left == pictureSecond) << "round " << round;
            EXPECT_EQ(contentsOf(outFolder_),
                      (std::set<std::string>{"solo-first" + extension, "solo-second" + extension,
                                             "shared" + extension}));
        }
        std::filesystem::remove(shared);
        std::filesystem::remove(soloFirst);
        std::filesystem::remove(soloSecond);
    }
}

// A pseudo-terminal's two ends; the program gets the terminal's end.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) return;
        const char* name = ::ptsname(controller_);
        if (name) terminal_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PseudoTerminal() {
        if (terminal_ >= 0) ::close(terminal_);
        if (controller_ >= 0) ::close(controller_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int terminal() const { return terminal_; }

    // Reads what the program writes to the terminal until it ends, so that
    // a program that does write there does not wait for a reader for ever;
    // one still running after `limit` is ended, and counts as not exited.
    std::string readUntilExit(pid_t child, int& status, std::chrono::seconds limit) const {
        std::string text;
        const int flags = ::fcntl(controller_, F_GETFL);
        ::fcntl(controller_, F_SETFL, flags | O_NONBLOCK);
        const auto end = std::chrono::steady_clock::now() + limit;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            if (!readAvailable(text)) ::usleep(1000);
        }
        readAvailable(text);
        return text;
    }

  private:
    bool readAvailable(std::string& text) const {
        char chunk[4096];
        bool any = false;
        for (ssize_t n; (n = ::read(controller_, chunk, sizeof chunk)) > 0; any = true)
            text.append(chunk, static_cast<std::size_t>(n));
        return any;
    }

    int controller_ = -1;
    int terminal_ = -1;
};

TEST_F(ProgramRuns, APictureOnStandardOutputIsRefusedWhenThatIsATerminal) {
    const PseudoTerminal terminal;
    ASSERT_GE(terminal.terminal(), 0) << "no pseudo-terminal: " << systemErrorText(errno);
    ChildSetUp setUp;
    setUp.standardOutput = terminal.terminal();
    ProgramRun run;
    const pid_t child = startProgram(render("-"), errPath_, setUp);
    const std::string shown = terminal.readUntilExit(child, run.status, std::chrono::seconds(60));
    run.err = readText(errPath_);
    EXPECT_TRUE(exitedWith(run, kExitUsage));
    EXPECT_NE(run.err.find("-o -: standard output is a terminal"), std::string::npos) << run.err;
    EXPECT_EQ(shown.size(), 0u);
    EXPECT_EQ(contentsOf(outFolder_), std::set<std::string>{});
}

// What a run writes to a terminal that is its standard error.
std::string onTerminal(const std::vector<std::string>& arguments, const std::string& errPath,
                       const std::string& term, ProgramRun& run) {
    const PseudoTerminal terminal;
    EXPECT_GE(terminal.terminal(), 0) << "no pseudo-terminal: " << systemErrorText(errno);
    ChildSetUp setUp;
    setUp.standardError = terminal.terminal();
    setUp.environment = {{"TERM", term}};
    const pid_t child = startProgram(arguments, errPath, setUp);
    return terminal.readUntilExit(child, run.status, std::chrono::seconds(60));
}

class ProgressRuns : public ProgramRuns {
  protected:
    ProgressRuns() { EXPECT_TRUE(writeFile(questPath_, batchQuest())); }

    std::vector<std::string> batch() const {
        return {"render", questPath_, "--all-dmaps", "--output-dir", outFolder_ + "/batch",
                "--jobs", "1"};
    }
    std::vector<std::string> atlas() const {
        return {"atlas", questPath_, "--output-dir", outFolder_ + "/atlas", "--jobs", "1"};
    }
};

TEST_F(ProgressRuns, ABatchAndAnAtlasShowProgressOnATerminalAndClearIt) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* start;
        std::size_t pictures;
    } cases[] = {
        {"batch", batch(), "cartolux-cli render: ", 3},
        {"atlas", atlas(), "cartolux-cli atlas: ", 4},  // three DMaps and the map
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        const std::string shown = onTerminal(c.arguments, errPath_, "xterm", run);
        EXPECT_TRUE(exitedWith(run, 0));
        // Updated in place: each state of the line after a carriage return.
        const std::string total = " of " + std::to_string(c.pictures) + " pictures";
        for (std::size_t done = 0; done <= c.pictures; ++done)
            EXPECT_NE(shown.find("\r" + std::string(c.start) + std::to_string(done) + total),
                      std::string::npos)
                << done << " in " << shown;
        EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
        // Cleared at the end: spaces over the last line and the cursor at its start.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.back(), '\r');
        const std::size_t lastLine = shown.rfind('\r', shown.size() - 2);
        ASSERT_NE(lastLine, std::string::npos);
        EXPECT_EQ(shown.substr(lastLine + 1, shown.size() - lastLine - 2).find_first_not_of(' '),
                  std::string::npos)
            << shown;
    }
}

TEST_F(ProgressRuns, NoProgressOnAPipeWithQuietOrOnADumbTerminal) {
    // Standard error a file, as a pipe or a log would be.
    const ProgramRun piped = runProgram(batch(), errPath_);
    EXPECT_TRUE(exitedWith(piped, 0));
    EXPECT_EQ(piped.err, "");
    for (const auto& [term, extra] :
         std::vector<std::pair<std::string, std::string>>{{"xterm", "--quiet"}, {"dumb", ""}}) {
        SCOPED_TRACE(term + " " + extra);
        for (std::vector<std::string> arguments : {batch(), atlas()}) {
            if (!extra.empty()) arguments.push_back(extra);
            ProgramRun run;
            EXPECT_EQ(onTerminal(arguments, errPath_, term, run), "");
            EXPECT_TRUE(exitedWith(run, 0));
        }
    }
}

// Batch names keep their letters: a Latin-1 name becomes UTF-8.
TEST_F(ProgressRuns, BatchNamesKeepLettersOutsideAscii) {
    ASSERT_TRUE(exitedWith(runProgram(batch(), errPath_), 0));
    EXPECT_EQ(contentsOf(outFolder_ + "/batch"),
              (std::set<std::string>{"00-North.png", "01-Caf\xC3\xA9.png", "02-South.png"}));
}

}  // namespace
}  // namespace cartolux::hardening
