// The fewest colours of a picture: for images of 1 to 257 colours, RGB and
// paletted, with and without a transparent colour, the layout's PNG decodes
// (stb_image) to exactly the pixels of the full form, in the form the count
// allows; and its bytes are the same on one thread and on many.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "png/PngLayout.h"
#include "png/PngStream.h"
#include "tests/png/PngTestSupport.h"

namespace cartolux {
namespace {

struct Image {
    PngImageHeader header;
    std::vector<std::uint8_t> rows;  // the full form, top row first
};

// `colours` colours in runs along rows, as map pictures have them; 300 x 40.
Image imageOf(PngPixelFormat format, unsigned colours) {
    Image image;
    image.header = {300, 40, format, {}, {}, {}};
    for (unsigned i = 0; i < 256; ++i)  // entries 128 up repeat the first half's colours
        image.header.palette[i] = {std::uint8_t(i % 128 * 2), std::uint8_t(255 - i % 128), 7};
    const std::size_t rowBytes = pngRowBytes(image.header);
    image.rows.resize(rowBytes * image.header.heightPx);
    for (std::uint32_t y = 0; y < image.header.heightPx; ++y)
        for (std::uint32_t x = 0; x < image.header.widthPx; ++x) {
            const unsigned colour = (x / 3 + y * 7) % colours;
            std::uint8_t* at = &image.rows[y * rowBytes];
            if (format == PngPixelFormat::Indexed8) {
                at[x] = std::uint8_t(colour * 255 / std::max(1u, colours - 1));
            } else {
                at[3 * x] = std::uint8_t(colour);
                at[3 * x + 1] = std::uint8_t(colour >> 8);
                at[3 * x + 2] = std::uint8_t(colour * 3);
            }
        }
    return image;
}

using test::encode;

// The full form's rows through the layout, and its PNG.
std::vector<std::uint8_t> reducedPng(const Image& image, const PngLayout& layout,
                                     unsigned threads) {
    const std::size_t fullBytes = pngRowBytes(image.header);
    const std::size_t bytes = pngRowBytes(layout.header());
    std::vector<std::uint8_t> rows(bytes * image.header.heightPx);
    for (std::uint32_t y = 0; y < image.header.heightPx; ++y)
        layout.convertRow(&image.rows[y * fullBytes], &rows[y * bytes]);
    return encode(layout.header(), rows, threads);
}

PngLayout layoutOf(const Image& image) {
    PngColourCensus census(image.header);
    const std::size_t rowBytes = pngRowBytes(image.header);
    for (std::uint32_t y = 0; y < image.header.heightPx; ++y)
        census.addRow(&image.rows[y * rowBytes], image.header.widthPx);
    return census.layout();
}

TEST(PngLayout, TheFewestColoursDecodeToTheFullFormsPixels) {
    struct Case {
        PngPixelFormat format;
        unsigned colours;
        int colourType;
        int bitDepth;
    };
    const Case cases[] = {
        {PngPixelFormat::Rgb8, 1, 3, 1},       {PngPixelFormat::Rgb8, 2, 3, 1},
        {PngPixelFormat::Rgb8, 3, 3, 2},       {PngPixelFormat::Rgb8, 16, 3, 4},
        {PngPixelFormat::Rgb8, 17, 3, 8},      {PngPixelFormat::Rgb8, 256, 3, 8},
        {PngPixelFormat::Rgb8, 257, 2, 8},     {PngPixelFormat::Indexed8, 2, 3, 1},
        {PngPixelFormat::Indexed8, 4, 3, 2},   {PngPixelFormat::Indexed8, 11, 3, 4},
        {PngPixelFormat::Indexed8, 200, 3, 8},
    };
    for (const Case& c : cases)
        for (const bool transparent : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.colours << " colours, "
                         << (c.format == PngPixelFormat::Rgb8 ? "RGB" : "indexed")
                         << (transparent ? ", transparent" : ""));
            Image image = imageOf(c.format, c.colours);
            if (transparent && c.format == PngPixelFormat::Rgb8)
                image.header.transparentColour = PngColour{0, 0, 0};  // colour 0
            if (transparent && c.format == PngPixelFormat::Indexed8)
                image.header.transparentIndex = 0;
            const PngLayout layout = layoutOf(image);
            const std::vector<std::uint8_t> file = reducedPng(image, layout, 1);
            const auto want = test::decodePictureBytes(encode(image.header, image.rows, 1));
            const auto got = test::decodePictureBytes(file);
            ASSERT_TRUE(want && got);
            EXPECT_TRUE(got->rgb == want->rgb);
            EXPECT_EQ(int(file[25]), c.colourType);
            EXPECT_EQ(int(file[24]), c.bitDepth);
            // Transparent exactly where the full form is; its tRNS has one entry.
            const bool hasTransparency = layout.header().transparentIndex.has_value() ||
                                         layout.header().transparentColour.has_value();
            EXPECT_EQ(hasTransparency, transparent);
            if (c.colourType == 3 && transparent) {
                EXPECT_EQ(*layout.header().transparentIndex, 0);
            }
            EXPECT_TRUE(reducedPng(image, layout, 8) == file) << "8 threads";
        }
}

// Indexes 0 and 128 show the same colour: one entry serves both, unless
// one of them is the transparent index.
TEST(PngLayout, IndexesOfOneColourShareAnEntryButTheTransparentOneStaysApart) {
    Image image = imageOf(PngPixelFormat::Indexed8, 2);  // indexes 0 and 255
    for (std::size_t i = 0; i < image.rows.size(); i += 2) image.rows[i] = 128;
    EXPECT_EQ(layoutOf(image).header().paletteSize, 2);  // 0 and 128, then 255
    image.header.palette[255] = image.header.palette[0];
    EXPECT_EQ(layoutOf(image).header().paletteSize, 1);
    image.header.transparentIndex = 128;
    const PngLayout layout = layoutOf(image);
    EXPECT_EQ(layout.header().paletteSize, 2);
    EXPECT_EQ(*layout.header().transparentIndex, 0);
}

}  // namespace
}  // namespace cartolux
