#pragma once

// render --watch and atlas --watch: the command run again after each
// completed save of the export.

#include <functional>
#include <ostream>
#include <string>

#include "cli/AtlasCommand.h"
#include "cli/Commands.h"

namespace cartolux::cli {

// Runs the render once, then again after each save (quest/ExportSaves.h) of
// the export until Ctrl-C, which ends it with kExitDone between runs and
// interrupts a run under way as without --watch (nothing of it left, exit 130).
// Each run prints one line: the time, the run's own last line and which of
// its pictures changed since the run before; after the first, a note says
// that it watches and how to stop. A usage error ends it at once; an export
// that still does not open once no more of it is written gives a one-line
// note and the next save is awaited.
int runRenderWatching(const RenderOptions& options, std::ostream& out, std::ostream& err,
                      const OutputContext& context = {});

// atlas --watch: the same, each run's line the page's.
int runAtlasWatching(const AtlasOptions& options, std::ostream& out, std::ostream& err,
                     const OutputContext& context = {});

struct WatchTexts {
    const char* again;   // what a save does: "renders again"
    bool quiet = false;  // no note that it watches
};

// The same for any command over the export at `questPath`: `run` is one
// run, writing its lines to the stream it is given and giving its exit
// code; `command` names it in the messages.
int runWatching(const std::string& command, const std::string& questPath,
                const std::function<int(std::ostream&)>& run, const WatchTexts& texts,
                std::ostream& out, std::ostream& err);

}  // namespace cartolux::cli
