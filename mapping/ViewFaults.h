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
#include <utility>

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

// The owner of one mapped view: watched from the moment it is taken over,
// unwatched and unmapped when its owner goes.
class MappedView {
  public:
    MappedView() = default;
    // Takes over the view of `size` bytes at `base` (not null), as mapped
    // with `access`, and starts watching it.
    MappedView(void* base, std::size_t size, ViewAccess access) : base_(base), size_(size) {
        watchView(base, size, access);
    }
    ~MappedView() { reset(); }
    MappedView(MappedView&& other) noexcept
        : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    MappedView& operator=(MappedView&& other) noexcept {
        if (this != &other) {
            reset();
            base_ = std::exchange(other.base_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    void* data() const { return base_; }
    std::size_t size() const { return size_; }
    bool isValid() const { return base_ != nullptr; }

    void reset() {
        unmapWatchedView(base_, size_);
        base_ = nullptr;
        size_ = 0;
    }

  private:
    void* base_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace cartolux
