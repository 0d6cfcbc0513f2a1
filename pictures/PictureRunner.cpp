#include "pictures/PictureRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/ResourceLimits.h"
#include "png/CompressionCores.h"
#include "render/ImageRender.h"
#include "render/PictureWriter.h"

namespace cartolux {

namespace {

// The reports of finished pictures, written out in order as the gaps close.
class OrderedReports {
  public:
    OrderedReports(std::size_t count, std::ostream& out, std::ostream& err, RunProgress* progress)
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
    RunProgress* progress_;
};

}  // namespace

// Files a picture's job holds open at once (the new file, a folder read
// for left-overs, the streams), and the ones the process holds besides.
constexpr std::uint64_t kFilesPerJob = 4;
constexpr std::uint64_t kFilesBesides = 16;
// The address space each thread of a job reserves besides its picture: its
// stack and the allocator's arena of its own.
constexpr std::uint64_t kBytesPerThread = std::uint64_t{72} << 20;

int chooseJobCount(const JobLimits& limits) {
    std::uint64_t jobs = limits.cores == 0 ? 1 : limits.cores;
    if (limits.asked) {
        jobs = static_cast<std::uint64_t>(std::max(*limits.asked, 1));
    } else if (limits.openFiles) {
        // A low open-file limit (ulimit -n) would fail the pictures of the
        // jobs beyond it. Files come back once a picture is done; memory
        // that threads took does not, so it bounds even the jobs asked for.
        const std::uint64_t files = *limits.openFiles;
        jobs = std::min(jobs, files > kFilesBesides ? (files - kFilesBesides) / kFilesPerJob : 0);
    }
    if (limits.addressSpace)
        jobs = std::min(jobs, *limits.addressSpace / (limits.pictureBytes + kBytesPerThread));
    if (limits.memory && limits.pictureBytes > 0)
        jobs = std::min(jobs, *limits.memory / limits.pictureBytes);
    jobs = std::min<std::uint64_t>(jobs, limits.pictures);
    return static_cast<int>(std::max<std::uint64_t>(jobs, 1));
}

int jobCount(std::optional<int> asked, std::uint64_t pictureBytes, std::size_t pictures) {
    return chooseJobCount({asked, usableProcessors(), openFileLimit(), addressSpaceLeft(),
                           memoryAvailable(), pictureBytes, pictures});
}

std::uint64_t pictureBytes(const RenderJob& job, const PictureOutput& output) {
    const std::uint64_t bytesPerPixel = job.bitsPerPixel == 16 ? 3 : 1;
    const std::uint64_t drawn = std::uint64_t{job.widthPx} * job.heightPx * bytesPerPixel;
    const auto scale = static_cast<std::uint64_t>(output.scale);
    return drawn + drawn * scale * scale;
}

void runPictures(std::size_t count, int jobs,
                 const std::function<PictureReport(std::size_t)>& drawPicture, std::ostream& out,
                 std::ostream& err, RunProgress* progress) {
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
            if (threads.empty()) threads.reserve(threadCount - 1);
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the system gives no more threads: the ones running draw the rest
        } catch (const std::bad_alloc&) {
            break;  // nor the memory for one
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

namespace {

// What a run without a progress shows: nothing.
class NoProgress final : public RunProgress {
  public:
    void around(const std::function<void()>& write, bool) override { write(); }
    void screenDrawn(const std::string&, int, int) override {}
};

// How many pictures may be drawn at once; fewer after a picture ran short
// of a resource.
class JobGate {
  public:
    explicit JobGate(int allowed) : allowed_(std::max(allowed, 1)) {}

    // Waits for a place; gives whether the picture is then drawn alone.
    bool enter() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return active_ < allowed_; });
        ++active_;
        return allowed_ == 1;
    }
    void leave() {
        {
            const std::lock_guard lock(mutex_);
            --active_;
        }
        freed_.notify_all();
    }
    void narrow() {
        const std::lock_guard lock(mutex_);
        allowed_ = std::max(allowed_ / 2, 1);
    }

  private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int allowed_;
    int active_ = 0;
};

bool isShortOfResources(const Failure& failure) {
    return failure.kind == FailureKind::OutOfMemory ||
           (failure.systemCode && cartolux::isShortOfResources(*failure.systemCode));
}

