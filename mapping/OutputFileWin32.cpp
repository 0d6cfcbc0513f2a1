// Win32 side of the output-file rule: the full path name and the file type
// for devices and pipes, MoveFileEx for the one-step replacement.

#include "platform/WindowsHeaders.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "mapping/LongPathWin32.h"
#include "mapping/OutputFilePlatform.h"
#include "platform/WindowsHandles.h"

namespace cartolux {

std::wstring longPathOf(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    const DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (fullLength == 0) return wide;
    std::wstring full(fullLength, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), fullLength, full.data(), nullptr);
    full.resize(written);
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace cartolux

namespace cartolux::output {

namespace {

SystemError errorOf(DWORD code) {
    return {static_cast<int>(code), systemErrorText(static_cast<int>(code))};
}

// Device names (NUL, CON, COM1, also with an extension) and the pipe and
// device namespace have full path names in "\\.\".
bool namesADevice(const std::string& target) {
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(target.c_str(), sizeof full, full, nullptr);
    const std::string path =
        length > 0 && length < sizeof full ? std::string(full, length) : target;
    return path.rfind("\\\\.\\", 0) == 0 || target.rfind("\\\\.\\", 0) == 0;
}

}  // namespace

// Windows' links are followed by the file system itself when the target is
// replaced, so the name given is the name used.
std::string resolvedTarget(const std::string& target) { return target; }

bool isStream(const std::string& target) {
    if (namesADevice(target)) return true;
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    const FileHandle file(CreateFileA(target.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isValid()) return false;
    const DWORD type = GetFileType(file.get());
    return type != FILE_TYPE_DISK && type != FILE_TYPE_UNKNOWN;
}

SystemError checkTargetKind(const std::string& target) {
    if (namesADevice(target)) return notAFileError();
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};  // missing: creating it tells the rest
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return folderError();
    // Opened without access rights, only to ask for its type.
    const FileHandle file(CreateFileA(target.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isValid()) return {};
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return notAFileError();
    return {};
}

bool isWritableFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

bool isRefusal(int code) { return code == ERROR_ACCESS_DENIED; }

bool processIsRunning(std::uint64_t id) {
    if (id == 0 || id > 0xFFFFFFFFull) return true;  // not a process id of ours
    const ProcessHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    if (!process.isValid()) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
    DWORD exitCode = 0;
    return !GetExitCodeProcess(process.get(), &exitCode) || exitCode == STILL_ACTIVE;
}

std::uint64_t currentProcessId() { return GetCurrentProcessId(); }

SystemError moveOver(const std::string& from, const std::string& to) {
    if (!MoveFileExW(longPathOf(from).c_str(), longPathOf(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastSystemError();
    return {};
}

SystemError noNameError() { return errorOf(ERROR_PATH_NOT_FOUND); }
SystemError folderError() { return errorOf(ERROR_DIRECTORY); }

void removeFile(const std::string& path) { DeleteFileW(longPathOf(path).c_str()); }

}  // namespace cartolux::output

namespace cartolux {

bool standardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }
bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
std::string nativeNameFromUtf8(const std::string& utf8) {
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (wideLength <= 0) return utf8;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), wideLength);
    // No best fit: a letter the code page lacks must not turn into another one.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr,
                                           0, "_", nullptr);
    if (length <= 0) return utf8;
    std::string native(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, native.data(), length, "_",
                        nullptr);
    native.resize(static_cast<std::size_t>(length - 1));
    return native;
}
int terminalColumns(bool ofStandardError) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = GetStdHandle(ofStandardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!GetConsoleScreenBufferInfo(console, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}
void setStandardOutputBinary() { _setmode(_fileno(stdout), _O_BINARY); }
SystemError standardOutputError() {
    return {ERROR_BROKEN_PIPE, systemErrorText(ERROR_BROKEN_PIPE)};
}

}  // namespace cartolux
