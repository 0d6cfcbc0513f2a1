/*
 * Builds the error texts and checked values that the commands share, and prints nothing itself. An
 * option reader returns a Checked: the value with an empty error, or no value with a text that
 * opens with the option's name. That text has no program prefix, because failsAsUsage puts
 * messageStart in front when it prints; added here too, it would appear twice.
 */
#include "cli/CommandSupport.h"

#include "quest/NumberList.h"

namespace cartolux::cli {

std::string messageStart(std::string_view command) {
    return "cartolux-cli " + std::string(command) + ": ";
}

std::string cannotWrite(std::string_view command, const std::string& path, const Failure& failure) {
    return cannotWrite(command, path, SystemError{failure.systemCode.value_or(0), failure.text});
}

std::string cannotWrite(std::string_view command, const std::string& path,
                        const SystemError& error) {
    return messageStart(command) + "cannot write " + path + ": " + plainCause(error);
}

int compareExitCode(const Failure& failure) {
    // A kind other than Usage and ExportChanged counts as an output failure, so a new FailureKind
    // gives 4 until it gets a test here.
    if (failure.kind == FailureKind::Usage) return kExitUsage;
    return failure.kind == FailureKind::ExportChanged ? kExitExport : kExitOutput;
}

Checked<std::uint64_t> readNumberOption(std::string_view option, const std::string& text,
                                        NumberForm form) {
    if (const auto number = parseNumber(text, form)) return {*number, {}};
    return {std::nullopt,
            std::string(option) + " '" + text + "': not a number (" + numberFormHint(form) + ")"};
}

Checked<int> listedDMap(const QuestExport& quest, std::uint64_t number) {
    // The test comes before the cast, which would narrow a large number to one that may be listed:
    // 4294967297 would become 1.
    if (isListedDMap(quest, number)) return {static_cast<int>(number), {}};
    return {std::nullopt, "--dmap: " + dmapNotListed(quest, number)};
}

std::string paletteNotListed(const QuestExport& quest, std::uint64_t number) {
    return "--palette: " + levelPaletteNotListed(quest, number);
}

Checked<int> mapInRange(const QuestExport& quest, std::uint64_t number) {
    if (holdsMap(quest, number)) return {static_cast<int>(number), {}};
    return {std::nullopt, "--map: " + mapNotHeld(quest, number)};
}

}  // namespace cartolux::cli
