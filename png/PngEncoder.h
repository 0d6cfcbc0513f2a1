#pragma once

// Inside the PNG writer: what each platform's source file provides. The
// common part (PngWriter.cpp) checks the calls' order and row lengths; an
// encoder only turns rows into the file.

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

// Creates the new file `path` exclusively (it must not exist) and writes
// everything before the first row. On failure returns Create or Encode with
// `error` set, and holds nothing; the caller removes the file.
PngWriter::Failure openPngEncoder(const std::string& path, const PngImageHeader& header,
                                  std::unique_ptr<PngWriter::Encoder>& encoder, SystemError& error);

}  // namespace cartolux
