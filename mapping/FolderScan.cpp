/*
 * Lists a folder tree with an explicit stack instead of recursion, and tests whether a file lies
 * inside a folder. Scanning asks the installed faults, then the system, for each folder, and the
 * first refusal ends it with a failure, dropping the entries gathered so far.
 */
#include "mapping/FolderScan.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "mapping/NativePath.h"
#include "mapping/OutputFilePlatform.h"

namespace cartolux {

namespace {

namespace fs = std::filesystem;

// Not owned: the object set here must outlive the scans that may still read it.
std::atomic<const ScanFaults*> scanFaults{nullptr};

// The error is not looked at: a failed status matches none of the tests and falls through to
// Other.
EntryKind kindOf(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status)) return EntryKind::Link;
    if (fs::is_directory(status)) return EntryKind::Folder;
    if (fs::is_regular_file(status)) return EntryKind::File;
    return EntryKind::Other;
}

Failure unlisted(const std::string& folder, const SystemError& error) {
    return {FailureKind::OpenFailed, folder, error.code, error.text};
}

}  // namespace

EntryKind entryKindOf(const std::string& path) { return kindOf(nativePath(path)); }

const ScanFaults* setScanFaults(const ScanFaults* faults) { return scanFaults.exchange(faults); }

Result<std::vector<ScannedEntry>> scanFolder(const std::string& root) {
    std::vector<ScannedEntry> entries;
    // Folders still to list: their paths relative to the root ("" the root).
    std::vector<std::string> pending{""};
    const fs::path base = nativePath(root);
    while (!pending.empty()) {
        const std::string relative = pending.back();
        pending.pop_back();
        const fs::path folder = relative.empty() ? base : base / nativePath(relative);
        const std::string shown = nativeText(folder);
        if (const ScanFaults* faults = scanFaults.load())
            if (auto refused = faults->faultAt(shown)) return unlisted(shown, *refused);
        SystemError error{};
        const auto names = output::namesIn(folder, &error);
        if (!names) return unlisted(shown, error);
        for (const std::string& name : *names) {
            ScannedEntry entry{relative.empty() ? name : relative + "/" + name,
                               kindOf(folder / nativePath(name))};
            // Queued before the move below empties `entry`: an empty name would stand for the root
            // again. Links are not queued, so a link cycle cannot trap the scan.
            if (entry.kind == EntryKind::Folder) pending.push_back(entry.relative);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

bool folderHolds(const std::string& folder, const std::string& path) {
    std::error_code error;
    const fs::path place = nativePath(folder);
    if (!fs::is_directory(place, error)) return false;
    // Resolves links in the part that exists, so `path` itself may still be missing.
    fs::path file = fs::weakly_canonical(nativePath(path), error);
    if (error) file = fs::absolute(nativePath(path), error).lexically_normal();
    // Starts at the parent: for /a/b/c.txt it tries /a/b, then /a, then /.
    for (fs::path above = file.parent_path(); !above.empty(); above = above.parent_path()) {
        if (fs::equivalent(above, place, error)) return true;
        // A root is its own parent, so without this the loop would not end.
        if (above == above.root_path()) break;
    }
    return false;
}

}  // namespace cartolux
