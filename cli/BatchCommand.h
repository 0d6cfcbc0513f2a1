#pragma once

// Picture formats, scale and batch runs of the render command: one picture
// per listed DMap (--all-dmaps) or per map (--all-maps) into a folder.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/Commands.h"

namespace cartolux::cli {

// "-o -": the picture goes to standard output.
inline constexpr const char* kStandardOutputName = "-";

// --format as given, else the format of the output's extension (the form
// table's, in any case), else BMP for the default output and PNG for standard
// output. A --format that contradicts the extension, and an output with
// another extension and no --format, are usage errors.
Checked<PictureForm> readFormat(const std::optional<std::string>& format,
                                const std::optional<std::string>& output);

// A DMap's name, its bytes taken as Latin-1, as a part of a file name in
// UTF-8: every letter kept, only control characters and the characters that
// Windows reserves (/ \ : * ? " < > |) replaced by '_'.
std::string safeFileNamePart(std::string_view latin1);
// "0A-Grotto": the DMap number in two hex digits, '-', its name made safe
// and stripped of spaces at either end; the number alone when that leaves
// nothing; cut, letters whole, so that with an extension it fits in a
// file name. In UTF-8, as every path of the program is.
std::string dmapPictureName(int number, std::string_view name);
// "map-007" for 1-based map 7.
std::string mapPictureName(int map);

// Writes one picture per listed DMap or per map as `choices` say (their
// dmap, map, screens and output are set per picture; with --all-maps a given
// dmap stays the DMap list's entry), one line per picture and a line of
// counts. Gives kExitDone when no picture failed, kExitOutput when one did,
// and kExitUsage, before writing anything, when the pictures cannot be
// described (a palette that is not listed).
int runBatch(const QuestExport& quest, const RenderChoices& choices, std::ostream& out,
             std::ostream& err, const OutputContext& context = {});

}  // namespace cartolux::cli
