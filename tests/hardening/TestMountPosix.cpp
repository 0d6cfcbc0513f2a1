// POSIX side of the test mounts: mount(2) and umount2(2); Linux only, root only.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/hardening/TestMount.h"

namespace cartolux::hardening {

// Supplies tests with a small tmpfs, a named pipe and two probes of what the system permits. A
// mount object exists only after the mount succeeded, and it keeps the folder and the size option
// for the later remount and for the unmount in its destructor. The probes try the real operation
// instead of reading permission bits.
std::unique_ptr<TestMount> TestMount::mountTmpfs(const std::string& at, std::size_t sizeBytes,
                                                 std::string& whyNot) {
    if (::geteuid() != 0) {
        whyNot = "mounting a tmpfs needs root";
        return nullptr;
    }
    const std::string options = "size=" + std::to_string(sizeBytes);
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        whyNot = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TestMount>(new TestMount(at, options));
}

// A detached unmount succeeds even while files on the mount are still open.
TestMount::~TestMount() { ::umount2(at_.c_str(), MNT_DETACH); }

bool TestMount::remountReadOnly(std::string& whyNot) {
    // A remount replaces the flags, so the first mount's are given again beside the read-only one.
    if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                options_.c_str()) != 0) {
        whyNot = std::string("remounting read-only failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool makeNamedPipe(const std::string& path, std::string& whyNot) {
    if (::mkfifo(path.c_str(), 0644) == 0) return true;
    whyNot = std::string("mkfifo failed: ") + std::strerror(errno);
    return false;
}

bool refusesNewFiles(const std::string& folder) {
    const std::string probe = folder + "/.write-probe";
    // With O_EXCL the file unlinked below is certain to be one this call created.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

bool refusesWritesTo(const std::string& file) {
    const int fd = ::open(file.c_str(), O_WRONLY);
    if (fd < 0) return true;
    ::close(fd);
    return false;
}

}  // namespace cartolux::hardening
