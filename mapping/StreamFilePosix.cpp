// POSIX side of the stream outputs: open with O_EXCL and O_APPEND, fsync,
// fstat.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "mapping/StreamFile.h"

namespace cartolux {

namespace {

std::FILE* fileOf(int fd, SystemError& error) {
    if (fd < 0) {
        error = lastSystemError();
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = lastSystemError();
        ::close(fd);
    }
    return file;
}

}  // namespace

// O_EXCL: the new file is this run's alone, never one that another run or
// another program has made under the same name. O_APPEND changes nothing for
// a file written from start to end, but once another program cuts it, what
// follows lands at the new end.
std::FILE* createStreamFile(const std::string& path, SystemError& error) {
    return fileOf(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666),
                  error);
}

// Opened without waiting (ENXIO for a pipe nobody reads); once open, writes
// wait as usual.
std::FILE* openStreamDevice(const std::string& path, SystemError& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fileOf(fd, error);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        error = lastSystemError();
        ::close(fd);
        return nullptr;
    }
    return fileOf(fd, error);
}

SystemError syncStreamFile(std::FILE* file) {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) return lastSystemError();
    return {};
}

bool streamFileHasSize(std::FILE* file, std::uint64_t size) {
    struct stat status {};
    return ::fstat(::fileno(file), &status) == 0 &&
           static_cast<std::uint64_t>(status.st_size) == size;
}

}  // namespace cartolux
