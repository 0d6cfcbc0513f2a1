#pragma once

// The atlas's folder as a whole: built beside the named folder and swapped
// in at the end (mapping/OutputFolder.h), with a marker of its own that
// lists every file it wrote, so that a later run knows the folder for an
// atlas and nothing else.

#include <string>
#include <vector>

#include "platform/Result.h"

namespace cartolux {

// The marker's name in the atlas folder.
inline constexpr const char* kAtlasMarker = ".cartolux-atlas";

// Empty when an atlas may replace `folder`: it is missing, empty, or an
// earlier atlas all of whose files its marker lists. Else the path of one
// thing in it the atlas did not write (a link counts as such, wherever it
// points), or `folder` itself when that is not a folder. OpenFailed, naming
// the folder, when `folder` or a folder in it cannot be listed: what it
// holds is not known.
Result<std::string> foreignEntryIn(const std::string& folder);

// The file the page polls to notice a new atlas, written last in each run.
inline constexpr const char* kAtlasGeneration = "generation.js";

// generation.js's text for the atlas whose `files` (relative, a folder's
// ending in '/') lie in `folder`: a token of their names and bytes, the same
// for the same atlas, another when any file differs. With `watched` (the
// folder is written again after each save of the export) it tells the page
// so, and only then does the page poll it.
std::string atlasGeneration(const std::string& folder, const std::vector<std::string>& files,
                            bool watched);

// generation.js's `text` as the watch of its atlas ends: the same token,
// the page told that no new atlas comes, so that it stops polling.
std::string unwatchedGeneration(const std::string& text);

// The marker's text: the atlas's files, relative to its folder, a line each.
std::string atlasMarker(const std::vector<std::string>& files);

}  // namespace cartolux
