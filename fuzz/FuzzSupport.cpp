/*
 * Gives the targets one folder to write in, a way to read a file back and a way to stop on a
 * failed check. A failed read is reported to the caller, which decides whether it matters, while
 * finding ends the process at once.
 */
#include "fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace cartolux::fuzzing {

const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("CARTOLUX_FUZZ_OUTPUT_DIR");
        std::string path =
            std::string(base ? base : "/dev/shm") + "/cartolux-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

bool readFileInto(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    bool whole = ::fstat(fd, &status) == 0;
    if (whole) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t at = 0;
        while (whole && at < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + at, bytes.size() - at);
            // Zero bytes before the expected size means the file got shorter after fstat, so it
            // counts as a failure like an error does.
            whole = got > 0;
            if (whole) at += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    // A failed read leaves no partial content behind.
    if (!whole) bytes.clear();
    return whole;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    // An empty result means either an empty file or a failed read.
    std::vector<std::uint8_t> bytes;
    readFileInto(path, bytes);
    return bytes;
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

void finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

}  // namespace cartolux::fuzzing
