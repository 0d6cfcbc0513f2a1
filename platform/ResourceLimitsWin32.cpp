#include "platform/WindowsHeaders.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

#include "platform/ResourceLimits.h"

namespace cartolux {

unsigned usableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Handles have no small per-process limit there.
std::optional<std::uint64_t> openFileLimit() { return {}; }

namespace {

std::optional<MEMORYSTATUSEX> memoryStatus() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return {};
    return status;
}

}  // namespace

std::optional<std::uint64_t> addressSpaceLeft() {
    const auto status = memoryStatus();
    if (!status) return {};
    return status->ullAvailVirtual;
}

// What may still be committed.
std::optional<std::uint64_t> memoryAvailable() {
    const auto status = memoryStatus();
    if (!status) return {};
    return status->ullAvailPageFile;
}

// The system's heap reserves nothing per thread.
void shareAllocatorPoolsUnderALimit() {}

// The heap's pools are not the threads' own.
void shareAllocatorPools() {}

bool isShortOfResources(int systemCode) {
    return systemCode == ERROR_NOT_ENOUGH_MEMORY || systemCode == ERROR_OUTOFMEMORY ||
           systemCode == ERROR_TOO_MANY_OPEN_FILES || systemCode == ERROR_NO_SYSTEM_RESOURCES ||
           systemCode == ERROR_COMMITMENT_LIMIT;
}

}  // namespace cartolux
