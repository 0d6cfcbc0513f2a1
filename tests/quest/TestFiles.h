#pragma once

// Small helpers shared by the quest tests: temporary files that remove
// themselves, and a buffer whose end touches an inaccessible page.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace cartolux::testing_support {

// A path under the test's temporary folder, removed when the test ends.
class TempPath {
  public:
    explicit TempPath(const std::string& name) : path_(::testing::TempDir() + name) {
        std::remove(path_.c_str());
    }
    ~TempPath() { std::remove(path_.c_str()); }
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

inline bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

inline std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Read-write memory followed directly by a page that may not be touched, so
// that any read past the end of bytes placed flush against it faults.
class GuardedBuffer {
  public:
    explicit GuardedBuffer(std::size_t capacity);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    bool isReady() const { return base_ != nullptr; }
    // Copies the first `size` bytes of `data` so that they end at the guard page.
    const std::uint8_t* placeAtEnd(const std::uint8_t* data, std::size_t size);

  private:
    std::uint8_t* base_ = nullptr;
    std::size_t usable_ = 0;
    std::size_t page_ = 0;
};

}  // namespace cartolux::testing_support
