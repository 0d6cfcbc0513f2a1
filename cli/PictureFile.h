#pragma once

// The command line's picture files: the bitmap of the in-place run, an
// enlarged bitmap, or a PNG of exactly the picture the bitmap shows.

#include <string>

#include "quest/QuestExport.h"
#include "render/ImageRender.h"
#include "render/RenderRequest.h"

namespace cartolux {

enum class ImageFormat { Bmp, Png };

// Writes `image` to `path` as a PNG, every pixel enlarged to `scale` x
// `scale`: paletted with the colour table for an 8-bit image, 8-bit RGB for a
// 16-bit one, each 6-bit component times 4. A file that is not completed is
// removed.
RenderOutcome writePng(const MapImage& image, int scale, const std::string& path);

// One run of `request` to request.outputPath in `format` at `scale`, with
// the screen grid drawn on it when `grid`: a bitmap at scale 1 without the
// grid is the in-place run of `generate`; everything else is rendered into
// memory first. Refuses to write over the open export.
RenderOutcome renderToFile(const QuestExport& quest, const RenderRequest& request,
                           ImageFormat format, int scale, bool grid = false);

}  // namespace cartolux
