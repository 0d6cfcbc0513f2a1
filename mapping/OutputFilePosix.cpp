// POSIX side of the output routine: lstat and realpath for links, stat for
// the target's kind; open with O_EXCL and O_NOFOLLOW, write, ftruncate,
// posix_fallocate, mmap, madvise, sync_file_range, msync, fsync; rename for
// the one-step replacement.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "mapping/OutputFilePlatform.h"
#include "mapping/ViewFaults.h"
#include "platform/PosixHandles.h"

namespace cartolux {

// POSIX has no separate mapping object: the mapping is the view. Declared
// in the order they are made, so that the view is released first.
struct OutputFile::Handles {
    FileDescriptor fd;
    MappedView view;
};

void OutputFile::HandlesDeleter::operator()(Handles* handles) const { delete handles; }

}  // namespace cartolux

namespace cartolux::output {

namespace {

SystemError errorOf(int code) { return {code, systemErrorText(code)}; }

// Writes all of `bytes` to `fd`, again after an interruption.
Refusal writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastSystemError();
        if (n == 0) return errorOf(EIO);
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

}  // namespace

std::string resolvedTarget(const std::string& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    // A link to a missing file stays as it is: its name is replaced.
    char* resolved = ::realpath(target.c_str(), nullptr);
    if (!resolved) return target;
    std::string path(resolved);
    std::free(resolved);
    return path;
}

bool isLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

Refusal checkTargetKind(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return std::nullopt;  // missing: creating it tells
    if (S_ISDIR(info.st_mode)) return folderError();
    if (!S_ISREG(info.st_mode)) return notAFileError();
    return std::nullopt;
}

bool isStream(const std::string& target) {
    struct stat info {};
    return ::stat(target.c_str(), &info) == 0 &&
           (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode));
}

bool isWritableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), W_OK) == 0;
}

bool isRefusal(int code) { return code == EACCES || code == EPERM; }

bool processIsRunning(std::uint64_t id) {
    if (id == 0 || id > static_cast<std::uint64_t>(INT_MAX)) return true;  // not a pid of ours
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

TemporaryLock& TemporaryLock::operator=(TemporaryLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

// flock on a descriptor of its own: held until it is closed, released by
// the system when the process ends however it ends; seen by every process
// of the machine and, over NFS, of the others.
TemporaryLock TemporaryLock::take(const std::string& path, bool isFolder) {
    TemporaryLock lock;
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (isFolder ? O_DIRECTORY : 0));
    if (fd < 0) return lock;
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return lock;
    }
    lock.handle_ = fd;
    return lock;
}

void TemporaryLock::release() {
    if (handle_ < 0) return;
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

bool isLockedByAnother(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // and with it the hold just taken
    return locked;
}

std::uint64_t currentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

Refusal moveOver(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return lastSystemError();
    return std::nullopt;
}

std::optional<std::vector<std::string>> namesIn(const std::filesystem::path& folder,
                                                SystemError* error) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) {
        if (error) *error = lastSystemError();
        return std::nullopt;
    }
    std::vector<std::string> names;
    try {
        // A listing that fails half-way is no listing: what is left out may
        // be what matters.
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(listing);
            if (!entry) break;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
    } catch (...) {
        ::closedir(listing);
        throw;
    }
    const int code = errno;
    ::closedir(listing);
    if (code != 0) {
        if (error) *error = errorOf(code);
        return std::nullopt;
    }
    return names;
}

SystemError noNameError() { return errorOf(ENOENT); }
SystemError folderError() { return errorOf(EISDIR); }

Refusal removalRefusal(const std::string& path, bool isFolder) {
    if (isFolder && ::access(path.c_str(), W_OK | X_OK) != 0) return lastSystemError();
    return std::nullopt;
}

void removeFile(const std::string& path) {
    struct stat info {};
    if (!path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(path.c_str());
}

Refusal createNewFile(const std::string& path, OutputFile::HandlesPtr& handles) {
    handles.reset(new OutputFile::Handles);
    // O_EXCL with O_NOFOLLOW: the new file is this run's alone, never one
    // that another run or another program made under the same name, nor
    // one a link planted there names. O_APPEND changes nothing for a file
    // written from start to end, but once another program cuts it, what
    // follows lands at the new end and the file comes out shorter than what
    // was written, which finishing sees.
    handles->fd.reset(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0666));
    if (!handles->fd.isValid()) return lastSystemError();
    return std::nullopt;
}

