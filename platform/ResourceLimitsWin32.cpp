#include "platform/ResourceLimits.h"

namespace cartolux {

// Handles have no small per-process limit there.
std::optional<std::uint64_t> openFileLimit() { return {}; }

}  // namespace cartolux
