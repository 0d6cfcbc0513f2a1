// POSIX side of the file-mapping layer: open, fstat, mmap; open, ftruncate,
// posix_fallocate, mmap, msync, fsync; the order of an output's last steps is
// FileMapping.cpp's, the new file's name and its move over the target are
// OutputFile's.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mapping/FileMapping.h"
#include "mapping/FileMappingPlatform.h"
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

struct WritableMapping::Handles {
    FileDescriptor fd;
    MappedView view;
};

WritableMapping::WritableMapping() = default;
WritableMapping::~WritableMapping() { discard(); }
WritableMapping::WritableMapping(WritableMapping&&) noexcept = default;
WritableMapping& WritableMapping::operator=(WritableMapping&& other) noexcept {
    if (this != &other) {
        discard();
        handles_ = std::move(other.handles_);
        output_ = std::move(other.output_);
        size_ = other.size_;
        error_ = std::move(other.error_);
    }
    return *this;
}

WritableMapping::Failure WritableMapping::create(const std::string& path) {
    discard();
    OutputTarget output;
    error_ = prepareOutput(path, output);
    if (error_.code != 0) return Failure::Create;
    auto handles = std::make_unique<Handles>();
    // O_EXCL: the new file is this run's alone, never one that another run
    // or another program has made under the same name.
    handles->fd.reset(
        ::open(output.temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!handles->fd.isValid()) {
        error_ = explainCreateFailure(output, lastSystemError());
        return Failure::Create;
    }
    error_ = {};
    output_ = std::move(output);
    size_ = 0;
    handles_ = std::move(handles);
    return Failure::None;
}

WritableMapping::Failure WritableMapping::setSize(std::uint64_t size) {
    if (!handles_ || handles_->view.isValid()) {
        error_ = errorOf(EBADF);
        return Failure::Size;
    }
    const int fd = handles_->fd.get();
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        error_ = lastSystemError();
        return Failure::Size;
    }
    // Reserve the blocks now: a full disk must fail here, not as a fault
    // when a pixel is stored through the view.
    const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
        error_ = errorOf(reserved);
        return Failure::Size;
    }
    size_ = size;
    if (size == 0) return Failure::None;
    void* view =
        ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        error_ = lastSystemError();
        return Failure::View;
    }
    handles_->view = MappedView(view, static_cast<std::size_t>(size), ViewAccess::ReadWrite);
#ifdef MADV_POPULATE_WRITE
    // Every page is written: one call that faults them all in costs less than
    // a fault per page. A kernel without it refuses, and the pages fault as usual.
    ::madvise(view, static_cast<std::size_t>(size), MADV_POPULATE_WRITE);
#endif
    return Failure::None;
}

namespace writable {

bool hasView(const WritableMapping::Handles& handles) { return handles.view.isValid(); }

SystemError flushView(WritableMapping::Handles& handles) {
    if (::msync(handles.view.data(), handles.view.size(), MS_SYNC) != 0) return lastSystemError();
    return {};
}

// POSIX has no mapping apart from the view.
void releaseView(WritableMapping::Handles& handles) { handles.view.reset(); }

SystemError syncFile(WritableMapping::Handles& handles) {
    if (::fsync(handles.fd.get()) != 0) return lastSystemError();
    return {};
}

SystemError closeFile(WritableMapping::Handles& handles) {
    if (!handles.fd.close()) return lastSystemError();
    return {};
}

void freeHandles(std::unique_ptr<WritableMapping::Handles>& handles) { handles.reset(); }

}  // namespace writable

std::uint8_t* WritableMapping::data() {
    return handles_ ? static_cast<std::uint8_t*>(handles_->view.data()) : nullptr;
}

}  // namespace cartolux
