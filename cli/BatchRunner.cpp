#include "cli/BatchRunner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/Progress.h"
#include "platform/ResourceLimits.h"
#include "png/CompressionCores.h"

namespace cartolux::cli {

namespace {

// The reports of finished pictures, written out in order as the gaps close.
class OrderedReports {
  public:
    OrderedReports(std::size_t count, std::ostream& out, std::ostream& err, Progress* progress)
        : reports_(count), out_(out), err_(err), progress_(progress) {}

    void add(std::size_t index, PictureReport report) {
        const std::lock_guard lock(mutex_);
        reports_[index] = std::move(report);
        for (; next_ < reports_.size() && reports_[next_]; ++next_) {
            const auto write = [&] {
                out_ << reports_[next_]->out;
                err_ << reports_[next_]->err;
                out_.flush();
            };
            if (progress_)
                progress_->around(write, true);
            else
                write();
            reports_[next_].reset();
        }
    }

  private:
    std::mutex mutex_;
    std::vector<std::optional<PictureReport>> reports_;
    std::size_t next_ = 0;
    std::ostream& out_;
    std::ostream& err_;
    Progress* progress_;
};

}  // namespace

// Files a picture's job holds open at once (the new file, a folder read
// for left-overs, the streams), and the ones the process holds besides.
constexpr std::uint64_t kFilesPerJob = 4;
constexpr std::uint64_t kFilesBesides = 16;

int defaultJobCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    int jobs = cores == 0 ? 1 : static_cast<int>(cores);
    // A low open-file limit (ulimit -n) would fail the pictures of the
    // jobs beyond it.
    if (const std::optional<std::uint64_t> files = openFileLimit()) {
        const std::uint64_t fit =
            *files > kFilesBesides ? (*files - kFilesBesides) / kFilesPerJob : 0;
        jobs = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(jobs),
                                                        std::max<std::uint64_t>(fit, 1)));
    }
    return jobs;
}

void runPictures(std::size_t count, int jobs,
                 const std::function<PictureReport(std::size_t)>& drawPicture, std::ostream& out,
                 std::ostream& err, Progress* progress) {
    OrderedReports reports(count, out, err, progress);
    std::atomic<std::size_t> nextPicture{0};
    std::atomic<bool> stopped{false};
    std::exception_ptr failure;
    std::mutex failureMutex;

    auto work = [&] {
        // The PNG compression of each picture gets only the cores the
        // batch's drawing threads leave free.
        const HeldCore core;
        while (!stopped) {
            const std::size_t index = nextPicture++;
            if (index >= count) return;
            try {
                reports.add(index, drawPicture(index));
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                stopped = true;
            }
        }
    };

    const std::size_t threadCount = std::min(count, static_cast<std::size_t>(std::max(jobs, 1)));
    std::vector<std::thread> threads;
    // The calling thread draws too, so one job starts no thread at all.
    for (std::size_t t = 1; t < threadCount; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the system gives no more threads: the ones running draw the rest
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace cartolux::cli
