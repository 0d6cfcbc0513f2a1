#pragma once

#include <string>

#include "quest/QuestExport.h"
#include "render/PictureDescription.h"
#include "render/RenderOutcome.h"

namespace cartolux {

struct RenderJob;

// One render run: sets up the job from `content`, writes the bitmap at
// `outputPath` and releases everything before it returns. The bitmap is
// written into a new file that replaces `outputPath` only once it is
// complete: a run that fails leaves an existing file as it was, and removes
// the new one.
RenderOutcome generate(const QuestExport& quest, const PictureContent& content,
                       const std::string& outputPath);
// The same for a job already set up from the content.
RenderOutcome generate(const QuestExport& quest, RenderJob& job, const std::string& outputPath);

}  // namespace cartolux
