// Win32 side of the guarded region: VirtualAlloc and VirtualProtect with
// PAGE_NOACCESS.

#include "platform/WindowsHeaders.h"

#include "tests/support/GuardedRegion.h"

namespace cartolux::test::guard {

std::size_t pageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

std::uint8_t* allocate(std::size_t bytes) {
    return static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

bool protect(std::uint8_t* at, std::size_t bytes, bool accessible) {
    DWORD previous = 0;
    // VirtualProtect fails without a place to store the old protection, so previous is passed
    // although nothing reads it.
    return VirtualProtect(at, bytes, accessible ? PAGE_READWRITE : PAGE_NOACCESS, &previous) != 0;
}

// MEM_RELEASE frees the whole reservation and demands a size of 0, so the byte count goes unused.
void release(std::uint8_t* at, std::size_t) { VirtualFree(at, 0, MEM_RELEASE); }

}  // namespace cartolux::test::guard
