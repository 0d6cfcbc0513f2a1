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

enum class Settled { Complete, Stopped, Failed };

// Waits until the file has stayed the same for kSettleMs with no change
// seen on it.
Settled waitUntilSettled(FileWatch& watch, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    FileState last = stateOf(path);
    Clock::time_point stableSince = Clock::now();
    for (;;) {
        const Result<WatchEvent> event = watch.wait(kPollMs);
        if (!event) return Settled::Failed;
        if (*event == WatchEvent::Stopped) return Settled::Stopped;
        const FileState now = stateOf(path);
        if (*event == WatchEvent::Touched || !(now == last)) {
            last = now;
            stableSince = Clock::now();
        } else if (now.exists &&
                   Clock::now() - stableSince >= std::chrono::milliseconds(kSettleMs)) {
            return Settled::Complete;
        }
    }
}

}  // namespace

SaveWatchEnd runAfterEachSave(const std::string& path, const SaveWatchHooks& hooks) {
    using Why = SaveWatchEnd::Why;
    Result<FileWatch> watch = FileWatch::open(path);
    if (!watch) return {Why::CannotWatch, watch.failure()};
    if (!hooks.run()) return {Why::Refused, {}};
    for (;;) {
        const Result<WatchEvent> event = watch->wait(-1);
        if (!event) return {Why::WaitFailed, event.failure()};
        if (*event == WatchEvent::Stopped) return {};
        if (*event != WatchEvent::Touched) continue;
        const Settled settled = waitUntilSettled(*watch, path);
        if (settled == Settled::Stopped) return {};
        if (settled == Settled::Failed) return {Why::SettleFailed, {}};
        QuestExport quest;
        if (const OpenResult opened = quest.open(path); !opened.accepted()) {
            hooks.notOpened(opened);
            continue;
        }
        hooks.run();
        if (watch->stopRequested()) return {};
    }
}

}  // namespace cartolux
