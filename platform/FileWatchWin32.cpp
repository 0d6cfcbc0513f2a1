// The file watch on Windows: ReadDirectoryChangesW on the file's folder,
// overlapped, waited on together with an event that the console's Ctrl-C
// handler sets. The watch holds the folder, not its path: the path is
// checked again at each turn, and a folder renamed, replaced or removed is
// watched anew at the path once one is there.

#include "platform/WindowsHeaders.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>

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

// How often the folder's path is checked for another folder than the one
// watched.
constexpr DWORD kPathCheckMs = 250;

// Which folder a handle holds: its volume and its number there.
struct FolderIdentity {
    DWORD volume = 0;
    DWORD high = 0, low = 0;
    bool operator==(const FolderIdentity&) const = default;
};

std::optional<FolderIdentity> identityOf(HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder, &info)) return std::nullopt;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    return FolderIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

HANDLE openFolder(const std::filesystem::path& folder) {
    return CreateFileW(folder.wstring().c_str(), FILE_LIST_DIRECTORY,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
}

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_CREATION;

}  // namespace

struct FileWatch::State {
    std::filesystem::path path;  // the folder's, as given
    FileHandle folder;           // invalid while no folder is at the path
    std::optional<FolderIdentity> watched;
    MappingHandle changed, stop;  // events: NULL when none, as a mapping's handle
    OVERLAPPED overlapped{};
    alignas(DWORD) char buffer[16384];
    std::wstring name;  // the file's name within its folder
    bool pending = false;

    bool startRead() {
        overlapped = {};
        overlapped.hEvent = changed.get();
        pending = ReadDirectoryChangesW(folder.get(), buffer, sizeof buffer, FALSE, kChanges,
                                        nullptr, &overlapped, nullptr) != 0;
        return pending;
    }
    void stopRead() {
        if (!pending) return;
        CancelIoEx(folder.get(), &overlapped);
        DWORD bytes = 0;
        GetOverlappedResult(folder.get(), &overlapped, &bytes, TRUE);
        pending = false;
    }
    // Watches the folder now at the path, if it is another than the one
    // watched: true when it is (its file may be another too).
    Result<bool> watchPathAgain() {
        FileHandle now(openFolder(path));
        const std::optional<FolderIdentity> identity =
            now.isValid() ? identityOf(now.get()) : std::nullopt;
        if (identity == watched && folder.isValid() == identity.has_value()) return false;
        stopRead();
        folder = std::move(now);
        watched = identity;
        if (!identity) {
            folder = FileHandle();
            return true;
        }
        ResetEvent(changed.get());
        if (!startRead()) return lastFailure(textOf(path));
        return true;
    }
    bool namesTheFile(DWORD bytes) const {
        if (bytes == 0) return true;  // the buffer overflowed: anything may have changed
        for (DWORD at = 0;;) {
            const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
            const std::wstring changedName(info->FileName, info->FileNameLength / sizeof(WCHAR));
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

FileWatch::~FileWatch() {
    if (!state_) return;
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    stopEvent.store(nullptr);
    state_->stopRead();
}

Result<FileWatch> FileWatch::open(const std::string& path) {
    auto state = std::make_unique<State>();
    const std::filesystem::path file = pathOf(path);
    state->name = file.filename().wstring();
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    state->path = folder;
    state->folder.reset(openFolder(folder));
    if (!state->folder.isValid()) return lastFailure(textOf(folder));
    state->watched = identityOf(state->folder.get());
    state->changed.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    state->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!state->changed.isValid() || !state->stop.isValid()) return lastFailure(path);
    if (!state->startRead()) return lastFailure(textOf(folder));
    stopSignalled = false;
    stopEvent.store(state->stop.get());
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    return FileWatch(std::move(state));
}

bool FileWatch::stopRequested() const { return stopSignalled.load(); }

void FileWatch::passInterrupts(bool passed) { SetConsoleCtrlHandler(onConsoleControl, !passed); }

Result<WatchEvent> FileWatch::wait(int timeoutMs) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (stopRequested()) return WatchEvent::Stopped;
        DWORD slice = kPathCheckMs;
        if (timeoutMs >= 0) {
            const ULONGLONG now = GetTickCount64();
            slice = now >= end ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(end - now, slice));
        }
        const HANDLE events[2] = {state_->stop.get(), state_->changed.get()};
        const DWORD count = state_->folder.isValid() ? 2 : 1;
        bool touched = false;
        for (DWORD waited = WaitForMultipleObjects(count, events, FALSE, slice);
             waited == WAIT_OBJECT_0 + 1;
             waited = WaitForMultipleObjects(count, events, FALSE, 0)) {
            DWORD bytes = 0;
            state_->pending = false;
            if (!GetOverlappedResult(state_->folder.get(), &state_->overlapped, &bytes, FALSE)) {
                // The folder went away under the watch: watched anew below.
                state_->watched.reset();
                ResetEvent(state_->changed.get());
                break;
            }
            touched = touched || state_->namesTheFile(bytes);
            ResetEvent(state_->changed.get());
            if (!state_->startRead()) return lastFailure(textOf(state_->name));
        }
        if (stopRequested()) return WatchEvent::Stopped;
        const Result<bool> moved = state_->watchPathAgain();
        if (!moved) return moved.failure();
        if (touched || *moved) return WatchEvent::Touched;
        if (timeoutMs >= 0 && GetTickCount64() >= end) return WatchEvent::TimedOut;
    }
}

}  // namespace cartolux
