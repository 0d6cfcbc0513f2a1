// The atlas in a build without it (CARTOLUX_ATLAS off, for want of the map
// library's web files): the command stays known, so that asking for it says
// why it is missing rather than that it is not a command.

#include "cli/AtlasCommand.h"

namespace cartolux::cli {

int runAtlas(const AtlasOptions&, std::ostream&, std::ostream& err, const OutputContext&) {
    err << "cartolux-cli atlas: this cartolux-cli was built without the atlas "
           "(CMake option CARTOLUX_ATLAS off)\n";
    return kExitUsage;
}

void tellAtlasScale(const AtlasOptions&, std::ostream&) {}

void endAtlasWatch(const AtlasOptions&, std::ostream&, const OutputContext&) {}

}  // namespace cartolux::cli
