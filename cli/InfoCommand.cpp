// cartolux-cli info: what the export holds and what the window would list.

#include <cstdio>
#include <sstream>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "quest/JsonOutput.h"

namespace cartolux::cli {

namespace {

// A name's bytes, taken as Latin-1, as UTF-8 text for a terminal: control
// bytes (C0, DEL and C1) shown as \xNN, since printed raw they would move the
// cursor or vanish.
std::string textOf(std::string_view latin1) {
    std::string text;
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        } else {
            appendLatin1AsUtf8(text, byte);
        }
    }
    return text;
}

// A DMap as the text lists it, in the options' words: its number, type and
// name as the window lists them, then its level, its palette (for
// --palette) and its map, 1-based (for --map).
std::string dmapLine(int number, const DMapRecord& dmap) {
    return shownNumber(static_cast<std::uint64_t>(number)) + " - " + dmapTypeLabel(dmap.type()) +
           " - " + textOf(dmap.name()) + " - level " + shownNumber(dmap.level()) + ", palette " +
           shownNumber(dmap.color()) + ", map " + std::to_string(dmap.map() + 1);
}

std::string paletteLine(const QuestExport& quest, const ListEntry& entry) {
    if (entry.data < 0) return entry.label;  // "Main"
    return shownNumber(static_cast<std::uint64_t>(entry.data)) + " - " +
           textOf(quest.palettes().name(entry.data));
}

std::string versionHex(std::int16_t version) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X",
                  static_cast<unsigned>(static_cast<std::uint16_t>(version)));
    return text;
}

// A DMap's entry: its number and label, then its record's fields: the map
// 1-based, as --map takes it; the palette is the level palette its "Color"
// names.
Json dmapEntry(const QuestExport& quest, const ListEntry& entry) {
    const DMapRecord dmap = quest.dmap(static_cast<std::uint8_t>(entry.data));
    return {{"number", entry.data},
            {"label", latin1ToUtf8(entry.label)},
            {"name", latin1ToUtf8(dmap.name())},
            {"type", dmapTypeLabel(dmap.type())},
            {"map", dmap.map() + 1},
            {"level", dmap.level()},
            {"palette", dmap.color()}};
}

Json paletteEntries(const std::vector<ListEntry>& entries) {
    Json list = Json::array();
    for (const ListEntry& entry : entries)
        list.push_back({{"data", entry.data}, {"label", latin1ToUtf8(entry.label)}});
    return list;
}

}  // namespace

std::string infoText(const QuestExport& quest) {
    std::ostringstream out;
    out << "version: " << versionHex(quest.version()) << '\n'
        << "build: " << static_cast<unsigned>(quest.build()) << '\n'
        << "mapCount: " << quest.mapCount() << '\n'
        << "comboCount: " << quest.comboCount() << '\n'
        << "tileCount: " << quest.tileCount() << '\n'
        << "doorComboSetCount: " << quest.doorComboSetCount() << '\n';
    const auto dmaps = dmapList(quest);
    out << "dmaps: " << dmaps.size() << '\n';
    for (const ListEntry& entry : dmaps)
        out << "  " << dmapLine(entry.data, quest.dmap(static_cast<std::uint8_t>(entry.data)))
            << '\n';
    const auto palettes = paletteList(quest);
    out << "palettes: " << palettes.size() << '\n';
    for (const ListEntry& entry : palettes) out << "  " << paletteLine(quest, entry) << '\n';
    return out.str();
}

std::string infoJson(const QuestExport& quest) {
    Json dmaps = Json::array();
    for (const ListEntry& entry : dmapList(quest)) dmaps.push_back(dmapEntry(quest, entry));
    const Json info = {{"version", quest.version()},
                       {"build", static_cast<unsigned>(quest.build())},
                       {"mapCount", quest.mapCount()},
                       {"comboCount", quest.comboCount()},
                       {"tileCount", quest.tileCount()},
                       {"doorComboSetCount", quest.doorComboSetCount()},
                       {"dmaps", dmaps},
                       {"palettes", paletteEntries(paletteList(quest))}};
    return jsonText(info, 2) + '\n';
}

int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err) {
    QuestExport quest;
    if (!openQuest(quest, "info", options.questPath, err, options.quiet)) return kExitExport;
    out << (options.json ? infoJson(quest) : infoText(quest));
    return kExitDone;
}

}  // namespace cartolux::cli
