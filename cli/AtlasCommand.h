#pragma once

// cartolux-cli atlas: the atlas (atlas/) of a quest written into a folder,
// with its options and messages.

#include <optional>
#include <ostream>
#include <string>

#include "cli/Commands.h"
#include "mapping/OutputFile.h"

namespace cartolux::cli {

// The folder of an atlas of `questPath` when none is named: beside the
// export, its name without the extension and "-atlas" (quest-atlas).
std::string defaultAtlasFolder(const std::string& questPath);

struct AtlasOptions {
    std::string questPath;
    std::optional<std::string> outputDir;  // none: beside the export, named after it
    std::string layers = "all";
    bool noItems = false;
    bool noDoors = false;
    std::string scale = "1";
    bool optimize = false;
    std::optional<std::string> jobs;
    bool force = false;  // replace a folder that holds files the atlas did not write
    bool quiet = false;  // nothing but errors
    bool watch = false;  // write the folder again after each save of the export
    std::optional<std::string> compare;  // the older export that the atlas tells the changes since
};

int runAtlas(const AtlasOptions& options, std::ostream& out, std::ostream& err,
             const OutputContext& context = {});

// What --scale does to an atlas, in one line on `err` (none without it, with
// --quiet, or for a scale the atlas refuses): its tiles stay at native size.
// runAtlas tells it, but for a watched run, whose watch tells it once.
void tellAtlasScale(const AtlasOptions& options, std::ostream& err);

// As atlas --watch ends: the atlas's open page is told to poll no more.
void endAtlasWatch(const AtlasOptions& options, std::ostream& err,
                   const OutputContext& context = {});

}  // namespace cartolux::cli
