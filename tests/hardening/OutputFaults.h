#pragma once

// Running a render both through `generate` and through `cartolux-cli render`.

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "render/RenderRequest.h"

namespace cartolux::hardening {

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

inline CliRun runCommandLine(const std::vector<std::string>& arguments,
                             const OutputContext& context = {}) {
    std::vector<const char*> argv{"cartolux-cli"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    CliRun run;
    run.exitCode = cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err, context);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Map mode on map 1 with "Use screen palette": a 16-bit image of the chosen
// screens, every pass on.
inline RenderRequest mapRequest(const std::string& output, const std::vector<int>& screens) {
    RenderRequest request;
    request.outputPath = output;
    request.dmapChecked = false;
    request.mapChecked = true;
    request.currentDMap = 0;
    request.mapPosition = 1;
    request.currentPalette = -1;
    request.doorsChecked = request.itemsChecked = true;
    request.layerChecked.fill(true);
    request.gridChecked.fill(true);
    for (const int s : screens) request.gridChecked[static_cast<std::size_t>(s)] = false;
    return request;
}

inline std::vector<int> everyScreen() {
    std::vector<int> screens;
    for (int s = 0; s < 128; ++s) screens.push_back(s);
    return screens;
}

}  // namespace cartolux::hardening
