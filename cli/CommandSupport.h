#pragma once

// What the commands share: opening the export with its messages, and reading
// the DMap and map options against the export's lists.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "quest/NumberList.h"
#include "quest/QuestListing.h"

namespace cartolux::cli {

// "cartolux-cli grid: ", the start of every message of a command.
std::string messageStart(std::string_view command);

// Whether `read` failed; its error is then printed as one of `command`'s
// usage errors.
template <typename T>
bool failsAsUsage(const Checked<T>& read, std::string_view command, std::ostream& err) {
    if (read.value) return false;
    err << messageStart(command) << read.error << '\n';
    return true;
}

// "cartolux-cli render: cannot write PATH: CAUSE", the message of every
// output failure.
std::string cannotWrite(std::string_view command, const std::string& path, const Failure& failure);
std::string cannotWrite(std::string_view command, const std::string& path,
                        const SystemError& error);

// The exit code of a failed comparison of two versions (compare/): a usage
// error, an export that changed, or pictures that could not be drawn.
int compareExitCode(const Failure& failure);

// Opens the export at `path` (cli/QuestOpening.cpp). The newer-version
// warning goes to `err`, every line of it after the program's name, unless
// `quiet`, and the open goes on; a refused or failed open is reported on
// `err` and gives false. A pipe or device is refused before it is opened, and
// a file that plainly is not an export (a picture, an archive, text, a
// header no export has) is named as such in place of the version texts.
bool openQuest(QuestExport& quest, std::string_view command, const std::string& path,
               std::ostream& err, bool quiet = false);

// A number option (--dmap, --map, ...) read from its text in `form`, or the error.
Checked<std::uint64_t> readNumberOption(std::string_view option, const std::string& text,
                                        NumberForm form);

// `number` when it is a listed DMap, else the error naming it.
Checked<int> listedDMap(const QuestExport& quest, std::uint64_t number);
// The error for a level palette that the palette list does not hold.
std::string paletteNotListed(const QuestExport& quest, std::uint64_t number);
// `number` when it lies within 1 to mapCount, else the error naming it.
Checked<int> mapInRange(const QuestExport& quest, std::uint64_t number);

}  // namespace cartolux::cli
