#pragma once

#include <string>

#include "quest/QuestExport.h"
#include "render/RenderOutcome.h"
#include "render/RenderRequest.h"

namespace cartolux {

// One render run: builds the job from the request, writes the bitmap at
// request.outputPath and releases everything before it returns. A run that
// fails after creating the file removes it again.
RenderOutcome generate(const QuestExport& quest, const RenderRequest& request);

}  // namespace cartolux
