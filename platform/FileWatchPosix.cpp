// The file watch on Linux: inotify on the file's folder, and a pipe that
// the SIGINT handler writes to, both waited on by one poll. inotify watches
// the folder itself, not its path: the path is checked again at each turn,
// and a folder renamed, replaced or removed is watched anew at the path
// once one is there.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/FileWatch.h"
#include "platform/PosixHandles.h"
#include "platform/SystemError.h"

namespace cartolux {

namespace {

// Shared with the signal handler, which can't reach a FileWatch; -1 while no watch is open.
std::atomic<int> stopPipeWriter{-1};
volatile sig_atomic_t stopSignalled = 0;

// Does only what a signal handler may: sets a flag and calls write. The pipe is non-blocking, so a
// full one can't hang the handler, and the bytes already in it wake poll anyway.
extern "C" void onInterrupt(int) {
    stopSignalled = 1;
    const int fd = stopPipeWriter.load();
    const char byte = 1;
    if (fd >= 0) [[maybe_unused]]
        const ssize_t written = ::write(fd, &byte, 1);
}

Failure systemFailure(const std::string& path, int code) {
    return {FailureKind::OpenFailed, path, code, systemErrorText(code)};
}

// How often the folder's path is checked for another folder than the one
// watched.
constexpr int kPathCheckMs = 250;

constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM |
                                  IN_CREATE | IN_ATTRIB | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

// Which folder a path names: none when it names none.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

std::optional<FolderIdentity> identityOf(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return FolderIdentity{info.st_dev, info.st_ino};
}

}  // namespace

struct FileWatch::State {
    FileDescriptor inotify;
    FileDescriptor stopReader, stopWriter;
    std::string folder;  // the file's folder as given
    std::string name;    // the file's name within its folder
    int watch = -1;      // none while no folder is at the path
    std::optional<FolderIdentity> watched;

    // Watches the folder now at the path, if it is another than the one
    // watched: true when it is (its file may be another too). Failure when
    // a folder is there but cannot be watched.
    Result<bool> watchPathAgain() {
        const std::optional<FolderIdentity> now = identityOf(folder);
        if (now == watched && (watch >= 0) == now.has_value()) return false;
        if (watch >= 0) inotify_rm_watch(inotify.get(), watch);
        watch = -1;
        watched = std::nullopt;
        if (!now) return true;
        watch = inotify_add_watch(inotify.get(), folder.c_str(), kEvents);
        if (watch < 0) {
            if (errno == ENOENT) return true;  // gone again: tried at the next turn
            return systemFailure(folder, errno);
        }
        watched = identityOf(folder);
        return true;
    }
};

FileWatch::FileWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
FileWatch::FileWatch(FileWatch&&) noexcept = default;
FileWatch& FileWatch::operator=(FileWatch&&) noexcept = default;

// A moved-from watch has no state and must leave the handler to the watch that took it over; open
// itself moves the watch into its Result. The writer is withdrawn before the members close the
// pipe.
FileWatch::~FileWatch() {
    if (!state_) return;
    stopPipeWriter.store(-1);
    signal(SIGINT, SIG_DFL);
}

Result<FileWatch> FileWatch::open(const std::string& path) {
    auto state = std::make_unique<State>();
    const std::filesystem::path file(path);
    state->name = file.filename().string();
    state->folder = file.parent_path().string();
    if (state->folder.empty()) state->folder = ".";
    state->inotify.reset(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!state->inotify.isValid()) return systemFailure(path, errno);
    state->watch = inotify_add_watch(state->inotify.get(), state->folder.c_str(), kEvents);
    if (state->watch < 0) return systemFailure(state->folder, errno);
    state->watched = identityOf(state->folder);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return systemFailure(path, errno);
    state->stopReader.reset(pipeEnds[0]);
    state->stopWriter.reset(pipeEnds[1]);
    stopSignalled = 0;
    stopPipeWriter.store(state->stopWriter.get());
    FileWatch watch(std::move(state));
    watch.passInterrupts(false);
    return watch;
}

bool FileWatch::stopRequested() const { return stopSignalled != 0; }

void FileWatch::passInterrupts(bool passed) {
    struct sigaction action {};
    action.sa_handler = passed ? SIG_DFL : onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

Result<WatchEvent> FileWatch::wait(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (stopRequested()) return WatchEvent::Stopped;
        int slice = kPathCheckMs;
        if (timeoutMs >= 0)
            slice = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count(),
                0, kPathCheckMs));
        pollfd fds[2] = {{state_->stopReader.get(), POLLIN, 0}, {state_->inotify.get(), POLLIN, 0}};
        const int ready = poll(fds, 2, slice);
        if (ready < 0 && errno != EINTR) return systemFailure(state_->name, errno);
        if (stopRequested()) return WatchEvent::Stopped;
        bool touched = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(state_->inotify.get(), buffer, sizeof buffer);
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && state_->name == event->name) touched = true;
                // The folder watched went away: whatever is at the path now
                // is another folder, even with the same number.
                if (event->wd == state_->watch &&
                    (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)))
                    state_->watched.reset();
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        const Result<bool> moved = state_->watchPathAgain();
        if (!moved) return moved.failure();
        if (touched || *moved) return WatchEvent::Touched;
        if (timeoutMs >= 0 && Clock::now() >= end) return WatchEvent::TimedOut;
    }
}

}  // namespace cartolux
