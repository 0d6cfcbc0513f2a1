#pragma once

// The table of watched views that both platforms' fault handlers search. A
// handler runs in the middle of some access, possibly on another thread, so
// the table is a fixed array of atomics: no lock, no allocation.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "mapping/ViewFaults.h"

namespace cartolux::viewfaults {

struct WatchedView {
    std::atomic<std::uintptr_t> base{0};  // 0: a free slot
    std::atomic<std::size_t> size{0};
    std::atomic<bool> writable{false};
    std::atomic<bool> faulted{false};
};

WatchedView* watchedViews();  // kMaxWatchedViews slots

// Claims a free slot for the view; false when every slot is taken.
bool claimSlot(std::uintptr_t base, std::size_t size, ViewAccess access);
// The slot watching `base` exactly, or none.
WatchedView* slotOf(std::uintptr_t base);
// The slot whose view holds `address`, or none. Safe in a fault handler.
WatchedView* slotHolding(std::uintptr_t address);

}  // namespace cartolux::viewfaults
