// Win32 side of the stream outputs: CreateFileW on the full path name, the
// handle then given to the C library; FlushFileBuffers, GetFileSizeEx.

#include "platform/WindowsHeaders.h"

#include <fcntl.h>
#include <io.h>

#include "mapping/LongPathWin32.h"
#include "mapping/StreamFile.h"

namespace cartolux {

namespace {

std::FILE* fileOf(HANDLE handle, int flags, SystemError& error) {
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastSystemError();
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags | _O_BINARY);
    if (fd == -1) {
        error = {ERROR_TOO_MANY_OPEN_FILES, systemErrorText(ERROR_TOO_MANY_OPEN_FILES)};
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) {
        error = {ERROR_NOT_ENOUGH_MEMORY, systemErrorText(ERROR_NOT_ENOUGH_MEMORY)};
        _close(fd);  // closes the handle too
    }
    return file;
}

HANDLE handleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

}  // namespace

// CREATE_NEW: the new file is this run's alone; shared for reading only, so
// that no other writer reaches it. _O_APPEND: each write goes to the end.
std::FILE* createStreamFile(const std::string& path, SystemError& error) {
    return fileOf(CreateFileW(longPathOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                  _O_APPEND, error);
}

// Opening a pipe on Windows never waits: one without a server is refused.
std::FILE* openStreamDevice(const std::string& path, SystemError& error) {
    return fileOf(
        CreateFileW(longPathOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
        0, error);
}

SystemError syncStreamFile(std::FILE* file) {
    // A failed write inside the C library leaves the system's error behind.
    if (std::fflush(file) != 0) return lastSystemError();
    if (!FlushFileBuffers(handleOf(file))) return lastSystemError();
    return {};
}

bool streamFileHasSize(std::FILE* file, std::uint64_t size) {
    LARGE_INTEGER length{};
    return GetFileSizeEx(handleOf(file), &length) &&
           static_cast<std::uint64_t>(length.QuadPart) == size;
}

}  // namespace cartolux
