/*
 * Tells which entries of an atlas folder the atlas wrote itself, so that a caller can avoid
 * replacing somebody else's files. atlasMarker makes the text of a marker file that lists the
 * written files and their folders, and foreignEntryIn reads that list back and compares the folder
 * with it. Both use relative paths with forward slashes, and a folder's line ends in a slash.
 */
#include "cli/AtlasFolder.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "mapping/NativePath.h"

namespace cartolux::cli {

namespace {

namespace fs = std::filesystem;

// Without a regular marker file the set is empty, so every entry found counts as foreign.
std::set<std::string> listedFiles(const fs::path& folder) {
    std::set<std::string> files;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(folder / kAtlasMarker, error))) return files;
    std::ifstream marker(folder / kAtlasMarker, std::ios::binary);
    for (std::string line; std::getline(marker, line);)
        if (!line.empty()) files.insert(line);
    files.insert(kAtlasMarker);
    return files;
}

// True when a listed file lies in the folder `relative`.
bool holdsListed(const std::set<std::string>& listed, const std::string& relative) {
    // The slash keeps "tiles" from matching "tiles-old/a.png". In the sorted set the first name
    // not below the prefix is the only one that needs a look.
    const std::string prefix = relative + "/";
    const auto next = listed.lower_bound(prefix);
    return next != listed.end() && next->rfind(prefix, 0) == 0;
}

}  // namespace

std::string foreignEntryIn(const std::string& folder) {
    const fs::path root = nativePath(folder);
    std::error_code error;
    // The link itself is examined, so a link to a folder is reported as foreign and not walked.
    const fs::file_status status = fs::symlink_status(root, error);
    if (!fs::exists(status)) return {};
    if (!fs::is_directory(status)) return folder;
    const std::set<std::string> listed = listedFiles(root);
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        const std::string relative = genericText(it->path().lexically_relative(root));
        const fs::file_status entry = it->symlink_status(error);
        const bool ours = fs::is_directory(entry)
                              ? listed.count(relative + "/") != 0 || holdsListed(listed, relative)
                              : fs::is_regular_file(entry) && listed.count(relative) != 0;
        if (!ours) return nativeText(root / nativePath(relative));
    }
    return {};
}

// For "tiles/0/a.png" the lines are "tiles/", "tiles/0/" and "tiles/0/a.png"; the set drops
// repeated folders.
std::string atlasMarker(const std::vector<std::string>& files) {
    std::set<std::string> lines;
    for (const std::string& file : files) {
        lines.insert(file);
        // Its folders too, so that one the atlas made stays its own while empty.
        for (std::size_t slash = file.find('/'); slash != std::string::npos;
             slash = file.find('/', slash + 1))
            lines.insert(file.substr(0, slash + 1));
    }
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

}  // namespace cartolux::cli
