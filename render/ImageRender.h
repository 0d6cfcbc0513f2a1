#pragma once

// A render run into memory: the same job set-up and screen composition as the
// bitmap, stored in one in-memory image instead of the mapped file, and from
// there written as an enlarged bitmap (or, by the command line, as a PNG).

#include <cstdint>
#include <string>
#include <vector>

#include "mapping/SystemError.h"
#include "quest/QuestExport.h"
#include "render/CSetTable.h"
#include "render/Generate.h"
#include "render/RenderRequest.h"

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
    // bitmap's colour table is written; they refer into the export, so the
    // image is written while the export is open.
    CSetTable csets;

    int bytesPerPixel() const { return bitsPerPixel == 16 ? 3 : 1; }
    std::size_t rowBytes() const { return std::size_t{widthPx} * bytesPerPixel(); }
    // Colour-table entry `index` (8-bit): colour index mod 16 of cset index / 16.
    Rgb6 tableColour(int index) const { return csets.colour(index / 16, index % 16); }
    // Row `y` counted from the top of the picture.
    const std::uint8_t* rowFromTop(std::uint32_t y) const {
        return pixels.data() + std::size_t{heightPx - 1 - y} * rowBytes();
    }
};

// The 16-bit bitmap's background word 0x7C7C (red 31, green 3, blue 28 in
// 5-bit units) in 6-bit components: each 5-bit value doubled.
inline constexpr Rgb6 kBackground16Rgb6{62, 6, 56};

enum class ImageStatus {
    Written,        // the picture was written
    NothingToDo,    // no selected cell: no file was created or touched
    CreateFailed,   // the output file could not be created or sized
    MappingFailed,  // enlarged bitmap: creating its mapping failed
    ViewFailed,     // enlarged bitmap: mapping its view failed
    FinishFailed,   // flushing, closing or putting the file in place failed
    EncodeFailed,   // PNG: the encoder or writing the file failed
    OutOfMemory,    // the picture does not fit in memory
};

struct ImageOutcome {
    ImageStatus status = ImageStatus::Written;
    SystemError error;  // for the failures: the system's or the encoder's text
};

constexpr int kMinScale = 1;
constexpr int kMaxScale = 8;

// Renders `request` into `image`. NothingToDo by the same rule as the bitmap;
// OutOfMemory when the picture cannot be held.
ImageOutcome renderImage(const QuestExport& quest, const RenderRequest& request, MapImage& image);

// Writes `image` to `path` as a bitmap, every pixel enlarged to `scale` x
// `scale` (kMinScale to kMaxScale) with no smoothing, stored exactly as `plot`
// stores it. The picture replaces `path` only once it is complete; a failed
// run leaves an existing file as it was.
ImageOutcome writeBmp(const MapImage& image, int scale, const std::string& path);

ImageStatus imageStatusOf(RenderStatus status);
SystemError outOfMemoryError();

}  // namespace cartolux
