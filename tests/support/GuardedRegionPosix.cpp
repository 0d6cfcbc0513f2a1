// POSIX side of the guarded region: an anonymous mapping and mprotect.

#include <sys/mman.h>
#include <unistd.h>

#include "tests/support/GuardedRegion.h"

namespace cartolux::test::guard {

std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

std::uint8_t* allocate(std::size_t bytes) {
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is turned into the nullptr that
    // the constructor tests for.
    return at == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(at);
}

bool protect(std::uint8_t* at, std::size_t bytes, bool accessible) {
    // mprotect needs a page-aligned start; setUsableSize keeps to that by moving the split in
    // whole pages.
    return ::mprotect(at, bytes, accessible ? PROT_READ | PROT_WRITE : PROT_NONE) == 0;
}

void release(std::uint8_t* at, std::size_t bytes) { ::munmap(at, bytes); }

}  // namespace cartolux::test::guard
