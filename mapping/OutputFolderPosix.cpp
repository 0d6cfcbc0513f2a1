// POSIX side of the folder replacement: mkdir, and renameat2 with
// RENAME_EXCHANGE, which swaps the two folders in one step, so that the
// target is never missing; rename where the system has no exchange.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "mapping/OutputFilePlatform.h"
#include "mapping/OutputFolder.h"

namespace cartolux::output {

namespace {

SystemError errorOf(int code) { return {code, systemErrorText(code)}; }

// Neither a missing target nor a folder: a file, or a link to one, is not
// ours to replace.
bool isFolderOrMissing(const std::string& target, int& code) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        code = errno;
        return errno == ENOENT;
    }
    code = ENOTDIR;
    return S_ISDIR(info.st_mode);
}

// The old folder moved aside, the new one moved in; put back if that fails.
Refusal moveAsideAndIn(const std::string& fresh, const std::string& target, std::string& leftover) {
    const std::string aside = fresh + "-old";
    if (::rename(target.c_str(), aside.c_str()) != 0) return lastSystemError();
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        const SystemError error = lastSystemError();
        ::rename(aside.c_str(), target.c_str());
        return error;
    }
    leftover = aside;
    return std::nullopt;
}

}  // namespace

Refusal makeNewFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0) return lastSystemError();
    return std::nullopt;
}

Refusal putFolderInPlace(const std::string& fresh, const std::string& target,
                         std::string& leftover) {
    leftover.clear();
    // Another run may make or swap the target meanwhile: try again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int code = 0;
        if (!isFolderOrMissing(target, code)) return errorOf(code);
        if (code == ENOENT) {
            if (::rename(fresh.c_str(), target.c_str()) == 0) return std::nullopt;
            if (errno == EEXIST || errno == ENOTEMPTY) continue;
            return lastSystemError();
        }
#ifdef RENAME_EXCHANGE
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            leftover = fresh;  // the old folder, under the new one's name
            return std::nullopt;
        }
        if (errno == ENOENT) continue;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return lastSystemError();
#endif
        return moveAsideAndIn(fresh, target, leftover);
    }
    return errorOf(EBUSY);
}

Refusal removeTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) return errorOf(error.value());
    return std::nullopt;
}

Refusal takeFolderBack(const std::string& fresh, const std::string& target,
                       const std::string& leftover) {
#ifdef RENAME_EXCHANGE
    if (leftover == fresh) {
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
            return lastSystemError();
        return std::nullopt;
    }
#endif
    if (::rename(target.c_str(), fresh.c_str()) != 0) return lastSystemError();
    if (::rename(leftover.c_str(), target.c_str()) != 0) return lastSystemError();
    return std::nullopt;
}

}  // namespace cartolux::output

namespace cartolux {

std::optional<SystemError> makeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return SystemError{error.value(), error.message()};
    return std::nullopt;
}

}  // namespace cartolux
