#include "cli/CommandSupport.h"

#include <cstdio>

#include "cli/NumberList.h"

namespace cartolux::cli {

std::string messageStart(std::string_view command) {
    return "cartolux-cli " + std::string(command) + ": ";
}

std::string bothForms(std::uint64_t number) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%02llX", static_cast<unsigned long long>(number));
    return std::to_string(number) + " (" + hex + ")";
}

bool openQuest(QuestExport& quest, std::string_view command, const std::string& path,
               std::ostream& err) {
    const OpenResult result = quest.open(path);
    if (result.newerVersion)
        err << messageStart(command) << "warning: " << path << ": " << kNewerText << '\n';
    if (result.accepted()) return true;
    err << messageStart(command) << "cannot open " << path << ": " << openFailureText(result)
        << '\n';
    return false;
}

Checked<std::uint64_t> readNumberOption(std::string_view option, const std::string& text) {
    if (const auto number = parseNumber(text)) return {*number, {}};
    return {std::nullopt, std::string(option) + " '" + text +
                              "': not a number (give decimal digits or 0x and hexadecimal digits)"};
}

std::optional<int> firstListedDMap(const QuestExport& quest) {
    const auto list = dmapList(quest);
    if (list.empty()) return std::nullopt;
    return list.front().data;
}

Checked<int> listedDMap(const QuestExport& quest, std::uint64_t number) {
    for (const ListEntry& entry : dmapList(quest))
        if (static_cast<std::uint64_t>(entry.data) == number) return {entry.data, {}};
    return {std::nullopt, "--dmap: DMap " + bothForms(number) + " is not listed"};
}

Checked<int> mapInRange(const QuestExport& quest, std::uint64_t number) {
    if (number >= 1 && number <= quest.mapCount()) return {static_cast<int>(number), {}};
    if (quest.mapCount() == 0)
        return {std::nullopt,
                "--map: map " + std::to_string(number) + " does not exist: the export has no maps"};
    return {std::nullopt, "--map: map " + std::to_string(number) + " is outside 1 to " +
                              std::to_string(quest.mapCount())};
}

std::string jsonString(std::string_view latin1) {
    std::string text = "\"";
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            text += escaped;
        } else if (byte >= 0x80) {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            text += c;
        }
    }
    return text + '"';
}

}  // namespace cartolux::cli
