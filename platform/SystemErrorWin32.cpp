// The system's errors on Windows: GetLastError and FormatMessage.

#include "platform/WindowsHeaders.h"

#include "platform/SystemError.h"

namespace cartolux {

std::string systemErrorText(int code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length ? std::string(buffer, length) : "Error " + std::to_string(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

SystemError lastSystemError() {
    const int code = static_cast<int>(GetLastError());
    return {code, systemErrorText(code)};
}

SystemError fileInUseError() {
    const auto code = static_cast<int>(ERROR_SHARING_VIOLATION);
    return {code, systemErrorText(code)};
}

SystemError notAFileError() {
    const auto code = static_cast<int>(ERROR_INVALID_PARAMETER);
    return {code, systemErrorText(code) + ": the output is a device or a pipe, not a file"};
}

}  // namespace cartolux
