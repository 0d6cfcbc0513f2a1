#pragma once

// Two versions of a quest's pictures compared screen by screen: what diff
// lists and the atlas marks, decided in one place. Each picture is drawn
// from both versions by a content the caller gives, and compared.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mapping/OutputFile.h"
#include "platform/Result.h"
#include "quest/QuestExport.h"
#include "render/PictureDescription.h"
#include "render/ScreenDiff.h"

namespace cartolux {

// One picture of either version: a DMap, or a map in Map mode.
struct ComparedPicture {
    std::optional<int> dmap;                        // DMap mode on this DMap
    std::optional<int> map;                         // Map mode on this 1-based map
    std::string fileName;                           // the batch's name for it, without extension
    ScreenPresence holders = ScreenPresence::Both;  // which versions hold it
    PictureComparison comparison;
    std::string written;  // the marked picture's path, once written

    bool differs() const { return holders != ScreenPresence::Both || comparison.differs(); }
};

// Which pictures are compared: every DMap and every map, every DMap, every
// map, or one of either.
struct CompareScope {
    enum class Kind { Every, AllDMaps, AllMaps, DMap, Map };
    Kind kind = Kind::DMap;
    int number = 0;  // Kind::DMap: the DMap; Kind::Map: the 1-based map
};

// The pictures of `scope`: each DMap listed by either version, each map
// either holds (Every: the DMaps, then the maps), or the one picture it
// names (which either version may lack).
std::vector<ComparedPicture> comparedPictures(const QuestExport& oldQuest,
                                              const QuestExport& newQuest,
                                              const CompareScope& scope);

// The version that holds the picture (the new one when both do).
const QuestExport& holderOf(const QuestExport& oldQuest, const QuestExport& newQuest,
                            ScreenPresence holders);

// What `picture` draws from `quest`, one of its versions; a failure (of kind
// Usage) when that version cannot draw it as asked.
using ContentOf =
    std::function<Result<PictureContent>(const QuestExport& quest, const ComparedPicture& picture)>;

// Both versions of a picture that both hold drawn into memory, each on its
// own thread, and compared into `picture.comparison`; the versions are kept
// in `oldVersion` and `newVersion`. A failure of `contentOf` comes back as it
// is (Usage); one of the drawing with its own kind, never Usage.
Outcome compareVersionsOf(const QuestExport& oldQuest, const QuestExport& newQuest,
                          const ContentOf& contentOf, ComparedPicture& picture,
                          PictureVersion& oldVersion, PictureVersion& newVersion);

// A picture that one version alone holds (`holder`): each screen it draws
// listed in `picture.comparison` as added or removed, at its places; with
// `version`, the picture drawn into it as well.
Outcome listOneVersion(const QuestExport& holder, const ContentOf& contentOf,
                       ComparedPicture& picture, PictureVersion* version);

// A picture only the new version holds: each screen it draws listed in
// `picture.comparison` as added.
Outcome listAddedScreens(const QuestExport& newQuest, const ContentOf& contentOf,
                         ComparedPicture& picture);

// A marked picture (markedPicture, markedOneVersion) stored at `path` in
// `form`; a path that names either export is refused as a file in use.
Outcome writeMarked(const QuestExport& oldQuest, const QuestExport& newQuest,
                    const MapImage& marked, const std::string& path, PictureForm form,
                    const OutputContext& context);

// The words for a failure of the two functions above: its own for Usage,
// the exports' paths for one that changed, "cannot draw the pictures" else.
std::string compareFailureText(const Failure& failure, const std::string& oldPath,
                               const std::string& newPath);

// The words the JSON and the atlas use: "old", "new", "both"; "layer-cell"...
const char* presenceWord(ScreenPresence presence);
const char* causeKindName(CauseKind kind);

}  // namespace cartolux
