#pragma once

// Painting one combo cell whose tile, mirroring and quarter csets are known:
// the plain code, which is the reference, and SSSE3 and AVX2 forms of it for
// 1- and 2-byte targets (the 16 colours of a quarter's cset looked up with a
// byte shuffle, transparent colour 0 kept by a blend). The form is chosen at
// run time by what the processor has; every form stores the same bytes.

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/MapBitmap.h"

namespace cartolux {

// One cell's tile, mirroring and quarter csets (top-left, top-right,
// bottom-left, bottom-right, each 0 to 15), as read from its combo.
struct CellPaint {
    const std::uint8_t* tile = nullptr;  // 16 rows of 8 bytes; none: nothing to draw
    bool mirrorX = false;
    bool mirrorY = false;
    std::array<std::uint8_t, 4> csets{};
};

// Paints `cell` with its top-left pixel at `topLeftIndex`; colour 0 is
// skipped when `colour0Transparent`.
// REQUIRES: cell.tile is set and the whole cell lies inside the target.
using CellPainter = void (*)(const PixelTarget& target, const CellPaint& cell,
                             std::ptrdiff_t topLeftIndex, bool colour0Transparent);

enum class PixelPath { Scalar, Ssse3, Avx2 };

// Whether this processor (and this build) can run `path`.
bool pixelPathAvailable(PixelPath path);
// The path renders use: the fastest available, unless usePixelPath chose
// another. Benchmarks and tests choose, to compare the paths; false, with the
// path unchanged, when the processor cannot run it.
PixelPath pixelPath();
bool usePixelPath(PixelPath path);
const char* pixelPathName(PixelPath path);

// The painter of the path in force for targets of `bytesPerPixel` bytes.
CellPainter cellPainter(int bytesPerPixel);

}  // namespace cartolux