Refusal openDevice(const std::string& path, OutputFile::HandlesPtr& handles) {
    handles.reset(new OutputFile::Handles);
    // Without waiting: a named pipe that nobody reads is refused (ENXIO);
    // once open, writes wait as usual.
    handles->fd.reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!handles->fd.isValid()) return lastSystemError();
    const int flags = ::fcntl(handles->fd.get(), F_GETFL);
    if (flags == -1 || ::fcntl(handles->fd.get(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        return lastSystemError();
    return std::nullopt;
}

Refusal writeBytes(OutputFile::Handles& handles, const std::uint8_t* bytes, std::size_t size) {
    return writeAll(handles.fd.get(), bytes, size);
}

Refusal sizeAndMap(OutputFile::Handles& handles, std::uint64_t size, MappedPages pages,
                   FailureKind& kind) {
    kind = FailureKind::CreateFailed;
    const int fd = handles.fd.get();
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return lastSystemError();
    // Reserve the blocks now: a full disk must fail here, not as a fault
    // when a pixel is stored through the view.
    const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) return errorOf(reserved);
    if (size == 0) return std::nullopt;
    kind = FailureKind::ViewFailed;
    void* view =
        ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return lastSystemError();
    handles.view = MappedView(view, static_cast<std::size_t>(size), ViewAccess::ReadWrite);
#ifdef MADV_HUGEPAGE
    // Asked before the pages are populated, so that they come as huge pages
    // where the file system and the kernel give the page cache large pages;
    // elsewhere it is refused or does nothing, and the usual pages serve.
    if (pages == MappedPages::Large) ::madvise(view, static_cast<std::size_t>(size), MADV_HUGEPAGE);
#else
    (void)pages;
#endif
#ifdef MADV_POPULATE_WRITE
    // Every page is written: one call that faults them all in costs less than
    // a fault per page. A kernel without it refuses, and the pages fault as usual.
    ::madvise(view, static_cast<std::size_t>(size), MADV_POPULATE_WRITE);
#endif
    return std::nullopt;
}

void startWriteBack(OutputFile::Handles& handles, std::uint64_t offset, std::uint64_t length) {
#ifdef SYNC_FILE_RANGE_WRITE
    // Starts the write of the range's dirty pages and returns; a failure
    // here shows again, and counts, when finish() syncs the file.
    ::sync_file_range(handles.fd.get(), static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)handles, (void)offset, (void)length;
#endif
}

std::uint8_t* viewOf(OutputFile::Handles& handles) {
    return static_cast<std::uint8_t*>(handles.view.data());
}

std::optional<std::uint64_t> lengthOf(OutputFile::Handles& handles) {
    struct stat status {};
    if (::fstat(handles.fd.get(), &status) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

Refusal flushView(OutputFile::Handles& handles) {
    if (::msync(handles.view.data(), handles.view.size(), MS_SYNC) != 0) return lastSystemError();
    return std::nullopt;
}

void releaseView(OutputFile::Handles& handles) { handles.view.reset(); }

Refusal syncFile(OutputFile::Handles& handles) {
    if (::fsync(handles.fd.get()) != 0) return lastSystemError();
    return std::nullopt;
}

Refusal closeFile(OutputFile::Handles& handles) {
    if (!handles.fd.isValid()) return std::nullopt;
    if (!handles.fd.close()) return lastSystemError();
    return std::nullopt;
}

void freeHandles(OutputFile::HandlesPtr& handles) { handles.reset(); }

Refusal writeStandardOutput(const std::uint8_t* bytes, std::size_t size) {
    return writeAll(STDOUT_FILENO, bytes, size);
}

}  // namespace cartolux::output

namespace cartolux {

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
std::optional<SystemError> refusedDeviceName(const std::string&) { return std::nullopt; }
int terminalColumns(bool ofStandardError) {
    winsize size{};
    if (::ioctl(ofStandardError ? STDERR_FILENO : STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}
void setStandardOutputBinary() {}

}  // namespace cartolux
