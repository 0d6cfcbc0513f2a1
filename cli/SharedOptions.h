#pragma once

// The options that several commands take, declared and read in one place:
// the export, the DMap or map, the layers, the scale, the jobs, --quiet and
// --optimize. Each command adds its own texts where its help says more.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/Commands.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace cartolux::cli {

// --- declared ---------------------------------------------------------------

// An option whose absence matters: the text is kept only when it is given.
CLI::Option* addOptionalText(CLI::App& command, const std::string& name,
                             std::optional<std::string>& target, const std::string& description,
                             const std::string& typeName);
void addQuestPath(CLI::App& command, std::string& path,
                  const std::string& description = "The quest export (.qsu) to read",
                  const std::string& typeName = "QUEST.qsu");
// --dmap and --map, with the command's own texts; `exclusive`: not both.
void addSelection(CLI::App& command, std::optional<std::string>& dmap,
                  std::optional<std::string>& map, const std::string& dmapText,
                  const std::string& mapText, bool exclusive);
void addLayers(CLI::App& command, std::string& layers);
void addScale(CLI::App& command, std::string& scale);
void addOptimize(CLI::App& command, bool& optimize);
void addJobs(CLI::App& command, std::optional<std::string>& jobs, const std::string& description);
// -q, --quiet, and what the command prints without it.
void addQuiet(CLI::App& command, bool& quiet, const std::string& byDefault);
// info and grid: --json and --quiet.
void addPrinting(CLI::App& command, PrintingOptions& options, const std::string& jsonText);

// --- read -------------------------------------------------------------------

// --dmap and --map as numbers, before the export is opened.
struct Selection {
    std::optional<std::uint64_t> dmap;
    std::optional<std::uint64_t> map;
};
Checked<Selection> readSelection(const std::optional<std::string>& dmap,
                                 const std::optional<std::string>& map);
// --layers: a list of 1 to 6, all or none.
Checked<std::array<bool, 6>> readLayers(const std::string& text);
Checked<int> readScale(const std::string& text);
// --jobs: none when not given, so that the runner chooses.
Checked<std::optional<int>> readJobs(const std::optional<std::string>& text);

}  // namespace cartolux::cli
