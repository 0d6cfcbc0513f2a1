#pragma once

// The limits the system sets this process, where it sets one: how many
// files it may hold open at once.

#include <cstdint>
#include <optional>

namespace cartolux {

// The soft limit on open files; none where there is no such limit.
std::optional<std::uint64_t> openFileLimit();

}  // namespace cartolux
