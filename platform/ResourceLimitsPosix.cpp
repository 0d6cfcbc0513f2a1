#include <sys/resource.h>

#include "platform/ResourceLimits.h"

namespace cartolux {

std::optional<std::uint64_t> openFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace cartolux
