/*
 * Decides whether a folder holds nothing but an earlier atlas, and makes the texts of the marker
 * and of generation.js without writing either. The lines that atlasMarker builds are what
 * listedFiles reads back and foreignEntryIn checks the scanned entries against, so both sides must
 * keep to one form: relative paths, with a folder's ending in '/'. atlasGeneration reads the files
 * from the disk, so they must be complete before it is called.
 */
#include "atlas/AtlasFolder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "mapping/FolderScan.h"
#include "mapping/NativePath.h"

namespace cartolux {

namespace {

namespace fs = std::filesystem;

std::set<std::string> listedFiles(const fs::path& folder) {
    std::set<std::string> files;
    std::error_code error;
    // symlink_status does not follow links, so a marker that is a link counts as none. The empty
    // set then makes every entry of the folder foreign.
    if (!fs::is_regular_file(fs::symlink_status(folder / kAtlasMarker, error))) return files;
    std::ifstream marker(folder / kAtlasMarker, std::ios::binary);
    for (std::string line; std::getline(marker, line);)
        if (!line.empty()) files.insert(line);
    // The marker need not list itself, but must not be taken for a foreign file.
    files.insert(kAtlasMarker);
    return files;
}

// True when a listed file lies in the folder `relative`.
bool holdsListed(const std::set<std::string>& listed, const std::string& relative) {
    // In sorted order the first name not below the prefix has it if any name does. The slash keeps
    // "old" from matching "older/a".
    const std::string prefix = relative + "/";
    const auto next = listed.lower_bound(prefix);
    return next != listed.end() && next->rfind(prefix, 0) == 0;
}

// FNV-1a, 64 bits: enough to tell one run's atlas from the next.
constexpr std::uint64_t kHashStart = 14695981039346656037ull;
constexpr std::uint64_t kHashPrime = 1099511628211ull;

// Carries the state on in `hash`, so a file read in pieces gives the same result as one read
// whole.
void hashBytes(std::uint64_t& hash, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= kHashPrime;
    }
}

}  // namespace

namespace {

// atlasGeneration appends this line and unwatchedGeneration looks for it byte for byte, so both
// must use this constant.
constexpr const char* kWatchedLine = "window.cartoluxWatched = true;\n";

}  // namespace

std::string atlasGeneration(const std::string& folder, const std::vector<std::string>& files,
                            bool watched) {
    std::uint64_t hash = kHashStart;
    const fs::path root = nativePath(folder);
    // The set sorts the names and drops repeats, so the order of `files` does not change the
    // token.
    for (const std::string& file : std::set<std::string>(files.begin(), files.end())) {
        // The extra byte is the terminating null, which parts the name from the content after it.
        hashBytes(hash, file.c_str(), file.size() + 1);
        if (file.empty() || file.back() == '/') continue;
        std::ifstream in(root / nativePath(file), std::ios::binary);
        char buffer[1 << 16];
        // The last, short read fails but still delivers bytes, so gcount has to be tested as well.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            hashBytes(hash, buffer, static_cast<std::size_t>(in.gcount()));
    }
    char token[17];
    std::snprintf(token, sizeof token, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(
               "// Which atlas this is, written last by cartolux-cli atlas: the page\n"
               "// polls it and reloads its pictures when it changes.\n"
               "window.cartoluxGeneration = \"") +
           token + "\";\n" + (watched ? kWatchedLine : "");
}

std::string unwatchedGeneration(const std::string& text) {
    const std::string watched = kWatchedLine;
    const std::size_t at = text.find(watched);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + text.substr(at + watched.size());
}

Result<std::string> foreignEntryIn(const std::string& folder) {
    const fs::path root = nativePath(folder);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(root, error);
    // A missing folder can set `error` too, yet is a valid answer.
    if (error && status.type() != fs::file_type::not_found)
        return Failure{FailureKind::OpenFailed, folder, error.value(), error.message()};
    if (!fs::exists(status)) return std::string();
    if (!fs::is_directory(status)) return folder;
    const std::set<std::string> listed = listedFiles(root);
    const Result<std::vector<ScannedEntry>> entries = scanFolder(folder);
    if (!entries) return entries.failure();
    for (const ScannedEntry& entry : *entries) {
        // A folder is the atlas's own if it is listed itself or a listed file lies in it; a link
        // is neither kind and so is foreign.
        const bool ours =
            entry.kind == EntryKind::Folder
                ? listed.count(entry.relative + "/") != 0 || holdsListed(listed, entry.relative)
                : entry.kind == EntryKind::File && listed.count(entry.relative) != 0;
        if (!ours) return nativeText(root / nativePath(entry.relative));
    }
    return std::string();
}

std::string atlasMarker(const std::vector<std::string>& files) {
    std::set<std::string> lines;
    for (const std::string& file : files) {
        // "a/b/c.png" adds "a/" and "a/b/" as well; the set keeps a folder shared by many files to
        // one line.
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

}  // namespace cartolux
