#pragma once

// Inside the PNG writer: what the encoder's source file provides. The common
// part (PngWriter.cpp) checks the calls' order and row lengths; the encoder
// only turns rows into the file.

#include <cstdint>
#include <memory>
#include <string>

#include "png/PngWriter.h"

namespace cartolux {

struct PngWriter::Encoder {
    virtual ~Encoder() = default;
    // `row` holds one row of the header's format, pngRowBytes long.
    virtual bool writeRow(const std::uint8_t* row, SystemError& error) = 0;
    // Ends the image and closes the file; false when anything of that failed.
    virtual bool finish(SystemError& error) = 0;
};

// How the encoder opens `path`: a new file, created exclusively (it must not
// exist); or a device or pipe that takes the bytes as they come.
enum class PngTarget { NewFile, Stream };

// Opens `path` and writes everything before the first row. On failure
// returns Create or Encode with `error` set, and holds nothing; the caller
// removes a new file.
PngWriter::Failure openPngEncoder(const std::string& path, PngTarget target,
                                  const PngImageHeader& header,
                                  std::unique_ptr<PngWriter::Encoder>& encoder, SystemError& error);

}  // namespace cartolux
