/*
 * Reads and writes whole files in binary mode, so that Windows translates no line ending, and
 * looks at what lies on disk. Both writeFile overloads go through writeBytes, which reports
 * failure, while the readers give an empty result instead.
 */
#include "tests/support/Files.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace cartolux::test {

namespace {

bool writeBytes(const std::string& path, const char* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(data, static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a write that fails only then, on a full disk for instance,
    // still sets the state tested next.
    file.close();
    return !file.fail();
}

}  // namespace

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    return writeBytes(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool writeFile(const std::string& path, std::string_view text) {
    return writeBytes(path, text.data(), text.size());
}

bool fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::set<std::string> contentsOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    // A folder that cannot be opened sets error and gives an empty set; an error further on ends
    // the walk with the names found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        names.insert(std::filesystem::relative(it->path(), folder).string());
    return names;
}

}  // namespace cartolux::test
