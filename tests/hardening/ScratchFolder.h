#pragma once

// A folder of the test's own under the temporary folder, removed with all it
// holds when the test ends, and what a test needs to look at files in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <system_error>

#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::hardening {

class ScratchFolder {
  public:
    // The name is made unique, so that test runs side by side never share a folder.
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::path(::testing::TempDir()) /
                ("cartolux-hardening-" + name + "-" + std::to_string(std::random_device()()))) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return static_cast<bool>(file);
}

inline std::string asText(const builder::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The names in a folder and below it, to see that a run left nothing behind.
inline std::set<std::string> contentsOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        names.insert(std::filesystem::relative(it->path(), folder).string());
    return names;
}

}  // namespace cartolux::hardening
