#pragma once

// A deflate compressor that spends time for size: matches of every length at
// their shortest distance, a shortest-path parse repeated over the costs of
// the previous pass's codes, dynamic blocks with length-limited codes, split
// where that pays. Integer arithmetic only, so every system writes the same
// bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cartolux {

struct OptimalDeflateEffort {
    int iterations = 30;    // shortest-path passes per block (30 measured best)
    int chainHits = 16384;  // candidates looked at per position
};

struct DeflateBits {
    std::vector<std::uint8_t> bytes;  // the last one padded with zero bits
    std::size_t bits = 0;             // of the blocks, without the padding
};

// Raw deflate blocks for `data`, with `dictionary` (its last 32 KiB count) as
// the window before it; the last of them final when `last`. Another band's
// blocks may follow them from bit `bits` on.
DeflateBits deflateOptimal(std::span<const std::uint8_t> dictionary,
                           std::span<const std::uint8_t> data, bool last,
                           OptimalDeflateEffort effort = {});

// Lengths of a prefix code of at most `maxBits` bits for the symbols of
// `counts` (0 for a symbol never used), of least total size.
std::vector<std::uint8_t> limitedCodeLengths(std::span<const std::uint32_t> counts, int maxBits);

}  // namespace cartolux
