// Win32 side of the folder replacement: CreateDirectory, and MoveFileEx
// twice (the old folder aside, the new one in), since folders cannot be
// swapped in one step there.

#include "platform/WindowsHeaders.h"

#include "mapping/LongPathWin32.h"
#include "mapping/NativePath.h"
#include "mapping/OutputFilePlatform.h"
#include "mapping/OutputFolder.h"

namespace cartolux::output {

Refusal makeNewFolder(const std::string& path) {
    // Fails when the name already exists, so success means the folder is new and empty.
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
            // Another run made the target after the attributes were read; the next pass treats it
            // as an existing folder.
            if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return lastSystemError();
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return SystemError{ERROR_DIRECTORY, systemErrorText(ERROR_DIRECTORY)};
        const std::string aside = fresh + "-old";
        const std::wstring asideWide = longPathOf(aside);
        // MoveFileExW cannot replace an existing folder, so the target's name has to be freed
        // first.
        if (!MoveFileExW(to.c_str(), asideWide.c_str(), MOVEFILE_WRITE_THROUGH)) {
            // The target went away since the check; the next pass moves the new folder straight
            // in.
            if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
                continue;
            return lastSystemError();
        }
        if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
            // Read before the move back, which would overwrite the thread's last error.
            const SystemError error = lastSystemError();
            MoveFileExW(asideWide.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
            return error;
        }
        // Set only once both moves have succeeded; the caller then lists and deletes this folder.
        leftover = aside;
        return std::nullopt;
    }
    // Reached only when all 100 passes lost a race with another change to the target.
    return SystemError{ERROR_BUSY, systemErrorText(ERROR_BUSY)};
}

// By the long path, entry by entry: the library's removal of a tree does
// not end on a path longer than the short form takes.
Refusal removeTree(const std::string& path) {
    const std::wstring wide = longPathOf(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
        return lastSystemError();
    }
    const bool isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    Refusal first;
    if (isFolder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        SystemError listing{};
        const auto names = namesIn(nativePath(path), &listing);
        if (!names) return listing;
        for (const std::string& name : *names)
            if (Refusal refused = removeTree(path + "\\" + name); refused && !first)
                first = refused;
    }
    const BOOL removed = isFolder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str());
    if (!removed && !first) first = lastSystemError();
    return first;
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

namespace cartolux {

namespace {

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Where the names after the drive or the share begin in a long path:
// "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t firstNameIn(const std::wstring& full) {
    std::size_t at = 4;  // past "\\?\"
    if (full.compare(at, 4, L"UNC\\") == 0) {
        at = full.find(L'\\', at + 4);                                  // past the server
        at = at == std::wstring::npos ? at : full.find(L'\\', at + 1);  // past the share
    } else {
        at = full.find(L'\\', at);  // past the drive
    }
    return at == std::wstring::npos ? full.size() : at + 1;
}

}  // namespace

// Each folder through its long path, as the files in it are made: the
// short form would drop a final space or dot from each name.
std::optional<SystemError> makeFolders(const std::string& path) {
    std::wstring full = longPathOf(path);
    while (full.size() > 4 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    // The full path drops the spaces and dots that end the last name, which
    // the names of the files in it keep: the folder keeps them too.
    const std::wstring wide = wideFromUtf8(path);
    const std::size_t nameStart = wide.find_last_of(L"\\/") + 1;
    const std::size_t kept = wide.find_last_not_of(L" .");
    if (kept != std::wstring::npos && kept >= nameStart) {
        const std::wstring ending = wide.substr(kept + 1);
        if (!ending.empty() && !full.ends_with(ending)) full += ending;
    }
    for (std::size_t at = firstNameIn(full); at <= full.size(); ++at) {
        if (at != full.size() && full[at] != L'\\') continue;
        const std::wstring folder = full.substr(0, at);
        if (isFolder(folder)) continue;
        if (!CreateDirectoryW(folder.c_str(), nullptr) && !isFolder(folder))
            return lastSystemError();
    }
    return std::nullopt;
}

}  // namespace cartolux
