#include "quest/QuestReport.h"

#include <cstdio>
#include <sstream>

#include "quest/JsonOutput.h"
#include "quest/QuestListing.h"

namespace cartolux {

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

char boxCharacter(const GridBox& box) {
    if (!box.enabled) return '.';
    return box.checked ? '-' : '#';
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

std::string gridText(const GridState& grid) {
    // "row 1 0x10": a box's screen number is its row's first screen plus
    // its column, as in --screens 0x17.
    std::string text = "            0123456789ABCDEF\n";
    for (int row = 0; row < kGridRows; ++row) {
        char label[32];  // room for any int, as the compiler counts
        std::snprintf(label, sizeof label, "row %d 0x%02X  ", row, row * kGridColumns);
        text += label;
        for (int column = 0; column < kGridColumns; ++column)
            text += boxCharacter(grid.boxes[static_cast<std::size_t>(kGridColumns * row + column)]);
        text += '\n';
    }
    return text + (grid.doorsEnabled ? "doors: enabled\n" : "doors: disabled\n");
}

std::string gridJson(const GridState& grid) {
    Json boxes = Json::array();
    Json proposal = Json::array();
    for (std::size_t s = 0; s < grid.boxes.size(); ++s) {
        const GridBox& box = grid.boxes[s];
        boxes.push_back({{"screen", s},
                         {"enabled", box.enabled},
                         {"checked", box.checked},
                         {"leftOut", box.checked}});
        if (box.enabled && !box.checked) proposal.push_back(s);
    }
    const Json state = {
        {"boxes", boxes}, {"proposal", proposal}, {"doorsEnabled", grid.doorsEnabled}};
    return jsonText(state, 2) + '\n';
}

}  // namespace cartolux
