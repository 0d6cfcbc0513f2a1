/*
 * Turns a finished list of compared pictures into totals and one JSON object. writeDiffJson drives
 * it: it picks the pictures worth listing, nests their screens and causes through the helpers, and
 * adds the totals from countDifferences. Nothing is drawn or compared here, so holders, comparison
 * and written must already be filled in for each picture.
 */
#include "compare/DiffReport.h"

#include "quest/JsonOutput.h"
#include "quest/QuestListing.h"

namespace cartolux {

namespace {

using Holders = ScreenPresence;

std::string jsonHex(int number) { return shownNumber(static_cast<std::uint64_t>(number)); }

// --- JSON ------------------------------------------------------------------

void addField(Json& object, const CauseField& field) {
    // A negative palette becomes the word main, and the early return leaves out the Hex key: -1
    // gives "main", while 5 stays the number 5.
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
    // Subject fields sit directly in the cause, beside kind and layer, so a field with one of
    // those names would replace that value. Old and new get their own objects because both can
    // hold the same field name.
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
            {"hex", jsonHex(screen.screen)},
            {"presence", presenceWord(screen.presence)},
            {"pixels", screen.pixels},
            {"causes", std::move(causes)}};
}

Json pictureJson(const QuestExport& oldQuest, const QuestExport& newQuest,
                 const ComparedPicture& picture) {
    Json json = Json::object();
    if (picture.dmap) {
        // For a DMap in both versions this is the new quest, so a DMap moved to another map is
        // reported with its new map.
        const QuestExport& holder = holderOf(oldQuest, newQuest, picture.holders);
        json["dmap"] = *picture.dmap;
        json["hex"] = jsonHex(*picture.dmap);
        // map() counts from 0 and the JSON from 1, so 0 is written as 1. The cast keeps eight
        // bits, so the DMap number has to lie within 0 to 255.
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

// Pictures without differences are included, which tells an unchanged picture from one that was
// not compared.
Json comparedJson(const std::vector<ComparedPicture>& pictures) {
    Json dmaps = Json::array(), maps = Json::array();
    for (const ComparedPicture& picture : pictures) {
        if (picture.dmap)
            dmaps.push_back({{"dmap", *picture.dmap}, {"hex", jsonHex(*picture.dmap)}});
        else
            maps.push_back(*picture.map);
    }
    return {{"dmaps", std::move(dmaps)}, {"maps", std::move(maps)}};
}

}  // namespace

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

DiffCounts countDifferences(const std::vector<ComparedPicture>& pictures) {
    DiffCounts counts;
    for (const ComparedPicture& picture : pictures) {
        // A picture held by one version passes even with no screens listed. One held by both, with
        // two changed screens and one added, adds 1 to pictures.changed, 2 to screens.changed and
        // 1 to screens.added.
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

void writeDiffJson(const QuestExport& oldQuest, const QuestExport& newQuest,
                   const std::vector<ComparedPicture>& pictures, std::ostream& out) {
    Json list = Json::array();
    for (const ComparedPicture& picture : pictures)
        if (picture.differs() || !picture.written.empty())
            list.push_back(pictureJson(oldQuest, newQuest, picture));
    // Counted over the full list, not the filtered one: a marked picture without differences is
    // listed but adds to no total.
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

}  // namespace cartolux
