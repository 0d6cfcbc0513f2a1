// The enlarged bitmap writer (`writeBmp`) with pictures the fuzzer makes, 8
// and 16 bits at every scale. Every written file must have the bitmap's
// layout and show each picture pixel scale x scale times: an 8-bit file is
// decoded by stb_image and compared colour by colour; a 16-bit one (which
// stb_image reads only from offset 54) is decoded from a copy without the
// four bytes before its pixels, and its top five bits of each component
// compared.
//
// Input: byte 0 bit 0 a 16-bit picture, bits 1-3 the scale less one; byte 1
// the width in fours of pixels, less one (0-7); byte 2 height less one (0-31); 720 bytes of main
// csets for an 8-bit picture; then the pixels, repeated as needed.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "render/ImageRender.h"
#include "render/MapBitmap.h"
#include "tests/support/PictureRuns.h"

namespace {

using namespace cartolux;
using fuzzing::ByteReader;
using fuzzing::finding;

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      bytes[at + 3] << 24);
}

MapImage pictureOf(ByteReader& reader, bool sixteen) {
    static std::vector<std::uint8_t> block(kPaletteBlockSize);
    MapImage image;
    // Real pictures are whole screens wide, so their rows need no padding;
    // widths of four pixels keep that (and let the standard reader read them).
    image.widthPx = static_cast<std::uint32_t>(4 * reader.within(1, 8));
    image.heightPx = static_cast<std::uint32_t>(reader.within(1, 32));
    image.bitsPerPixel = sixteen ? 16 : 8;
    if (!sixteen) {
        std::fill(block.begin(), block.end(), std::uint8_t{0});
        for (std::size_t i = 0; i < 15 * kCSetSize; ++i) block[i] = reader.u8();
        image.csets.reset(PaletteBlock(block.data()));
    }
    image.pixels.resize(std::size_t{image.heightPx} * image.rowBytes());
    const std::size_t given = std::max<std::size_t>(reader.left(), 1);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = reader.left() ? reader.rest()[i % given] : static_cast<std::uint8_t>(i);
    return image;
}

void checkLayout(const MapImage& image, std::uint32_t factor,
                 const std::vector<std::uint8_t>& file) {
    const std::uint64_t expectedSize =
        MapBitmap::fileSize(image.widthPx * factor, image.heightPx * factor, image.bitsPerPixel);
    if (file.size() != expectedSize || file[0] != 'B' || file[1] != 'M' ||
        u32At(file, 2) != file.size() ||
        u32At(file, 10) != MapBitmap::dataOffset(image.bitsPerPixel) ||
        u32At(file, 18) != image.widthPx * factor || u32At(file, 22) != image.heightPx * factor)
        finding("the enlarged bitmap's headers do not describe it");
}

void checkPixels(const MapImage& image, std::uint32_t factor, std::vector<std::uint8_t> file) {
    if (image.bitsPerPixel == 16) {
        // stb_image takes 16-bit pixels from offset 54 only.
        file.erase(file.begin() + 54, file.begin() + 58);
        file[10] = 54;
    }
    const auto decoded = fuzzing::decodeImage(file);
    if (!decoded) finding("the enlarged bitmap does not decode");
    for (std::uint32_t y = 0; y < image.heightPx * factor; ++y) {
        const std::uint8_t* row = image.rowFromTop(y / factor);
        for (std::uint32_t x = 0; x < image.widthPx * factor; ++x) {
            const std::uint8_t* shown = decoded->at(x, y);
            const std::uint32_t source = x / factor;
            if (image.bitsPerPixel == 8) {
                const Rgb6 colour = image.csets.tableColour(row[source]);
                const std::uint8_t expected[3] = {static_cast<std::uint8_t>(colour.red << 2),
                                                  static_cast<std::uint8_t>(colour.green << 2),
                                                  static_cast<std::uint8_t>(colour.blue << 2)};
                if (!std::equal(expected, expected + 3, shown))
                    finding("an 8-bit pixel differs from the picture");
                continue;
            }
            for (int k = 0; k < 3; ++k)
                if ((shown[k] >> 3) != ((row[3 * source + k] & 63) >> 1))
                    finding("a 16-bit pixel differs from the picture");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader reader(data, size);
    const std::uint8_t form = reader.u8();
    const auto factor = static_cast<std::uint32_t>(1 + ((form >> 1) & 7));
    const MapImage image = pictureOf(reader, (form & 1) != 0);
    const std::string path = fuzzing::scratchFolder() + "/picture.bmp";
    const Outcome outcome = writeBmp(image, static_cast<int>(factor), path);
    if (kindOf(outcome) != "Written") finding("a valid picture was not written");
    const std::vector<std::uint8_t> file = fuzzing::readFileBytes(path);
    checkLayout(image, factor, file);
    checkPixels(image, factor, file);
    std::remove(path.c_str());
    return 0;
}
