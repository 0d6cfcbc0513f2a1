/*
 * Works out which DMaps and maps differ between two exports, and describes the result as JSON for
 * the atlas's page. compareAtlas gathers the changes of each kind into one AtlasComparison, then
 * sets up the old version's pictures for the changes that both versions hold. The caller draws
 * those pictures' tiles, and comparisonJson turns the same AtlasComparison into JSON. That call
 * has to come after the old tiles are written and their links settled, because the description
 * includes the tile index of each old picture.
 */
#include "atlas/AtlasCompare.h"

#include <filesystem>

#include "mapping/NativePath.h"

namespace cartolux {

namespace {

// Each version's picture as the atlas draws it.
ContentOf atlasContentOf(const AtlasChoices& choices) {
    // The function returned holds a reference to `choices`, which must outlive it. Both versions
    // go through the same choices, so leaving out a layer, the items or the doors affects old and
    // new alike.
    return [&choices](const QuestExport& quest,
                      const ComparedPicture& picture) -> Result<PictureContent> {
        if (picture.dmap) return atlasContent(quest, choices, true, *picture.dmap);
        return atlasContent(quest, choices, false, *picture.map);
    };
}

// Must give the same text as the ids atlasPictures sets, since addOldPictures finds the old
// picture by it: DMap 10 is "dmap-0A" in both places.
std::string changeId(const ComparedPicture& picture) {
    if (picture.dmap) return "dmap-" + hexByte(static_cast<unsigned>(*picture.dmap));
    return mapPictureName(*picture.map);
}

// The pictures of one kind (DMaps or maps) of either version that differ.
Outcome compareKind(const QuestExport& oldQuest, const QuestExport& quest,
                    const AtlasChoices& choices, bool maps, AtlasComparison& comparison) {
    const CompareScope scope{maps ? CompareScope::Kind::AllMaps : CompareScope::Kind::AllDMaps, 0};
    const ContentOf contentOf = atlasContentOf(choices);
    for (ComparedPicture& picture : comparedPictures(oldQuest, quest, scope)) {
        if (picture.holders == ScreenPresence::Both) {
            PictureVersion oldVersion, newVersion;
            if (Outcome compared =
                    compareVersionsOf(oldQuest, quest, contentOf, picture, oldVersion, newVersion);
                !compared)
                return compared;
        }
        // Outlined on the page like the added screens of a changed picture.
        if (picture.holders == ScreenPresence::OnlyNew)
            if (Outcome listed = listAddedScreens(quest, contentOf, picture); !listed)
                return listed;
        if (!picture.differs()) continue;
        AtlasChange change;
        change.id = changeId(picture);
        if (picture.dmap)
            change.name = latin1ToUtf8(holderOf(oldQuest, quest, picture.holders)
                                           .dmap(static_cast<std::uint8_t>(*picture.dmap))
                                           .name());
        // Moved only now, as the id and the name above are still read from `picture`. A map's
        // change gets no name here.
        change.compared = std::move(picture);
        comparison.changes.push_back(std::move(change));
    }
    return {};
}

// The old version's pictures of the changes that both versions draw.
void addOldPictures(const QuestExport& oldQuest, const AtlasChoices& choices,
                    AtlasComparison& comparison) {
    // Sets up every picture of the old export, of which the loop keeps the few that are needed.
    // They get a tile folder of their own, apart from the new version's.
    std::vector<AtlasPicture> old =
        atlasPictures(oldQuest, choices, std::string(kOldPictureFolder) + "/tiles");
    for (AtlasChange& change : comparison.changes) {
        if (change.compared.holders != ScreenPresence::Both) continue;
        for (AtlasPicture& picture : old) {
            // An old picture with nothing to draw has no job and is passed over, so its change
            // keeps no old picture.
            if (picture.id != change.id || !picture.job) continue;
            // The index is taken before the push, so the first picture kept gets 0. An index stays
            // right when the vector grows, where a pointer would not, but the order of oldPictures
            // must not change afterwards.
            change.oldPicture = comparison.oldPictures.size();
            comparison.oldPictures.push_back(std::move(picture));
            break;
        }
    }
}

// Needs a picture with a job, which addOldPictures ensures for all it keeps.
Json oldPictureJson(const AtlasPicture& picture) {
    const RenderJob& job = *picture.job;
    return {{"tiles", tilesJson(picture)}, {"width", job.widthPx},
            {"height", job.heightPx},      {"firstRow", job.firstRow},
            {"lastRow", job.lastRow},      {"firstColumn", job.firstColumn},
            {"lastColumn", job.lastColumn}};
}

Json screenJson(const ScreenDifference& screen) {
    Json causes = Json::array();
    for (const RecordCause& cause : listedCauses(screen.causes))
        causes.push_back({{"kind", causeKindName(cause.kind)}, {"text", cause.text}});
    return {{"screen", screen.screen},
            {"hex", hexByte(static_cast<unsigned>(screen.screen))},
            {"presence", presenceWord(screen.presence)},
            {"pixels", screen.pixels},
            {"causes", std::move(causes)}};
}

Json changeJson(const AtlasComparison& comparison, const AtlasChange& change) {
    const ComparedPicture& compared = change.compared;
    Json screens = Json::array();
    for (const ScreenDifference& screen : compared.comparison.screens)
        screens.push_back(screenJson(screen));
    // "old" is null for a picture that only one version holds, and for one whose old version had
    // nothing to draw.
    return {{"id", change.id},
            {"kind", compared.dmap ? "dmap" : "map"},
            {"number", compared.dmap ? *compared.dmap : *compared.map},
            {"name", change.name},
            {"presence", presenceWord(compared.holders)},
            {"old", change.oldPicture ? oldPictureJson(comparison.oldPictures[*change.oldPicture])
                                      : Json(nullptr)},
            {"screens", std::move(screens)}};
}

}  // namespace

Outcome compareAtlas(const QuestExport& oldQuest, const QuestExport& quest,
                     const AtlasChoices& choices, const std::string& oldPath,
                     AtlasComparison& comparison) {
    comparison.title = nativeText(nativePath(oldPath).stem());
    comparison.version = oldQuest.version();
    comparison.build = oldQuest.build();
    // DMaps come before maps, the order atlasPictures uses. A failure returns at once and leaves
    // `comparison` partly filled.
    for (const bool maps : {false, true})
        if (Outcome compared = compareKind(oldQuest, quest, choices, maps, comparison); !compared)
            return compared;
    // Reads the finished list of changes, so it has to follow both rounds above.
    addOldPictures(oldQuest, choices, comparison);
    return {};
}

Json comparisonJson(const AtlasComparison& comparison) {
    Json changes = Json::array();
    for (const AtlasChange& change : comparison.changes)
        changes.push_back(changeJson(comparison, change));
    return {{"title", comparison.title},
            {"version", comparison.version},
            {"build", comparison.build},
            {"changes", std::move(changes)}};
}

}  // namespace cartolux
