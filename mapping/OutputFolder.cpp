#include "mapping/OutputFolder.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "mapping/FolderScan.h"
#include "mapping/NativePath.h"
#include "mapping/OutputFilePlatform.h"

namespace cartolux {

namespace {

namespace fs = std::filesystem;

// None when nothing of it is left, else why. Again when what it was
// removing went under its feet (an interrupt's removal of the same folder).
std::optional<SystemError> removeTree(const std::string& path) {
    output::Refusal refused;
    std::error_code ignored;
    for (int pass = 0; pass < 5; ++pass) {
        refused = output::removeTree(path);
        if (!fs::exists(fs::symlink_status(nativePath(path), ignored))) return std::nullopt;
    }
    if (refused) return refused;
    return SystemError{ENOTEMPTY, systemErrorText(ENOTEMPTY)};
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

// "Permission denied: atlas/pictures cannot be removed (permission denied),
// so the folder is left as it was": the system's words, then the entry.
SystemError unremovable(const std::string& entry, const SystemError& error) {
    std::string cause = error.text;
    while (!cause.empty() && (cause.back() == '.' || cause.back() == ' ')) cause.pop_back();
    if (!cause.empty())
        cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return {error.code, error.text + ": " + entry + " cannot be removed (" + cause +
                            "), so the folder is left as it was"};
}

// The old folder is removed once the new one is in place: one the system
// will not let be removed whole is refused before anything is built, rather
// than left hidden beside its replacement.
std::optional<SystemError> removalRefusal(const std::string& place) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(nativePath(place), error))) return std::nullopt;
    if (auto refused = output::removalRefusal(place, true)) return unremovable(place, *refused);
    const Result<std::vector<ScannedEntry>> entries = scanFolder(place);
    if (!entries)
        return unremovable(entries.failure().path,
                           {entries.failure().systemCode.value_or(0), entries.failure().text});
    for (const ScannedEntry& entry : *entries) {
        const std::string path = nativeText(nativePath(place) / nativePath(entry.relative));
        if (auto refused = output::removalRefusal(path, entry.kind == EntryKind::Folder))
            return unremovable(path, *refused);
    }
    return std::nullopt;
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
        if (fs::is_directory(fs::symlink_status(stale, kind))) removeTree(nativeText(stale));
    }
    if (auto refused = removalRefusal(place_))
        return outputFailure(FailureKind::CreateFailed, target_, *refused);
    const std::string path = output::newTemporaryName(place);
    const auto hold = holdTemporaries();
    entry_ = listTemporary(path, TemporaryKind::Folder);
    if (auto refused = output::makeNewFolder(path)) {
        entry_.forget();
        return outputFailure(FailureKind::CreateFailed, target_, *refused);
    }
    lock_ = std::make_shared<output::TemporaryLock>(output::TemporaryLock::take(path, true));
    path_ = path;
    return {};
}

Outcome OutputFolder::finish(const OldFolderCheck& check) {
    if (path_.empty()) return outputFailure(FailureKind::Usage, target_, {0, "no folder is open"});
    std::string leftover;
    TemporaryEntry old;
    {
        const auto hold = holdTemporaries();
        lock_.reset();  // Windows moves no folder a handle holds
        if (auto refused = output::putFolderInPlace(path_, place_, leftover)) {
            const Failure failure = outputFailure(FailureKind::FinishFailed, target_, *refused);
            discard();
            return failure;
        }
        if (!leftover.empty() && check) {
            if (const std::string kept = check(leftover); !kept.empty()) {
                const Failure failure = keptFailure(leftover, kept);
                if (auto refused = output::takeFolderBack(path_, place_, leftover))
                    return outputFailure(FailureKind::FinishFailed, target_, *refused);
                discard();
                return failure;
            }
        }
        // The new folder is in place: what is left to remove is the old one.
        entry_.forget();
        if (!leftover.empty()) old = listTemporary(leftover, TemporaryKind::Folder);
    }
    path_.clear();
    leftoverFailure_.reset();
    if (leftover.empty()) return {};
    // Held while removing, so that an interrupt waits for the removal under
    // way rather than racing it over the same entries and leaving some.
    const auto hold = holdTemporaries();
    if (const auto left = removeTree(leftover))
        leftoverFailure_ = outputFailure(FailureKind::FinishFailed, leftover, *left);
    return {};
}

Failure OutputFolder::keptFailure(const std::string& old, const std::string& kept) const {
    const fs::path relative = nativePath(kept).lexically_relative(nativePath(old));
    const std::string shown =
        relative.empty() ? target_ : nativeText(nativePath(place_) / relative);
    return {FailureKind::FinishFailed, target_, std::nullopt,
            shown + " was put there while the new folder was built; the folder is left as it was"};
}

void OutputFolder::discard() {
    if (path_.empty()) return;
    lock_.reset();
    removeTree(path_);
    entry_.forget();
    path_.clear();
}

}  // namespace cartolux
