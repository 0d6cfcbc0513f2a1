#pragma once

// What the commands share: opening the export with its messages, and reading
// the DMap and map options against the export's lists.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/Commands.h"

namespace cartolux::cli {

// "cartolux-cli grid: ", the start of every message of a command.
std::string messageStart(std::string_view command);

// "10 (0x0A)": a number as the user may have typed it in either form.
std::string bothForms(std::uint64_t number);

// Opens the export at `path`. The newer-version warning goes to `err` and the
// open goes on; a refused or failed open is reported on `err` and gives false.
bool openQuest(QuestExport& quest, std::string_view command, const std::string& path,
               std::ostream& err);

// A number option (--dmap, --map, ...) read from its text, or the error.
Checked<std::uint64_t> readNumberOption(std::string_view option, const std::string& text);

// The DMap list's first entry, as the window selects it after an open; none
// when no DMap is listed.
std::optional<int> firstListedDMap(const QuestExport& quest);
// `number` when it is a listed DMap, else the error naming it.
Checked<int> listedDMap(const QuestExport& quest, std::uint64_t number);
// `number` when it lies within 1 to mapCount, else the error naming it.
Checked<int> mapInRange(const QuestExport& quest, std::uint64_t number);

// A label's bytes, taken as Latin-1, as a quoted JSON string in UTF-8 (and so
// also a JavaScript string literal).
std::string jsonString(std::string_view latin1);

}  // namespace cartolux::cli
