// The picture runner: reports in the pictures' order whatever order the
// threads finish in, every picture drawn once, and an exception carried
// back to the caller.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/PictureRunner.h"

namespace cartolux::cli {
namespace {

TEST(PictureRunner, ReportsComeInPictureOrderWhenLaterPicturesFinishFirst) {
    // Picture 0 waits until pictures 1 to 3 are drawn, so it finishes last.
    constexpr std::size_t kPictures = 4;
    std::mutex mutex;
    std::condition_variable laterDone;
    int later = 0;
    std::ostringstream out, err;
    runPictures(
        kPictures, 4,
        [&](std::size_t i) {
            std::unique_lock lock(mutex);
            if (i == 0) {
                laterDone.wait(lock, [&] { return later == 3; });
            } else {
                ++later;
                laterDone.notify_all();
            }
            return PictureReport{"out " + std::to_string(i) + "\n",
                                 i % 2 ? "err " + std::to_string(i) + "\n" : ""};
        },
        out, err);
    EXPECT_EQ(out.str(), "out 0\nout 1\nout 2\nout 3\n");
    EXPECT_EQ(err.str(), "err 1\nerr 3\n");
}

TEST(PictureRunner, EveryPictureIsDrawnOnceForAnyNumberOfJobs) {
    for (const int jobs : {1, 3, 8, 64}) {
        SCOPED_TRACE(jobs);
        constexpr std::size_t kPictures = 17;
        std::vector<std::atomic<int>> drawn(kPictures);
        std::ostringstream out, err, expected;
        runPictures(
            kPictures, jobs,
            [&](std::size_t i) {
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
                         if (i == 2) throw std::runtime_error("picture 2");
                         return PictureReport{std::to_string(i) + "\n", {}};
                     },
                     out, err),
                 std::runtime_error);
    EXPECT_EQ(out.str(), "0\n1\n");
}

}  // namespace
}  // namespace cartolux::cli