// One try: each starts from the job as it was set up. Memory that runs
// out anywhere in it fails the picture, not the run.
Outcome drawOnce(const QuestExport& quest, const PictureJob& picture, RunProgress& progress,
                 const OutputContext& context) {
    if (!picture.job) return noJobFailure(quest);
    try {
        const PictureProgress shown(progress, picture.name);
        RenderJob job = *picture.job;
        return writePicture(quest, job, picture.picture.output, context);
    } catch (const std::bad_alloc&) {
        // No text yet: making one takes memory too.
        return Failure{FailureKind::OutOfMemory, {}, std::nullopt, {}};
    }
}

// While it lives, the free cores are held, so that a PNG stream compresses
// on its own thread: no helper threads, each with its stack and memory.
class FreeCoresHeld {
  public:
    FreeCoresHeld() {
        while (CompressionCores::tryTake()) ++held_;
    }
    ~FreeCoresHeld() {
        for (; held_ > 0; --held_) CompressionCores::giveBack();
    }
    FreeCoresHeld(const FreeCoresHeld&) = delete;
    FreeCoresHeld& operator=(const FreeCoresHeld&) = delete;

  private:
    int held_ = 0;
};

// Tries again, with fewer pictures at once and no compression beside it,
// while a resource runs short and others were drawn beside it.
Outcome drawWithRetries(const QuestExport& quest, const PictureJob& picture, JobGate& gate,
                        RunProgress& progress, const OutputContext& context) {
    for (bool again = false;; again = true) {
        const bool alone = gate.enter();
        Outcome outcome = Failure{};
        if (again) {
            const FreeCoresHeld cores;
            outcome = drawOnce(quest, picture, progress, context);
        } else {
            outcome = drawOnce(quest, picture, progress, context);
        }
        gate.leave();
        if (outcome || !isShortOfResources(outcome.failure())) return outcome;
        if (alone) {
            if (outcome.failure().text.empty()) return outOfMemoryFailure();
            return outcome;
        }
        gate.narrow();
    }
}

struct AtomicCounts {
    std::atomic<int> written{0};
    std::atomic<int> nothingToDo{0};
    std::atomic<int> failed{0};
};

PictureReport reportOf(const PictureJob& picture, const Outcome& outcome, const PictureRun& run,
                       AtomicCounts& counts) {
    PictureReport report;
    if (!picture.warning.empty() && !run.quiet) report.err = picture.warning + '\n';
    if (outcome) {
        ++counts.written;
        if (!run.quiet) report.out = picture.shown + " written\n";
    } else if (outcome.failure().kind == FailureKind::NothingToDo) {
        ++counts.nothingToDo;
        if (!run.quiet)
            report.out = picture.name + ": nothing to do" +
                         (picture.nothingToDo.empty() ? "" : ": " + picture.nothingToDo) + '\n';
    } else {
        ++counts.failed;
        report.err += run.failureLine(picture, outcome.failure()) + '\n';
    }
    return report;
}

}  // namespace

std::string countsLine(const PictureCounts& counts) {
    return std::to_string(counts.written) + " written, " + std::to_string(counts.nothingToDo) +
           " nothing to do, " + std::to_string(counts.failed) + " failed\n";
}

PictureCounts runPictureJobs(const QuestExport& quest, const std::vector<PictureJob>& pictures,
                             const PictureRun& run, std::ostream& out, std::ostream& err,
                             const OutputContext& context) {
    std::uint64_t largest = 0;
    for (const PictureJob& picture : pictures)
        if (picture.job)
            largest = std::max(largest, pictureBytes(*picture.job, picture.picture.output));
    shareAllocatorPoolsUnderALimit();
    const int jobs = jobCount(run.jobs, largest, pictures.size());
    JobGate gate(jobs);
    AtomicCounts counts;
    {
        std::unique_ptr<RunProgress> shown = run.progress ? run.progress(pictures.size()) : nullptr;
        NoProgress none;
        RunProgress& progress = shown ? *shown : none;
        runPictures(
            pictures.size(), jobs,
            [&](std::size_t i) {
                const QuestExport& from = pictures[i].from ? *pictures[i].from : quest;
                return reportOf(pictures[i],
                                drawWithRetries(from, pictures[i], gate, progress, context), run,
                                counts);
            },
            out, err, &progress);
    }
    return {counts.written, counts.nothingToDo, counts.failed};
}

}  // namespace cartolux
