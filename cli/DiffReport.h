#pragma once

// What diff prints of its comparison: a block per picture that differs (or
// that -o wrote) with its screens and their causes, or one line per picture
// (--stat), and last a line that says what was compared and counts what
// differs; or all of it as one JSON object, every cause with its fields.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "compare/VersionCompare.h"

namespace cartolux::cli {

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

// "DMap 0A, map 1" or "map 2".
std::string diffPictureTitle(const QuestExport& oldQuest, const QuestExport& newQuest,
                             const ComparedPicture& picture);

// `brief`: a line per picture that differs, as --stat asks.
void writeDiffText(const QuestExport& oldQuest, const QuestExport& newQuest,
                   const std::vector<ComparedPicture>& pictures, bool brief, std::ostream& out);

void writeDiffJson(const QuestExport& oldQuest, const QuestExport& newQuest,
                   const std::vector<ComparedPicture>& pictures, std::ostream& out);

}  // namespace cartolux::cli
