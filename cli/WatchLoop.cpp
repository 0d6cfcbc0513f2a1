#include "cli/WatchLoop.h"

#include <optional>
#include <sstream>

#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "quest/ExportSaves.h"

namespace cartolux::cli {

int runWatching(const std::string& command, const std::string& questPath,
                const std::function<int()>& run, std::ostream& out, std::ostream& err) {
    std::optional<int> first;
    bool outputClosed = false;
    SaveWatchHooks hooks;
    hooks.run = [&] {
        const int code = run();
        if (!first) first = code;
        if (*first == kExitUsage) return false;
        out.flush();
        outputClosed = !out;  // standard output closed: the end says why
        return !outputClosed;
    };
    // An open that still fails while the export is being written.
    hooks.notOpened = [&](const OpenResult& result) {
        err << messageStart(command) << questPath << " does not open (" << openFailureText(result)
            << "); waiting for the next save\n";
    };
    hooks.gone = [&] {
        err << messageStart(command) << "--watch: " << questPath
            << " is gone (deleted or moved away); watching for it to come back\n";
    };
    const SaveWatchEnd end = runAfterEachSave(questPath, hooks);
    switch (end.why) {
        case SaveWatchEnd::Why::Stopped:
            return kExitDone;
        case SaveWatchEnd::Why::Refused:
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
    const int code = runWatching("atlas", options.questPath, run, out, err);
    endAtlasWatch(options, err, context);
    return code;
}

}  // namespace cartolux::cli
