#pragma once

// Faults in mapped views. A file that another process truncates while it is
// mapped makes every access past its new end fault (SIGBUS on POSIX,
// EXCEPTION_IN_PAGE_ERROR on Windows, where a lost network share or a removed
// medium does the same). The mapping layer watches each view it maps: a fault
// inside a watched view does not end the process; the faulting part of the
// view is replaced by zero pages, so the access is retried and succeeds
// (reads give zeros, writes are lost), and the view is marked as faulted. A
// run checks the mark after each screen and before it reports, and turns it
// into its failure. A fault anywhere else is left to the system as before.

#include <cstddef>

namespace cartolux {

enum class ViewAccess { ReadOnly, ReadWrite };

// Starts watching the view of `size` bytes at `base`, as mapped with `access`.
// Installs the fault handler on first use. At most kMaxWatchedViews views are
// watched at a time; a view beyond that is mapped but not watched.
inline constexpr std::size_t kMaxWatchedViews = 64;
void watchView(const void* base, std::size_t size, ViewAccess access);

// True once a fault was caught in the watched view at `base`; false for a
// view that is not watched.
bool viewFaulted(const void* base);

// Stops watching the view at `base` and unmaps it, however it is mapped now
// (the file's view, or the zero pages put in after a fault).
void unmapWatchedView(const void* base, std::size_t size);

}  // namespace cartolux
