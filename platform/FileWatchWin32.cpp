// The file watch on Windows: ReadDirectoryChangesW on the file's folder,
// overlapped, waited on together with an event that the console's Ctrl-C
// handler sets.

#include "platform/WindowsHeaders.h"

#include <atomic>
#include <filesystem>

#include "platform/FileWatch.h"
#include "platform/SystemError.h"
#include "platform/WindowsHandles.h"

namespace cartolux {

namespace {

// Paths are UTF-8 text; the library would take narrow text as the ANSI code page's.
std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string textOf(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The console calls its handler on a thread of its own, hence the atomics.
std::atomic<HANDLE> stopEvent{nullptr};
std::atomic<bool> stopSignalled{false};

// Returning TRUE keeps the process alive; other control events, such as closing the console, go on
// to the next handler. The flag is set before the event, so a wait woken by the event finds it
// set.
BOOL WINAPI onConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    stopSignalled = true;
    if (HANDLE event = stopEvent.load()) SetEvent(event);
    return TRUE;
}

Failure lastFailure(const std::string& path) {
    const SystemError error = lastSystemError();
    return {FailureKind::OpenFailed, path, error.code, error.text};
}

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_CREATION;

}  // namespace

// Lives on the heap behind state_, so moving a FileWatch leaves overlapped and buffer where they
// are; the system writes to both while a read is pending.
struct FileWatch::State {
    FileHandle folder;
    MappingHandle changed, stop;  // events: NULL when none, as a mapping's handle
    OVERLAPPED overlapped{};
    alignas(DWORD) char buffer[16384];
    std::wstring name;  // the file's name within its folder
    bool pending = false;

    // Asks for the next batch of changes in the folder, without its subfolders. It completes later
    // by signalling changed; pending records that the system still holds the buffer.
    bool startRead() {
        overlapped = {};
        overlapped.hEvent = changed.get();
        pending = ReadDirectoryChangesW(folder.get(), buffer, sizeof buffer, FALSE, kChanges,
                                        nullptr, &overlapped, nullptr) != 0;
        return pending;
    }
    // Walks the records of a finished read, each giving the offset to the next, with 0 in the
    // last.
    bool namesTheFile(DWORD bytes) const {
        if (bytes == 0) return true;  // the buffer overflowed: anything may have changed
        for (DWORD at = 0;;) {
            const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
            // The name has no terminator and its length is in bytes: "map.txt" has 14, so 7
            // characters.
            const std::wstring changedName(info->FileName, info->FileNameLength / sizeof(WCHAR));
            // TRUE ignores case, as Windows file names do.
            if (CompareStringOrdinal(changedName.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL)
                return true;
            if (info->NextEntryOffset == 0) return false;
            at += info->NextEntryOffset;
        }
    }
};

FileWatch::FileWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
FileWatch::FileWatch(FileWatch&&) noexcept = default;
FileWatch& FileWatch::operator=(FileWatch&&) noexcept = default;

// Does nothing for a moved-from watch. Otherwise the handler goes first, so that it no longer uses
// the stop event when that is closed.
FileWatch::~FileWatch() {
    if (!state_) return;
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    stopEvent.store(nullptr);
    if (state_->pending) {
        CancelIoEx(state_->folder.get(), &state_->overlapped);
        DWORD bytes = 0;
        // Cancelling only asks for the end of the read. This waits until it has ended, since the
        // buffer and overlapped are freed right after.
        GetOverlappedResult(state_->folder.get(), &state_->overlapped, &bytes, TRUE);
    }
}

Result<FileWatch> FileWatch::open(const std::string& path) {
    auto state = std::make_unique<State>();
    const std::filesystem::path file = pathOf(path);
    state->name = file.filename().wstring();
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS. Sharing everything lets other
    // programs go on writing, renaming and deleting while the watch is open.
    state->folder.reset(CreateFileW(folder.wstring().c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!state->folder.isValid()) return lastFailure(textOf(folder));
    // Both events are manual-reset and start unsignalled: stop stays set once Ctrl-C came, and
    // changed is reset by wait.
    state->changed.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    state->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!state->changed.isValid() || !state->stop.isValid()) return lastFailure(path);
    // The last step that can fail: once a read is pending, the state may be freed only through the
    // destructor, which cancels it.
    if (!state->startRead()) return lastFailure(textOf(folder));
    stopSignalled = false;
    stopEvent.store(state->stop.get());
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    return FileWatch(std::move(state));
}

bool FileWatch::stopRequested() const { return stopSignalled.load(); }

Result<WatchEvent> FileWatch::wait(int timeoutMs) {
    if (stopRequested()) return WatchEvent::Stopped;
    const HANDLE events[2] = {state_->stop.get(), state_->changed.get()};
    const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    bool touched = false;
    // Only the first wait uses the caller's timeout; the later ones use 0 and just collect what
    // has already come. With both events set, the lower index is reported, so stop at index 0 ends
    // the loop before another change is taken.
    for (DWORD waited = WaitForMultipleObjects(2, events, FALSE, timeout);
         waited == WAIT_OBJECT_0 + 1; waited = WaitForMultipleObjects(2, events, FALSE, 0)) {
        DWORD bytes = 0;
        // The read is over whatever its result, so the destructor must not wait for it.
        state_->pending = false;
        if (!GetOverlappedResult(state_->folder.get(), &state_->overlapped, &bytes, FALSE))
            return lastFailure(textOf(state_->name));
        // Keeps an earlier match when a later batch names only other files.
        touched = touched || state_->namesTheFile(bytes);
        ResetEvent(state_->changed.get());
        if (!state_->startRead()) return lastFailure(textOf(state_->name));
    }
    if (stopRequested()) return WatchEvent::Stopped;
    return touched ? WatchEvent::Touched : WatchEvent::TimedOut;
}

}  // namespace cartolux
