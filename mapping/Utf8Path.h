#pragma once

// Paths are held as UTF-8 text everywhere in the program; the file-system
// library takes them as such only through char8_t (on Windows a plain
// string would be read in the ANSI code page).

#include <filesystem>
#include <string>
#include <string_view>

namespace cartolux {

inline std::filesystem::path utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace cartolux
