#pragma once

// The output bitmap: a Windows BMP file created, sized to its final length and
// mapped writable, so that every pixel is stored where it lies in the file.
//
// Layout: 14-byte file header, 40-byte information header, then in 8-bit
// output a 256-entry colour table (pixel data at 1078), in 16-bit output four
// zero bytes (pixel data at 58); rows bottom-up, never padded.

#include <cstddef>
#include <cstdint>
#include <string>

#include "mapping/FileMapping.h"
#include "render/CSetTable.h"

namespace cartolux {

// Where the composition stores its pixels: bottom-up pixel data of
// widthPx x heightPx pixels of bytesPerPixel bytes, coloured through `csets`.
// The mapped bitmap provides one; an in-memory image can provide another.
struct PixelTarget {
    std::uint8_t* pixels = nullptr;
    std::uint32_t widthPx = 0;
    std::uint32_t heightPx = 0;
    int bytesPerPixel = 1;
    const CSetTable* csets = nullptr;
};

// Stores pixel `index` (counted from the start of the pixel data) as cset
// `cset`, colour `colour` (both 0 to 15): the colour-table index cset x 16 +
// colour in 8-bit output, the 5-5-5 word of that colour, low byte first, in
// 16-bit output. REQUIRES: index lies inside the pixel data.
inline void plot(const PixelTarget& target, std::size_t index, unsigned cset, unsigned colour) {
    if (target.bytesPerPixel == 1) {
        target.pixels[index] = static_cast<std::uint8_t>((cset & 15) << 4 | (colour & 15));
    } else {
        const std::uint16_t word = target.csets->word555(cset, colour);
        std::uint8_t* at = target.pixels + 2 * index;
        at[0] = static_cast<std::uint8_t>(word & 0xFF);
        at[1] = static_cast<std::uint8_t>(word >> 8);
    }
}

class MapBitmap {
public:
    using Failure = WritableMapping::Failure;

    static constexpr std::uint8_t kBackground8 = 0xFC;   // cset 15, colour 12
    static constexpr std::uint8_t kBackground16 = 0x7C;  // every byte: the word 0x7C7C

    static std::uint32_t dataOffset(int bitsPerPixel) { return bitsPerPixel == 16 ? 58 : 1078; }
    static std::uint64_t fileSize(std::uint32_t widthPx, std::uint32_t heightPx, int bitsPerPixel);

    // Creates the file for reading and writing, shared for reading only,
    // replacing a file of that name. Failure::Create when the system refuses.
    Failure create(const std::string& path);
    // Gives the file its final length and maps all of it: Failure::Size,
    // Mapping or View name the step that failed.
    Failure setSize(std::uint32_t widthPx, std::uint32_t heightPx, int bitsPerPixel);

    // REQUIRES for the writers: a successful setSize.
    void writeHeaders();
    void writeColourTable(const CSetTable& csets);  // 8-bit output only
    void fillBackground();
    PixelTarget pixelTarget(const CSetTable& csets);

    // Flushes the view to the file, then releases view, mapping, file.
    void close();
    // Releases everything and removes the file, for a run that did not finish.
    void discard();

    bool isCreated() const { return file_.isCreated(); }
    const SystemError& error() const { return file_.error(); }
    std::uint32_t widthPx() const { return widthPx_; }
    std::uint32_t heightPx() const { return heightPx_; }
    int bitsPerPixel() const { return bitsPerPixel_; }

private:
    std::uint8_t* pixels() { return file_.data() + dataOffset(bitsPerPixel_); }

    WritableMapping file_;
    std::uint32_t widthPx_ = 0;
    std::uint32_t heightPx_ = 0;
    int bitsPerPixel_ = 8;
};

}  // namespace cartolux
