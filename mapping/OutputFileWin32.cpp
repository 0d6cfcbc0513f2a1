// Win32 side of the output routine: the full path name and the file type
// for devices and pipes; CreateFile with CREATE_NEW, WriteFile,
// SetEndOfFile, CreateFileMapping, FlushViewOfFile, FlushFileBuffers;
// MoveFileEx for the one-step replacement.

#include "platform/WindowsHeaders.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "mapping/DeviceNames.h"
#include "mapping/LongPathWin32.h"
#include "mapping/NativePath.h"
#include "mapping/OutputFilePlatform.h"
#include "mapping/ViewFaults.h"
#include "platform/WindowsHandles.h"

namespace cartolux {

// Gives the absolute path in the "\\?\" form, which lifts the MAX_PATH limit. That form also
// switches off the system's own clean-up of names, so relative parts, ".." and forward slashes
// have to be resolved by GetFullPathNameW before the prefix goes on.
std::wstring longPathOf(const std::string& path) {
    const std::wstring wide = wideFromUtf8(path);
    const DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    // A name that cannot be resolved, such as an empty one, goes on as given, and the call that
    // uses it reports the error.
    if (fullLength == 0) return wide;
    std::wstring full(fullLength, L'\0');
    // The first call counts the terminating null, the second does not: for "C:\out\a.png" they
    // return 13 and 12, and the resize drops the extra character.
    const DWORD written = GetFullPathNameW(wide.c_str(), fullLength, full.data(), nullptr);
    full.resize(written);
    // Tested before the plain "\\" case, since both of these forms begin with two backslashes as
    // well and would be taken for network shares.
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
    // A share loses its two backslashes to the UNC form: "\\server\share\a.png" becomes
    // "\\?\UNC\server\share\a.png".
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Declared in the order they are made, so that they are released view,
// mapping, file.
struct OutputFile::Handles {
    FileHandle file;
    MappingHandle mapping;
    MappedView view;
};

void OutputFile::HandlesDeleter::operator()(Handles* handles) const { delete handles; }

}  // namespace cartolux

namespace cartolux::output {

namespace {

SystemError errorOf(DWORD code) {
    return {static_cast<int>(code), systemErrorText(static_cast<int>(code))};
}

// The pipe and device namespace ("\\.\"), and whatever else the system
// takes to be in it.
bool namesADevice(const std::string& target) {
    if (target.rfind("\\\\.\\", 0) == 0) return true;
    // A bare name can also land in that namespace: the system expands "NUL" to "\\.\NUL", which
    // only the full path shows.
    const std::wstring wide = wideFromUtf8(target);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return false;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    return full.rfind(L"\\\\.\\", 0) == 0;
}

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesW(wideFromUtf8(path).c_str());
}

// Opened without access rights, only to ask for its type.
HANDLE openToAsk(const std::string& path) {
    // Shares everything, so asking neither fails because others have the file open nor keeps them
    // from it. The caller owns the handle; both callers here put it in a FileHandle.
    return CreateFileW(wideFromUtf8(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Windows' links are followed by the file system itself when the target is
// replaced, so the name given is the name used.
std::string resolvedTarget(const std::string& target) { return target; }

bool isLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(longPathOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool isStream(const std::string& target) {
    // A device's name is refused, not written to.
    if (deviceNameIn(target)) return false;
    // Answered from the name alone, without opening: a client handle on a named pipe would use up
    // one of its instances just to ask.
    if (namesADevice(target)) return true;
    if (attributesOf(target) == INVALID_FILE_ATTRIBUTES) return false;
    const FileHandle file(openToAsk(target));
    if (!file.isValid()) return false;
    const DWORD type = GetFileType(file.get());
    return type != FILE_TYPE_DISK && type != FILE_TYPE_UNKNOWN;
}

// The name is judged before the file system is asked, so a reserved or device name is refused even
// when no such file exists.
Refusal checkTargetKind(const std::string& target) {
    if (auto refused = refusedDeviceName(target)) return refused;
    if (namesADevice(target)) return notAFileError();
    const DWORD attributes = attributesOf(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;  // missing: creating tells
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return folderError();
    const FileHandle file(openToAsk(target));
    // A target that exists but cannot be opened is let through here; the steps that follow meet
    // the system's error themselves.
    if (!file.isValid()) return std::nullopt;
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return notAFileError();
    return std::nullopt;
}

bool isWritableFile(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

bool isRefusal(int code) { return code == ERROR_ACCESS_DENIED; }

bool processIsRunning(std::uint64_t id) {
    // Ids are 32 bits wide. Without this test the cast below would cut a larger number to another
    // process's id: 0x100000004 would become 4.
    if (id == 0 || id > 0xFFFFFFFFull) return true;  // not a process id of ours
    const ProcessHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    // Any other error, such as access denied, means that the process is there but closed to us, so
    // it counts as running.
    if (!process.isValid()) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
    // A process object outlives its process while someone holds a handle to it, so opening it
    // proves nothing; the exit code decides. A failed query counts as running.
    DWORD exitCode = 0;
    return !GetExitCodeProcess(process.get(), &exitCode) || exitCode == STILL_ACTIVE;
}

TemporaryLock& TemporaryLock::operator=(TemporaryLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

// A new file is held by its own handle, which shares no deletion; a folder
// by a handle that reads it and shares no deletion either, so that no other
// process can remove or move it while the run holds it.
TemporaryLock TemporaryLock::take(const std::string& path, bool isFolder) {
    TemporaryLock lock;
    if (!isFolder) return lock;
    const HANDLE folder = CreateFileW(
        longPathOf(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder != INVALID_HANDLE_VALUE) lock.handle_ = reinterpret_cast<std::intptr_t>(folder);
    return lock;
}

void TemporaryLock::release() {
    if (handle_ == -1) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

bool isLockedByAnother(const std::string& path) {
    const HANDLE probe = CreateFileW(
        longPathOf(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(probe);
    return false;
}

std::uint64_t currentProcessId() { return GetCurrentProcessId(); }

// Write-through makes the call return only once the move is on the disk. Copying is not allowed
// for, so a move to another volume fails instead of turning into a copy that could stop halfway.
Refusal moveOver(const std::string& from, const std::string& to) {
    if (!MoveFileExW(longPathOf(from).c_str(), longPathOf(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastSystemError();
    return std::nullopt;
}

std::optional<std::vector<std::string>> namesIn(const std::filesystem::path& folder,
                                                SystemError* error) {
    WIN32_FIND_DATAW found{};
    const HANDLE listing =
        FindFirstFileW((longPathOf(nativeText(folder)) + L"\\*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        if (error) *error = lastSystemError();
        return std::nullopt;
    }
    std::vector<std::string> names;
    try {
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
        } while (FindNextFileW(listing, &found));
    } catch (...) {
        FindClose(listing);
        throw;
    }
    // A listing that fails half-way is no listing: what is left out may be
    // what matters.
    const DWORD code = GetLastError();
    FindClose(listing);
    if (code != ERROR_NO_MORE_FILES) {
        if (error) *error = errorOf(code);
        return std::nullopt;
    }
    return names;
}

SystemError noNameError() { return errorOf(ERROR_PATH_NOT_FOUND); }
SystemError folderError() { return errorOf(ERROR_DIRECTORY); }

Refusal removalRefusal(const std::string& path, bool) {
    const DWORD attributes = GetFileAttributesW(longPathOf(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return errorOf(ERROR_ACCESS_DENIED);
    return std::nullopt;
}

// DeleteFileW refuses folders and removes a symbolic link itself, not the file it names.
void removeFile(const std::string& path) {
    if (!path.empty()) DeleteFileW(longPathOf(path).c_str());
}

Refusal createNewFile(const std::string& path, OutputFile::HandlesPtr& handles) {
    // Made before the open, so after a refusal `handles` is set but holds no valid file; closeFile
    // accepts that state.
    handles.reset(new OutputFile::Handles);
    // CREATE_NEW: the new file is this run's alone, and a link planted at its
    // name makes it fail rather than be followed; shared for reading only,
    // so that no other writer reaches it.
    handles->file.reset(CreateFileW(longPathOf(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!handles->file.isValid()) return lastSystemError();
    return std::nullopt;
}

Refusal openDevice(const std::string& path, OutputFile::HandlesPtr& handles) {
    handles.reset(new OutputFile::Handles);
    // OPEN_EXISTING creates nothing. A pipe whose instances are all busy is refused at once, as
    // there is no wait for a free one.
    handles->file.reset(CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handles->file.isValid()) return lastSystemError();
    return std::nullopt;
}

namespace {

Refusal writeAll(HANDLE file, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        // WriteFile takes a 32-bit count, so larger sizes go in pieces of at most 1 GiB: 2.5 GiB
        // is written as 1, 1 and 0.5.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr)) return lastSystemError();
        // Success with nothing written would otherwise repeat this loop forever.
        if (written == 0) return errorOf(ERROR_WRITE_FAULT);
        bytes += written;
        size -= written;
    }
    return std::nullopt;
}

}  // namespace

Refusal writeBytes(OutputFile::Handles& handles, const std::uint8_t* bytes, std::size_t size) {
    return writeAll(handles.file.get(), bytes, size);
}

// The view's pages are the system's to choose: large pages of a file
// mapping need a privilege a user rarely holds.
Refusal sizeAndMap(OutputFile::Handles& handles, std::uint64_t size, MappedPages,
                   FailureKind& kind) {
    kind = FailureKind::CreateFailed;
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    const HANDLE file = handles.file.get();
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        return lastSystemError();
    FlushFileBuffers(file);
    if (size == 0) return std::nullopt;
    kind = FailureKind::MappingFailed;
    handles.mapping.reset(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr));
    if (!handles.mapping.isValid()) return lastSystemError();
    kind = FailureKind::ViewFailed;
    void* view = MapViewOfFile(handles.mapping.get(), FILE_MAP_WRITE, 0, 0, 0);
    if (!view) return lastSystemError();
    handles.view = MappedView(view, static_cast<std::size_t>(size), ViewAccess::ReadWrite);
    return std::nullopt;
}

// FlushViewOfFile waits for the pages it writes; finish() does that once.
void startWriteBack(OutputFile::Handles&, std::uint64_t, std::uint64_t) {}

std::uint8_t* viewOf(OutputFile::Handles& handles) {
    return static_cast<std::uint8_t*>(handles.view.data());
}

std::optional<std::uint64_t> lengthOf(OutputFile::Handles& handles) {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handles.file.get(), &length)) return std::nullopt;
    return static_cast<std::uint64_t>(length.QuadPart);
}

// Length 0 means up to the end of the mapping. This only hands the changed pages to the file
// system; syncFile must follow to bring them and the file's metadata to the disk.
Refusal flushView(OutputFile::Handles& handles) {
    if (!FlushViewOfFile(handles.view.data(), 0)) return lastSystemError();
    return std::nullopt;
}

void releaseView(OutputFile::Handles& handles) {
    handles.view.reset();
    handles.mapping.reset();
}

// FlushFileBuffers needs a handle with write access, which createNewFile asks for.
Refusal syncFile(OutputFile::Handles& handles) {
    if (!FlushFileBuffers(handles.file.get())) return lastSystemError();
    return std::nullopt;
}

Refusal closeFile(OutputFile::Handles& handles) {
    if (!handles.file.isValid()) return std::nullopt;
    if (!handles.file.close()) return lastSystemError();
    return std::nullopt;
}

void freeHandles(OutputFile::HandlesPtr& handles) { handles.reset(); }

Refusal writeStandardOutput(const std::uint8_t* bytes, std::size_t size) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // Null is what a process without a standard output gets, as a windowed program may; the
    // invalid value means that the query failed.
    if (out == INVALID_HANDLE_VALUE || out == nullptr) return errorOf(ERROR_INVALID_HANDLE);
    return writeAll(out, bytes, size);
}

}  // namespace cartolux::output

namespace cartolux {

bool standardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }
bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
std::optional<SystemError> refusedDeviceName(const std::string& path) {
    const std::optional<std::string> message = deviceNameMessage(path);
    if (!message) return std::nullopt;
    return SystemError{ERROR_INVALID_NAME, systemErrorText(ERROR_INVALID_NAME) + ": " + *message};
}
int terminalColumns(bool ofStandardError) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = GetStdHandle(ofStandardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    // Fails when the stream is a file or a pipe, which gives the 0 for "no terminal".
    if (!GetConsoleScreenBufferInfo(console, &info)) return 0;
    // Both edges are inclusive: columns 0 to 119 make 120. The visible window is measured, not the
    // screen buffer, which can be wider.
    return info.srWindow.Right - info.srWindow.Left + 1;
}
// In text mode the C runtime would put a 0x0D before every 0x0A byte written through stdout.
void setStandardOutputBinary() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace cartolux
