// The file watch on Linux: inotify on the file's folder, and a pipe that
// the SIGINT handler writes to, both waited on by one poll.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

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

}  // namespace

struct FileWatch::State {
    FileDescriptor inotify;
    FileDescriptor stopReader, stopWriter;
    std::string name;  // the file's name within its folder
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
    std::string folder = file.parent_path().string();
    // A bare name such as "map.txt" has an empty parent path, which means the current folder.
    if (folder.empty()) folder = ".";
    // Non-blocking, so that wait can read until nothing is left.
    state->inotify.reset(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!state->inotify.isValid()) return systemFailure(path, errno);
    const std::uint32_t events =
        IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_ATTRIB | IN_DELETE;
    if (inotify_add_watch(state->inotify.get(), folder.c_str(), events) < 0)
        return systemFailure(folder, errno);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return systemFailure(path, errno);
    state->stopReader.reset(pipeEnds[0]);
    state->stopWriter.reset(pipeEnds[1]);
    // The flag and the pipe are ready before the handler is installed, so the first Ctrl-C finds
    // both.
    stopSignalled = 0;
    stopPipeWriter.store(state->stopWriter.get());
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    return FileWatch(std::move(state));
}

bool FileWatch::stopRequested() const { return stopSignalled != 0; }

Result<WatchEvent> FileWatch::wait(int timeoutMs) {
    pollfd fds[2] = {{state_->stopReader.get(), POLLIN, 0}, {state_->inotify.get(), POLLIN, 0}};
    // A Ctrl-C that lands between this check and poll is not lost: its byte in the pipe makes poll
    // return at once. The byte is never read, so the stop stays in force for later calls.
    if (stopRequested()) return WatchEvent::Stopped;
    const int ready = poll(fds, 2, timeoutMs);
    // EINTR is no failure: the signal may be the Ctrl-C itself, which the next check reports.
    if (ready < 0 && errno != EINTR) return systemFailure(state_->name, errno);
    if (stopRequested()) return WatchEvent::Stopped;
    bool touched = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(state_->inotify.get(), buffer, sizeof buffer);
        // An empty queue gives -1 here, which ends the loop.
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event about the folder itself carries no name (len 0). The name is padded with
            // NULs up to len, so it is compared as a C string.
            if (event->len > 0 && state_->name == event->name) touched = true;
            // Records vary in size: with the 16-byte header and len 16, the next one starts 32
            // bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return touched ? WatchEvent::Touched : WatchEvent::TimedOut;
}

}  // namespace cartolux
