#pragma once

// What a watched run (quest/ExportSaves.h) says of itself: one line, the
// time and the run's own last line, and which of the pictures it wrote
// changed since the run before.

#include <cstdint>
#include <map>
#include <string>

namespace cartolux {

// The pictures a run wrote, by path, each with a digest of its bytes.
using WrittenPictures = std::map<std::string, std::uint64_t>;

struct RunLines {
    std::string last;          // the run's last line, without its end
    WrittenPictures pictures;  // every file its lines say it wrote, but the last line's
};

// The run's lines read: "PATH written" and "PATH successfully written."
// name files; each one's bytes are read for its digest.
RunLines readRunLines(const std::string& text);

// "14:03:27 pictures/index.html written: 2 of 7 pictures changed
// (00-Greenvale.png, map-001.png)": `time` and the run's last line, and
// what changed since `before` (nothing said for the first run, `first`).
std::string runLine(const std::string& time, const RunLines& run, const WrittenPictures& before,
                    bool first);

// The local time of day, "14:03:27".
std::string timeOfDay();

}  // namespace cartolux
