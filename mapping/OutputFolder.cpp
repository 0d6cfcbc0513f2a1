/*
 * Builds the replacement for a whole folder beside it. create() clears stale temporary folders and
 * makes an empty new one, finish() moves that into the target's place and deletes the old folder,
 * and discard() deletes it unused. A non-empty path_ marks an open folder, while entry_ keeps it
 * listed for removal on an interrupt.
 */
#include "mapping/OutputFolder.h"

#include <filesystem>
#include <system_error>

#include "mapping/NativePath.h"
#include "mapping/OutputFilePlatform.h"

namespace cartolux {

namespace {

namespace fs = std::filesystem;

void removeTree(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(nativePath(path), ignored);
}

// "atlas/" and "atlas" name the same folder; its new folder lies beside
// it, not in it.
std::string withoutFinalSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    // A path ending in a dot part has no last name to put a sibling beside. In /work, "maps/."
    // becomes "/work/maps/", and the second loop cuts that to "/work/maps".
    if (path == "." || path == ".." || (path.size() > 1 && path.ends_with("/.")) ||
        path.ends_with("/.."))
        path = nativeText(fs::absolute(nativePath(path)).lexically_normal());
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

Outcome OutputFolder::create(const std::string& target) {
    discard();
    target_ = target;
    place_ = withoutFinalSeparators(target);
    if (place_.empty())
        return outputFailure(FailureKind::CreateFailed, target_, output::noNameError());
    if (auto refused = refusedDeviceName(place_))
        return outputFailure(FailureKind::CreateFailed, target_, *refused);
    const fs::path place = nativePath(place_);
    for (const fs::path& stale : output::staleTemporaries(place)) {
        std::error_code kind;
        // symlink_status does not follow links, so a link to a folder is left alone.
        if (fs::is_directory(fs::symlink_status(stale, kind))) removeTree(nativeText(stale));
    }
    const std::string path = output::newTemporaryName(place);
    const auto hold = holdTemporaries();
    entry_ = listTemporary(path, TemporaryKind::Folder);
    if (auto refused = output::makeNewFolder(path)) {
        entry_.forget();
        return outputFailure(FailureKind::CreateFailed, target_, *refused);
    }
    // Set only on success: after a failed create(), finish() reports misuse and discard() does
    // nothing.
    path_ = path;
    return {};
}

Outcome OutputFolder::finish() {
    if (path_.empty()) return outputFailure(FailureKind::Usage, target_, {0, "no folder is open"});
    std::string leftover;
    // Declared outside the hold's block, so the old folder stays listed until removeTree() below
    // has run.
    TemporaryEntry old;
    {
        const auto hold = holdTemporaries();
        if (auto refused = output::putFolderInPlace(path_, place_, leftover)) {
            const Failure failure = outputFailure(FailureKind::FinishFailed, target_, *refused);
            discard();
            return failure;
        }
        // The new folder is in place: what is left to remove is the old one.
        entry_.forget();
        if (!leftover.empty()) old = listTemporary(leftover, TemporaryKind::Folder);
    }
    path_.clear();
    if (!leftover.empty()) removeTree(leftover);
    return {};
}

void OutputFolder::discard() {
    if (path_.empty()) return;
    removeTree(path_);
    entry_.forget();
    path_.clear();
}

}  // namespace cartolux
