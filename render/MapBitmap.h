#pragma once

// The output bitmap: a Windows BMP file created, sized to its final length and
// mapped writable, so that every pixel is stored where it lies in the file.
//
// Layout: 14-byte file header, 40-byte information header, then in 8-bit
// output a 256-entry colour table (pixel data at 1078), in 16-bit output four
// zero bytes (pixel data at 58); rows bottom-up, never padded.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "mapping/OutputFile.h"
#include "platform/Result.h"
#include "render/CSetTable.h"

namespace cartolux {

// Where the composition stores its pixels: bottom-up pixel data of
// widthPx x heightPx pixels of bytesPerPixel bytes, coloured through `csets`.
// The mapped bitmap provides one (1 or 2 bytes a pixel); an in-memory image
// can provide another, also with 3 bytes a pixel: the 6-bit red, green and
// blue of the colour as its cset holds them.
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
// 16-bit output (3-byte targets: the colour's 6-bit components).
// REQUIRES: index lies inside the pixel data.
inline void plot(const PixelTarget& target, std::size_t index, unsigned cset, unsigned colour);

// The same store for a known depth, from the target's pixels and, in 16-bit
// output, the 16 words of the cset (CSetTable::words555). Hot loops keep
// both in locals, so that a store cannot make them be read again.
inline void plot8(std::uint8_t* pixels, std::size_t index, unsigned cset, unsigned colour) {
    pixels[index] = static_cast<std::uint8_t>((cset & 15) << 4 | (colour & 15));
}

// The bitmap's little-endian stores and load, at any byte offset.
inline void store16(std::uint8_t* at, std::uint16_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &word, 2);  // one unaligned store
    } else {
        at[0] = static_cast<std::uint8_t>(word & 0xFF);
        at[1] = static_cast<std::uint8_t>(word >> 8);
    }
}

inline void store32(std::uint8_t* at, std::uint32_t value) {
    store16(at, static_cast<std::uint16_t>(value & 0xFFFF));
    store16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint16_t load16(const std::uint8_t* at) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t word = 0;
        std::memcpy(&word, at, 2);
        return word;
    } else {
        return static_cast<std::uint16_t>(at[0] | at[1] << 8);
    }
}

inline void plot16(std::uint8_t* pixels, std::size_t index, const std::uint16_t* csetWords,
                   unsigned colour) {
    store16(pixels + 2 * index, csetWords[colour & 15]);
}

inline void plotRgb6(std::uint8_t* pixels, std::size_t index, const CSetTable& csets, unsigned cset,
                     unsigned colour) {
    const Rgb6 rgb = csets.colour(static_cast<int>(cset), static_cast<int>(colour));
    std::uint8_t* at = pixels + 3 * index;
    at[0] = rgb.red;
    at[1] = rgb.green;
    at[2] = rgb.blue;
}

inline void plot(const PixelTarget& target, std::size_t index, unsigned cset, unsigned colour) {
    if (target.bytesPerPixel == 1)
        plot8(target.pixels, index, cset, colour);
    else if (target.bytesPerPixel == 2)
        plot16(target.pixels, index, target.csets->words555(cset), colour);
    else
        plotRgb6(target.pixels, index, *target.csets, cset, colour);
}

// The 16-bit bitmap's background word 0x7C7C (red 31, green 3, blue 28 in
// 5-bit units) in 6-bit components: each 5-bit value doubled.
inline constexpr Rgb6 kBackground16Rgb6{62, 6, 56};

class MapBitmap {
  public:
    static constexpr std::uint8_t kBackground8 = 0xFC;   // cset 15, colour 12
    static constexpr std::uint8_t kBackground16 = 0x7C;  // every byte: the word 0x7C7C

    static std::uint32_t dataOffset(int bitsPerPixel) { return bitsPerPixel == 16 ? 58 : 1078; }
    static std::uint64_t fileSize(std::uint32_t widthPx, std::uint32_t heightPx, int bitsPerPixel);
    // The bytes before the pixel data, for a bitmap written as a stream:
    // `at` holds dataOffset(bitsPerPixel) bytes; the colour table in 8-bit
    // output only.
    static void storeHeaders(std::uint8_t* at, std::uint32_t widthPx, std::uint32_t heightPx,
                             int bitsPerPixel);
    static void storeColourTable(std::uint8_t* at, const CSetTable& csets);

    // Creates the new file beside `path` through the output routine, gives
    // it the length of a widthPx x heightPx picture of bitsPerPixel bits (8
    // or 16), maps all of it and writes the headers. `path` itself is
    // replaced only at finish(). On failure nothing is held, the new file is
    // removed again, and the failure names the step: CreateFailed (create or
    // size, or a `path` that cannot take a picture), MappingFailed or
    // ViewFailed, with the system's error.
    Outcome open(const std::string& path, std::uint32_t widthPx, std::uint32_t heightPx,
                 int bitsPerPixel, const OutputContext& context = {});

    // REQUIRES for the writers: a successful open.
    void writeColourTable(const CSetTable& csets);  // 8-bit output only
    PixelTarget pixelTarget(const CSetTable& csets);
    // Starts writing picture rows [topRow, topRow + rowCount), counted from
    // the top, to the disk: rows that are drawn and will not change again.
    void writeBackRows(std::uint32_t topRow, std::uint32_t rowCount);

    // Ends a run whose pixels are all stored: flushes the view, releases
    // view, mapping, file and puts the file in the target's place.
    // OutputChanged when a fault was caught in the file's view, else
    // FinishFailed with the system's error; the target then kept as it was.
    Outcome finish() { return file_.finish(); }
    // Releases everything and removes the new file, for a run that did not
    // finish; the target stays as it was.
    void discard() { file_.discard(); }

    std::uint32_t widthPx() const { return widthPx_; }
    std::uint32_t heightPx() const { return heightPx_; }
    int bitsPerPixel() const { return bitsPerPixel_; }

  private:
    void writeHeaders();
    std::uint8_t* pixels() { return file_.data() + dataOffset(bitsPerPixel_); }

    OutputFile file_;
    std::uint32_t widthPx_ = 0;
    std::uint32_t heightPx_ = 0;
    int bitsPerPixel_ = 8;
};

}  // namespace cartolux
