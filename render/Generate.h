#pragma once

#include <string>

#include "quest/QuestExport.h"
#include "render/RenderOutcome.h"
#include "render/RenderRequest.h"

namespace cartolux {

// One render run: builds the job from the request, writes the bitmap at
// request.outputPath and releases everything before it returns. The bitmap
// is written into a new file that replaces request.outputPath only once it is
// complete: a run that fails leaves an existing file as it was, and removes
// the new one.
RenderOutcome generate(const QuestExport& quest, const PictureContent& content,
                       const std::string& outputPath);
inline RenderOutcome generate(const QuestExport& quest, const RenderRequest& request) {
    return generate(quest, pictureContentOf(request), request.outputPath);
}

}  // namespace cartolux
