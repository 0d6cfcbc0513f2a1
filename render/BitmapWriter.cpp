// The bitmap form: at scale 1 without the grid, into a file, the in-place
// run (the composition draws straight into the mapped file); otherwise the
// picture drawn into memory, then streamed row by row, enlarged.

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "render/MapBitmap.h"
#include "render/PictureWriter.h"
#include "render/PictureWriterForms.h"

namespace cartolux {

namespace {

// Row `y` of `image` counted from the top, every pixel repeated `scale`
// times, as `plot` stores it: colour-table indexes, or 5-5-5 words low byte
// first.
void enlargeBitmapRow(const MapImage& image, std::uint32_t y, int scale, std::uint8_t* out) {
    const std::uint8_t* source = image.rowFromTop(y);
    const auto repeat = static_cast<std::size_t>(scale);
    if (image.bitsPerPixel == 16) {
        for (std::uint32_t x = 0; x < image.widthPx; ++x, source += 3) {
            const std::uint16_t word = word555({source[0], source[1], source[2]});
            for (std::size_t k = 0; k < repeat; ++k, out += 2) store16(out, word);
        }
        return;
    }
    if (repeat == 1) {
        std::copy_n(source, image.widthPx, out);  // an unscaled row, byte for byte
        return;
    }
    for (std::uint32_t x = 0; x < image.widthPx; ++x, out += repeat)
        std::fill_n(out, repeat, source[x]);
}

// The whole bitmap into `sink`: headers, colour table, then the rows
// bottom-up, each stored row r x scale to r x scale + scale - 1 being row r
// of the image.
Outcome streamBitmap(const MapImage& image, int scale, ByteSink& sink) {
    const auto factor = static_cast<std::uint32_t>(scale);
    const int bits = image.bitsPerPixel == 16 ? 16 : 8;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.assign(std::max<std::size_t>(MapBitmap::dataOffset(bits),
                                           std::size_t{image.widthPx} * factor * (bits / 8)),
                     0);
    } catch (const std::bad_alloc&) {
        return outOfMemoryFailure();
    }
    MapBitmap::storeHeaders(bytes.data(), image.widthPx * factor, image.heightPx * factor, bits);
    if (bits == 8) MapBitmap::storeColourTable(bytes.data(), image.csets);
    if (Outcome out = sink.write({bytes.data(), MapBitmap::dataOffset(bits)}); !out) return out;
    const std::span<const std::uint8_t> row(bytes.data(),
                                            std::size_t{image.widthPx} * factor * (bits / 8));
    for (std::uint32_t stored = 0; stored < image.heightPx; ++stored) {
        enlargeBitmapRow(image, image.heightPx - 1 - stored, scale, bytes.data());
        for (std::uint32_t k = 0; k < factor; ++k)
            if (Outcome out = sink.write(row); !out) return out;
    }
    return sink.finish();
}

// The in-place run: the composition stores every pixel where it lies in
// the mapped file.
Outcome writeInPlace(const QuestExport& quest, RenderJob& job, const std::string& path,
                     const OutputContext& context) {
    MapBitmap bitmap;
    if (Outcome opened = bitmap.open(path, job.widthPx, job.heightPx, job.bitsPerPixel, context);
        !opened)
        return opened;
    job.csets.reset(quest.palettes());
    if (job.bitsPerPixel == 8) {
        if (job.paletteChoice >= 0) job.csets.useLevelPalette(job.paletteChoice);
        bitmap.writeColourTable(job.csets);
    }
    // Each row of screens is written back once the row below it is drawn:
    // its pages then change no more (an item reaches only into the row
    // below), and none of them is written while it is still being drawn.
    const auto rowDrawn = [&bitmap, &job](int row) {
        if (row > job.firstRow)
            bitmap.writeBackRows(
                std::uint32_t{kScreenHeightPx} * static_cast<std::uint32_t>(row - 1 - job.firstRow),
                std::uint32_t{kScreenHeightPx});
    };
    const bool drawn = drawSelectedScreens(quest, job, bitmap.pixelTarget(job.csets), rowDrawn);
    // Checked before the file is flushed and reported: a fault caught in
    // either view means the picture holds zeros where data should be.
    if (!drawn || quest.changedWhileOpen()) {
        bitmap.discard();
        return exportChangedFailure();
    }
    return bitmap.finish();
}

class BitmapWriter final : public PictureWriter {
  public:
    Outcome writeImage(const MapImage& image, const PictureOutput& output,
                       const OutputContext& context) const override {
        auto sink = openPictureSink(output, context);
        if (!sink) return sink.failure();
        return streamBitmap(image, std::clamp(output.scale, kMinScale, kMaxScale), **sink);
    }

    Outcome write(const QuestExport& quest, RenderJob& job, const PictureOutput& output,
                  const OutputContext& context) const override {
        if (output.scale == 1 && !job.switches.drawGrid && !output.toStandardOutput)
            return writeInPlace(quest, job, output.path, context);
        return PictureWriter::write(quest, job, output, context);
    }
};

}  // namespace

const PictureWriter& bitmapWriter() {
    static const BitmapWriter writer;
    return writer;
}

Outcome writeBmp(const MapImage& image, int scale, const std::string& path,
                 const OutputContext& context) {
    PictureOutput output;
    output.scale = scale;
    output.path = path;
    return bitmapWriter().writeImage(image, output, context);
}

}  // namespace cartolux
