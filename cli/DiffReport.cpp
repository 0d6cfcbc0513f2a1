#include "cli/DiffReport.h"

#include "cli/CommandSupport.h"
#include "quest/JsonOutput.h"

namespace cartolux::cli {

namespace {

using Holders = ScreenPresence;

std::string hexOf(int number) { return shownNumber(static_cast<std::uint64_t>(number)); }

std::string counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string tallyText(const DiffTally& tally) {
    return std::to_string(tally.changed) + " changed, " + std::to_string(tally.added) + " added, " +
           std::to_string(tally.removed) + " removed";
}

DiffTally screenTally(const PictureComparison& comparison) {
    DiffTally tally;
    for (const ScreenDifference& screen : comparison.screens) {
        switch (screen.presence) {
            case Holders::Both:
                ++tally.changed;
                break;
            case Holders::OnlyNew:
                ++tally.added;
                break;
            case Holders::OnlyOld:
                ++tally.removed;
                break;
        }
    }
    return tally;
}

// "4 DMaps and 3 maps", or the one picture's title.
std::string comparedText(const QuestExport& oldQuest, const QuestExport& newQuest,
                         const std::vector<ComparedPicture>& pictures) {
    if (pictures.size() == 1) return diffPictureTitle(oldQuest, newQuest, pictures.front());
    int dmaps = 0, maps = 0;
    for (const ComparedPicture& picture : pictures) ++(picture.dmap ? dmaps : maps);
    if (maps == 0) return counted(dmaps, "DMap", "DMaps");
    if (dmaps == 0) return counted(maps, "map", "maps");
    return counted(dmaps, "DMap", "DMaps") + " and " + counted(maps, "map", "maps");
}

std::string countsLine(const QuestExport& oldQuest, const QuestExport& newQuest,
                       const std::vector<ComparedPicture>& pictures) {
    const DiffCounts counts = countDifferences(pictures);
    const std::string start = "compared " + comparedText(oldQuest, newQuest, pictures) + ": ";
    if (!counts.differs()) return start + "no differences\n";
    return start + "pictures " + tallyText(counts.pictures) + "; screens " +
           tallyText(counts.screens) + '\n';
}

std::string presenceText(Holders presence) {
    return std::string("only in the ") + presenceWord(presence) + " version";
}

std::string screenText(const ScreenDifference& screen) {
    std::string text = "  screen " + hexOf(screen.screen) + ": ";
    if (screen.presence != Holders::Both) return text + presenceText(screen.presence) + '\n';
    text += std::to_string(screen.pixels) + " pixels differ\n";
    for (const RecordCause& cause : listedCauses(screen.causes)) text += "    " + cause.text + '\n';
    return text;
}

// The picture's line: what differs, and where it is marked.
std::string pictureLine(const QuestExport& oldQuest, const QuestExport& newQuest,
                        const ComparedPicture& picture, bool brief) {
    std::string line = diffPictureTitle(oldQuest, newQuest, picture) + ": ";
    const int screens = static_cast<int>(picture.comparison.screens.size());
    if (picture.holders != Holders::Both)
        line += presenceText(picture.holders) + ", " + counted(screens, "screen", "screens");
    else if (brief)
        line += "screens " + tallyText(screenTally(picture.comparison));
    else
        line += counted(screens, "screen differs", "screens differ");
    if (!picture.written.empty()) line += ", marked in " + picture.written;
    return line + '\n';
}

// --- JSON ------------------------------------------------------------------

void addField(Json& object, const CauseField& field) {
    if (field.name == "palette" && field.value < 0) {
        object[field.name] = "main";
        return;
    }
    object[field.name] = field.value;
    if (shownInHex(field.name)) object[field.name + "Hex"] = fieldText(field);
}

Json fieldsJson(const CauseFields& fields) {
    Json object = Json::object();
    for (const CauseField& field : fields) addField(object, field);
    return object;
}

Json causeJson(const RecordCause& cause) {
    Json json = {{"kind", causeKindName(cause.kind)}};
    if (cause.layer) json["layer"] = *cause.layer;
    if (cause.cell) json["cell"] = *cause.cell;
    if (!cause.side.empty()) json["side"] = cause.side;
    for (const CauseField& field : cause.subject) addField(json, field);
    if (!cause.before.empty()) json["old"] = fieldsJson(cause.before);
    if (!cause.after.empty()) json["new"] = fieldsJson(cause.after);
    json["text"] = cause.text;
    return json;
}

Json screenJson(const ScreenDifference& screen) {
    Json causes = Json::array();
    for (const RecordCause& cause : screen.causes) causes.push_back(causeJson(cause));
    return {{"screen", screen.screen},
            {"hex", hexOf(screen.screen)},
            {"presence", presenceWord(screen.presence)},
            {"pixels", screen.pixels},
            {"causes", std::move(causes)}};
}

Json pictureJson(const QuestExport& oldQuest, const QuestExport& newQuest,
                 const ComparedPicture& picture) {
    Json json = Json::object();
    if (picture.dmap) {
        const QuestExport& holder = holderOf(oldQuest, newQuest, picture.holders);
        json["dmap"] = *picture.dmap;
        json["hex"] = hexOf(*picture.dmap);
        json["map"] = holder.dmap(static_cast<std::uint8_t>(*picture.dmap)).map() + 1;
    } else {
        json["map"] = *picture.map;
    }
    json["presence"] = presenceWord(picture.holders);
    Json screens = Json::array();
    for (const ScreenDifference& screen : picture.comparison.screens)
        screens.push_back(screenJson(screen));
    json["screens"] = std::move(screens);
    if (!picture.written.empty()) json["picture"] = picture.written;
    return json;
}

Json tallyJson(const DiffTally& tally) {
    return {{"changed", tally.changed}, {"added", tally.added}, {"removed", tally.removed}};
}

Json comparedJson(const std::vector<ComparedPicture>& pictures) {
    Json dmaps = Json::array(), maps = Json::array();
    for (const ComparedPicture& picture : pictures) {
        if (picture.dmap)
            dmaps.push_back({{"dmap", *picture.dmap}, {"hex", hexOf(*picture.dmap)}});
        else
            maps.push_back(*picture.map);
    }
    return {{"dmaps", std::move(dmaps)}, {"maps", std::move(maps)}};
}

}  // namespace

DiffCounts countDifferences(const std::vector<ComparedPicture>& pictures) {
    DiffCounts counts;
    for (const ComparedPicture& picture : pictures) {
        if (!picture.differs()) continue;
        const DiffTally screens = screenTally(picture.comparison);
        counts.screens.changed += screens.changed;
        counts.screens.added += screens.added;
        counts.screens.removed += screens.removed;
        if (picture.holders == Holders::OnlyNew)
            ++counts.pictures.added;
        else if (picture.holders == Holders::OnlyOld)
            ++counts.pictures.removed;
        else
            ++counts.pictures.changed;
    }
    return counts;
}

std::string diffPictureTitle(const QuestExport& oldQuest, const QuestExport& newQuest,
                             const ComparedPicture& picture) {
    if (picture.map) return "map " + std::to_string(*picture.map);
    const QuestExport& holder = holderOf(oldQuest, newQuest, picture.holders);
    const int map = holder.dmap(static_cast<std::uint8_t>(*picture.dmap)).map() + 1;
    return "DMap " + hexOf(*picture.dmap) + ", map " + std::to_string(map);
}

void writeDiffText(const QuestExport& oldQuest, const QuestExport& newQuest,
                   const std::vector<ComparedPicture>& pictures, bool brief, std::ostream& out) {
    for (const ComparedPicture& picture : pictures) {
        if (!picture.differs() && picture.written.empty()) continue;
        out << pictureLine(oldQuest, newQuest, picture, brief);
        if (brief) continue;
        for (const ScreenDifference& screen : picture.comparison.screens) out << screenText(screen);
    }
    out << countsLine(oldQuest, newQuest, pictures);
}

void writeDiffJson(const QuestExport& oldQuest, const QuestExport& newQuest,
                   const std::vector<ComparedPicture>& pictures, std::ostream& out) {
    Json list = Json::array();
    for (const ComparedPicture& picture : pictures)
        if (picture.differs() || !picture.written.empty())
            list.push_back(pictureJson(oldQuest, newQuest, picture));
    const DiffCounts counts = countDifferences(pictures);
    const Json counted = {{"pictures", tallyJson(counts.pictures)},
                          {"screens", tallyJson(counts.screens)}};
    out << jsonText(Json{{"differs", counts.differs()},
                         {"compared", comparedJson(pictures)},
                         {"counts", counted},
                         {"pictures", std::move(list)}},
                    -1)
        << '\n';
}

}  // namespace cartolux::cli
