#include "render/MapBitmap.h"

#include <algorithm>

namespace cartolux {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

RenderStatus statusOf(MapBitmap::Failure failure) {
    switch (failure) {
        case MapBitmap::Failure::Mapping:
            return RenderStatus::MappingFailed;
        case MapBitmap::Failure::View:
            return RenderStatus::ViewFailed;
        default:
            return RenderStatus::CreateFailed;
    }
}

}  // namespace

std::uint64_t MapBitmap::fileSize(std::uint32_t widthPx, std::uint32_t heightPx, int bitsPerPixel) {
    const std::uint64_t bytesPerPixel = bitsPerPixel == 16 ? 2 : 1;
    return dataOffset(bitsPerPixel) + std::uint64_t{widthPx} * heightPx * bytesPerPixel;
}

RenderOutcome MapBitmap::open(const std::string& path, std::uint32_t widthPx,
                              std::uint32_t heightPx, int bitsPerPixel) {
    if (file_.create(path) != Failure::None) return {RenderStatus::CreateFailed, file_.error()};
    widthPx_ = widthPx;
    heightPx_ = heightPx;
    bitsPerPixel_ = bitsPerPixel == 16 ? 16 : 8;
    const Failure sized = file_.setSize(fileSize(widthPx_, heightPx_, bitsPerPixel_));
    if (sized != Failure::None) {
        RenderOutcome outcome{statusOf(sized), file_.error()};
        file_.discard();
        return outcome;
    }
    writeHeaders();
    return {RenderStatus::Written, {}};
}

void MapBitmap::writeHeaders() {
    std::uint8_t* p = file_.data();
    std::fill(p, p + dataOffset(16), std::uint8_t{0});
    p[0] = 'B';
    p[1] = 'M';
    store32(p + 2, static_cast<std::uint32_t>(file_.size()));
    store32(p + 10, dataOffset(bitsPerPixel_));
    store32(p + kFileHeaderSize, kInfoHeaderSize);
    store32(p + 18, widthPx_);
    store32(p + 22, heightPx_);
    store16(p + 26, 1);
    store16(p + 28, static_cast<std::uint16_t>(bitsPerPixel_));
}

void MapBitmap::writeColourTable(const CSetTable& csets) {
    std::uint8_t* entry = file_.data() + kFileHeaderSize + kInfoHeaderSize;
    for (int i = 0; i < 256; ++i, entry += 4) {
        const Rgb6 rgb = csets.tableColour(i);
        entry[0] = component8(rgb.blue);
        entry[1] = component8(rgb.green);
        entry[2] = component8(rgb.red);
        entry[3] = 0;
    }
}

PixelTarget MapBitmap::pixelTarget(const CSetTable& csets) {
    return {pixels(), widthPx_, heightPx_, bitsPerPixel_ / 8, &csets};
}

MapBitmap::Failure MapBitmap::close() { return file_.close(); }

void MapBitmap::discard() { file_.discard(); }

RenderOutcome MapBitmap::finish() {
    if (outputChanged()) {
        discard();
        return {RenderStatus::OutputChanged, outputChangedError()};
    }
    if (close() != Failure::None) return {RenderStatus::FinishFailed, error()};
    return {RenderStatus::Written, {}};
}

}  // namespace cartolux
