#pragma once

// One tile stored as a PNG through the project's PNG writer and the output
// routine: with its few colours as a palette of at most 256 entries (each
// with its alpha), in 1, 2, 4 or 8 bits; with more, as RGB when every pixel
// is opaque, else as RGBA.

#include <cstdint>
#include <span>
#include <string>

#include "mapping/OutputFile.h"
#include "platform/Result.h"
#include "png/PngWriter.h"

namespace cartolux {

// Writes the `sizePx` x `sizePx` RGBA pixels of `rgba` (top row first) as a
// PNG at `path`, which it replaces once complete, compressed with `effort`.
// Gives the bytes written; the output routine's failures with the path.
Result<std::uint64_t> writeTilePng(const std::string& path, std::span<const std::uint8_t> rgba,
                                   std::uint32_t sizePx, const OutputContext& context = {},
                                   PngEffort effort = PngEffort::Default);

}  // namespace cartolux
