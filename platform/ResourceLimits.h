#pragma once

// The limits the system sets this process, where it sets one: how many
// files it may hold open at once and how much memory it may still take.

#include <cstdint>
#include <optional>

namespace cartolux {

// The soft limit on open files; none where there is no such limit.
std::optional<std::uint64_t> openFileLimit();

// The bytes this process may still take: the address space its limit
// leaves (ulimit -v) and the memory the system has free, the smaller of
// the two; none where neither is known.
std::optional<std::uint64_t> memoryLeft();

// Whether a system's code says a resource ran short (too many open files,
// no memory), a failure that fewer pictures at once may avoid.
bool isShortOfResources(int systemCode);

}  // namespace cartolux
