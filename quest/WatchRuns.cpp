/*
 * Sums up a run in one line by comparing the pictures it wrote with those of an earlier run.
 * readRunLines picks the written paths out of the run's text and digests what stands at each path
 * at that moment, so it must be called after the run has written them and before another
 * overwrites them. No state is kept here: the caller holds on to the pictures map and passes it to
 * runLine as before.
 */
#include "quest/WatchRuns.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "mapping/NativePath.h"

namespace cartolux {

namespace {

constexpr std::size_t kNamesListed = 5;

constexpr std::uint64_t kDigestStart = 14695981039346656037ull;  // FNV-1a

// The hash carries on from call to call, so names and files can feed one digest. The unsigned cast
// keeps bytes above 0x7F from being sign-extended into the upper bits.
void digestBytes(std::uint64_t& hash, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
}

void digestFile(std::uint64_t& hash, const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    char buffer[1 << 16];
    // The final short read fails yet still leaves bytes to digest: 70000 bytes come as 65536 and
    // then 4464. A file that cannot be opened adds nothing.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        digestBytes(hash, buffer, static_cast<std::size_t>(file.gcount()));
        if (!file) break;
    }
}

// A file's bytes, or a folder's (an atlas's tiles of one picture): each of
// its files' names and bytes in the names' order.
std::uint64_t digestOf(const std::string& path) {
    namespace fs = std::filesystem;
    std::uint64_t hash = kDigestStart;
    const fs::path root = nativePath(path);
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        digestFile(hash, root);
        return hash;
    }
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file(error))
            names.push_back(it->path().lexically_relative(root).generic_string());
    // Directory iteration has no fixed order, so without sorting an unchanged folder could get a
    // new digest.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // The extra byte is the name's closing zero, which marks where the name ends and the
        // file's bytes begin.
        digestBytes(hash, name.c_str(), name.size() + 1);
        digestFile(hash, root / fs::path(name));
    }
    return hash;
}

// The file a line names as written; empty for another line.
std::string writtenFile(const std::string& line) {
    for (const std::string ending : {" successfully written.", " written"})
        if (line.size() > ending.size() &&
            line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
            return line.substr(0, line.size() - ending.size());
    return {};
}

std::string fileName(const std::string& path) { return nativeText(nativePath(path).filename()); }

std::string changesText(const RunLines& run, const WrittenPictures& before) {
    std::vector<std::string> changed;
    for (const auto& [path, digest] : run.pictures) {
        // A path the earlier run did not write counts as changed; one that only the earlier run
        // wrote goes unmentioned.
        const auto earlier = before.find(path);
        if (earlier == before.end() || earlier->second != digest) changed.push_back(path);
    }
    const std::size_t count = run.pictures.size();
    if (count == 1) return changed.empty() ? "the picture is as before" : "the picture changed";
    if (changed.empty()) return "no picture changed";
    std::string text = std::to_string(changed.size()) + " of " + std::to_string(count) +
                       (count == 1 ? " picture" : " pictures") + " changed (";
    for (std::size_t i = 0; i < changed.size() && i < kNamesListed; ++i)
        text += (i ? ", " : "") + fileName(changed[i]);
    if (changed.size() > kNamesListed)
        text += " and " + std::to_string(changed.size() - kNamesListed) + " more";
    return text + ")";
}

}  // namespace

RunLines readRunLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    RunLines run;
    if (lines.empty()) return run;
    run.last = lines.back();
    // The last line is left out unless it stands alone: of three lines the first two are searched,
    // of one line that one.
    const std::size_t named = lines.size() == 1 ? 1 : lines.size() - 1;
    for (std::size_t i = 0; i < named; ++i)
        if (const std::string file = writtenFile(lines[i]); !file.empty())
            run.pictures[file] = digestOf(file);
    return run;
}

std::string runLine(const std::string& time, const RunLines& run, const WrittenPictures& before,
                    bool first) {
    std::string last = run.last;
    // Otherwise a last line ending in a full stop would run straight into the colon added below.
    if (!last.empty() && last.back() == '.') last.pop_back();
    std::string line = time + " " + last;
    if (!first && !run.pictures.empty()) line += ": " + changesText(run, before);
    return line;
}

std::string timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The two calls take their arguments in opposite order.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace cartolux
