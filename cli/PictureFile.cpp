#include "cli/PictureFile.h"

#include <algorithm>
#include <new>
#include <vector>

#include "png/PngWriter.h"
#include "render/Generate.h"
#include "render/MapBitmap.h"
#include "render/RenderJob.h"

namespace cartolux {

namespace {

PngImageHeader pngHeader(const MapImage& image, int scale, Background background) {
    PngImageHeader header;
    header.widthPx = image.widthPx * static_cast<std::uint32_t>(scale);
    header.heightPx = image.heightPx * static_cast<std::uint32_t>(scale);
    header.format = image.bitsPerPixel == 8 ? PngPixelFormat::Indexed8 : PngPixelFormat::Rgb8;
    if (background == Background::Transparent) {
        // The background as the rows hold it: its colour-table index, or its
        // 6-bit components in 8 bits.
        if (image.bitsPerPixel == 8)
            header.transparentIndex = MapBitmap::kBackground8;
        else
            header.transparentColour = {component8(kBackground16Rgb6.red),
                                        component8(kBackground16Rgb6.green),
                                        component8(kBackground16Rgb6.blue)};
    }
    if (image.bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) {
            // As in the bitmap's colour table.
            const Rgb6 colour = image.csets.tableColour(i);
            header.palette[static_cast<std::size_t>(i)] = {
                component8(colour.red), component8(colour.green), component8(colour.blue)};
        }
    }
    return header;
}

RenderOutcome pngFailure(PngWriter::Failure failure, const PngWriter& writer) {
    return {failure == PngWriter::Failure::Create ? RenderStatus::CreateFailed
                                                  : RenderStatus::EncodeFailed,
            writer.error()};
}

}  // namespace

RenderOutcome writePng(const MapImage& image, int scale, const std::string& path,
                       Background background) {
    scale = std::clamp(scale, kMinScale, kMaxScale);
    const PngImageHeader header = pngHeader(image, scale, background);
    std::vector<std::uint8_t> row;
    try {
        row.resize(pngRowBytes(header));
    } catch (const std::bad_alloc&) {
        return {RenderStatus::OutOfMemory, outOfMemoryError()};
    }
    PngWriter writer;
    PngWriter::Failure failure = writer.create(path, header);
    if (failure != PngWriter::Failure::None) return pngFailure(failure, writer);
    for (std::uint32_t y = 0; y < image.heightPx; ++y) {
        enlargeRow(image, y, RowFormat::Png, scale, row.data());
        for (int k = 0; k < scale; ++k) {
            failure = writer.writeRow(row);
            if (failure != PngWriter::Failure::None) return pngFailure(failure, writer);
        }
    }
    failure = writer.finish();
    if (failure != PngWriter::Failure::None) return pngFailure(failure, writer);
    return {RenderStatus::Written, {}};
}

RenderOutcome renderToFile(const QuestExport& quest, const PictureDescription& picture) {
    std::optional<RenderJob> job = RenderJob::setUp(quest, picture.content);
    if (!job) return {RenderStatus::NothingToDo, {}};
    return renderToFile(quest, *job, picture.output);
}

RenderOutcome renderToFile(const QuestExport& quest, RenderJob& job, const PictureOutput& output) {
    if (output.form == PictureForm::Bmp && output.scale == 1 && !job.switches.drawGrid)
        return generate(quest, job, output.path);
    MapImage image;
    const RenderOutcome rendered = renderImage(quest, job, image);
    if (rendered.status != RenderStatus::Written) return rendered;
    // A change caught up to here is not written at all; the image holds
    // all that the writers read.
    if (quest.changedWhileOpen()) return {RenderStatus::ExportChanged, exportChangedError()};
    if (quest.mapping().isSameFile(output.path))
        return {RenderStatus::CreateFailed, fileInUseError()};
    return output.form == PictureForm::Png
               ? writePng(image, output.scale, output.path, output.background)
               : writeBmp(image, output.scale, output.path);
}

}  // namespace cartolux
