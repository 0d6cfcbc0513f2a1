/*
 * Turns numbers and failures into the words the commands print, and checks typed numbers against
 * the export. An option's text becomes a number in readNumberOption, and listedDMap or mapInRange
 * then accepts it or gives an error that names what would be valid. Those errors carry no command
 * name, because failsAsUsage puts messageStart before them. Nothing is kept between calls.
 */
#include "cli/CommandSupport.h"

#include <cctype>
#include <cstdio>

#include "cli/NumberList.h"

namespace cartolux::cli {

std::string messageStart(std::string_view command) {
    return "cartolux-cli " + std::string(command) + ": ";
}

namespace {

// At least two digits, more when needed: 10 gives 0A and 256 gives 100. A 64-bit number has at
// most 16 digits, so the buffer always holds it with its end mark.
std::string hexForm(std::uint64_t number) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%02llX", static_cast<unsigned long long>(number));
    return hex;
}

std::vector<int> listedData(const std::vector<ListEntry>& list) {
    std::vector<int> numbers;
    for (const ListEntry& entry : list) numbers.push_back(entry.data);
    return numbers;
}

}  // namespace

std::string shownNumber(std::uint64_t number) { return hexForm(number); }

// Joins only neighbours in the given order, without sorting: 1, 2, 7 gives "01-02, 07", while 5, 4
// gives "05, 04".
std::string shownNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
        // A negative number would turn into sixteen hex digits here, which is one reason
        // listedPalettes drops them.
        const auto first = static_cast<std::uint64_t>(numbers[i]);
        const auto end = static_cast<std::uint64_t>(numbers[last]);
        if (!text.empty()) text += ", ";
        text += last == i ? shownNumber(first) : hexForm(first) + "-" + hexForm(end);
        i = last + 1;
    }
    return text.empty() ? "none" : text;
}

std::vector<int> listedPalettes(const QuestExport& quest) {
    std::vector<int> numbers;
    for (const ListEntry& entry : paletteList(quest))
        if (entry.data >= 0) numbers.push_back(entry.data);
    return numbers;
}

// The order matters: the system's words are cut first, so that the lower-casing meets the first
// letter of what remains. Code 0 means no system error, and nothing is cut.
std::string plainCause(const SystemError& error) {
    std::string text = error.text;
    const std::string systemText = systemErrorText(error.code);
    // "Invalid argument: the output is a device or a pipe, not a file": the
    // second part is the one that tells the user something.
    if (error.code != 0 && text.size() > systemText.size() + 2 && text.rfind(systemText, 0) == 0 &&
        text.compare(systemText.size(), 2, ": ") == 0)
        text.erase(0, systemText.size() + 2);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    // Lower case unless the word is an abbreviation ("PNG ...").
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        !std::isupper(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text.empty() ? "an unknown failure" : text;
}

std::string cannotWrite(std::string_view command, const std::string& path, const Failure& failure) {
    // A failure without a system code passes 0, which makes plainCause keep its whole text.
    return cannotWrite(command, path, SystemError{failure.systemCode.value_or(0), failure.text});
}

std::string cannotWrite(std::string_view command, const std::string& path,
                        const SystemError& error) {
    return messageStart(command) + "cannot write " + path + ": " + plainCause(error);
}

Checked<std::uint64_t> readNumberOption(std::string_view option, const std::string& text,
                                        NumberForm form) {
    if (const auto number = parseNumber(text, form)) return {*number, {}};
    return {std::nullopt,
            std::string(option) + " '" + text + "': not a number (" + numberFormHint(form) + ")"};
}

std::optional<int> firstListedDMap(const QuestExport& quest) {
    const auto list = dmapList(quest);
    if (list.empty()) return std::nullopt;
    return list.front().data;
}

Checked<int> listedDMap(const QuestExport& quest, std::uint64_t number) {
    // Compared in 64 bits, not by narrowing `number` to int, so that a typed 100000005 does not
    // match DMap 05.
    for (const ListEntry& entry : dmapList(quest))
        if (static_cast<std::uint64_t>(entry.data) == number) return {entry.data, {}};
    return {std::nullopt, "--dmap: DMap " + shownNumber(number) +
                              " is not listed; the listed DMaps are " +
                              shownNumbers(listedData(dmapList(quest)))};
}

std::string paletteNotListed(const QuestExport& quest, std::uint64_t number) {
    return "--palette: level palette " + shownNumber(number) +
           " is not listed; the listed level palettes are " + shownNumbers(listedPalettes(quest));
}

Checked<int> mapInRange(const QuestExport& quest, std::uint64_t number) {
    // Maps count from 1, so 0 is refused. The range is tested before the cast to int.
    if (number >= 1 && number <= quest.mapCount()) return {static_cast<int>(number), {}};
    // Without this case the message would offer the impossible range "1 to 0".
    if (quest.mapCount() == 0)
        return {std::nullopt,
                "--map: map " + std::to_string(number) + " does not exist: the export has no maps"};
    return {std::nullopt, "--map: map " + std::to_string(number) + " is outside 1 to " +
                              std::to_string(quest.mapCount())};
}

void appendLatin1AsUtf8(std::string& text, unsigned char byte) {
    if (byte < 0x80) {
        text += static_cast<char>(byte);
        return;
    }
    // Two bytes are enough for 0x80 to 0xFF: the top two bits go into the first and the low six
    // into the second, so 0xE9 becomes 0xC3 0xA9.
    text += static_cast<char>(0xC0 | (byte >> 6));
    text += static_cast<char>(0x80 | (byte & 0x3F));
}

}  // namespace cartolux::cli
