#pragma once

// A render run into memory: the same job set-up and screen composition as the
// bitmap, stored in one in-memory image instead of the mapped file, from
// which the writers of render/PictureWriter.h store any form.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "quest/QuestExport.h"
#include "render/CSetTable.h"
#include "render/MapBitmap.h"
#include "render/PictureDescription.h"

namespace cartolux {

struct RenderJob;

// The picture of one content as the bitmap would show it, rows stored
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

// Renders `content` into `image`. NothingToDo by the same rule as the
// bitmap; OutOfMemory when the picture cannot be held; ExportChanged when
// the export changed under its view.
Outcome renderImage(const QuestExport& quest, const PictureContent& content, MapImage& image);
// The same for a job already set up.
Outcome renderImage(const QuestExport& quest, RenderJob& job, MapImage& image);

// The program's own failures of a render: an export that changed under its
// view ("the quest export changed while it was read"), and a picture too
// large for memory ("Not enough memory for the picture").
Failure exportChangedFailure();
Failure outOfMemoryFailure();

// Why a picture has no job: nothing to do, or, when the export changed
// under its view meanwhile (its screens then read as zeros), that change.
Failure noJobFailure(const QuestExport& quest);

}  // namespace cartolux
