/*
 * Turns a single run of a command into one repeated after each save. runWatching hands a set of
 * hooks to runAfterEachSave, which calls them back, and then maps the reason the watch ended to an
 * exit code. The hooks share the first exit code, the last run's pictures and the closed-output
 * flag by reference, so these must live until the watch returns. The render and atlas entries
 * supply the run and its texts.
 */
#include "cli/WatchLoop.h"

#include <optional>
#include <sstream>

#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "platform/ResourceLimits.h"
#include "quest/ExportSaves.h"
#include "quest/WatchRuns.h"

namespace cartolux::cli {

int runWatching(const std::string& command, const std::string& questPath,
                const std::function<int(std::ostream&)>& run, const WatchTexts& texts,
                std::ostream& out, std::ostream& err) {
    // The exit code of the first run, empty until that run has ended; it also tells the run line
    // whether there is an earlier run to compare with.
    std::optional<int> first;
    bool outputClosed = false;
    WrittenPictures pictures;  // of the run before, to tell what changed
    SaveWatchHooks hooks;
    hooks.run = [&] {
        // The run's lines gathered into its one line.
        std::ostringstream lines;
        const int code = run(lines);
        const RunLines read = readRunLines(lines.str());
        // A run that printed nothing gets no line, yet its pictures still replace the earlier
        // ones.
        if (!read.last.empty()) out << runLine(timeOfDay(), read, pictures, !first) << '\n';
        pictures = read.pictures;
        if (!first) first = code;
        // The test is on the first run's code, so a later run that fails does not end the watch
        // through it.
        if (*first == kExitUsage) return false;
        // Flushed before the stream is tested, since a failed write may show only once the
        // buffered text goes out.
        out.flush();
        outputClosed = !out;  // standard output closed: the end says why
        return !outputClosed;
    };
    hooks.watching = [&] {
        if (!texts.quiet)
            err << messageStart(command) << "watching " << questPath << ": each save "
                << texts.again << "; Ctrl-C stops\n";
    };
    // An open that still fails once the export is no longer being written.
    hooks.notOpened = [&](const OpenResult& result) {
        err << messageStart(command) << questPath << " does not open (" << openFailureText(result)
            << "); waiting for the next save\n";
    };
    hooks.gone = [&] {
        err << messageStart(command) << "--watch: " << questPath
            << " is gone (deleted or moved away); watching for it to come back\n";
    };
    shareAllocatorPools();  // else each run's threads grow the resident set
    const SaveWatchEnd end = runAfterEachSave(questPath, hooks);
    switch (end.why) {
        case SaveWatchEnd::Why::Stopped:
            return kExitDone;
        case SaveWatchEnd::Why::Refused:
            // The run hook refuses for two reasons, and the flag tells them apart. Otherwise the
            // first code is set, and it is kExitUsage.
            return outputClosed ? kExitOutput : *first;
        case SaveWatchEnd::Why::CannotWatch:
            err << messageStart(command) << "--watch: cannot watch " << end.failure.path << ": "
                << end.failure.text << '\n';
            return kExitExport;
        case SaveWatchEnd::Why::WaitFailed:
        case SaveWatchEnd::Why::SettleFailed:
            err << messageStart(command) << "--watch: " << end.failure.path << ": "
                << end.failure.text << "; the watch cannot go on\n";
            return kExitExport;
    }
    return kExitExport;
}

int runRenderWatching(const RenderOptions& options, std::ostream& out, std::ostream& err,
                      const OutputContext& context) {
    // Checked ahead of the watch, so nothing is drawn before the refusal.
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
    // Told here and not inside the run, so that it comes once and not again with each save.
    tellAtlasScale(options, err);
    const int code = runWatching(
        "atlas", options.questPath,
        [&](std::ostream& lines) { return runAtlas(options, lines, err, context); },
        {"writes the folder again", options.quiet}, out, err);
    // Called once after the watch, whatever its exit code, which is passed on unchanged.
    endAtlasWatch(options, err, context);
    return code;
}

}  // namespace cartolux::cli
