#pragma once

// Paths as the program holds them (text in the system's narrow encoding)
// to and from the file-system library, in one place, so that a change of
// encoding is made here alone.

#include <filesystem>
#include <string>
#include <string_view>

namespace cartolux {

inline std::filesystem::path nativePath(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

inline std::string nativeText(const std::filesystem::path& path) { return path.string(); }

}  // namespace cartolux
