/*
 * Turns picture dimensions into byte offsets within a mapped output file and stores the headers
 * and colour table there. A successful open has to come first, since it records the size and depth
 * that the later writers and the pixel target rely on. The static store functions work on a
 * caller's buffer instead, and the mapped writers go through them too.
 */
#include "render/MapBitmap.h"

#include <algorithm>

namespace cartolux {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

}  // namespace

std::uint64_t MapBitmap::fileSize(std::uint32_t widthPx, std::uint32_t heightPx, int bitsPerPixel) {
    // The width is widened before multiplying, so a large picture's size cannot wrap at 32 bits.
    const std::uint64_t bytesPerPixel = bitsPerPixel == 16 ? 2 : 1;
    return dataOffset(bitsPerPixel) + std::uint64_t{widthPx} * heightPx * bytesPerPixel;
}

Outcome MapBitmap::open(const std::string& path, std::uint32_t widthPx, std::uint32_t heightPx,
                        int bitsPerPixel, const OutputContext& context) {
    if (Outcome created = file_.create(path, context); !created) return created;
    widthPx_ = widthPx;
    heightPx_ = heightPx;
    // Any depth but 16 counts as 8, as in dataOffset and fileSize.
    bitsPerPixel_ = bitsPerPixel == 16 ? 16 : 8;
    const Result<std::uint8_t*> mapped = file_.map(fileSize(widthPx_, heightPx_, bitsPerPixel_));
    if (!mapped) return mapped.failure();
    writeHeaders();
    return {};
}

void MapBitmap::storeHeaders(std::uint8_t* p, std::uint32_t widthPx, std::uint32_t heightPx,
                             int bitsPerPixel) {
    // Clears 58 bytes at either depth; in 8-bit output the last four are colour entry 0, so the
    // colour table must be stored afterwards.
    std::fill(p, p + dataOffset(16), std::uint8_t{0});
    p[0] = 'B';
    p[1] = 'M';
    store32(p + 2, static_cast<std::uint32_t>(fileSize(widthPx, heightPx, bitsPerPixel)));
    store32(p + 10, dataOffset(bitsPerPixel));
    store32(p + kFileHeaderSize, kInfoHeaderSize);
    store32(p + 18, widthPx);
    store32(p + 22, heightPx);
    store16(p + 26, 1);
    store16(p + 28, static_cast<std::uint16_t>(bitsPerPixel));
}

void MapBitmap::storeColourTable(std::uint8_t* p, const CSetTable& csets) {
    std::uint8_t* entry = p + kFileHeaderSize + kInfoHeaderSize;
    for (int i = 0; i < 256; ++i, entry += 4) {
        const Rgb6 rgb = csets.tableColour(i);
        // BMP colour entries run blue, green, red, then a reserved zero.
        entry[0] = component8(rgb.blue);
        entry[1] = component8(rgb.green);
        entry[2] = component8(rgb.red);
        entry[3] = 0;
    }
}

void MapBitmap::writeHeaders() { storeHeaders(file_.data(), widthPx_, heightPx_, bitsPerPixel_); }

void MapBitmap::writeColourTable(const CSetTable& csets) { storeColourTable(file_.data(), csets); }

void MapBitmap::writeBackRows(std::uint32_t topRow, std::uint32_t rowCount) {
    if (topRow >= heightPx_) return;
    // Clamping first keeps the unsigned subtraction below from wrapping.
    rowCount = std::min(rowCount, heightPx_ - topRow);
    const std::uint64_t rowBytes = std::uint64_t{widthPx_} * (bitsPerPixel_ == 16 ? 2 : 1);
    // Rows are stored bottom-up: the lowest of them comes first in the file.
    const std::uint64_t lowest = heightPx_ - topRow - rowCount;
    // With height 352, top row 0 and 176 rows, lowest is 176, so the range begins 176 rows into
    // the pixel data.
    file_.startWriteBack(dataOffset(bitsPerPixel_) + lowest * rowBytes, rowCount * rowBytes);
}

PixelTarget MapBitmap::pixelTarget(const CSetTable& csets) {
    // The target keeps a pointer to the csets, which must outlive it.
    return {pixels(), widthPx_, heightPx_, bitsPerPixel_ / 8, &csets};
}

}  // namespace cartolux
