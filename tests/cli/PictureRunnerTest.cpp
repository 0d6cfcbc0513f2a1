// The picture runner: reports in the pictures' order whatever order the
// threads finish in, every picture drawn once, an exception carried back to
// the caller; the number of jobs within the system's limits, and a picture
// short of a resource drawn again with fewer at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "pictures/PictureRunner.h"
#include "platform/SystemError.h"
#include "tests/cli/CliTestSupport.h"

namespace cartolux::cli {
namespace {

// Four jobs for four pictures give each its own thread. With a single job, picture 0 would block
// the only thread and the test would hang.
TEST(PictureRunner, ReportsComeInPictureOrderWhenLaterPicturesFinishFirst) {
    // Picture 0 waits until pictures 1 to 3 are drawn, so it finishes last.
    constexpr std::size_t kPictures = 4;
    // Guards `later`, which the drawing threads share. The wait releases it, so pictures 1 to 3
    // can get in while picture 0 is blocked.
    std::mutex mutex;
    std::condition_variable laterDone;
    int later = 0;
    std::ostringstream out, err;
    runPictures(
        kPictures, 4,
        [&](std::size_t i) {
            std::unique_lock lock(mutex);
            if (i == 0) {
                // The predicate is checked before sleeping, so picture 0 also gets through when
                // the other three finished, and sent their notifications, before it got here.
                laterDone.wait(lock, [&] { return later == 3; });
            } else {
                ++later;
                laterDone.notify_all();
            }
            // Only odd pictures have error text, so the expected "err 1\nerr 3\n" also shows that
            // an empty report adds nothing to the stream.
            return PictureReport{"out " + std::to_string(i) + "\n",
                                 i % 2 ? "err " + std::to_string(i) + "\n" : ""};
        },
        out, err);
    EXPECT_EQ(out.str(), "out 0\nout 1\nout 2\nout 3\n");
    EXPECT_EQ(err.str(), "err 1\nerr 3\n");
}

TEST(PictureRunner, EveryPictureIsDrawnOnceForAnyNumberOfJobs) {
    // One job, fewer jobs than the 17 pictures (3 and 8), and more jobs than pictures (64), where
    // some have nothing to take.
    for (const int jobs : {1, 3, 8, 64}) {
        SCOPED_TRACE(jobs);
        constexpr std::size_t kPictures = 17;
        // Atomics can be neither copied nor moved, so the vector gets its full size here, with
        // every counter at zero, and never grows.
        std::vector<std::atomic<int>> drawn(kPictures);
        std::ostringstream out, err, expected;
        runPictures(
            kPictures, jobs,
            [&](std::size_t i) {
                // Counts each call by picture, so one drawn twice shows as 2 and one skipped as 0,
                // even when the calls come from different threads.
                ++drawn[i];
                return PictureReport{std::to_string(i) + "\n", {}};
            },
            out, err);
        for (std::size_t i = 0; i < kPictures; ++i) {
            EXPECT_EQ(drawn[i], 1) << i;
            expected << i << '\n';
        }
        EXPECT_EQ(out.str(), expected.str());
    }
}

TEST(PictureRunner, NoPicturesPrintNothing) {
    std::ostringstream out, err;
    runPictures(
        0, 4,
        [](std::size_t) {
            // Returns text on purpose: a single call would put "x" into the output and fail the
            // check below.
            return PictureReport{"x\n", {}};
        },
        out, err);
    EXPECT_TRUE(out.str().empty());
}

TEST(PictureRunner, AnExceptionReachesTheCallerAfterTheReportsBeforeIt) {
    std::ostringstream out, err;
    EXPECT_THROW(runPictures(
                     5, 1,
                     [](std::size_t i) {
                         // Pictures 0 and 1 are reported before this throw. The output must end
                         // there, with nothing from pictures 3 and 4.
                         if (i == 2) throw std::runtime_error("picture 2");
                         return PictureReport{std::to_string(i) + "\n", {}};
                     },
                     out, err),
                 std::runtime_error);
    EXPECT_EQ(out.str(), "0\n1\n");
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(PictureRunner, TheJobsHeedTheCoresTheLimitsAndThePictures) {
    struct Case {
        const char* name;
        // The cases fill this by position: jobs asked for, cores, open files, address space,
        // memory, bytes for one picture, number of pictures. Empty braces leave a limit out, so a
        // new field in the middle would shift every row.
        JobLimits limits;
        int jobs;
    };
    // Memory divides plainly: 1024 MiB at 512 MiB a picture gives 2 jobs. Address space does not:
    // 300 MiB at 8 MiB a picture gives 3, not 37, so more than the pictures' own bytes counts
    // there. The result never drops below 1, and zero bytes a picture must not end in a division
    // by zero.
    const Case cases[] = {
        {"one per core", {{}, 8, {}, {}, {}, kMiB, 20}, 8},
        {"cores not known", {{}, 0, {}, {}, {}, kMiB, 20}, 1},
        {"fewer pictures than cores", {{}, 8, {}, {}, {}, kMiB, 3}, 3},
        {"no pictures", {{}, 8, {}, {}, {}, 0, 0}, 1},
        {"asked", {64, 8, {}, {}, {}, kMiB, 100}, 64},
        {"asked beyond the pictures", {64, 8, {}, {}, {}, kMiB, 5}, 5},
        {"ulimit -n 16", {{}, 8, 16, {}, {}, kMiB, 20}, 1},
        {"ulimit -n 32", {{}, 8, 32, {}, {}, kMiB, 20}, 4},
        // Files come back when a picture is done: a picture short of them is
        // drawn again, so the jobs asked for stand.
        {"asked under ulimit -n 16", {64, 8, 16, {}, {}, kMiB, 100}, 64},
        {"address space for 5", {{}, 8, {}, 1024 * kMiB, {}, 100 * kMiB, 20}, 5},
        {"address space for 3 of those asked", {64, 8, {}, 300 * kMiB, {}, 8 * kMiB, 100}, 3},
        {"address space for none", {{}, 8, {}, 10 * kMiB, {}, 8 * kMiB, 20}, 1},
        {"memory for 2", {{}, 8, {}, {}, 1024 * kMiB, 512 * kMiB, 20}, 2},
        {"memory for far more", {{}, 8, {}, {}, 1024 * kMiB, kMiB, 20}, 8},
        {"nothing to draw", {{}, 8, {}, 1024 * kMiB, 1024 * kMiB, 0, 20}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseJobCount(c.limits), c.jobs);
    }
}

using testing_support::QuestFile;
using testing_support::TestFolder;

// Refuses to create the first `refusals` new files with `code`, as a
// system short of open files (or of anything else) would.
class FirstCreatesRefused final : public OutputFaults {
  public:
    FirstCreatesRefused(int refusals, int code) : left_(refusals), code_(code) {}
    std::optional<SystemError> faultAt(OutputStep step, const std::string&,
                                       const std::string&) const override {
        if (step != OutputStep::Create) return std::nullopt;
        // Counts refused attempts as well as allowed ones, so the total shows how often pictures
        // were tried again.
        ++creates_;
        // The atomic decrement hands each thread a different old value, so exactly the first
        // `refusals` creations fail even when jobs race. With 2, the old values 2 and 1 are
        // refused, and 0 and below pass.
        if (left_-- <= 0) return std::nullopt;
        return SystemError{code_, systemErrorText(code_)};
    }
    int creates() const { return creates_.load(); }

  private:
    // Mutable because `faultAt` is const, and atomic because the jobs of a batch call it at the
    // same time.
    mutable std::atomic<int> left_;
    mutable std::atomic<int> creates_{0};
    int code_;
};

#ifdef _WIN32
// ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY; ERROR_ACCESS_DENIED.
constexpr int kShortOfResources[] = {4, 8, 14};
constexpr int kRefused = 5;
#else
// The process's own limit on open files, the whole system's limit, and memory: shortages that may
// pass once fewer pictures are drawn at once.
constexpr int kShortOfResources[] = {EMFILE, ENFILE, ENOMEM};
// A refusal of permission, which drawing fewer pictures at once cannot cure.
constexpr int kRefused = EACCES;
#endif

class PictureRetries : public ::testing::Test {
  protected:
    // More maps than the 4 jobs of a batch, so some pictures are still waiting when the first
    // refusals come.
    static constexpr int kMaps = 6;

    PictureRetries() : quest_("retries.qsu", quest()) {}

    static builder::QuestBuilder quest() {
        builder::QuestBuilder quest;
        quest.mapCount(kMaps);
        // Each map needs a valid screen to have something to draw. Maps count from 0 here but from
        // 1 in the file names.
        for (int map = 0; map < kMaps; ++map) quest.screen(map, 0).valid();
        return quest;
    }

    // A batch of every map on 4 jobs, each picture's file meeting `faults`.
    testing_support::CliRun batch(const OutputFaults& faults) const {
        const std::string dir = folder_.path().string() + "/pictures";
        const std::vector<std::string> arguments = {"cartolux-cli", "render", quest_.path(),
                                                    "--all-maps",   "--jobs", "4",
                                                    "--output-dir", dir};
        // Holds pointers into the strings of `arguments`, which must stay alive and unchanged
        // until `runCli` returns.
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        std::ostringstream out, err;
        const OutputContext context{&faults, nullptr};
        testing_support::CliRun run;
        run.exitCode = runCli(static_cast<int>(argv.size()), argv.data(), out, err, context);
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    // As the batch names it: the folder as given, the system's separator, the name.
    std::string pictureLine(int map) const {
        char name[32];
        std::snprintf(name, sizeof name, "map-%03d.png", map);
        // The cast is needed on Windows, where the separator is a wide character. The slash before
        // "pictures" stays as `batch` passed it.
        return folder_.path().string() + "/pictures" +
               static_cast<char>(std::filesystem::path::preferred_separator) + name;
    }

    TestFolder folder_;
    QuestFile quest_;
};

TEST_F(PictureRetries, PicturesShortOfFilesOrMemoryAreDrawnAgainAndWritten) {
    for (const int code : kShortOfResources) {
        SCOPED_TRACE(code);
        // Two refusals narrow 4 jobs to 1 at most, so that none of them
        // meets a picture drawn alone, whichever pictures they meet.
        const FirstCreatesRefused faults(2, code);
        // Later codes write into the same folder, over the pictures of the earlier ones, and must
        // still report all six as written.
        const testing_support::CliRun run = batch(faults);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // A refusal that a later attempt makes good leaves no trace in the error output.
        EXPECT_EQ(run.err, "");
        std::string expected;
        for (int map = 1; map <= kMaps; ++map) expected += pictureLine(map) + " written\n";
        EXPECT_EQ(run.out, expected + "6 written, 0 nothing to do, 0 failed\n");
        // Six pictures and two refusals make 8 creations: each refusal costs one more attempt, and
        // pictures already written are not drawn again.
        EXPECT_EQ(faults.creates(), kMaps + 2);
    }
}

TEST_F(PictureRetries, APictureThatFailsAloneIsReportedOnce) {
    const int code = kShortOfResources[0];
    // Far more refusals than the batch can use up, so every picture still fails when drawn alone.
    const FirstCreatesRefused faults(1000, code);
    const testing_support::CliRun run = batch(faults);
    EXPECT_EQ(run.exitCode, 4);
    std::string expected;
    for (int map = 1; map <= kMaps; ++map)
        expected += "cartolux-cli render: cannot write " + pictureLine(map) + ": " +
                    plainCause({code, systemErrorText(code)}) + "\n";
    // The messages come once for each picture and in map order, however many attempts were made
    // before.
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "0 written, 0 nothing to do, 6 failed\n");
}

TEST_F(PictureRetries, OtherFailuresAreNotTriedAgain) {
    const FirstCreatesRefused faults(1000, kRefused);
    const testing_support::CliRun run = batch(faults);
    EXPECT_EQ(run.exitCode, 4);
    // Exactly one creation for each map: a single retry would raise the count above 6.
    EXPECT_EQ(faults.creates(), kMaps);
}

}  // namespace
}  // namespace cartolux::cli
