#pragma once

// Picture formats, scale and batch runs of the render command: one picture
// per listed DMap (--all-dmaps) or per map (--all-maps) into a folder.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "quest/QuestListing.h"

namespace cartolux::cli {

// "-o -": the picture goes to standard output.
inline constexpr const char* kStandardOutputName = "-";

// --format as given, else the format of the output's extension (the form
// table's, in any case), else BMP for the default output and PNG for standard
// output. A --format that contradicts the extension, and an output with
// another extension and no --format, are usage errors.
Checked<PictureForm> readFormat(const std::optional<std::string>& format,
                                const std::optional<std::string>& output);

// Writes one picture per listed DMap or per map as `choices` say (their
// dmap, map, screens and output are set per picture; with --all-maps a given
// dmap stays the DMap list's entry), one line per picture and a line of
// counts. Gives kExitDone when no picture failed, kExitOutput when one did,
// and kExitUsage, before writing anything, when the pictures cannot be
// described (a palette that is not listed).
int runBatch(const QuestExport& quest, const RenderChoices& choices, std::ostream& out,
             std::ostream& err, const OutputContext& context = {});

}  // namespace cartolux::cli
