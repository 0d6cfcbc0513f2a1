#pragma once

// Inside the writer seam: each form's writer, and the sink a writer stores
// its bytes in.

#include <memory>

#include "mapping/OutputFile.h"
#include "platform/Result.h"
#include "render/PictureDescription.h"
#include "render/PictureWriter.h"

namespace cartolux {

const PictureWriter& bitmapWriter();
const PictureWriter& pngWriter();

// Standard output (the context's, else the process's) or a new file for
// output.path.
Result<std::unique_ptr<ByteSink>> openPictureSink(const PictureOutput& output,
                                                  const OutputContext& context);

}  // namespace cartolux
