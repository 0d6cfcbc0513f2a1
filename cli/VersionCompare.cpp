/*
 * Works out which pictures two exports have between them and what differs in each.
 * comparedPictures comes first: it sets a picture's number, holders and file name, and leaves the
 * comparison empty. The holders then decide the next call: compareVersionsOf draws and compares a
 * picture that both versions have, while listOneVersion lists the screens of one that a single
 * version has. Both narrow the user's choices through singlePictureChoices before they build any
 * content, and both report trouble as an exit code with a message.
 */
#include "cli/VersionCompare.h"

#include <algorithm>
#include <set>
#include <thread>

#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"

namespace cartolux::cli {

namespace {

using Holders = ScreenPresence;

// Drops the error text of listedDMap and keeps the yes or no; comparedPictures asks listedDMap
// again when it needs the text.
bool dmapListed(const QuestExport& quest, int number) {
    return listedDMap(quest, static_cast<std::uint64_t>(number)).value.has_value();
}

// The lower bound is tested before the cast, since a negative number would turn into a huge
// unsigned one. With 3 maps, 1 to 3 are held, and 0 and 4 are not.
bool mapHeld(const QuestExport& quest, int map) {
    return map >= 1 && static_cast<std::uint32_t>(map) <= quest.mapCount();
}

// At least one argument must be true: two false ones would come out as OnlyNew. comparedPictures
// sees to that before it builds a picture.
Holders holdersFrom(bool inOld, bool inNew) {
    if (inOld && inNew) return Holders::Both;
    return inOld ? Holders::OnlyOld : Holders::OnlyNew;
}

// The name comes from the version that has the DMap, so one renamed between the versions goes by
// its new name. The number must fit a byte by the time it gets here: 256 would be cast to 0 and
// take the name of DMap 0.
ComparedPicture dmapPicture(const QuestExport& oldQuest, const QuestExport& newQuest, int number) {
    ComparedPicture picture;
    picture.dmap = number;
    picture.holders = holdersFrom(dmapListed(oldQuest, number), dmapListed(newQuest, number));
    const QuestExport& holder = holderOf(oldQuest, newQuest, picture.holders);
    picture.fileName =
        dmapPictureName(number, holder.dmap(static_cast<std::uint8_t>(number)).name());
    return picture;
}

ComparedPicture mapPicture(const QuestExport& oldQuest, const QuestExport& newQuest, int map) {
    ComparedPicture picture;
    picture.map = map;
    picture.holders = holdersFrom(mapHeld(oldQuest, map), mapHeld(newQuest, map));
    picture.fileName = mapPictureName(map);
    return picture;
}

Checked<PictureContent> contentFor(const QuestExport& quest, const RenderChoices& choices) {
    // With --map and no --dmap, the DMap list's entry is each version's own first.
    auto picture = buildPicture(quest, choices);
    if (!picture.value) return {std::nullopt, picture.error};
    return {std::move(picture.value->content), {}};
}

// A version with nothing to draw leaves its image empty.
Outcome renderBoth(PictureVersion& oldVersion, PictureVersion& newVersion) {
    // Written by the other thread, so it may be read only after the join. Until then each thread
    // keeps to its own version's image.
    Outcome oldOutcome;
    std::thread oldThread(
        [&] { oldOutcome = renderImage(*oldVersion.quest, oldVersion.content, oldVersion.image); });
    const Outcome newOutcome = renderImage(*newVersion.quest, newVersion.content, newVersion.image);
    oldThread.join();
    // NothingToDo is passed over so that a version with an empty picture can still be compared
    // with the other. When both drawings fail, the old version's failure is the one reported.
    for (const Outcome& outcome : {oldOutcome, newOutcome})
        if (!outcome && outcome.failure().kind != FailureKind::NothingToDo) return outcome;
    return {};
}

}  // namespace

const QuestExport& holderOf(const QuestExport& oldQuest, const QuestExport& newQuest,
                            ScreenPresence holders) {
    return holders == Holders::OnlyOld ? oldQuest : newQuest;
}

// The batch flags win over a single number, and a map wins over a DMap. The first listed DMap is
// the fallback when the choices name neither.
Checked<std::vector<ComparedPicture>> comparedPictures(const QuestExport& oldQuest,
                                                       const QuestExport& newQuest,
                                                       const RenderChoices& choices) {
    std::vector<ComparedPicture> pictures;
    if (choices.allDMaps) {
        // The set merges the two lists and sorts them: old 0, 3 and new 3, 5 give 0, 3, 5, held by
        // the old version, both and the new one in turn.
        std::set<int> numbers;
        for (const QuestExport* quest : {&oldQuest, &newQuest})
            for (const ListEntry& entry : dmapList(*quest)) numbers.insert(entry.data);
        for (const int number : numbers)
            pictures.push_back(dmapPicture(oldQuest, newQuest, number));
    }
    if (choices.allMaps) {
        // The larger count takes in the maps that one version has beyond the other: with 3 old and
        // 5 new maps, 4 and 5 are held by the new one alone.
        const auto maps = std::max(oldQuest.mapCount(), newQuest.mapCount());
        for (std::uint32_t map = 1; map <= maps; ++map)
            pictures.push_back(mapPicture(oldQuest, newQuest, static_cast<int>(map)));
    }
    // A batch that finds no picture gives an empty list here, not an error.
    if (choices.allDMaps || choices.allMaps) return {std::move(pictures), {}};
    if (choices.map) {
        // Capped before it is narrowed to int, where a huge number could wrap: 4294967297 could
        // become 1 and pick the first map. The error below is still made from the number as given.
        const auto map = static_cast<int>(std::min<std::uint64_t>(*choices.map, 256));
        if (!mapHeld(oldQuest, map) && !mapHeld(newQuest, map))
            return {std::nullopt, mapInRange(newQuest, *choices.map).error};
        pictures.push_back(mapPicture(oldQuest, newQuest, map));
        return {std::move(pictures), {}};
    }
    // The new version's first listed DMap is preferred, and the old one's stands in when the new
    // version lists none. A DMap given in the choices replaces either.
    std::optional<int> dmap = firstListedDMap(newQuest);
    if (!dmap) dmap = firstListedDMap(oldQuest);
    if (choices.dmap) {
        const auto number = static_cast<int>(std::min<std::uint64_t>(*choices.dmap, 256));
        if (!dmapListed(oldQuest, number) && !dmapListed(newQuest, number))
            return {std::nullopt, listedDMap(newQuest, *choices.dmap).error};
        dmap = number;
    }
    if (!dmap) return {std::nullopt, "no DMap is listed in either version: give --map N"};
    pictures.push_back(dmapPicture(oldQuest, newQuest, *dmap));
    return {std::move(pictures), {}};
}

// For a DMap picture the map is cleared, so that it cannot compete with the DMap. For a map
// picture a DMap from the choices is kept, and contentFor builds with it.
RenderChoices singlePictureChoices(const RenderChoices& choices, const ComparedPicture& picture) {
    RenderChoices single = choices;
    single.allDMaps = single.allMaps = false;
    if (picture.dmap) {
        single.dmap = static_cast<std::uint64_t>(*picture.dmap);
        single.map.reset();
    }
    if (picture.map) single.map = static_cast<std::uint64_t>(*picture.map);
    single.output = "-";  // never written: the comparison has outputs of its own
    return single;
}

CompareTrouble compareVersionsOf(const QuestExport& oldQuest, const QuestExport& newQuest,
                                 const RenderChoices& choices, const std::string& oldPath,
                                 const std::string& newPath, ComparedPicture& picture,
                                 PictureVersion& oldVersion, PictureVersion& newVersion) {
    const RenderChoices single = singlePictureChoices(choices, picture);
    // Each version keeps a pointer to its export, so both exports must outlive the versions handed
    // back.
    oldVersion = {&oldQuest, {}, {}};
    newVersion = {&newQuest, {}, {}};
    for (PictureVersion* version : {&oldVersion, &newVersion}) {
        auto content = contentFor(*version->quest, single);
        if (!content.value) return {kExitUsage, content.error};
        version->content = *content.value;
    }
    if (const Outcome drawn = renderBoth(oldVersion, newVersion); !drawn) {
        const Failure& failure = drawn.failure();
        // The failure does not tell which of the two exports changed, so the message names both.
        if (failure.kind == FailureKind::ExportChanged)
            return {kExitExport, oldPath + " or " + newPath + ": " + failure.text};
        return {kExitOutput, "cannot draw the pictures: " + failure.text};
    }
    picture.comparison = compareVersions(oldVersion, newVersion);
    return {};
}

CompareTrouble listOneVersion(const QuestExport& holder, const RenderChoices& choices,
                              ComparedPicture& picture, PictureVersion* version) {
    auto content = contentFor(holder, singlePictureChoices(choices, picture));
    if (!content.value) return {kExitUsage, content.error};
    const bool onlyOld = picture.holders == Holders::OnlyOld;
    // The places go to the side that has the picture; the other side's are left as they were.
    ScreenPlaces& places = onlyOld ? picture.comparison.oldPlaces : picture.comparison.newPlaces;
    places = screenPlaces(holder, *content.value);
    for (int s = 0; s < kGridScreens; ++s) {
        if (!places[static_cast<std::size_t>(s)]) continue;
        ScreenDifference only;
        only.screen = s;
        only.presence = onlyOld ? Holders::OnlyOld : Holders::OnlyNew;
        // With no counterpart to compare, the whole screen counts as different.
        only.pixels = std::uint64_t{kScreenWidthPx} * kScreenHeightPx;
        picture.comparison.screens.push_back(std::move(only));
    }
    // Without a version to fill, the list is complete here and the cost of drawing is saved.
    if (!version) return {};
    *version = {&holder, *content.value, {}};
    const Outcome drawn = renderImage(holder, version->content, version->image);
    if (!drawn && drawn.failure().kind != FailureKind::NothingToDo)
        return {drawn.failure().kind == FailureKind::ExportChanged ? kExitExport : kExitOutput,
                "cannot draw the picture: " + drawn.failure().text};
    return {};
}

// The picture's holders must already be OnlyNew: listOneVersion reads them, and OnlyOld would list
// the screens as removed.
CompareTrouble listAddedScreens(const QuestExport& newQuest, const RenderChoices& choices,
                                ComparedPicture& picture) {
    return listOneVersion(newQuest, choices, picture, nullptr);
}

// Both leaves the switch for the last return, so every path gives a word.
const char* presenceWord(ScreenPresence presence) {
    switch (presence) {
        case Holders::OnlyOld:
            return "old";
        case Holders::OnlyNew:
            return "new";
        case Holders::Both:
            break;
    }
    return "both";
}

const char* causeKindName(CauseKind kind) {
    switch (kind) {
        case CauseKind::LayerCell:
            return "layer-cell";
        case CauseKind::LayerSource:
            return "layer-source";
        case CauseKind::Palette:
            return "palette";
        case CauseKind::Item:
            return "item";
        case CauseKind::Doors:
            return "doors";
        case CauseKind::Combo:
            return "combo";
        case CauseKind::Tile:
            break;
    }
    return "tile";
}

}  // namespace cartolux::cli
