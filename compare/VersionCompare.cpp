/*
 * Decides which pictures to compare and fills in what differs in each. comparedPictures makes the
 * entries and records which versions hold them; the caller then passes a picture both hold to
 * compareVersionsOf, and a picture one holds to listOneVersion, which lists its screens without
 * comparing. Both leave their findings in the picture's comparison. Drawing failures never leave
 * here as Usage, which is kept for failures of contentOf, and compareFailureText relies on that
 * split for its wording.
 */
#include "compare/VersionCompare.h"

#include <algorithm>
#include <set>
#include <thread>

#include "platform/SystemError.h"
#include "quest/QuestListing.h"
#include "quest/SelectionModel.h"
#include "render/ImageRender.h"
#include "render/PictureWriter.h"

namespace cartolux {

namespace {

using Holders = ScreenPresence;

bool dmapListed(const QuestExport& quest, int number) {
    return isListedDMap(quest, static_cast<std::uint64_t>(number));
}

bool mapHeld(const QuestExport& quest, int map) {
    // The lower bound is tested first because the cast would turn -1 into a huge unsigned number.
    return map >= 1 && holdsMap(quest, static_cast<std::uint64_t>(map));
}

// Expects at least one flag to be true; with both false the result is OnlyNew.
Holders holdersFrom(bool inOld, bool inNew) {
    if (inOld && inNew) return Holders::Both;
    return inOld ? Holders::OnlyOld : Holders::OnlyNew;
}

ComparedPicture dmapPicture(const QuestExport& oldQuest, const QuestExport& newQuest, int number) {
    ComparedPicture picture;
    picture.dmap = number;
    picture.holders = holdersFrom(dmapListed(oldQuest, number), dmapListed(newQuest, number));
    // The name comes from the version that holds the DMap, so holders must be set before this.
    // When both do, the new version names the file.
    const QuestExport& holder = holderOf(oldQuest, newQuest, picture.holders);
    picture.fileName = dmapPictureName(holder, number);
    return picture;
}

ComparedPicture mapPicture(const QuestExport& oldQuest, const QuestExport& newQuest, int map) {
    ComparedPicture picture;
    picture.map = map;
    picture.holders = holdersFrom(mapHeld(oldQuest, map), mapHeld(newQuest, map));
    picture.fileName = mapPictureName(map);
    return picture;
}

// A version with nothing to draw leaves its image empty.
Outcome renderBoth(PictureVersion& oldVersion, PictureVersion& newVersion) {
    Outcome oldOutcome;
    // The old version is drawn on a second thread while this one draws the new. Each side writes
    // its own image and outcome, and oldOutcome may be read only after the join.
    std::thread oldThread(
        [&] { oldOutcome = renderImage(*oldVersion.quest, oldVersion.content, oldVersion.image); });
    const Outcome newOutcome = renderImage(*newVersion.quest, newVersion.content, newVersion.image);
    oldThread.join();
    // The old version is looked at first, so its failure is the one returned when both fail.
    for (const Outcome& outcome : {oldOutcome, newOutcome}) {
        if (outcome || outcome.failure().kind == FailureKind::NothingToDo) continue;
        // Usage stands for the content's own failures.
        Failure failure = outcome.failure();
        // Left as Usage, the text would be shown bare by compareFailureText; as WriteFailed it
        // follows "cannot draw the pictures: ".
        if (failure.kind == FailureKind::Usage) failure.kind = FailureKind::WriteFailed;
        return failure;
    }
    return {};
}

}  // namespace

const QuestExport& holderOf(const QuestExport& oldQuest, const QuestExport& newQuest,
                            ScreenPresence holders) {
    return holders == Holders::OnlyOld ? oldQuest : newQuest;
}

std::vector<ComparedPicture> comparedPictures(const QuestExport& oldQuest,
                                              const QuestExport& newQuest,
                                              const CompareScope& scope) {
    std::vector<ComparedPicture> pictures;
    const auto allMaps = [&] {
        // The larger count covers maps that one version lacks: with 3 and 5 maps, numbers 1 to 5
        // are listed.
        const auto maps = std::max(oldQuest.mapCount(), newQuest.mapCount());
        for (std::uint32_t map = 1; map <= maps; ++map)
            pictures.push_back(mapPicture(oldQuest, newQuest, static_cast<int>(map)));
    };
    const auto allDMaps = [&] {
        // The set merges and sorts both lists, so a DMap in both appears once: 1, 4 and 0, 4 give
        // 0, 1, 4.
        std::set<int> numbers;
        for (const QuestExport* quest : {&oldQuest, &newQuest})
            for (const int number : listedDMaps(*quest)) numbers.insert(number);
        for (const int number : numbers)
            pictures.push_back(dmapPicture(oldQuest, newQuest, number));
    };
    switch (scope.kind) {
        case CompareScope::Kind::Every:
            allDMaps();
            allMaps();
            break;
        case CompareScope::Kind::AllMaps:
            allMaps();
            break;
        case CompareScope::Kind::AllDMaps:
            allDMaps();
            break;
        case CompareScope::Kind::Map:
            pictures.push_back(mapPicture(oldQuest, newQuest, scope.number));
            break;
        case CompareScope::Kind::DMap:
            pictures.push_back(dmapPicture(oldQuest, newQuest, scope.number));
            break;
    }
    return pictures;
}

Outcome compareVersionsOf(const QuestExport& oldQuest, const QuestExport& newQuest,
                          const ContentOf& contentOf, ComparedPicture& picture,
                          PictureVersion& oldVersion, PictureVersion& newVersion) {
    // Clears the content and image of an earlier picture, so the caller can reuse the same two
    // objects. They keep pointers to the quests, which must outlive them.
    oldVersion = {&oldQuest, {}, {}};
    newVersion = {&newQuest, {}, {}};
    // Both contents are fetched before any drawing, so a refusal by either version returns with
    // comparison untouched.
    for (PictureVersion* version : {&oldVersion, &newVersion}) {
        Result<PictureContent> content = contentOf(*version->quest, picture);
        if (!content) return content.failure();
        version->content = *content;
    }
    if (const Outcome drawn = renderBoth(oldVersion, newVersion); !drawn) return drawn;
    picture.comparison = compareVersions(oldVersion, newVersion);
    return {};
}

Outcome listOneVersion(const QuestExport& holder, const ContentOf& contentOf,
                       ComparedPicture& picture, PictureVersion* version) {
    Result<PictureContent> content = contentOf(holder, picture);
    if (!content) return content.failure();
    const bool onlyOld = picture.holders == Holders::OnlyOld;
    // Only the holder's side gets places; the other side's stay as they were.
    ScreenPlaces& places = onlyOld ? picture.comparison.oldPlaces : picture.comparison.newPlaces;
    places = screenPlaces(holder, *content);
    // Screens are appended in ascending order to whatever the list holds, so a second call on the
    // same picture would list them twice.
    for (int s = 0; s < kGridScreens; ++s) {
        if (!places[static_cast<std::size_t>(s)]) continue;
        ScreenDifference only;
        only.screen = s;
        only.presence = onlyOld ? Holders::OnlyOld : Holders::OnlyNew;
        // With no other version to compare against, the whole screen counts as different, and
        // causes stays empty.
        only.pixels = std::uint64_t{kScreenWidthPx} * kScreenHeightPx;
        picture.comparison.screens.push_back(std::move(only));
    }
    if (!version) return {};
    *version = {&holder, *content, {}};
    const Outcome drawn = renderImage(holder, version->content, version->image);
    if (drawn || drawn.failure().kind == FailureKind::NothingToDo) return {};
    // Usage stands for the content's own failures.
    Failure failure = drawn.failure();
    if (failure.kind == FailureKind::Usage) failure.kind = FailureKind::WriteFailed;
    return failure;
}

Outcome listAddedScreens(const QuestExport& newQuest, const ContentOf& contentOf,
                         ComparedPicture& picture) {
    // Added or removed is decided by picture.holders, not by the quest passed, so holders must not
    // be OnlyOld here.
    return listOneVersion(newQuest, contentOf, picture, nullptr);
}

Outcome writeMarked(const QuestExport& oldQuest, const QuestExport& newQuest,
                    const MapImage& marked, const std::string& path, PictureForm form,
                    const OutputContext& context) {
    // Checked before the writer gets the path, since writing there would replace an export that is
    // still in use.
    if (oldQuest.mapping().isSameFile(path) || newQuest.mapping().isSameFile(path)) {
        const SystemError inUse = fileInUseError();
        return Failure{FailureKind::CreateFailed, path, inUse.code, inUse.text};
    }
    PictureOutput output;
    output.form = form;
    output.path = path;
    return pictureFormEntry(form).writer.writeImage(marked, output, context);
}

std::string compareFailureText(const Failure& failure, const std::string& oldPath,
                               const std::string& newPath) {
    switch (failure.kind) {
        case FailureKind::Usage:
            return failure.text;
        case FailureKind::ExportChanged:
            return oldPath + " or " + newPath + ": " + failure.text;
        default:
            return "cannot draw the pictures: " + failure.text;
    }
}

const char* presenceWord(ScreenPresence presence) {
    switch (presence) {
        case Holders::OnlyOld:
            return "old";
        case Holders::OnlyNew:
            return "new";
        case Holders::Both:
            // Both leaves the switch for the final return, so a value outside the enumerators also
            // reads as "both".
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

}  // namespace cartolux
