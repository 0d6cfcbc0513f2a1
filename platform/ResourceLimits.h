#pragma once

// The limits the system sets this process, where it sets one: how many
// processors it may run on, how many files it may hold open at once and how
// much memory it may still take.

#include <cstdint>
#include <optional>

namespace cartolux {

// The processors this process may run on (its affinity, as taskset or a
// container sets it), at least 1: the machine's count overstates it where
// the process is held to fewer, and threads beyond it only contend.
unsigned usableProcessors();

// The soft limit on open files; none where there is no such limit.
std::optional<std::uint64_t> openFileLimit();

// The address space this process may still take (ulimit -v); none where
// it has no such limit.
std::optional<std::uint64_t> addressSpaceLeft();
// The memory the system could still give without swapping; none where it
// does not tell.
std::optional<std::uint64_t> memoryAvailable();

// Under an address-space limit, has the threads share the allocator's
// memory pools: each pool of its own reserves address space that is not
// given back, and many threads would exhaust the limit with them alone.
void shareAllocatorPoolsUnderALimit();
// The same for a long-lived process that runs the same work again and
// again (a watch): its threads would else leave a pool each holding its
// peak, and the resident set grows with every new pool. Called before the
// threads start.
void shareAllocatorPools();

// Whether a system's code says a resource ran short (too many open files,
// no memory), a failure that fewer pictures at once may avoid.
bool isShortOfResources(int systemCode);

}  // namespace cartolux
