#include "render/MapBitmap.h"

#include <algorithm>

namespace cartolux {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

void putU16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void putU32(std::uint8_t* p, std::uint32_t value) {
    putU16(p, value & 0xFFFF);
    putU16(p + 2, value >> 16);
}

}  // namespace

std::uint64_t MapBitmap::fileSize(std::uint32_t widthPx, std::uint32_t heightPx, int bitsPerPixel) {
    const std::uint64_t bytesPerPixel = bitsPerPixel == 16 ? 2 : 1;
    return dataOffset(bitsPerPixel) + std::uint64_t{widthPx} * heightPx * bytesPerPixel;
}

MapBitmap::Failure MapBitmap::create(const std::string& path) { return file_.create(path); }

MapBitmap::Failure MapBitmap::setSize(std::uint32_t widthPx, std::uint32_t heightPx,
                                      int bitsPerPixel) {
    widthPx_ = widthPx;
    heightPx_ = heightPx;
    bitsPerPixel_ = bitsPerPixel == 16 ? 16 : 8;
    return file_.setSize(fileSize(widthPx_, heightPx_, bitsPerPixel_));
}

void MapBitmap::writeHeaders() {
    std::uint8_t* p = file_.data();
    std::fill(p, p + dataOffset(16), std::uint8_t{0});
    p[0] = 'B';
    p[1] = 'M';
    putU32(p + 2, static_cast<std::uint32_t>(file_.size()));
    putU32(p + 10, dataOffset(bitsPerPixel_));
    putU32(p + kFileHeaderSize, kInfoHeaderSize);
    putU32(p + 18, widthPx_);
    putU32(p + 22, heightPx_);
    putU16(p + 26, 1);
    putU16(p + 28, static_cast<std::uint32_t>(bitsPerPixel_));
}

void MapBitmap::writeColourTable(const CSetTable& csets) {
    std::uint8_t* entry = file_.data() + kFileHeaderSize + kInfoHeaderSize;
    for (int i = 0; i < 256; ++i, entry += 4) {
        const Rgb6 rgb = csets.colour(i / 16, i % 16);
        // Taken in 8 bits: a component's two top bits fall away.
        entry[0] = static_cast<std::uint8_t>(rgb.blue << 2);
        entry[1] = static_cast<std::uint8_t>(rgb.green << 2);
        entry[2] = static_cast<std::uint8_t>(rgb.red << 2);
        entry[3] = 0;
    }
}

void MapBitmap::fillBackground() {
    std::uint8_t* const begin = pixels();
    std::uint8_t* const end = file_.data() + file_.size();
    std::fill(begin, end, bitsPerPixel_ == 16 ? kBackground16 : kBackground8);
}

PixelTarget MapBitmap::pixelTarget(const CSetTable& csets) {
    return {pixels(), widthPx_, heightPx_, bitsPerPixel_ / 8, &csets};
}

MapBitmap::Failure MapBitmap::close() { return file_.close(); }

void MapBitmap::discard() { file_.discard(); }

}  // namespace cartolux
