/*
 * Declares the options that commands have in common and turns their texts into values. The add
 * functions bind the caller's variables to the CLI11 parser by reference, so these must live until
 * parsing is over; the read functions run afterwards. Numbers are taken as text first, so that
 * their errors are worded here, with the option and what was typed, and not by the parser.
 */
#include "cli/SharedOptions.h"

#include <CLI/CLI.hpp>

#include "cli/CommandSupport.h"
#include "quest/NumberList.h"

namespace cartolux::cli {

namespace {

// Must not exceed the size of the array in readLayers, which a higher layer number would overrun.
constexpr int kLayerCount = 6;
constexpr int kMaxJobs = 1024;

}  // namespace

// The callback runs only when the option is given, so an empty optional means not typed, which
// differs from an empty text. The returned option lets the caller add rules, as addSelection does.
CLI::Option* addOptionalText(CLI::App& command, const std::string& name,
                             std::optional<std::string>& target, const std::string& description,
                             const std::string& typeName) {
    return command
        .add_option_function<std::string>(
            name, [&target](const std::string& text) { target = text; }, description)
        ->type_name(typeName);
}

void addQuestPath(CLI::App& command, std::string& path, const std::string& description,
                  const std::string& typeName) {
    command.add_option("quest", path, description)->type_name(typeName)->required();
}

void addSelection(CLI::App& command, std::optional<std::string>& dmap,
                  std::optional<std::string>& map, const std::string& dmapText,
                  const std::string& mapText, bool exclusive) {
    CLI::Option* dmapOption = addOptionalText(command, "--dmap", dmap, dmapText, "N");
    CLI::Option* mapOption = addOptionalText(command, "--map", map, mapText, "N");
    if (exclusive) mapOption->excludes(dmapOption);
}

void addLayers(CLI::App& command, std::string& layers) {
    command
        .add_option("--layers", layers,
                    "Overlay layers to draw: a list such as 1,2,5 or 1-6, or all, or none "
                    "(default: all)")
        ->type_name("LIST");
}

void addScale(CLI::App& command, std::string& scale) {
    command
        .add_option("--scale", scale,
                    "Draw every pixel as an N x N block, 1 to 8, no smoothing (default: 1)")
        ->type_name("N");
}

void addOptimize(CLI::App& command, bool& optimize) {
    command.add_flag("--optimize", optimize,
                     "Make the PNG pictures as small as this program can, at several times the "
                     "time (default: off)");
}

void addJobs(CLI::App& command, std::optional<std::string>& jobs, const std::string& description) {
    addOptionalText(command, "-j,--jobs", jobs, description, "N");
}

// `byDefault` only words the help; the starting value is whatever the caller's variable holds.
void addQuiet(CLI::App& command, bool& quiet, const std::string& byDefault) {
    command.add_flag(
        "-q,--quiet", quiet,
        "Print nothing but errors: no warnings, no progress (default: " + byDefault + ")");
}

void addPrinting(CLI::App& command, PrintingOptions& options, const std::string& jsonText) {
    command.add_flag("--json", options.json, jsonText);
    addQuiet(command, options.quiet, "off");
}

// The two numbers are read in different forms: 10 is sixteen for --dmap, in hexadecimal as the
// program shows it, but ten for --map. Whether the export has them is not checked here.
Checked<Selection> readSelection(const std::optional<std::string>& dmap,
                                 const std::optional<std::string>& map) {
    Selection selection;
    if (dmap) {
        auto number = readNumberOption("--dmap", *dmap, NumberForm::Shown);
        if (!number.value) return {std::nullopt, number.error};
        selection.dmap = number.value;
    }
    if (map) {
        auto number = readNumberOption("--map", *map, NumberForm::Decimal);
        if (!number.value) return {std::nullopt, number.error};
        selection.map = number.value;
    }
    return {selection, {}};
}

Checked<std::array<bool, 6>> readLayers(const std::string& text) {
    const NumberListResult list = parseNumberList(text, 1, kLayerCount);
    if (!list.ok()) return {std::nullopt, "--layers '" + text + "': " + list.error};
    std::array<bool, 6> layers{};
    // Layers are numbered from 1 and the array from 0: the list 1,2,5 sets the entries 0, 1 and 4.
    for (const int k : list.numbers) layers[static_cast<std::size_t>(k - 1)] = true;
    return {layers, {}};
}

// The range is tested on the 64-bit number, before the cast, so a huge scale is refused instead of
// wrapping into a valid one.
Checked<int> readScale(const std::string& text) {
    const auto number = parseNumber(text);
    if (!number || *number < static_cast<std::uint64_t>(kMinScale) ||
        *number > static_cast<std::uint64_t>(kMaxScale))
        return {std::nullopt, "--scale '" + text + "': give a whole number from " +
                                  std::to_string(kMinScale) + " to " + std::to_string(kMaxScale)};
    return {static_cast<int>(*number), {}};
}

Checked<std::optional<int>> readJobs(const std::optional<std::string>& text) {
    Checked<std::optional<int>> read;
    // The outer optional says the reading succeeded, the inner one that a number was given.
    // Without this line a missing --jobs would look like an error to callers that test `value`.
    read.value.emplace();
    if (!text) return read;
    const auto jobs = parseNumber(*text);
    if (!jobs || *jobs < 1 || *jobs > static_cast<std::uint64_t>(kMaxJobs))
        return {std::nullopt, "--jobs '" + *text + "': give a whole number from 1 to " +
                                  std::to_string(kMaxJobs)};
    *read.value = static_cast<int>(*jobs);
    return read;
}

}  // namespace cartolux::cli
