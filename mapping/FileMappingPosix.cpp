// POSIX side of the file-mapping layer's read side: open, fstat, mmap.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mapping/FileMapping.h"
#include "mapping/ViewFaults.h"
#include "platform/PosixHandles.h"

namespace cartolux {

namespace {

SystemError errorOf(int code) { return {code, systemErrorText(code)}; }

}  // namespace

// POSIX has no separate mapping object: the mapping is the view. Declared
// in the order they are made, so that the view is released first.
struct ReadOnlyMapping::Handles {
    FileDescriptor fd;
    MappedView view;  // none for an empty file
    std::size_t size = 0;
};

ReadOnlyMapping::ReadOnlyMapping() = default;
ReadOnlyMapping::~ReadOnlyMapping() { close(); }
ReadOnlyMapping::ReadOnlyMapping(ReadOnlyMapping&&) noexcept = default;
ReadOnlyMapping& ReadOnlyMapping::operator=(ReadOnlyMapping&& other) noexcept {
    if (this != &other) {
        close();
        handles_ = std::move(other.handles_);
        error_ = std::move(other.error_);
    }
    return *this;
}

ReadOnlyMapping::Failure ReadOnlyMapping::open(const std::string& path) {
    close();
    auto handles = std::make_unique<Handles>();
    // Without O_NONBLOCK a named pipe would hold the open up until some
    // writer appears; with it, a pipe opens at once and maps as an empty file.
    handles->fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!handles->fd.isValid()) {
        error_ = lastSystemError();
        return Failure::Open;
    }
    struct stat info {};
    if (::fstat(handles->fd.get(), &info) != 0) {
        error_ = lastSystemError();
        return Failure::Open;
    }
    if (S_ISDIR(info.st_mode)) {
        error_ = errorOf(EISDIR);
        return Failure::IsDirectory;
    }
    // Only a regular file has a size to map; anything else reads as empty.
    handles->size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    if (handles->size > 0) {
        void* view = ::mmap(nullptr, handles->size, PROT_READ, MAP_SHARED, handles->fd.get(), 0);
        if (view == MAP_FAILED) {
            error_ = lastSystemError();
            return Failure::View;
        }
        handles->view = MappedView(view, handles->size, ViewAccess::ReadOnly);
    }
    error_ = {};
    handles_ = std::move(handles);
    return Failure::None;
}

void ReadOnlyMapping::close() { handles_.reset(); }

bool ReadOnlyMapping::isOpen() const { return handles_ != nullptr; }
const std::uint8_t* ReadOnlyMapping::data() const {
    return handles_ ? static_cast<const std::uint8_t*>(handles_->view.data()) : nullptr;
}
std::size_t ReadOnlyMapping::size() const { return handles_ ? handles_->size : 0; }
const SystemError& ReadOnlyMapping::error() const { return error_; }

bool ReadOnlyMapping::isSameFile(const std::string& path) const {
    if (!handles_) return false;
    struct stat mine {
    }, theirs{};
    if (::fstat(handles_->fd.get(), &mine) != 0 || ::stat(path.c_str(), &theirs) != 0) return false;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

}  // namespace cartolux
