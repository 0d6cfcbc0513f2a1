#pragma once

// render --watch: the render run again after each completed save of the export.

#include <ostream>

#include "cli/Commands.h"

namespace cartolux::cli {

// How long the export's size and time must stay the same before a save
// counts as complete.
inline constexpr int kSettleMs = 200;

// Runs the render once, then again after each save of the export until
// Ctrl-C, which ends it with kExitDone once the run under way is finished.
// A usage error ends it at once; an export that does not open after a save
// (one still being written) gives a one-line note and the next save is
// awaited.
int runRenderWatching(const RenderOptions& options, std::ostream& out, std::ostream& err);

}  // namespace cartolux::cli
