#pragma once

// cartolux-cli diff: two versions of a quest's picture compared screen by
// screen, with render's choice of picture.

#include <ostream>
#include <string>

#include "cli/Commands.h"
#include "mapping/OutputFile.h"

namespace CLI {
class App;
}

namespace cartolux::cli {

struct DiffOptions {
    std::string oldPath;
    RenderOptions picture;  // questPath: the new version; output: the marked picture
    bool json = false;
    bool stat = false;      // a line per picture, not per screen
    bool exitCode = false;  // exit 1 when something differs
};

// Declares the command and its options on `app`.
CLI::App* addDiffCommand(CLI::App& app, DiffOptions& options);

int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& err,
            const OutputContext& context = {});

}  // namespace cartolux::cli
