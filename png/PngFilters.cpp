/*
 * Turns one row into its filter-type byte followed by the differences between its bytes and their
 * predicted values. Choosing takes two passes: the first sums the magnitudes for all five filters
 * without storing output, the second writes the winner's bytes from the same predictions.
 */
#include "png/PngFilters.h"

#include <array>
#include <cstdlib>

namespace cartolux {

namespace {

int paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    // Ties go to left, then up, as decoders resolve them. Left 10, up 20, upLeft 15 give estimate
    // 15, so upLeft wins at distance 0.
    if (toLeft <= toUp && toLeft <= toUpLeft) return left;
    return toUp <= toUpLeft ? up : upLeft;
}

// The predictions of filters 0 to 4 for byte i.
std::array<int, 5> predictions(const std::uint8_t* row, const std::uint8_t* previous, std::size_t i,
                               std::size_t bytesPerPixel) {
    const int left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
    const int up = previous[i];
    const int upLeft = i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
    return {0, left, up, (left + up) / 2, paeth(left, up, upLeft)};
}

// Reads the wrapped byte as signed: -3 becomes 253 and counts as 3.
unsigned magnitude(int difference) {
    const auto byte = static_cast<std::uint8_t>(difference);
    return byte < 128 ? byte : 256u - byte;
}

}  // namespace

void applyFilter(std::uint8_t filter, const std::uint8_t* row, const std::uint8_t* previous,
                 std::size_t size, std::size_t bytesPerPixel, std::uint8_t* out) {
    // `out` takes size + 1 bytes and must not overlap `row`, whose unfiltered bytes predict later
    // ones.
    out[0] = filter;
    for (std::size_t i = 0; i < size; ++i)
        out[1 + i] = static_cast<std::uint8_t>(
            row[i] - predictions(row, previous, i, bytesPerPixel)[filter]);
}

void chooseFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
                  std::size_t bytesPerPixel, std::uint8_t* out) {
    std::array<std::uint64_t, 5> sums{};
    for (std::size_t i = 0; i < size; ++i) {
        const std::array<int, 5> predicted = predictions(row, previous, i, bytesPerPixel);
        for (std::size_t f = 0; f < 5; ++f) sums[f] += magnitude(row[i] - predicted[f]);
    }
    std::size_t best = 0;
    for (std::size_t f = 1; f < 5; ++f)
        if (sums[f] < sums[best]) best = f;
    applyFilter(static_cast<std::uint8_t>(best), row, previous, size, bytesPerPixel, out);
}

}  // namespace cartolux
