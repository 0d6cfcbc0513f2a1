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
// 16-bit one, each 6-bit component times 4. With a transparent `background`
// the pixels of the background colour are transparent: its palette entry in
// the paletted PNG, its colour through the tRNS chunk (or an alpha channel)
// in the RGB one. The picture replaces `path` only once it is complete; a
// failed run leaves an existing file as it was.
RenderOutcome writePng(const MapImage& image, int scale, const std::string& path,
                       Background background = Background::Solid, bool optimize = false);

// One run of `request` to request.outputPath in `format` at `scale`, with
// the screen grid drawn on it when `grid`: a bitmap at scale 1 without the
// grid is the in-place run of `generate`; everything else is rendered into
// memory first. Refuses to write over the open export. `background` is the
// PNG's (a bitmap's is always solid).
RenderOutcome renderToFile(const QuestExport& quest, const PictureDescription& picture);
RenderOutcome renderToFile(const QuestExport& quest, const RenderRequest& request,
                           ImageFormat format, int scale, bool grid = false,
                           Background background = Background::Solid, bool optimize = false);

}  // namespace cartolux
