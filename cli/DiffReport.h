#pragma once

// What diff prints of its comparison as text: a block per picture that
// differs (or that -o wrote) with its screens and their causes, or one line
// per picture (--stat), and last a line that says what was compared and
// counts what differs. The counts and the JSON: compare/DiffReport.h.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "compare/DiffReport.h"
#include "compare/VersionCompare.h"

namespace cartolux::cli {

// "DMap 0A, map 1" or "map 2".
std::string diffPictureTitle(const QuestExport& oldQuest, const QuestExport& newQuest,
                             const ComparedPicture& picture);

// `brief`: a line per picture that differs, as --stat asks.
void writeDiffText(const QuestExport& oldQuest, const QuestExport& newQuest,
                   const std::vector<ComparedPicture>& pictures, bool brief, std::ostream& out);

}  // namespace cartolux::cli
