#include "render/ImageRender.h"

#include <algorithm>
#include <new>
#include <optional>

#include "render/MapBitmap.h"
#include "render/RenderJob.h"

namespace cartolux {

// The program's own text: a picture held in memory that does not fit is no
// system call's failure.
SystemError outOfMemoryError() { return {0, "Not enough memory for the picture"}; }

// The job's image in memory, drawn by the bitmap's own composition.
RenderOutcome renderImage(const QuestExport& quest, RenderJob& job, MapImage& image) {
    image.widthPx = job.widthPx;
    image.heightPx = job.heightPx;
    image.bitsPerPixel = job.bitsPerPixel;
    try {
        image.pixels.assign(std::size_t{image.heightPx} * image.rowBytes(), 0);
    } catch (const std::bad_alloc&) {
        image.pixels = {};
        return {RenderStatus::OutOfMemory, outOfMemoryError()};
    }
    job.csets.reset(quest.palettes());
    if (job.bitsPerPixel == 8 && job.paletteChoice >= 0)
        job.csets.useLevelPalette(job.paletteChoice);
    const PixelTarget target{image.pixels.data(), image.widthPx, image.heightPx,
                             image.bytesPerPixel(), &job.csets};
    if (!drawSelectedScreens(quest, job, target) || quest.changedWhileOpen()) {
        image.pixels = {};
        return {RenderStatus::ExportChanged, exportChangedError()};
    }
    image.csets = job.csets;
    return {RenderStatus::Written, {}};
}

namespace {

// The 16-bit rows, one per format: the format is chosen once a row.
void enlargeRow16(const std::uint8_t* source, std::uint32_t widthPx, std::size_t repeat,
                  RowFormat format, std::uint8_t* out) {
    if (format == RowFormat::Bitmap) {
        for (std::uint32_t x = 0; x < widthPx; ++x, source += 3) {
            const std::uint16_t word = word555({source[0], source[1], source[2]});
            for (std::size_t k = 0; k < repeat; ++k, out += 2) store16(out, word);
        }
        return;
    }
    for (std::uint32_t x = 0; x < widthPx; ++x, source += 3) {
        for (std::size_t k = 0; k < repeat; ++k, out += 3) {
            out[0] = component8(source[0]);
            out[1] = component8(source[1]);
            out[2] = component8(source[2]);
        }
    }
}

}  // namespace

void enlargeRow(const MapImage& image, std::uint32_t y, RowFormat format, int scale,
                std::uint8_t* out) {
    const std::uint8_t* source = image.rowFromTop(y);
    const auto repeat = static_cast<std::size_t>(scale);
    if (image.bitsPerPixel == 16) {
        enlargeRow16(source, image.widthPx, repeat, format, out);
        return;
    }
    if (repeat == 1) {
        std::copy_n(source, image.widthPx, out);  // an unscaled row, byte for byte
        return;
    }
    for (std::uint32_t x = 0; x < image.widthPx; ++x, out += repeat)
        std::fill_n(out, repeat, source[x]);
}

RenderOutcome renderImage(const QuestExport& quest, const PictureContent& content,
                          MapImage& image) {
    std::optional<RenderJob> job = RenderJob::setUp(quest, content);
    if (!job) return {RenderStatus::NothingToDo, {}};
    return renderImage(quest, *job, image);
}

RenderOutcome writeBmp(const MapImage& image, int scale, const std::string& path) {
    scale = std::clamp(scale, kMinScale, kMaxScale);
    const auto factor = static_cast<std::uint32_t>(scale);
    MapBitmap bitmap;
    const RenderOutcome opened =
        bitmap.open(path, image.widthPx * factor, image.heightPx * factor, image.bitsPerPixel);
    if (opened.status != RenderStatus::Written) return opened;
    if (image.bitsPerPixel == 8) bitmap.writeColourTable(image.csets);
    // Both are stored bottom-up: stored rows r x scale to r x scale + scale - 1
    // of the enlarged bitmap are stored row r of the image.
    std::uint8_t* const pixels = bitmap.pixelTarget(image.csets).pixels;
    const std::size_t outRowBytes =
        std::size_t{image.widthPx} * factor * static_cast<std::size_t>(image.bitsPerPixel / 8);
    for (std::uint32_t row = 0; row < image.heightPx; ++row) {
        std::uint8_t* const first = pixels + std::size_t{row} * factor * outRowBytes;
        enlargeRow(image, image.heightPx - 1 - row, RowFormat::Bitmap, scale, first);
        for (std::uint32_t k = 1; k < factor; ++k)
            std::copy_n(first, outRowBytes, first + std::size_t{k} * outRowBytes);
    }
    return bitmap.finish();
}

}  // namespace cartolux
