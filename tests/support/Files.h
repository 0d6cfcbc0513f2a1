#pragma once

// Whole-file reads and writes for tests, and what a test needs to look at the
// files a run left.

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cartolux::test {

// The system's code for a device's input or output failing: not a refusal of
// access, which earns a word more at creating.
#ifdef _WIN32
constexpr int kIoError = 1117;  // ERROR_IO_DEVICE
#else
constexpr int kIoError = EIO;
#endif

// The file's bytes; empty when it cannot be read.
std::vector<std::uint8_t> readFile(const std::string& path);
// The same bytes as text, for files a test compares with strings.
std::string readText(const std::string& path);

// Writes exactly these bytes, replacing what the file held; false on any failure.
bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes);
bool writeFile(const std::string& path, std::string_view text);

bool fileExists(const std::string& path);

// The names in a folder and below it, relative to it, to see that a run left
// nothing behind.
std::set<std::string> contentsOf(const std::filesystem::path& folder);

}  // namespace cartolux::test
