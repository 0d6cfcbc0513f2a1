#pragma once

#include <ostream>

#include "mapping/OutputFile.h"

namespace cartolux::cli {

// The whole of cartolux-cli: reads the arguments, runs the command, writes
// results to `out` and messages to `err`, and gives the process's exit code
// (0 done, 1 nothing to do, 2 usage error, 3 the export cannot be opened,
// 4 the output cannot be written). No exception leaves it. Every file it
// writes meets the faults of `context` (tests only).
int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           const OutputContext& context = {});

}  // namespace cartolux::cli
