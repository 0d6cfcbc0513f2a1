#pragma once

#include <string>

#include "mapping/SystemError.h"
#include "quest/QuestExport.h"
#include "render/RenderRequest.h"

namespace cartolux {

enum class RenderStatus {
    Written,        // the bitmap was written
    NothingToDo,    // no selected cell: no file was created or touched
    CreateFailed,   // creating or sizing the output file failed (outcome 1)
    MappingFailed,  // creating its mapping failed (outcome 2)
    ViewFailed,     // mapping its view failed (outcome 3)
    ExportChanged,  // the export's file changed under its view: the file was removed
    OutputChanged,  // the output's file changed under its view: the file was removed
};

struct RenderOutcome {
    RenderStatus status = RenderStatus::Written;
    SystemError error;  // for the failures: the system's code and text
};

// The program's own texts for a file that changed under its view.
SystemError exportChangedError();  // "the quest export changed while it was read"
SystemError outputChangedError();  // "the output changed while it was written"

// One render run: builds the job from the request, writes the bitmap at
// request.outputPath and releases everything before it returns. A run that
// fails after creating the file removes it again.
RenderOutcome generate(const QuestExport& quest, const RenderRequest& request);

}  // namespace cartolux
