// The PNG form: the picture drawn into memory, then handed to the PNG
// encoder row by row, enlarged: paletted with the colour table for an 8-bit
// image, 8-bit RGB for a 16-bit one, each 6-bit component times 4.

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "png/PngLayout.h"
#include "png/PngWriter.h"
#include "render/MapBitmap.h"
#include "render/PictureWriter.h"
#include "render/PictureWriterForms.h"

namespace cartolux {

namespace {

// With a transparent background the pixels of the background colour are
// transparent: its palette entry in the paletted PNG, its colour through the
// tRNS chunk in the RGB one.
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

// Row `y` of `image` counted from the top, every pixel repeated `scale`
// times: colour-table indexes, or 8-bit red, green and blue.
void enlargePngRow(const MapImage& image, std::uint32_t y, int scale, std::uint8_t* out) {
    const std::uint8_t* source = image.rowFromTop(y);
    const auto repeat = static_cast<std::size_t>(scale);
    if (image.bitsPerPixel == 16) {
        for (std::uint32_t x = 0; x < image.widthPx; ++x, source += 3) {
            for (std::size_t k = 0; k < repeat; ++k, out += 3) {
                out[0] = component8(source[0]);
                out[1] = component8(source[1]);
                out[2] = component8(source[2]);
            }
        }
        return;
    }
    if (repeat == 1) {
        std::copy_n(source, image.widthPx, out);
        return;
    }
    for (std::uint32_t x = 0; x < image.widthPx; ++x, out += repeat)
        std::fill_n(out, repeat, source[x]);
}

// The fewest colours of the picture, counted over the image's own rows: an
// enlarged picture holds the same colours.
PngLayout fewestColours(const MapImage& image, const PngImageHeader& full) {
    PngColourCensus census(full);
    std::vector<std::uint8_t> row(image.widthPx * 3u);
    for (std::uint32_t y = 0; y < image.heightPx; ++y) {
        enlargePngRow(image, y, 1, row.data());
        census.addRow(row.data(), image.widthPx);
    }
    return census.layout();
}

class PngPictureWriter final : public PictureWriter {
  public:
    Outcome writeImage(const MapImage& image, const PictureOutput& output,
                       const OutputContext& context) const override {
        const int scale = std::clamp(output.scale, kMinScale, kMaxScale);
        PngImageHeader full = pngHeader(image, scale, output.background);
        full.effort = output.optimize ? PngEffort::Optimize : PngEffort::Default;
        std::vector<std::uint8_t> row, packed;
        std::optional<PngLayout> layout;
        try {
            row.resize(pngRowBytes(full));
            layout.emplace(fewestColours(image, full));
            packed.resize(pngRowBytes(layout->header()));
        } catch (const std::bad_alloc&) {
            return outOfMemoryFailure();
        }
        const PngImageHeader& header = layout->header();
        PngWriter writer;
        std::unique_ptr<ByteSink> sink;
        Outcome started;
        if (output.toStandardOutput) {
            auto opened = openPictureSink(output, context);
            if (!opened) return opened.failure();
            sink = std::move(*opened);
            started = writer.start(*sink, header);
        } else {
            started = writer.create(output.path, header, context);
        }
        if (!started) return started;
        for (std::uint32_t y = 0; y < image.heightPx; ++y) {
            enlargePngRow(image, y, scale, row.data());
            layout->convertRow(row.data(), packed.data());
            for (int k = 0; k < scale; ++k)
                if (Outcome written = writer.writeRow(packed); !written) return written;
        }
        return writer.finish();
    }
};

}  // namespace

const PictureWriter& pngWriter() {
    static const PngPictureWriter writer;
    return writer;
}

Outcome writePng(const MapImage& image, int scale, const std::string& path, Background background,
                 const OutputContext& context) {
    PictureOutput output;
    output.form = PictureForm::Png;
    output.scale = scale;
    output.background = background;
    output.path = path;
    return pngWriter().writeImage(image, output, context);
}

}  // namespace cartolux
