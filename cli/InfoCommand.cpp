// cartolux-cli info: what the export holds and what the window would list.

#include <cstdio>
#include <sstream>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"

namespace cartolux::cli {

namespace {

std::string versionHex(std::int16_t version) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X",
                  static_cast<unsigned>(static_cast<std::uint16_t>(version)));
    return text;
}

void writeJsonList(std::ostream& out, const char* name, const char* dataName,
                   const std::vector<ListEntry>& entries) {
    out << "  \"" << name << "\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << (i == 0 ? "\n" : ",\n") << "    {\"" << dataName << "\": " << entries[i].data
            << ", \"label\": " << jsonString(entries[i].label) << "}";
    }
    out << (entries.empty() ? "]" : "\n  ]");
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
    for (const ListEntry& entry : dmaps) out << "  " << entry.label << '\n';
    const auto palettes = paletteList(quest);
    out << "palettes: " << palettes.size() << '\n';
    for (const ListEntry& entry : palettes) out << "  " << entry.label << '\n';
    return out.str();
}

std::string infoJson(const QuestExport& quest) {
    std::ostringstream out;
    out << "{\n"
        << "  \"version\": " << quest.version() << ",\n"
        << "  \"build\": " << static_cast<unsigned>(quest.build()) << ",\n"
        << "  \"mapCount\": " << quest.mapCount() << ",\n"
        << "  \"comboCount\": " << quest.comboCount() << ",\n"
        << "  \"tileCount\": " << quest.tileCount() << ",\n"
        << "  \"doorComboSetCount\": " << quest.doorComboSetCount() << ",\n";
    writeJsonList(out, "dmaps", "number", dmapList(quest));
    out << ",\n";
    writeJsonList(out, "palettes", "data", paletteList(quest));
    out << "\n}\n";
    return out.str();
}

int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err) {
    QuestExport quest;
    if (!openQuest(quest, "info", options.questPath, err)) return kExitExport;
    out << (options.json ? infoJson(quest) : infoText(quest));
    return kExitDone;
}

}  // namespace cartolux::cli
