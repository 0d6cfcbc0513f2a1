#include "cli/WatchLoop.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "cli/WatchRuns.h"
#include "mapping/NativePath.h"
#include "platform/FileWatch.h"

namespace cartolux::cli {

namespace {

constexpr int kPollMs = 50;
// A save that writes in bursts is settled once it has been quiet for twice
// its longest pause so far, within these bounds.
constexpr int kLongestSettleMs = 2000;
// An export that does not open once settled may still be being written: a
// note only when no more of it comes within this time.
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

// The note for an export that does not open after a save; empty when it opens.
std::string openNote(const std::string& command, const std::string& path) {
    QuestExport quest;
    const OpenResult result = quest.open(path);
    if (result.accepted()) return {};
    return messageStart(command) + path + " does not open (" + openFailureText(result) +
           "); waiting for the next save";
}

enum class Settled { Complete, Stopped, Failed, Quiet };

using Clock = std::chrono::steady_clock;

// The pace of one save, kept across its waits: the longest pause between
// two of its changes, and when the last one was seen.
struct SavePace {
    Clock::duration longestPause{};
    Clock::time_point lastChange;
};

// Waits until the file has stayed the same for long enough with no change
// seen on it: kSettleMs, or twice the longest pause of the save so far.
// With `giveUpMs`, a file that shows no change at all in that time gives
// Quiet.
Settled waitUntilSettled(FileWatch& watch, const std::string& path, SavePace& pace,
                         int giveUpMs = -1) {
    FileState last = stateOf(path);
    const Clock::time_point start = Clock::now();
    Clock::time_point stableSince = start;
    bool changed = giveUpMs < 0;
    for (;;) {
        const Result<WatchEvent> event = watch.wait(kPollMs);
        if (!event) return Settled::Failed;
        if (*event == WatchEvent::Stopped) return Settled::Stopped;
        const FileState now = stateOf(path);
        const Clock::time_point at = Clock::now();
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
        } else if (changed && now.exists && at - stableSince >= settle) {
            return Settled::Complete;
        }
    }
}

// Waits for a save to end: settled, and the export opens; or settled, not
// opening, and nothing more written within kPatienceMs, which gives its
// note (one for the save).
Settled waitForSave(FileWatch& watch, const std::string& command, const std::string& path,
                    std::ostream& err) {
    SavePace pace{{}, Clock::now()};  // the save's first change brought us here
    Settled settled = waitUntilSettled(watch, path, pace);
    for (;;) {
        if (settled != Settled::Complete) return settled;
        const std::string note = openNote(command, path);
        if (note.empty()) return Settled::Complete;
        settled = waitUntilSettled(watch, path, pace, kPatienceMs);
        if (settled == Settled::Quiet) {
            err << note << '\n';
            return Settled::Quiet;
        }
    }
}

}  // namespace

namespace {

// One run, its lines gathered into its one line; the pictures it wrote kept
// for the next run's comparison.
int runOnce(const std::function<int(std::ostream&)>& run, WrittenPictures& pictures, bool first,
            std::ostream& out) {
    std::ostringstream lines;
    const int code = run(lines);
    const RunLines read = readRunLines(lines.str());
    if (!read.last.empty()) out << runLine(timeOfDay(), read, pictures, first) << '\n';
    out.flush();
    pictures = read.pictures;
    return code;
}

}  // namespace

int runWatching(const std::string& command, const std::string& questPath,
                const std::function<int(std::ostream&)>& run, const WatchTexts& texts,
                std::ostream& out, std::ostream& err) {
    // The watch is in place before the first run, so a save during it is seen.
    Result<FileWatch> watch = FileWatch::open(questPath);
    if (!watch) {
        err << messageStart(command) << "--watch: cannot watch " << watch.failure().path << ": "
            << watch.failure().text << '\n';
        return kExitExport;
    }
    WrittenPictures pictures;
    const int first = runOnce(run, pictures, true, out);
    if (first == kExitUsage) return first;
    if (!texts.quiet)
        err << messageStart(command) << "watching " << questPath << ": each save " << texts.again
            << "; Ctrl-C stops\n";
    for (;;) {
        const Result<WatchEvent> event = watch->wait(-1);
        if (!event) {
            err << messageStart(command) << "--watch: " << event.failure().text << '\n';
            return kExitExport;
        }
        if (*event == WatchEvent::Stopped) return kExitDone;
        if (*event != WatchEvent::Touched) continue;
        const Settled settled = waitForSave(*watch, command, questPath, err);
        if (settled == Settled::Stopped) return kExitDone;
        if (settled == Settled::Failed) return kExitExport;
        if (settled == Settled::Quiet) continue;
        runOnce(run, pictures, false, out);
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
        "render", options.questPath,
        [&](std::ostream& lines) { return runRender(options, lines, err, context); },
        {"renders again", options.quiet}, out, err);
}

int runAtlasWatching(const AtlasOptions& options, std::ostream& out, std::ostream& err,
                     const OutputContext& context) {
    return runWatching(
        "atlas", options.questPath,
        [&](std::ostream& lines) { return runAtlas(options, lines, err, context); },
        {"writes the folder again", options.quiet}, out, err);
}

}  // namespace cartolux::cli
