/*
 * Provides memory whose end touches an inaccessible page, so a read one byte past the data faults
 * at once. The constructor maps the usable pages and the guard as one block, placeAtEnd copies
 * data flush against the guard, and the destructor releases the block. If the setup fails, base_
 * stays null and placeAtEnd returns null.
 */
#include <cstring>

#include "tests/quest/TestFiles.h"

#ifdef _WIN32
#include "mapping/WindowsHeaders.h"
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cartolux::testing_support {

namespace {

std::size_t pageSize() {
#ifdef _WIN32
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

GuardedBuffer::GuardedBuffer(std::size_t capacity) : page_(pageSize()) {
    // Rounds up to whole pages: with 4,096-byte pages, 1 gives 4,096 and 4,097 gives 8,192.
    usable_ = (capacity + page_ - 1) / page_ * page_;
    const std::size_t total = usable_ + page_;
#ifdef _WIN32
    void* base = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD previous = 0;
    if (base && !VirtualProtect(static_cast<std::uint8_t*>(base) + usable_, page_, PAGE_NOACCESS,
                                &previous)) {
        VirtualFree(base, 0, MEM_RELEASE);
        base = nullptr;
    }
#else
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) base = nullptr;
    if (base && mprotect(static_cast<std::uint8_t*>(base) + usable_, page_, PROT_NONE) != 0) {
        munmap(base, total);
        base = nullptr;
    }
#endif
    base_ = static_cast<std::uint8_t*>(base);
}

GuardedBuffer::~GuardedBuffer() {
    if (!base_) return;
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, usable_ + page_);
#endif
}

const std::uint8_t* GuardedBuffer::placeAtEnd(const std::uint8_t* data, std::size_t size) {
    if (!base_ || size > usable_) return nullptr;
    // Ten bytes in a 4,096-byte area start at 4,086. Size 0 gives the guard's own address, which
    // must not be read.
    std::uint8_t* start = base_ + usable_ - size;
    if (size > 0) std::memcpy(start, data, size);
    return start;
}

}  // namespace cartolux::testing_support
