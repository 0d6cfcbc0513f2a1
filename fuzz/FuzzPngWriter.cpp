// The PNG writer with pictures the fuzzer makes, in both colour forms and at
// every scale, through `writePng`, the PNG form's own writer; each
// written file is decoded by stb_image and must show every pixel as the
// picture holds it. Then the writer's calls out of order: a wrong row
// length, too many or too few rows; each must fail and leave no file.
//
// Input: byte 0 bit 0 RGB (a 16-bit picture), bits 1-3 the scale less one,
// bits 4-5 a misuse of the writer (0 none); byte 1 width less one (0-63),
// byte 2 height less one (0-63); 720 bytes of main csets for an indexed
// picture; then the pixels, repeated as needed.

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "png/PngWriter.h"
#include "tests/support/PictureRuns.h"

namespace {

using namespace cartolux;
using fuzzing::ByteReader;
using fuzzing::finding;

constexpr std::size_t kMainCSetBytes = 15 * kCSetSize;

// A palette block whose main csets are the fuzzer's bytes.
const std::vector<std::uint8_t>& paletteBlockOf(ByteReader& reader) {
    static std::vector<std::uint8_t> block(kPaletteBlockSize);
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    for (std::size_t i = 0; i < kMainCSetBytes; ++i) block[i] = reader.u8();
    return block;
}

MapImage pictureOf(ByteReader& reader, bool rgb) {
    MapImage image;
    image.widthPx = static_cast<std::uint32_t>(reader.within(1, 64));
    image.heightPx = static_cast<std::uint32_t>(reader.within(1, 64));
    image.bitsPerPixel = rgb ? 16 : 8;
    if (!rgb) image.csets.reset(PaletteBlock(paletteBlockOf(reader).data()));
    image.pixels.resize(std::size_t{image.heightPx} * image.rowBytes());
    const std::size_t given = std::max<std::size_t>(reader.left(), 1);
    const std::uint8_t* source = reader.rest();
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = reader.left() ? source[i % given] : static_cast<std::uint8_t>(i);
    return image;
}

// Pixel (x, y) of the PNG, top row first, as the picture gives it.
void expectedColour(const MapImage& image, std::uint32_t x, std::uint32_t y, std::uint8_t* rgb) {
    const std::uint8_t* row = image.rowFromTop(y);
    if (image.bitsPerPixel == 8) {
        const Rgb6 colour = image.csets.tableColour(row[x]);
        rgb[0] = static_cast<std::uint8_t>(colour.red << 2);
        rgb[1] = static_cast<std::uint8_t>(colour.green << 2);
        rgb[2] = static_cast<std::uint8_t>(colour.blue << 2);
        return;
    }
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<std::uint8_t>((row[3 * x + k] & 63) << 2);
}

void checkWritten(const MapImage& image, int scale, const std::string& path) {
    const auto decoded = fuzzing::decodeImage(fuzzing::readFileBytes(path));
    if (!decoded) finding("the PNG does not decode");
    const auto factor = static_cast<std::uint32_t>(scale);
    if (decoded->width != static_cast<int>(image.widthPx * factor) ||
        decoded->height != static_cast<int>(image.heightPx * factor))
        finding("the PNG has the wrong size");
    for (std::uint32_t y = 0; y < image.heightPx * factor; ++y) {
        for (std::uint32_t x = 0; x < image.widthPx * factor; ++x) {
            std::uint8_t expected[3];
            expectedColour(image, x / factor, y / factor, expected);
            if (!std::equal(expected, expected + 3, decoded->at(x, y)))
                finding("a PNG pixel differs from the picture");
        }
    }
}

// The writer used wrongly: every misuse fails and removes the file.
void misuse(const MapImage& image, int kind, const std::string& path) {
    PngImageHeader header;
    header.widthPx = image.widthPx;
    header.heightPx = image.heightPx;
    header.format = image.bitsPerPixel == 8 ? PngPixelFormat::Indexed8 : PngPixelFormat::Rgb8;
    PngWriter writer;
    if (!writer.create(path, header)) return;
    std::vector<std::uint8_t> row(pngRowBytes(header) + (kind == 1 ? 1 : 0));
    Outcome failure;
    const std::uint32_t rows = kind == 2 ? image.heightPx + 1 : image.heightPx - 1;
    for (std::uint32_t y = 0; y < rows && failure; ++y) failure = writer.writeRow(row);
    if (failure) failure = writer.finish();
    if (failure || failure.failure().kind != FailureKind::Usage)
        finding("a misused PNG writer did not refuse");
    if (fuzzing::fileExists(path)) finding("a refused PNG was left behind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader reader(data, size);
    const std::uint8_t form = reader.u8();
    const bool rgb = (form & 1) != 0;
    const int scale = 1 + ((form >> 1) & 7);
    const int misuseKind = (form >> 4) & 3;
    const MapImage image = pictureOf(reader, rgb);
    const std::string path = fuzzing::scratchFolder() + "/picture.png";
    if (misuseKind != 0) {
        misuse(image, misuseKind, path);
        return 0;
    }
    const Outcome outcome = writePng(image, scale, path);
    if (kindOf(outcome) != "Written") finding("a valid picture was not written");
    checkWritten(image, scale, path);
    std::remove(path.c_str());
    return 0;
}
