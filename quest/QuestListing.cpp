/*
 * Answers what a quest lists and builds the texts and picture names that go with it. The lists
 * come from dmapList and paletteList, which are asked again on each call, so nothing is cached
 * between calls. The "not listed" texts feed those numbers through shownNumbers, which shares
 * hexForm with shownNumber so that both look alike. Picture names start from the export's Latin-1
 * bytes, which are filtered and turned into UTF-8 before being trimmed and cut.
 */
#include "quest/QuestListing.h"

#include <cstdio>

#include "mapping/NativePath.h"
#include "quest/Bytes.h"
#include "quest/SelectionModel.h"

namespace cartolux {

namespace {

// Two digits are a minimum, not a limit: 10 gives "0A" and 256 gives "100". The buffer holds the
// 16 digits of the largest value.
std::string hexForm(std::uint64_t number) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%02llX", static_cast<unsigned long long>(number));
    return hex;
}

// Control characters and the characters Windows reserves: what some file
// system refuses. Every other letter is kept.
bool isRefusedByAFileSystem(unsigned char byte) {
    if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) return true;
    for (const char reserved : std::string_view("/\\:*?\"<>|"))
        if (byte == static_cast<unsigned char>(reserved)) return true;
    return false;
}

}  // namespace

std::string shownNumber(std::uint64_t number) { return hexForm(number); }

// Runs are found between neighbours only, so the numbers should come in ascending order. For 0, 2,
// 3, 4, 5 the first pass writes "00"; the second moves `last` from index 1 to 4, writes "02-05"
// and ends the loop.
std::string shownNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
        const auto first = static_cast<std::uint64_t>(numbers[i]);
        const auto end = static_cast<std::uint64_t>(numbers[last]);
        if (!text.empty()) text += ", ";
        text += last == i ? shownNumber(first) : hexForm(first) + "-" + hexForm(end);
        i = last + 1;
    }
    return text.empty() ? "none" : text;
}

std::vector<int> listedDMaps(const QuestExport& quest) {
    std::vector<int> numbers;
    for (const ListEntry& entry : dmapList(quest)) numbers.push_back(entry.data);
    return numbers;
}

std::optional<int> firstListedDMap(const QuestExport& quest) {
    const auto list = dmapList(quest);
    if (list.empty()) return std::nullopt;
    return list.front().data;
}

// Compared in 64 bits, so a number too large for an int cannot wrap round to a listed one.
bool isListedDMap(const QuestExport& quest, std::uint64_t number) {
    for (const ListEntry& entry : dmapList(quest))
        if (static_cast<std::uint64_t>(entry.data) == number) return true;
    return false;
}

std::vector<int> listedPalettes(const QuestExport& quest) {
    std::vector<int> numbers;
    for (const ListEntry& entry : paletteList(quest))
        if (entry.data >= 0) numbers.push_back(entry.data);
    return numbers;
}

// Negative entries are not skipped here as they are in listedPalettes, so a negative number that
// an entry carries also gives true.
bool isListedPalette(const QuestExport& quest, int number) {
    for (const ListEntry& entry : paletteList(quest))
        if (entry.data == number) return true;
    return false;
}

bool holdsMap(const QuestExport& quest, std::uint64_t map) {
    return map >= 1 && map <= quest.mapCount();
}

std::string dmapNotListed(const QuestExport& quest, std::uint64_t number) {
    return "DMap " + shownNumber(number) + " is not listed; the listed DMaps are " +
           shownNumbers(listedDMaps(quest));
}

std::string mapNotHeld(const QuestExport& quest, std::uint64_t map) {
    // Without this case the text would name the range 1 to 0.
    if (quest.mapCount() == 0)
        return "map " + std::to_string(map) + " does not exist: the export has no maps";
    return "map " + std::to_string(map) + " is outside 1 to " + std::to_string(quest.mapCount());
}

std::string levelPaletteNotListed(const QuestExport& quest, std::uint64_t number) {
    return "level palette " + shownNumber(number) +
           " is not listed; the listed level palettes are " + shownNumbers(listedPalettes(quest));
}

void appendLatin1AsUtf8(std::string& text, unsigned char byte) {
    if (byte < 0x80) {
        text += static_cast<char>(byte);
        return;
    }
    // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9 becomes
    // 0xC3 0xA9.
    text += static_cast<char>(0xC0 | (byte >> 6));
    text += static_cast<char>(0x80 | (byte & 0x3F));
}

std::string latin1ToUtf8(std::string_view latin1) {
    std::string text;
    text.reserve(latin1.size());
    for (const char c : latin1) appendLatin1AsUtf8(text, static_cast<unsigned char>(c));
    return text;
}

// Bytes are tested before the conversion, since the second byte of a UTF-8 letter can fall in the
// refused range 0x80 to 0x9F.
std::string safeFileNamePart(std::string_view latin1) {
    std::string safe;
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (isRefusedByAFileSystem(byte))
            safe += '_';
        else
            appendLatin1AsUtf8(safe, byte);
    }
    return safe;
}

std::string dmapPictureName(int number, std::string_view name) {
    const std::string hex = hexByte(static_cast<unsigned>(number));
    std::string safe = safeFileNamePart(name);
    // Spaces at either end make names that some systems refuse or trim.
    const std::size_t first = safe.find_first_not_of(' ');
    // A name that is empty or all spaces leaves only the number, without a dash.
    if (first == std::string::npos) return hex;
    safe = safe.substr(first, safe.find_last_not_of(' ') - first + 1);
    // Cut, letters whole, to what a file system takes with an extension
    // (".png"); the number keeps it unique.
    safe = utf8Start(safe, kLongestFileName - hex.size() - 1 - 4);
    // The cut can leave a space from inside the name at its end, so the end is trimmed again.
    safe.erase(safe.find_last_not_of(' ') + 1);
    return hex + "-" + safe;
}

// `number` should be 0 to 255: the record is looked up by its low byte, while the name is built
// from the whole number.
std::string dmapPictureName(const QuestExport& quest, int number) {
    return dmapPictureName(number, quest.dmap(static_cast<std::uint8_t>(number)).name());
}

// Three digits are a minimum, which keeps names in map order when sorted as text up to map 999.
std::string mapPictureName(int map) {
    char name[16];
    std::snprintf(name, sizeof name, "map-%03d", map);
    return name;
}

// Each picture has exactly one of `dmap` and `map` set, which tells a caller what to draw. A quest
// with no maps, or no listed DMaps, gives an empty batch.
std::vector<ListedPicture> listedPictures(const QuestExport& quest, bool maps) {
    std::vector<ListedPicture> pictures;
    if (maps) {
        for (int map = 1; map <= static_cast<int>(quest.mapCount()); ++map)
            pictures.push_back({mapPictureName(map), std::nullopt, map});
        return pictures;
    }
    for (const int dmap : listedDMaps(quest))
        pictures.push_back({dmapPictureName(quest, dmap), dmap, std::nullopt});
    return pictures;
}

}  // namespace cartolux
