#pragma once

// Memory laid out so that a span right after the usable bytes cannot be read
// or written: a read past the end of what is placed there faults at once
// instead of quietly reading a neighbour. The span reaches further than any
// reference of an export can point past its table (a tile number of 65,535
// is 8 MiB on, a door combo set's 42 MiB, a screen of map 255 49 MiB).

#include <cstddef>
#include <cstdint>

namespace cartolux::test {

class GuardedRegion {
  public:
    static constexpr std::size_t kGuardSpan = std::size_t{64} << 20;

    // At least `capacity` usable bytes (whole pages), then the guard span.
    explicit GuardedRegion(std::size_t capacity);
    ~GuardedRegion();
    GuardedRegion(const GuardedRegion&) = delete;
    GuardedRegion& operator=(const GuardedRegion&) = delete;

    static std::size_t pageSize();
    static std::size_t roundUpToPage(std::size_t size);

    bool isReady() const { return base_ != nullptr; }
    std::uint8_t* base() { return base_; }
    std::size_t capacity() const { return capacity_; }

    // Makes the first `size` bytes (a multiple of the page size, at most the
    // capacity) usable and every byte from there to the end inaccessible.
    bool setUsableSize(std::size_t size);

    // Copies `size` bytes so that their last byte lies right before the
    // inaccessible span; gives where they start (nullptr when they do not fit).
    const std::uint8_t* placeAtEnd(const std::uint8_t* bytes, std::size_t size);

  private:
    std::uint8_t* base_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t usable_ = 0;
};

// The platform's side, one source file per platform.
namespace guard {
std::size_t pageSize();
std::uint8_t* allocate(std::size_t bytes);  // readable and writable
bool protect(std::uint8_t* at, std::size_t bytes, bool accessible);
void release(std::uint8_t* at, std::size_t bytes);
}  // namespace guard

}  // namespace cartolux::test
