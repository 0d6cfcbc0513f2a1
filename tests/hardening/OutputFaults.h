#pragma once

// Running a render both through `writePicture` and through `cartolux-cli render`.

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "quest/QuestExport.h"
#include "render/PictureDescription.h"
#include "render/PictureWriter.h"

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

// Map mode on map 1 with each screen's own palette: a 16-bit image of the
// chosen screens, every pass on, the doors by DMap 0.
inline PictureDescription mapPicture(const std::string& output, const std::vector<int>& screens) {
    PictureDescription picture;
    picture.output.path = output;
    PictureContent& content = picture.content;
    content.mode = PictureMode::Map;
    content.dmap = 0;
    content.map = 1;
    content.passes.doors = content.passes.items = true;
    content.passes.layers.fill(true);
    for (const int s : screens) content.screens.set(static_cast<std::size_t>(s));
    return picture;
}

// `picture` written as the window writes it.
inline Outcome generatePicture(const QuestExport& quest, const PictureDescription& picture,
                               const OutputContext& context = {}) {
    return writePicture(quest, picture, context);
}

inline std::vector<int> everyScreen() {
    std::vector<int> screens;
    for (int s = 0; s < 128; ++s) screens.push_back(s);
    return screens;
}

}  // namespace cartolux::hardening
