#include "platform/WindowsHeaders.h"

#include <algorithm>

#include "platform/ResourceLimits.h"

namespace cartolux {

// Handles have no small per-process limit there.
std::optional<std::uint64_t> openFileLimit() { return {}; }

std::optional<std::uint64_t> memoryLeft() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return {};
    // What may still be committed, and the address space left to map it.
    return std::min<std::uint64_t>(status.ullAvailPageFile, status.ullAvailVirtual);
}

bool isShortOfResources(int systemCode) {
    return systemCode == ERROR_NOT_ENOUGH_MEMORY || systemCode == ERROR_OUTOFMEMORY ||
           systemCode == ERROR_TOO_MANY_OPEN_FILES || systemCode == ERROR_NO_SYSTEM_RESOURCES ||
           systemCode == ERROR_COMMITMENT_LIMIT;
}

}  // namespace cartolux
