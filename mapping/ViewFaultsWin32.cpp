// Win32 side of the watched views: a vectored exception handler (MinGW g++
// has no structured exception blocks). An in-page error inside a watched view
// unmaps that view and reserves zero pages at the same address in its place,
// marks it and continues, so the access is made again and succeeds.

#include "platform/WindowsHeaders.h"

#include <mutex>

#include "mapping/ViewFaultsTable.h"

namespace cartolux {

namespace {

// Set by the handler: the view's address now holds zero pages, released
// with VirtualFree rather than UnmapViewOfFile.
std::atomic<bool> replaced[kMaxWatchedViews];

std::size_t slotIndex(const viewfaults::WatchedView* view) {
    return static_cast<std::size_t>(view - viewfaults::watchedViews());
}

bool replaceWithZeroPages(viewfaults::WatchedView& view) {
    void* const base = reinterpret_cast<void*>(view.base.load());
    if (!UnmapViewOfFile(base)) return false;
    const DWORD protection = view.writable.load() ? PAGE_READWRITE : PAGE_READONLY;
    return VirtualAlloc(base, view.size.load(), MEM_RESERVE | MEM_COMMIT, protection) == base;
}

LONG CALLBACK onException(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const auto address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
    viewfaults::WatchedView* view = viewfaults::slotHolding(address);
    if (!view || !replaceWithZeroPages(*view)) return EXCEPTION_CONTINUE_SEARCH;
    replaced[slotIndex(view)].store(true);
    view->faulted.store(true);
    return EXCEPTION_CONTINUE_EXECUTION;
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] { AddVectoredExceptionHandler(1, onException); });
}

}  // namespace

void watchView(const void* base, std::size_t size, ViewAccess access) {
    if (!base || size == 0) return;
    installHandler();
    if (!viewfaults::claimSlot(reinterpret_cast<std::uintptr_t>(base), size, access)) return;
    replaced[slotIndex(viewfaults::slotOf(reinterpret_cast<std::uintptr_t>(base)))].store(false);
}

void unmapWatchedView(const void* base, std::size_t /*size*/) {
    if (!base) return;
    viewfaults::WatchedView* slot = viewfaults::slotOf(reinterpret_cast<std::uintptr_t>(base));
    const bool zeroPages = slot && replaced[slotIndex(slot)].exchange(false);
    if (slot) slot->base.store(0);
    if (zeroPages)
        VirtualFree(const_cast<void*>(base), 0, MEM_RELEASE);
    else
        UnmapViewOfFile(base);
}

}  // namespace cartolux
