/*
 * Keeps one mapping of capacity_ + kGuardSpan bytes, split at usable_ into accessible bytes and an
 * inaccessible rest. setUsableSize moves the split, and placeAtEnd first moves it to a page
 * boundary and then copies the data so that it ends there.
 */
#include "tests/support/GuardedRegion.h"

#include <cstring>

namespace cartolux::test {

std::size_t GuardedRegion::pageSize() {
    static const std::size_t size = guard::pageSize();
    return size;
}

std::size_t GuardedRegion::roundUpToPage(std::size_t size) {
    const std::size_t page = pageSize();
    // With 4096-byte pages, 1 and 4096 give 4096, 4097 gives 8192, and 0 stays 0.
    return (size + page - 1) / page * page;
}

GuardedRegion::GuardedRegion(std::size_t capacity) {
    capacity_ = roundUpToPage(capacity == 0 ? 1 : capacity);
    base_ = guard::allocate(capacity_ + kGuardSpan);
    if (!base_) return;
    // The new mapping is accessible throughout, so usable_ starts at its full length and the next
    // call closes the guard span.
    usable_ = capacity_ + kGuardSpan;
    if (!setUsableSize(capacity_)) {
        guard::release(base_, capacity_ + kGuardSpan);
        base_ = nullptr;
    }
}

GuardedRegion::~GuardedRegion() {
    if (base_) guard::release(base_, capacity_ + kGuardSpan);
}

bool GuardedRegion::setUsableSize(std::size_t size) {
    if (!base_ || size > capacity_ || size % pageSize() != 0) return false;
    // Only the pages whose state changes are touched, so a sweep that moves
    // the guard page by page stays cheap.
    bool ok = true;
    if (size < usable_) ok = guard::protect(base_ + size, usable_ - size, false);
    if (size > usable_) ok = guard::protect(base_ + usable_, size - usable_, true);
    if (ok) usable_ = size;
    return ok;
}

const std::uint8_t* GuardedRegion::placeAtEnd(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t usable = roundUpToPage(size);
    if (!setUsableSize(usable)) return nullptr;
    // With 4096-byte pages, 5000 bytes make 8192 usable and start at offset 3192.
    std::uint8_t* start = base_ + (usable - size);
    if (size > 0) std::memcpy(start, bytes, size);
    return start;
}

}  // namespace cartolux::test
