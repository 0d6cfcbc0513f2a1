// The platform-independent part of the watched views: the table itself.

#include "mapping/ViewFaultsTable.h"

namespace cartolux::viewfaults {

WatchedView* watchedViews() {
    static WatchedView views[kMaxWatchedViews];
    return views;
}

bool claimSlot(std::uintptr_t base, std::size_t size, ViewAccess access) {
    WatchedView* views = watchedViews();
    for (std::size_t i = 0; i < kMaxWatchedViews; ++i) {
        std::uintptr_t expected = 0;
        // Reserve the slot with a base no view has, fill it, then publish
        // the real base: a handler never sees a half-filled slot.
        if (!views[i].base.compare_exchange_strong(expected, 1)) continue;
        views[i].size.store(size);
        views[i].writable.store(access == ViewAccess::ReadWrite);
        views[i].faulted.store(false);
        views[i].base.store(base);
        return true;
    }
    return false;
}

WatchedView* slotOf(std::uintptr_t base) {
    WatchedView* views = watchedViews();
    for (std::size_t i = 0; i < kMaxWatchedViews; ++i)
        if (base > 1 && views[i].base.load() == base) return &views[i];
    return nullptr;
}

WatchedView* slotHolding(std::uintptr_t address) {
    WatchedView* views = watchedViews();
    for (std::size_t i = 0; i < kMaxWatchedViews; ++i) {
        const std::uintptr_t base = views[i].base.load();
        if (base <= 1 || address < base) continue;
        if (address - base < views[i].size.load()) return &views[i];
    }
    return nullptr;
}

}  // namespace cartolux::viewfaults

namespace cartolux {

bool viewFaulted(const void* base) {
    const viewfaults::WatchedView* slot =
        viewfaults::slotOf(reinterpret_cast<std::uintptr_t>(base));
    return slot && slot->faulted.load();
}

}  // namespace cartolux
