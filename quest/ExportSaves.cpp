#include "quest/ExportSaves.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "mapping/NativePath.h"
#include "platform/FileWatch.h"

namespace cartolux {

namespace {

constexpr int kPollMs = 50;
// A save that writes in bursts is settled once it has been quiet for twice
// its longest pause so far, within these bounds.
constexpr int kLongestSettleMs = 2000;
// An export that does not open once settled may still be being written: it
// is told only when no more of it comes within this time.
constexpr int kPatienceMs = 1500;

// What a save changes in the file: whether it is there, its size and time.
struct FileState {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::string& path) {
    std::error_code error;
    FileState state;
    state.size = std::filesystem::file_size(nativePath(path), error);
    if (error) return {};
    state.time = std::filesystem::last_write_time(nativePath(path), error);
    if (error) return {};
    state.exists = true;
    return state;
}

// How long the export may be missing, as between a save's removal and its
// new file, before it counts as gone.
constexpr int kGoneMs = 1000;

enum class Settled { Complete, Gone, Stopped, Failed, Quiet };

using Clock = std::chrono::steady_clock;

// The pace of one save, kept across its waits: the longest pause between
// two of its changes, and when the last one was seen.
struct SavePace {
    Clock::duration longestPause{};
    Clock::time_point lastChange;
};

// Waits until the file has stayed the same for long enough with no change
// seen on it (kSettleMs, or twice the longest pause of the save so far), or
// has stayed missing for kGoneMs; `failure` says why a wait failed. With
// `giveUpMs`, a file that shows no change at all in that time gives Quiet.
Settled waitUntilSettled(FileWatch& watch, const std::string& path, SavePace& pace,
                         Failure& failure, int giveUpMs = -1) {
    FileState last = stateOf(path);
    const Clock::time_point start = Clock::now();
    Clock::time_point stableSince = start;
    bool changed = giveUpMs < 0;
    for (;;) {
        const Result<WatchEvent> event = watch.wait(kPollMs);
        if (!event) {
            failure = event.failure();
            return Settled::Failed;
        }
        if (*event == WatchEvent::Stopped) return Settled::Stopped;
        const FileState now = stateOf(path);
        const Clock::time_point at = Clock::now();
        const auto stable = at - stableSince;
        const auto settle =
            std::clamp<Clock::duration>(2 * pace.longestPause, std::chrono::milliseconds(kSettleMs),
                                        std::chrono::milliseconds(kLongestSettleMs));
        if (*event == WatchEvent::Touched || !(now == last)) {
            pace.longestPause = std::max(pace.longestPause, at - pace.lastChange);
            pace.lastChange = at;
            changed = true;
            last = now;
            stableSince = at;
        } else if (!changed && at - start >= std::chrono::milliseconds(giveUpMs)) {
            return Settled::Quiet;
        } else if (changed && now.exists && stable >= settle) {
            return Settled::Complete;
        } else if (changed && !now.exists && stable >= std::chrono::milliseconds(kGoneMs)) {
            return Settled::Gone;
        }
    }
}

bool opens(const std::string& path, OpenResult& result) {
    QuestExport quest;
    result = quest.open(path);
    return result.accepted();
}

// Waits for a save to end: settled, and the export opens; or settled, not
// opening, and nothing more written within kPatienceMs, which is told once
// (Quiet).
Settled waitForSave(FileWatch& watch, const std::string& path, const SaveWatchHooks& hooks,
                    Failure& failure) {
    SavePace pace{{}, Clock::now()};  // the save's first change brought us here
    Settled settled = waitUntilSettled(watch, path, pace, failure);
    for (;;) {
        if (settled != Settled::Complete) return settled;
        OpenResult opened;
        if (opens(path, opened)) return Settled::Complete;
        settled = waitUntilSettled(watch, path, pace, failure, kPatienceMs);
        if (settled == Settled::Quiet) {
            hooks.notOpened(opened);
            return Settled::Quiet;
        }
    }
}

// One run with Ctrl-C the program's own, so that it interrupts the run as
// it interrupts one without the watch.
bool runPassingInterrupts(FileWatch& watch, const SaveWatchHooks& hooks) {
    watch.passInterrupts(true);
    const bool goOn = hooks.run();
    watch.passInterrupts(false);
    return goOn;
}

}  // namespace

SaveWatchEnd runAfterEachSave(const std::string& path, const SaveWatchHooks& hooks) {
    using Why = SaveWatchEnd::Why;
    Result<FileWatch> watch = FileWatch::open(path);
    if (!watch) return {Why::CannotWatch, watch.failure()};
    if (!runPassingInterrupts(*watch, hooks)) return {Why::Refused, {}};
    if (hooks.watching) hooks.watching();
    bool gone = false;  // and told so
    for (;;) {
        const Result<WatchEvent> event = watch->wait(-1);
        if (!event) return {Why::WaitFailed, event.failure()};
        if (*event == WatchEvent::Stopped) return {};
        if (*event != WatchEvent::Touched) continue;
        Failure failure;
        const Settled settled = waitForSave(*watch, path, hooks, failure);
        if (settled == Settled::Stopped) return {};
        if (settled == Settled::Failed) return {Why::SettleFailed, failure};
        if (settled == Settled::Gone) {
            if (!gone && hooks.gone) hooks.gone();
            gone = true;
            continue;
        }
        gone = false;
        if (settled == Settled::Quiet) continue;
        if (!runPassingInterrupts(*watch, hooks)) return {Why::Refused, {}};
        if (watch->stopRequested()) return {};
    }
}

}  // namespace cartolux
