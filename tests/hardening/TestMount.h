#pragma once

// Small file systems that a test mounts for itself when the system lets it
// (a tmpfs, as root on Linux): a disk that fills up, a folder that refuses
// writes whoever asks.

#include <cstddef>
#include <memory>
#include <string>

namespace cartolux::hardening {

class TestMount {
  public:
    // Mounts a tmpfs of `sizeBytes` on the existing folder `at`. On failure
    // gives nullptr and says why in `whyNot`.
    static std::unique_ptr<TestMount> mountTmpfs(const std::string& at, std::size_t sizeBytes,
                                                 std::string& whyNot);
    ~TestMount();  // unmounts
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    // Makes the mounted file system read-only, keeping what it holds.
    bool remountReadOnly(std::string& whyNot);

  private:
    TestMount(std::string at, std::string options)
        : at_(std::move(at)), options_(std::move(options)) {}
    std::string at_, options_;
};

// Makes a named pipe at `path`; false with the reason when the system has none.
bool makeNamedPipe(const std::string& path, std::string& whyNot);

// True when the system refuses to create a file in `folder`: permissions do
// not stop every user (root, or a system that ignores them).
bool refusesNewFiles(const std::string& folder);
// True when the system refuses to open the existing `file` for writing.
bool refusesWritesTo(const std::string& file);

}  // namespace cartolux::hardening
