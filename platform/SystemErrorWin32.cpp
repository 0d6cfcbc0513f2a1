// The system's errors on Windows: GetLastError and FormatMessage.

#include "platform/WindowsHeaders.h"

#include "platform/SystemError.h"

namespace cartolux {

namespace {

// With an explicit length no terminator is counted, so the size needs no trimming. A failed
// conversion gives an empty text.
std::string utf8Of(const wchar_t* wide, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), size, nullptr, nullptr);
    return text;
}

}  // namespace

// In UTF-8, as every text of the program is.
std::string systemErrorText(int code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, to be freed with LocalFree. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, since no arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A code without a message still gives a text, as "Error 12345".
    std::string text =
        length ? utf8Of(buffer, static_cast<int>(length)) : "Error " + std::to_string(code);
    if (buffer) LocalFree(buffer);
    // System messages usually end in a line break, which would split the caller's line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The code is read first, because the calls that fetch its text may change the last error.
SystemError lastSystemError() {
    const int code = static_cast<int>(GetLastError());
    return {code, systemErrorText(code)};
}

SystemError fileInUseError() {
    const auto code = static_cast<int>(ERROR_SHARING_VIOLATION);
    return {code, systemErrorText(code)};
}

// Made up from a fixed code, without asking GetLastError.
SystemError notAFileError() {
    const auto code = static_cast<int>(ERROR_INVALID_PARAMETER);
    return {code, systemErrorText(code) + ": the output is a device or a pipe, not a file"};
}

}  // namespace cartolux
