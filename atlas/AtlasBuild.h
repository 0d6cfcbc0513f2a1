#pragma once

// Building an atlas (atlas/Atlas.h) whole: a request in, the folder built
// beside the one named and swapped in at the end, the counts out.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "atlas/Atlas.h"
#include "mapping/OutputFile.h"
#include "pictures/PictureRunner.h"
#include "platform/Result.h"

namespace cartolux {

struct AtlasRequest {
    const QuestExport* quest = nullptr;  // the export, open
    std::string questPath;               // its path: the atlas's title, and in messages
    std::string folder;                  // the atlas's folder, as named
    AtlasChoices choices;
    bool quiet = false;         // no warnings of the pictures
    RunProgressMaker progress;  // none: no progress is shown
    // A comparison: the older export's path, and what opens it into the
    // export given, giving false (having said why) when it does not open.
    std::optional<std::string> oldPath;
    std::function<bool(QuestExport&)> openOld;
    // The folder is written again after each save of the export (a watch):
    // the page polls for the next atlas, until endAtlasWatch.
    bool watched = false;
    // --force: the old folder is replaced whatever it has come to hold;
    // else a file put into it during the run keeps it in its place.
    bool force = false;
};

struct AtlasBuilt {
    std::string written;  // a line for each picture written
    PictureCounts counts;
    std::optional<std::size_t> changes;  // with a comparison: the pictures that differ
    std::string page;                    // index.html's path, in the folder as named
};

// Builds the atlas that `request` asks for. The failure's text says what
// failed, whole (empty when the old export did not open: OpenFailed); its
// kind is Usage or ExportChanged where the comparison failed so, OpenFailed
// for the old export, and an output's kind (the folder left as it was) else.
// The failure lines of the pictures go to `err` as they come.
Result<AtlasBuilt> buildAtlas(const AtlasRequest& request, std::ostream& err,
                              const OutputContext& context = {});

// As the watch of the atlas in `folder` ends: its page is told that no new
// atlas comes, and stops polling. Nothing to do where no watched atlas lies.
Outcome endAtlasWatch(const std::string& folder, const OutputContext& context = {});

}  // namespace cartolux
