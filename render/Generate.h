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
    FinishFailed,   // flushing, closing or putting the file in place failed
};

struct RenderOutcome {
    RenderStatus status = RenderStatus::Written;
    SystemError error;  // for the failures: the system's code and text
};

// One render run: builds the job from the request, writes the bitmap at
// request.outputPath and releases everything before it returns. The bitmap
// is written into a new file that replaces request.outputPath only once it is
// complete: a run that fails leaves an existing file as it was, and removes
// the new one.
RenderOutcome generate(const QuestExport& quest, const RenderRequest& request);

}  // namespace cartolux
