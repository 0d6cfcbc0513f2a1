#pragma once

// An atlas compared with an older export: the atlas of the new version told
// what changed since the old one, decided by the comparison that diff uses
// too (compare/); the old version of each changed picture is drawn into the
// same folder, so that the page can show both in place.

#include <string>
#include <vector>

#include "atlas/Atlas.h"
#include "compare/VersionCompare.h"
#include "quest/JsonOutput.h"

namespace cartolux {

// The old versions' pictures lie in this folder of the atlas.
inline constexpr const char* kOldPictureFolder = "old";

// One picture, of either version, that differs.
struct AtlasChange {
    ComparedPicture compared;
    std::string id;    // its entry's id, as the atlas names it
    std::string name;  // a DMap's name in the version that holds it; empty for a map
    // Its old version's picture in AtlasComparison::oldPictures, when both
    // versions draw it.
    std::optional<std::size_t> oldPicture;
};

struct AtlasComparison {
    std::string title;  // the old export's file name without its extension
    int version = 0;
    unsigned build = 0;
    std::vector<AtlasChange> changes;
    std::vector<AtlasPicture> oldPictures;  // each set up to be drawn from the old export
};

// Every DMap and map of either version compared as the atlas draws them
// with `choices`; the old pictures' outputs lie in `folder`. A failure is
// the comparison's (compare/VersionCompare.h).
Outcome compareAtlas(const QuestExport& oldQuest, const QuestExport& quest,
                     const AtlasChoices& choices, const std::string& oldPath,
                     const std::string& folder, AtlasComparison& comparison);

// The description's "compare" member.
Json comparisonJson(const AtlasComparison& comparison);

}  // namespace cartolux
