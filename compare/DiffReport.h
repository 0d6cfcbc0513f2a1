#pragma once

// What a comparison of two versions found, counted: the pictures and the
// screens changed, added and removed; and all of it as one JSON object, each
// picture that differs with its screens and every cause with its fields.

#include <ostream>
#include <vector>

#include "compare/VersionCompare.h"

namespace cartolux {

struct DiffTally {
    int changed = 0;  // both versions hold it, and it differs
    int added = 0;    // the new version alone
    int removed = 0;  // the old version alone
};

struct DiffCounts {
    DiffTally pictures;
    DiffTally screens;
    bool differs() const { return pictures.changed + pictures.added + pictures.removed > 0; }
};

DiffCounts countDifferences(const std::vector<ComparedPicture>& pictures);

// A picture's screens that differ, counted by which versions hold them.
DiffTally screenTally(const PictureComparison& comparison);

// The comparison as one JSON object, on one line: whether anything differs,
// what was compared, the counts, and each picture that differs or was
// marked (`ComparedPicture::written`).
void writeDiffJson(const QuestExport& oldQuest, const QuestExport& newQuest,
                   const std::vector<ComparedPicture>& pictures, std::ostream& out);

}  // namespace cartolux
