#include "cli/PictureFile.h"

#include <algorithm>
#include <new>
#include <vector>

#include "png/PngWriter.h"
#include "render/Generate.h"
#include "render/MapBitmap.h"

namespace cartolux {

namespace {

// One row of the picture `scale` times as wide, in the PNG's pixel format.
void pngRow(const MapImage& image, std::uint32_t y, int scale, std::vector<std::uint8_t>& row) {
    const std::uint8_t* source = image.rowFromTop(y);
    const auto repeat = static_cast<std::size_t>(scale);
    std::uint8_t* out = row.data();
    if (image.bitsPerPixel == 8) {
        for (std::uint32_t x = 0; x < image.widthPx; ++x, out += repeat)
            std::fill_n(out, repeat, source[x]);
        return;
    }
    for (std::uint32_t x = 0; x < image.widthPx; ++x, source += 3) {
        for (std::size_t k = 0; k < repeat; ++k, out += 3) {
            out[0] = static_cast<std::uint8_t>((source[0] & 63) << 2);
            out[1] = static_cast<std::uint8_t>((source[1] & 63) << 2);
            out[2] = static_cast<std::uint8_t>((source[2] & 63) << 2);
        }
    }
}

PngImageHeader pngHeader(const MapImage& image, int scale, bool transparentBackground) {
    PngImageHeader header;
    header.widthPx = image.widthPx * static_cast<std::uint32_t>(scale);
    header.heightPx = image.heightPx * static_cast<std::uint32_t>(scale);
    header.format = image.bitsPerPixel == 8 ? PngPixelFormat::Indexed8 : PngPixelFormat::Rgb8;
    if (transparentBackground) {
        // The background as pngRow writes it: its colour-table index, or its
        // 6-bit components times 4.
        if (image.bitsPerPixel == 8)
            header.transparentIndex = MapBitmap::kBackground8;
        else
            header.transparentColour = {static_cast<std::uint8_t>(kBackground16Rgb6.red << 2),
                                        static_cast<std::uint8_t>(kBackground16Rgb6.green << 2),
                                        static_cast<std::uint8_t>(kBackground16Rgb6.blue << 2)};
    }
    if (image.bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) {
            // As in the bitmap's colour table: each component shifted left by two bits.
            const Rgb6 colour = image.tableColour(i);
            header.palette[static_cast<std::size_t>(i)] = {
                static_cast<std::uint8_t>(colour.red << 2),
                static_cast<std::uint8_t>(colour.green << 2),
                static_cast<std::uint8_t>(colour.blue << 2)};
        }
    }
    return header;
}

ImageOutcome pngFailure(PngWriter::Failure failure, const PngWriter& writer) {
    return {failure == PngWriter::Failure::Create ? ImageStatus::CreateFailed
                                                  : ImageStatus::EncodeFailed,
            writer.error()};
}

}  // namespace

ImageOutcome writePng(const MapImage& image, int scale, const std::string& path,
                      bool transparentBackground) {
    scale = std::clamp(scale, kMinScale, kMaxScale);
    const PngImageHeader header = pngHeader(image, scale, transparentBackground);
    std::vector<std::uint8_t> row;
    try {
        row.resize(pngRowBytes(header));
    } catch (const std::bad_alloc&) {
        return {ImageStatus::OutOfMemory, outOfMemoryError()};
    }
    PngWriter writer;
    PngWriter::Failure failure = writer.create(path, header);
    if (failure != PngWriter::Failure::None) return pngFailure(failure, writer);
    for (std::uint32_t y = 0; y < image.heightPx; ++y) {
        pngRow(image, y, scale, row);
        for (int k = 0; k < scale; ++k) {
            failure = writer.writeRow(row);
            if (failure != PngWriter::Failure::None) return pngFailure(failure, writer);
        }
    }
    failure = writer.finish();
    if (failure != PngWriter::Failure::None) return pngFailure(failure, writer);
    return {ImageStatus::Written, {}};
}

ImageOutcome renderToFile(const QuestExport& quest, const RenderRequest& request,
                          ImageFormat format, int scale, bool transparentBackground) {
    if (format == ImageFormat::Bmp && scale == 1) {
        const RenderOutcome outcome = generate(quest, request);
        return {imageStatusOf(outcome.status), outcome.error};
    }
    MapImage image;
    const ImageOutcome rendered = renderImage(quest, request, image);
    if (rendered.status != ImageStatus::Written) return rendered;
    if (quest.mapping().isSameFile(request.outputPath))
        return {ImageStatus::CreateFailed, fileInUseError()};
    return format == ImageFormat::Png
               ? writePng(image, scale, request.outputPath, transparentBackground)
               : writeBmp(image, scale, request.outputPath);
}

}  // namespace cartolux
