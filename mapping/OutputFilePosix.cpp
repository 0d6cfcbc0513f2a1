// POSIX side of the output-file rule: lstat and realpath for links, stat for
// the target's kind, rename for the one-step replacement.

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "mapping/OutputFilePlatform.h"

namespace cartolux::output {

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

SystemError checkTargetKind(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return {};  // missing: creating it tells the rest
    if (S_ISDIR(info.st_mode)) return folderError();
    if (!S_ISREG(info.st_mode)) return notAFileError();
    return {};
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

std::uint64_t currentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

SystemError moveOver(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return lastSystemError();
    return {};
}

SystemError noNameError() { return {ENOENT, systemErrorText(ENOENT)}; }
SystemError folderError() { return {EISDIR, systemErrorText(EISDIR)}; }

void removeFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

}  // namespace cartolux::output

namespace cartolux {

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
std::string nativeNameFromUtf8(const std::string& utf8) { return utf8; }
int terminalColumns(bool ofStandardError) {
    winsize size{};
    if (::ioctl(ofStandardError ? STDERR_FILENO : STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}
void setStandardOutputBinary() {}
SystemError standardOutputError() { return {EPIPE, systemErrorText(EPIPE)}; }

}  // namespace cartolux
