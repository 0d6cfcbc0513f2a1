#pragma once

// Two versions of a quest's pictures compared screen by screen: what diff
// lists and atlas --compare marks, decided in one place.

#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "render/ScreenDiff.h"

namespace cartolux::cli {

// One picture of either version: a DMap, or a map in Map mode.
struct ComparedPicture {
    std::optional<int> dmap;                        // DMap mode on this DMap
    std::optional<int> map;                         // Map mode on this 1-based map
    std::string fileName;                           // the batch's name for it, without extension
    ScreenPresence holders = ScreenPresence::Both;  // which versions hold it
    PictureComparison comparison;
    std::string written;  // diff: the marked picture's path, once written

    bool differs() const { return holders != ScreenPresence::Both || comparison.differs(); }
};

// The pictures compared: with allDMaps each DMap listed by either version,
// with allMaps each map either holds (with both, the DMaps first), else the
// one picture the choices name. A DMap or map that neither version offers
// is a usage error.
Checked<std::vector<ComparedPicture>> comparedPictures(const QuestExport& oldQuest,
                                                       const QuestExport& newQuest,
                                                       const RenderChoices& choices);

// The choices of one picture: its DMap or map set as a single render's.
RenderChoices singlePictureChoices(const RenderChoices& choices, const ComparedPicture& picture);

// The version that holds the picture (the new one when both do).
const QuestExport& holderOf(const QuestExport& oldQuest, const QuestExport& newQuest,
                            ScreenPresence holders);

// Why a picture could not be compared, with its exit code; empty: compared.
struct CompareTrouble {
    int exitCode = kExitDone;
    std::string message;
};

// Both versions of a picture that both hold drawn into memory, each on its
// own thread, and compared into `picture.comparison`; the versions are kept
// in `oldVersion` and `newVersion`. The paths name the exports in messages.
CompareTrouble compareVersionsOf(const QuestExport& oldQuest, const QuestExport& newQuest,
                                 const RenderChoices& choices, const std::string& oldPath,
                                 const std::string& newPath, ComparedPicture& picture,
                                 PictureVersion& oldVersion, PictureVersion& newVersion);

// A picture that one version alone holds (`holder`): each screen it draws
// listed in `picture.comparison` as added or removed, at its places; with
// `version`, the picture drawn into it as well.
CompareTrouble listOneVersion(const QuestExport& holder, const RenderChoices& choices,
                              ComparedPicture& picture, PictureVersion* version);

// A picture only the new version holds: each screen it draws listed in
// `picture.comparison` as added.
CompareTrouble listAddedScreens(const QuestExport& newQuest, const RenderChoices& choices,
                                ComparedPicture& picture);

// The words the JSON and the atlas use: "old", "new", "both"; "layer-cell"...
const char* presenceWord(ScreenPresence presence);
const char* causeKindName(CauseKind kind);

}  // namespace cartolux::cli
