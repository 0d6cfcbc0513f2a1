#pragma once

// A render run into memory: the same job set-up and screen composition as the
// bitmap, stored in one in-memory image instead of the mapped file, and from
// there written as an enlarged bitmap (or, by the command line, as a PNG).

#include <cstdint>
#include <string>
#include <vector>

#include "quest/QuestExport.h"
#include "render/CSetTable.h"
#include "render/MapBitmap.h"
#include "render/PictureDescription.h"
#include "render/RenderOutcome.h"

namespace cartolux {

// The picture of one request as the bitmap would show it, rows stored
// bottom-up as in the bitmap.
struct MapImage {
    std::uint32_t widthPx = 0;
    std::uint32_t heightPx = 0;
    int bitsPerPixel = 8;  // the depth of the bitmap for the same request
    // 8-bit: one colour-table index a pixel. 16-bit: three bytes a pixel, the
    // 6-bit red, green and blue the pixel was drawn with, the bit that the
    // 5-5-5 bitmap drops included.
    std::vector<std::uint8_t> pixels;
    // 8-bit only: the csets in force for the whole image, from which the
    // bitmap's colour table is written.
    CSetTable csets;

    int bytesPerPixel() const { return bitsPerPixel == 16 ? 3 : 1; }
    std::size_t rowBytes() const { return std::size_t{widthPx} * bytesPerPixel(); }
    // Row `y` counted from the top of the picture.
    const std::uint8_t* rowFromTop(std::uint32_t y) const {
        return pixels.data() + std::size_t{heightPx - 1 - y} * rowBytes();
    }
};

// The stored forms of a row of the picture.
enum class RowFormat {
    Bitmap,  // colour-table indexes, or 5-5-5 words low byte first, as `plot` stores them
    Png,     // colour-table indexes, or 8-bit red, green and blue (each 6-bit component times 4)
};

// Row `y` of `image` counted from the top, every pixel repeated `scale` times,
// in `format`. REQUIRES: out holds widthPx x scale pixels of the format: one
// byte each in an 8-bit image, two (Bitmap) or three (Png) in a 16-bit one.
void enlargeRow(const MapImage& image, std::uint32_t y, RowFormat format, int scale,
                std::uint8_t* out);

struct RenderJob;

// Renders `content` into `image`. NothingToDo by the same rule as the
// bitmap; OutOfMemory when the picture cannot be held.
RenderOutcome renderImage(const QuestExport& quest, const PictureContent& content, MapImage& image);
// The same for a job already set up from the content.
RenderOutcome renderImage(const QuestExport& quest, RenderJob& job, MapImage& image);

// Writes `image` to `path` as a bitmap, every pixel enlarged to `scale` x
// `scale` (kMinScale to kMaxScale) with no smoothing, stored exactly as `plot`
// stores it. The picture replaces `path` only once it is complete; a failed
// run leaves an existing file as it was.
RenderOutcome writeBmp(const MapImage& image, int scale, const std::string& path);

SystemError outOfMemoryError();

}  // namespace cartolux
