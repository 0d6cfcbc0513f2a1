#pragma once

// A second, deliberately plain reading of the render run, for comparison:
// it reads the export's bytes by their offsets (no record views, no shared
// code with the renderer) and builds the whole bitmap in memory, pixel by
// pixel in the order the passes are defined.

#include <cstdint>
#include <optional>
#include <vector>

#include "render/PictureDescription.h"

namespace cartolux::test {

// The bitmap file's bytes for `content` on the export `file`, or none for
// "Nothing to do". REQUIRES: `file` is a complete export.
std::optional<std::vector<std::uint8_t>> referenceRender(const std::vector<std::uint8_t>& file,
                                                         const PictureContent& content);

}  // namespace cartolux::test
