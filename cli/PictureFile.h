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
// 16-bit one, each 6-bit component times 4. With `transparentBackground`
// the background (the pixels of the background colour) is transparent: its
// palette entry in the paletted PNG, its colour through the tRNS chunk or an
// alpha channel in the RGB one. The picture replaces `path` only once it is
// complete.
ImageOutcome writePng(const MapImage& image, int scale, const std::string& path,
                      bool transparentBackground = false);

// One run of `request` to request.outputPath in `format` at `scale`: a
// bitmap at scale 1 is the in-place run of `generate`; everything else is
// rendered into memory first. Refuses to write over the open export.
ImageOutcome renderToFile(const QuestExport& quest, const RenderRequest& request,
                          ImageFormat format, int scale, bool transparentBackground = false);

}  // namespace cartolux
