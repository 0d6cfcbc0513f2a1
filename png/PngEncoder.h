#pragma once

// Inside the PNG writer: the encoder that turns rows into the bytes of a
// sink. The common part (PngWriter.cpp) checks the calls' order and row
// lengths.

#include <cstdint>
#include <memory>

#include "png/PngWriter.h"

namespace cartolux {

struct PngWriter::Encoder {
    virtual ~Encoder() = default;
    // `row` holds one row of the header's format, pngRowBytes long.
    virtual Outcome writeRow(const std::uint8_t* row) = 0;
    // Ends the image; its last bytes are in the sink.
    virtual Outcome finish() = 0;
};

// Writes everything before the first row into `sink`. On failure holds
// nothing.
Result<std::unique_ptr<PngWriter::Encoder>> openPngEncoder(ByteSink& sink,
                                                           const PngImageHeader& header,
                                                           const std::string& path);

}  // namespace cartolux
