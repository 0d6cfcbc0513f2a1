// POSIX side of the file-mapping layer's read side: open, fstat, mmap.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "mapping/FileMapping.h"
#include "mapping/ViewFaults.h"
#include "platform/PosixHandles.h"

namespace cartolux {

namespace {

SystemError errorOf(int code) { return {code, systemErrorText(code)}; }

}  // namespace

// POSIX has no separate mapping object: the view is the mapping.
struct ReadOnlyMapping::Handles {
    FileDescriptor fd;
};

void ReadOnlyMapping::HandlesDeleter::operator()(Handles* handles) const { delete handles; }

ReadOnlyMapping::Failure ReadOnlyMapping::open(const std::string& path) {
    close();
    HandlesPtr handles(new Handles);
    // Without O_NONBLOCK a named pipe would hold the open up until some
    // writer appears; with it, a pipe opens at once and maps as an empty file.
    handles->fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!handles->fd.isValid()) return systemFailure(Failure::Open);
    struct stat info {};
    if (::fstat(handles->fd.get(), &info) != 0) return systemFailure(Failure::Open);
    if (S_ISDIR(info.st_mode)) {
        error_ = errorOf(EISDIR);
        return Failure::IsDirectory;
    }
    // Only a regular file has a size to map; anything else reads as empty.
    const std::size_t size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    MappedView view;
    if (size > 0) {
        void* base = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, handles->fd.get(), 0);
        if (base == MAP_FAILED) return systemFailure(Failure::View);
        view = MappedView(base, size, ViewAccess::ReadOnly);
    }
    return adopt(std::move(handles), std::move(view));
}

bool ReadOnlyMapping::isSameFile(const std::string& path) const {
    if (!handles_) return false;
    struct stat mine {
    }, theirs{};
    if (::fstat(handles_->fd.get(), &mine) != 0 || ::stat(path.c_str(), &theirs) != 0) return false;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

}  // namespace cartolux
