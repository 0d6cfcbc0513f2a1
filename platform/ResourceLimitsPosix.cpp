/*
 * Reads what the system grants this process from getrlimit, the affinity mask, sysconf and Linux's
 * /proc, afresh on each call. An empty optional means that no limit is set or that the figure
 * could not be read. The soft limit on address space decides both how much of it is left and
 * whether glibc is held to one arena.
 */
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/ResourceLimits.h"

namespace cartolux {

namespace {

// A failed call and an unlimited resource both give none, so callers cannot tell the two apart.
std::optional<std::uint64_t> softLimit(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t pageSize() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

// The address space the process holds now, where the system tells it.
std::optional<std::uint64_t> addressSpaceUsed() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) return {};
    return pages * pageSize();
}

}  // namespace

std::optional<std::uint64_t> addressSpaceLeft() {
    const std::optional<std::uint64_t> limit = softLimit(RLIMIT_AS);
    if (!limit) return {};
    // Where the use cannot be read it counts as zero, and the whole limit is reported as left.
    const std::uint64_t used = addressSpaceUsed().value_or(0);
    // The unsigned subtraction would wrap once the use passes the limit: a limit of 100 with 120
    // used must give 0.
    return *limit > used ? *limit - used : 0;
}

// The memory the system could give without swapping: Linux's own estimate
// (free memory and the caches it can drop), else the free pages.
std::optional<std::uint64_t> memoryAvailable() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        unsigned long long kilobytes = 0;
        // sscanf returns 1 only on the line whose label matches and whose number converts.
        if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kilobytes) == 1)
            return static_cast<std::uint64_t>(kilobytes) * 1024;
    }
#ifdef _SC_AVPHYS_PAGES
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    if (pages > 0) return static_cast<std::uint64_t>(pages) * pageSize();
#endif
    return {};
}

unsigned usableProcessors() {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Pid 0 asks for the calling thread's mask; a failure falls through to the count below.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        if (const int count = CPU_COUNT(&allowed); count > 0) return static_cast<unsigned>(count);
#endif
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<std::uint64_t> openFileLimit() { return softLimit(RLIMIT_NOFILE); }

void shareAllocatorPoolsUnderALimit() {
#ifdef __GLIBC__
    if (softLimit(RLIMIT_AS)) ::mallopt(M_ARENA_MAX, 1);
#endif
}

void shareAllocatorPools() {
#ifdef __GLIBC__
    ::mallopt(M_ARENA_MAX, 1);
#endif
}

bool isShortOfResources(int systemCode) {
    return systemCode == EMFILE || systemCode == ENFILE || systemCode == ENOMEM;
}

}  // namespace cartolux
