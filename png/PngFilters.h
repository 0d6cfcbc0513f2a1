#pragma once

// The five PNG row filters, and the choice among them for one row.

#include <cstddef>
#include <cstdint>

namespace cartolux {

// Writes into `out` the filter type and the `size` bytes of `row` filtered
// by the filter whose output bytes, read as signed, have the smallest sum of
// magnitudes (the first of equals). `previous` is the row above, unfiltered
// (zeros above the first row); `bytesPerPixel` the distance to the left
// neighbour.
void chooseFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
                  std::size_t bytesPerPixel, std::uint8_t* out);

// Writes into `out` the filter type `filter` (0 to 4) and the `size` bytes
// of `row` filtered by it.
void applyFilter(std::uint8_t filter, const std::uint8_t* row, const std::uint8_t* previous,
                 std::size_t size, std::size_t bytesPerPixel, std::uint8_t* out);

}  // namespace cartolux
