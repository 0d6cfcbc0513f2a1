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
// A usage error ends it at once; an export that does not open after a save
// (one still being written) gives a one-line note and the next save is
// awaited.
int runRenderWatching(const RenderOptions& options, std::ostream& out, std::ostream& err,
                      const OutputContext& context = {});

// atlas --watch: each run's lines but the last (the page's) are kept back,
// so that a run prints one line.
int runAtlasWatching(const AtlasOptions& options, std::ostream& out, std::ostream& err,
                     const OutputContext& context = {});

// The same for any command over the export at `questPath`: `run` is one
// run, giving its exit code; `command` names it in the messages.
int runWatching(const std::string& command, const std::string& questPath,
                const std::function<int()>& run, std::ostream& out, std::ostream& err);

}  // namespace cartolux::cli
