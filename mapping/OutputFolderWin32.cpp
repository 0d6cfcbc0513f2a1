// Win32 side of the folder replacement: CreateDirectory, and MoveFileEx
// twice (the old folder aside, the new one in), since folders cannot be
// swapped in one step there.

#include "platform/WindowsHeaders.h"

#include "mapping/LongPathWin32.h"
#include "mapping/OutputFilePlatform.h"

namespace cartolux::output {

Refusal makeNewFolder(const std::string& path) {
    if (!CreateDirectoryW(longPathOf(path).c_str(), nullptr)) return lastSystemError();
    return std::nullopt;
}

Refusal putFolderInPlace(const std::string& fresh, const std::string& target,
                         std::string& leftover) {
    leftover.clear();
    const std::wstring from = longPathOf(fresh), to = longPathOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const DWORD attributes = GetFileAttributesW(to.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return std::nullopt;
            if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return lastSystemError();
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return SystemError{ERROR_DIRECTORY, systemErrorText(ERROR_DIRECTORY)};
        const std::string aside = fresh + "-old";
        const std::wstring asideWide = longPathOf(aside);
        if (!MoveFileExW(to.c_str(), asideWide.c_str(), MOVEFILE_WRITE_THROUGH)) {
            if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
                continue;
            return lastSystemError();
        }
        if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const SystemError error = lastSystemError();
            MoveFileExW(asideWide.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
            return error;
        }
        leftover = aside;
        return std::nullopt;
    }
    return SystemError{ERROR_BUSY, systemErrorText(ERROR_BUSY)};
}

Refusal takeFolderBack(const std::string& fresh, const std::string& target,
                       const std::string& leftover) {
    if (!MoveFileExW(longPathOf(target).c_str(), longPathOf(fresh).c_str(), MOVEFILE_WRITE_THROUGH))
        return lastSystemError();
    if (!MoveFileExW(longPathOf(leftover).c_str(), longPathOf(target).c_str(),
                     MOVEFILE_WRITE_THROUGH))
        return lastSystemError();
    return std::nullopt;
}

}  // namespace cartolux::output
