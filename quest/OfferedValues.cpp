/*
 * Lists the DMaps, level palettes or maps of an export as value and description pairs for shell
 * completion. offeredValues opens the export for the one call, picks the builder for the kind, and
 * returns strings that own their text, so they outlive the mapping. offeredValuesText then joins
 * the pairs into lines, relying on menuText having kept tabs and line ends out of the names.
 */
#include "quest/OfferedValues.h"

#include "quest/QuestExport.h"
#include "quest/QuestListing.h"
#include "quest/SelectionModel.h"

namespace cartolux {

namespace {

// A name for a menu: Latin-1 as UTF-8, tabs and line ends as spaces, so
// that each value keeps one line.
std::string menuText(std::string_view latin1) {
    std::string text;
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0))
            text += ' ';
        else
            appendLatin1AsUtf8(text, byte);
    }
    return text;
}

std::vector<OfferedValue> dmapValues(const QuestExport& quest) {
    std::vector<OfferedValue> values;
    for (const ListEntry& entry : dmapList(quest)) {
        const DMapRecord dmap = quest.dmap(static_cast<std::uint8_t>(entry.data));
        // The record's map number is 0-based and is shown one higher: a stored 0 reads "map 1".
        values.push_back({shownNumber(static_cast<std::uint64_t>(entry.data)),
                          std::string(dmapTypeLabel(dmap.type())) + " - " + menuText(dmap.name()) +
                              ", map " + std::to_string(dmap.map() + 1)});
    }
    return values;
}

std::vector<OfferedValue> paletteValues(const QuestExport& quest) {
    // own and main are the option's own words; the scripts offer them.
    std::vector<OfferedValue> values;
    // Negative entries are not level palettes; cast to unsigned, they would show as huge numbers.
    for (const ListEntry& entry : paletteList(quest))
        if (entry.data >= 0)
            values.push_back({shownNumber(static_cast<std::uint64_t>(entry.data)),
                              "level palette " + menuText(quest.palettes().name(entry.data))});
    return values;
}

std::vector<OfferedValue> mapValues(const QuestExport& quest) {
    std::vector<OfferedValue> values;
    for (std::uint32_t map = 1; map <= quest.mapCount(); ++map)
        values.push_back({std::to_string(map), "map " + std::to_string(map)});
    return values;
}

}  // namespace

std::vector<OfferedValue> offeredValues(std::string_view kind, const std::string& questPath) {
    // A path of "-" gets an empty answer before any open is tried.
    if (questPath == "-") return {};
    QuestExport quest;
    // An export newer than the known builds still counts as accepted, so its values are offered.
    if (!quest.open(questPath).accepted()) return {};
    if (kind == "dmap") return dmapValues(quest);
    if (kind == "palette") return paletteValues(quest);
    if (kind == "map") return mapValues(quest);
    return {};
}

// Every line ends in a line end, the last one too; no values give an empty text.
std::string offeredValuesText(const std::vector<OfferedValue>& values) {
    std::string text;
    for (const OfferedValue& offered : values)
        text += offered.value + '\t' + offered.description + '\n';
    return text;
}

}  // namespace cartolux
