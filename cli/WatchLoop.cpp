#include "cli/WatchLoop.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "mapping/NativePath.h"
#include "platform/FileWatch.h"

namespace cartolux::cli {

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
// seen on it, or has stayed missing for kGoneMs.
Settled waitUntilSettled(FileWatch& watch, const std::string& path, std::ostream& err,
                         const std::string& command) {
    using Clock = std::chrono::steady_clock;
    FileState last = stateOf(path);
    Clock::time_point stableSince = Clock::now();
    for (;;) {
        const Result<WatchEvent> event = watch.wait(kPollMs);
        if (!event) {
            err << messageStart(command) << "--watch: " << event.failure().path << ": "
                << event.failure().text << "; the watch cannot go on\n";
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

// The note for an export that does not open after a save; empty when it opens.
std::string openNote(const std::string& command, const std::string& path) {
    QuestExport quest;
    const OpenResult result = quest.open(path);
    if (result.accepted()) return {};
    return messageStart(command) + path + " does not open (" + openFailureText(result) +
           "); waiting for the next save";
}

}  // namespace

int runWatching(const std::string& command, const std::string& questPath,
                const std::function<int()>& run, std::ostream& out, std::ostream& err) {
    // The watch is in place before the first run, so a save during it is seen.
    Result<FileWatch> watch = FileWatch::open(questPath);
    if (!watch) {
        err << messageStart(command) << "--watch: cannot watch " << watch.failure().path << ": "
            << watch.failure().text << '\n';
        return kExitExport;
    }
    // Ctrl-C during a run stops it as it stops a run without --watch.
    const auto runOnce = [&] {
        watch->passInterrupts(true);
        const int code = run();
        watch->passInterrupts(false);
        return code;
    };
    const int first = runOnce();
    if (first == kExitUsage) return first;
    out.flush();
    if (!out) return kExitOutput;
    bool gone = false;  // and said so
    for (;;) {
        const Result<WatchEvent> event = watch->wait(-1);
        if (!event) {
            err << messageStart(command) << "--watch: " << event.failure().path << ": "
                << event.failure().text << "; the watch cannot go on\n";
            return kExitExport;
        }
        if (*event == WatchEvent::Stopped) return kExitDone;
        if (*event != WatchEvent::Touched) continue;
        const Settled settled = waitUntilSettled(*watch, questPath, err, command);
        if (settled == Settled::Stopped) return kExitDone;
        if (settled == Settled::Failed) return kExitExport;
        if (settled == Settled::Gone) {
            if (!gone)
                err << messageStart(command) << "--watch: " << questPath
                    << " is gone (deleted or moved away); watching for it to come back\n";
            gone = true;
            continue;
        }
        gone = false;
        if (const std::string note = openNote(command, questPath); !note.empty()) {
            err << note << '\n';
            continue;
        }
        runOnce();
        out.flush();
        if (!out) return kExitOutput;  // standard output closed: the end says why
        if (watch->stopRequested()) return kExitDone;
    }
}

int runRenderWatching(const RenderOptions& options, std::ostream& out, std::ostream& err,
                      const OutputContext& context) {
    if (options.output && *options.output == kStandardOutputName) {
        err << messageStart("render") << "--watch: give -o PATH, not standard output\n";
        return kExitUsage;
    }
    return runWatching(
        "render", options.questPath, [&] { return runRender(options, out, err, context); }, out,
        err);
}

int runAtlasWatching(const AtlasOptions& options, std::ostream& out, std::ostream& err,
                     const OutputContext& context) {
    const auto run = [&] {
        std::ostringstream lines;
        const int code = runAtlas(options, lines, err, context);
        std::string text = lines.str();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        out << text.substr(text.find_last_of('\n') + 1) << '\n';
        return code;
    };
    return runWatching("atlas", options.questPath, run, out, err);
}

}  // namespace cartolux::cli
