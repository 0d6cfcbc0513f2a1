#include "quest/ExportSaves.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "mapping/NativePath.h"
#include "platform/FileWatch.h"

namespace cartolux {

namespace {

constexpr int kPollMs = 50;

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

enum class Settled { Complete, Gone, Stopped, Failed };

// Waits until the file has stayed the same for kSettleMs with no change
// seen on it, or has stayed missing for kGoneMs; `failure` says why a wait
// failed.
Settled waitUntilSettled(FileWatch& watch, const std::string& path, Failure& failure) {
    using Clock = std::chrono::steady_clock;
    FileState last = stateOf(path);
    Clock::time_point stableSince = Clock::now();
    for (;;) {
        const Result<WatchEvent> event = watch.wait(kPollMs);
        if (!event) {
            failure = event.failure();
            return Settled::Failed;
        }
        if (*event == WatchEvent::Stopped) return Settled::Stopped;
        const FileState now = stateOf(path);
        const auto stable = Clock::now() - stableSince;
        if (*event == WatchEvent::Touched || !(now == last)) {
            last = now;
            stableSince = Clock::now();
        } else if (now.exists && stable >= std::chrono::milliseconds(kSettleMs)) {
            return Settled::Complete;
        } else if (!now.exists && stable >= std::chrono::milliseconds(kGoneMs)) {
            return Settled::Gone;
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
    bool gone = false;  // and told so
    for (;;) {
        const Result<WatchEvent> event = watch->wait(-1);
        if (!event) return {Why::WaitFailed, event.failure()};
        if (*event == WatchEvent::Stopped) return {};
        if (*event != WatchEvent::Touched) continue;
        Failure failure;
        const Settled settled = waitUntilSettled(*watch, path, failure);
        if (settled == Settled::Stopped) return {};
        if (settled == Settled::Failed) return {Why::SettleFailed, failure};
        if (settled == Settled::Gone) {
            if (!gone && hooks.gone) hooks.gone();
            gone = true;
            continue;
        }
        gone = false;
        QuestExport quest;
        if (const OpenResult opened = quest.open(path); !opened.accepted()) {
            hooks.notOpened(opened);
            continue;
        }
        quest.close();
        if (!runPassingInterrupts(*watch, hooks)) return {Why::Refused, {}};
        if (watch->stopRequested()) return {};
    }
}

}  // namespace cartolux
