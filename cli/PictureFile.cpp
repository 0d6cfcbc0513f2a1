/*
 * Renders a quest's picture and writes it to a file as PNG or BMP. The renderToFile that takes
 * separate arguments packs them into a PictureDescription for the other one, which renders into a
 * MapImage, checks the quest and the path, and picks the writer. writePng goes over the image
 * twice: first to find the smallest pixel layout that holds its colours, then to enlarge, convert
 * and write the rows. Failures come back as a RenderOutcome with a status and a message.
 */
#include "cli/PictureFile.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "png/PngLayout.h"
#include "png/PngWriter.h"
#include "render/Generate.h"
#include "render/MapBitmap.h"

namespace cartolux {

namespace {

// Describes the rows as enlargeRow delivers them, at the enlarged size and before any reduction of
// colours: one index byte per pixel for 8-bit images, otherwise three bytes of RGB.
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

// The fewest colours of the picture, counted over the image's own rows: an
// enlarged picture holds the same colours.
PngLayout fewestColours(const MapImage& image, const PngImageHeader& full) {
    PngColourCensus census(full);
    // Three bytes per pixel suit RGB rows and are more than indexed rows need.
    std::vector<std::uint8_t> row(image.widthPx * 3u);
    for (std::uint32_t y = 0; y < image.heightPx; ++y) {
        // Scale 1 here, although `full` has the enlarged size: the census sees each source pixel
        // once, while the layout it returns is for the full picture.
        enlargeRow(image, y, RowFormat::Png, 1, row.data());
        census.addRow(row.data(), image.widthPx);
    }
    return census.layout();
}

RenderOutcome pngFailure(PngWriter::Failure failure, const PngWriter& writer) {
    return {failure == PngWriter::Failure::Create ? RenderStatus::CreateFailed
                                                  : RenderStatus::EncodeFailed,
            writer.error()};
}

}  // namespace

RenderOutcome writePng(const MapImage& image, int scale, const std::string& path,
                       Background background, bool optimize) {
    // Clamped before the header is made, so that the header's size and the number of rows written
    // below come from the same scale.
    scale = std::clamp(scale, kMinScale, kMaxScale);
    PngImageHeader full = pngHeader(image, scale, background);
    full.effort = optimize ? PngEffort::Optimize : PngEffort::Default;
    std::vector<std::uint8_t> row, packed;
    std::optional<PngLayout> layout;
    // All the large buffers are allocated before the writer is given the path, so running out of
    // memory here leaves the file at that path untouched.
    try {
        row.resize(pngRowBytes(full));
        layout.emplace(fewestColours(image, full));
        // `packed` is sized from the reduced layout, whose rows can differ in length from those of
        // `full`.
        packed.resize(pngRowBytes(layout->header()));
    } catch (const std::bad_alloc&) {
        return {RenderStatus::OutOfMemory, outOfMemoryError()};
    }
    PngWriter writer;
    PngWriter::Failure failure = writer.create(path, layout->header());
    if (failure != PngWriter::Failure::None) return pngFailure(failure, writer);
    for (std::uint32_t y = 0; y < image.heightPx; ++y) {
        // Enlarged sideways and converted once, then written `scale` times for the height: 100
        // image rows at scale 3 make 300 file rows, as the header announced.
        enlargeRow(image, y, RowFormat::Png, scale, row.data());
        layout->convertRow(row.data(), packed.data());
        for (int k = 0; k < scale; ++k) {
            failure = writer.writeRow(packed);
            if (failure != PngWriter::Failure::None) return pngFailure(failure, writer);
        }
    }
    // The picture counts as written only once finish() has succeeded too.
    failure = writer.finish();
    if (failure != PngWriter::Failure::None) return pngFailure(failure, writer);
    return {RenderStatus::Written, {}};
}

RenderOutcome renderToFile(const QuestExport& quest, const RenderRequest& request,
                           ImageFormat format, int scale, bool grid, Background background,
                           bool optimize) {
    PictureDescription picture;
    picture.content = pictureContentOf(request);
    picture.content.passes.grid = grid;
    picture.output.form = format == ImageFormat::Png ? PictureForm::Png : PictureForm::Bmp;
    picture.output.scale = scale;
    picture.output.background = background;
    picture.output.optimize = optimize;
    picture.output.path = request.outputPath;
    return renderToFile(quest, picture);
}

RenderOutcome renderToFile(const QuestExport& quest, const PictureDescription& picture) {
    const PictureOutput& output = picture.output;
    // A plain BMP needs neither enlarging nor grid lines, so generate() does the whole job and its
    // outcome is returned as it is. `background` and `optimize` play no part in either BMP route.
    if (output.form == PictureForm::Bmp && output.scale == 1 && !picture.content.passes.grid)
        return generate(quest, picture.content, output.path);
    MapImage image;
    const RenderOutcome rendered = renderImage(quest, picture.content, image);
    // Written here means that the image is ready in memory; no file exists yet.
    if (rendered.status != RenderStatus::Written) return rendered;
    // A change caught up to here is not written at all; the image holds
    // all that the writers read.
    if (quest.changedWhileOpen()) return {RenderStatus::ExportChanged, exportChangedError()};
    // Must come before either writer opens the path: the quest is still mapped from its file, and
    // the picture must not replace it.
    if (quest.mapping().isSameFile(output.path))
        return {RenderStatus::CreateFailed, fileInUseError()};
    return output.form == PictureForm::Png
               ? writePng(image, output.scale, output.path, output.background, output.optimize)
               : writeBmp(image, output.scale, output.path);
}

}  // namespace cartolux
