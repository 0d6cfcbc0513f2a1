// POSIX side of the watched views: a SIGBUS handler. A fault inside a
// watched view maps anonymous zero pages over the rest of that view, from the
// faulting page to its end (MAP_FIXED replaces the file's pages in one
// step), marks it and returns, so the access is made again and succeeds.

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

#include "mapping/ViewFaultsTable.h"

namespace cartolux {

namespace {

struct sigaction previousAction {};

// Hands a fault that is not ours on as if this handler were not there.
void passOn(int signal, siginfo_t* info, void* context) {
    if ((previousAction.sa_flags & SA_SIGINFO) && previousAction.sa_sigaction) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // Back to the default action: the access is made again and ends the
    // process with SIGBUS, as it would have without us.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

bool replaceWithZeroPages(viewfaults::WatchedView& view, std::uintptr_t address) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t base = view.base.load();
    const std::uintptr_t end = (base + view.size.load() + page - 1) / page * page;
    const std::uintptr_t start = address / page * page;
    const int protection = view.writable.load() ? PROT_READ | PROT_WRITE : PROT_READ;
    void* zeros = mmap(reinterpret_cast<void*>(start), end - start, protection,
                       MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return zeros != MAP_FAILED;
}

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    viewfaults::WatchedView* view = viewfaults::slotHolding(address);
    if (view && replaceWithZeroPages(*view, address)) {
        view->faulted.store(true);
        return;
    }
    passOn(signal, info, context);
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousAction);
    });
}

}  // namespace

void watchView(const void* base, std::size_t size, ViewAccess access) {
    if (!base || size == 0) return;
    installHandler();
    viewfaults::claimSlot(reinterpret_cast<std::uintptr_t>(base), size, access);
}

void unmapWatchedView(const void* base, std::size_t size) {
    if (!base) return;
    if (viewfaults::WatchedView* slot = viewfaults::slotOf(reinterpret_cast<std::uintptr_t>(base)))
        slot->base.store(0);
    // One call unmaps the file's pages and any zero pages alike.
    munmap(const_cast<void*>(base), size);
}

}  // namespace cartolux
