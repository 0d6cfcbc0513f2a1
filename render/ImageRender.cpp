#include "render/ImageRender.h"

#include <algorithm>
#include <new>
#include <optional>

#include "render/Generate.h"
#include "render/MapBitmap.h"
#include "render/RenderJob.h"

namespace cartolux {

// The program's own text: a picture held in memory that does not fit is no
// system call's failure.
SystemError outOfMemoryError() { return {0, "Not enough memory for the picture"}; }

ImageStatus imageStatusOf(RenderStatus status) {
    switch (status) {
        case RenderStatus::Written:
            return ImageStatus::Written;
        case RenderStatus::NothingToDo:
            return ImageStatus::NothingToDo;
        case RenderStatus::CreateFailed:
            return ImageStatus::CreateFailed;
        case RenderStatus::MappingFailed:
            return ImageStatus::MappingFailed;
        case RenderStatus::ViewFailed:
            return ImageStatus::ViewFailed;
        case RenderStatus::FinishFailed:
            return ImageStatus::FinishFailed;
    }
    return ImageStatus::CreateFailed;
}

namespace {

ImageStatus statusOf(MapBitmap::Failure failure) {
    switch (failure) {
        case MapBitmap::Failure::None:
            return ImageStatus::Written;
        case MapBitmap::Failure::Mapping:
            return ImageStatus::MappingFailed;
        case MapBitmap::Failure::View:
            return ImageStatus::ViewFailed;
        case MapBitmap::Failure::Finish:
            return ImageStatus::FinishFailed;
        default:
            return ImageStatus::CreateFailed;
    }
}

void fillBackground(MapImage& image) {
    if (image.bitsPerPixel == 8) {
        std::fill(image.pixels.begin(), image.pixels.end(), MapBitmap::kBackground8);
        return;
    }
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = kBackground16Rgb6.red;
        image.pixels[i + 1] = kBackground16Rgb6.green;
        image.pixels[i + 2] = kBackground16Rgb6.blue;
    }
}

// The job's image in memory, drawn by the bitmap's own composition.
ImageOutcome renderJobImage(const QuestExport& quest, RenderJob& job, MapImage& image) {
    image.widthPx = job.widthPx;
    image.heightPx = job.heightPx;
    image.bitsPerPixel = job.bitsPerPixel;
    try {
        image.pixels.assign(std::size_t{image.heightPx} * image.rowBytes(), 0);
    } catch (const std::bad_alloc&) {
        image.pixels = {};
        return {ImageStatus::OutOfMemory, outOfMemoryError()};
    }
    job.csets.reset(quest.palettes());
    if (job.bitsPerPixel == 8 && job.paletteChoice >= 0)
        job.csets.useLevelPalette(job.paletteChoice);
    fillBackground(image);
    const PixelTarget target{image.pixels.data(), image.widthPx, image.heightPx,
                             image.bytesPerPixel(), &job.csets};
    drawSelectedScreens(quest, job, target);
    image.csets = job.csets;
    return {ImageStatus::Written, {}};
}

// One stored row of the bitmap `scale` times as wide: colour-table indexes,
// or 5-5-5 words low byte first, exactly as `plot` stores them.
void bmpRow(const MapImage& image, const std::uint8_t* source, int scale, std::uint8_t* out) {
    const auto repeat = static_cast<std::size_t>(scale);
    if (image.bitsPerPixel == 8) {
        for (std::uint32_t x = 0; x < image.widthPx; ++x, out += repeat)
            std::fill_n(out, repeat, source[x]);
        return;
    }
    for (std::uint32_t x = 0; x < image.widthPx; ++x, source += 3) {
        const unsigned word = ((source[0] & 63u) >> 1) << 10 | ((source[1] & 63u) >> 1) << 5 |
                              ((source[2] & 63u) >> 1);
        for (std::size_t k = 0; k < repeat; ++k, out += 2) {
            out[0] = static_cast<std::uint8_t>(word & 0xFF);
            out[1] = static_cast<std::uint8_t>(word >> 8);
        }
    }
}

}  // namespace

ImageOutcome renderImage(const QuestExport& quest, const RenderRequest& request, MapImage& image) {
    std::optional<RenderJob> job = RenderJob::setUp(quest, request);
    if (!job) return {ImageStatus::NothingToDo, {}};
    return renderJobImage(quest, *job, image);
}

ImageOutcome writeBmp(const MapImage& image, int scale, const std::string& path) {
    scale = std::clamp(scale, kMinScale, kMaxScale);
    const auto factor = static_cast<std::uint32_t>(scale);
    MapBitmap bitmap;
    if (bitmap.create(path) != MapBitmap::Failure::None)
        return {ImageStatus::CreateFailed, bitmap.error()};
    const MapBitmap::Failure sized =
        bitmap.setSize(image.widthPx * factor, image.heightPx * factor, image.bitsPerPixel);
    if (sized != MapBitmap::Failure::None) {
        ImageOutcome outcome{statusOf(sized), bitmap.error()};
        bitmap.discard();
        return outcome;
    }
    bitmap.writeHeaders();
    if (image.bitsPerPixel == 8) bitmap.writeColourTable(image.csets);
    // Both are stored bottom-up: stored row r of the enlarged bitmap is
    // stored row r / scale of the image.
    std::uint8_t* const pixels = bitmap.pixelTarget(image.csets).pixels;
    const std::size_t outRowBytes =
        std::size_t{image.widthPx} * factor * static_cast<std::size_t>(image.bitsPerPixel / 8);
    for (std::uint32_t row = 0; row < image.heightPx; ++row) {
        std::uint8_t* const first = pixels + std::size_t{row} * factor * outRowBytes;
        bmpRow(image, image.pixels.data() + std::size_t{row} * image.rowBytes(), scale, first);
        for (std::uint32_t k = 1; k < factor; ++k)
            std::copy_n(first, outRowBytes, first + std::size_t{k} * outRowBytes);
    }
    if (bitmap.close() != MapBitmap::Failure::None)
        return {ImageStatus::FinishFailed, bitmap.error()};
    return {ImageStatus::Written, {}};
}

}  // namespace cartolux
