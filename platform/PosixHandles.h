#pragma once

// The owning types of the POSIX handles the program holds: a file descriptor
// (-1 when none) and a mapping (mmap's region with its length; POSIX has no
// separate mapping object). Declared in the order descriptor, mapping, the
// mapping is released first.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <utility>

#include "platform/OwnedHandle.h"

namespace cartolux {

struct FileDescriptorKind {
    using Value = int;
    static Value none() { return -1; }
    static bool release(Value fd) { return ::close(fd) == 0; }
};

using FileDescriptor = OwnedHandle<FileDescriptorKind>;

// A region mapped by mmap, unmapped when its owner goes.
class MappedRegion {
  public:
    MappedRegion() = default;
    // REQUIRES: `data` was returned by mmap for `size` bytes (not MAP_FAILED).
    MappedRegion(void* data, std::size_t size) : data_(data), size_(size) {}
    ~MappedRegion() { close(); }
    MappedRegion(MappedRegion&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    MappedRegion& operator=(MappedRegion&& other) noexcept {
        if (this != &other) {
            close();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    MappedRegion(const MappedRegion&) = delete;
    MappedRegion& operator=(const MappedRegion&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool isValid() const { return data_ != nullptr; }

    // Unmaps the region now; false (errno set) when munmap failed.
    bool close() {
        if (!data_) return true;
        const bool unmapped = ::munmap(std::exchange(data_, nullptr), size_) == 0;
        size_ = 0;
        return unmapped;
    }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace cartolux
