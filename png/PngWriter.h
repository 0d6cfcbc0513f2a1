#pragma once

// The PNG encoder: our own stream, its rows compressed in bands on every core,
// the same on every system, so that every build writes the same bytes. Rows
// are handed over one at a time, top row first, so an image never has to
// exist as a whole in the encoder's format.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "mapping/OutputFile.h"
#include "platform/SystemError.h"

namespace cartolux {

struct PngColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

using PngPalette = std::array<PngColour, 256>;

enum class PngPixelFormat {
    Indexed8,  // one byte per pixel, an index into the 256-entry palette
    Rgb8,      // three bytes per pixel: red, green, blue
};

struct PngImageHeader {
    std::uint32_t widthPx = 0;
    std::uint32_t heightPx = 0;
    PngPixelFormat format = PngPixelFormat::Indexed8;
    PngPalette palette{};  // used by Indexed8 only
    // Transparency, when any: the palette entry (Indexed8) or the colour
    // (Rgb8) that is fully transparent; every other pixel is opaque.
    std::optional<std::uint8_t> transparentIndex;
    std::optional<PngColour> transparentColour;
};

// Bytes in one row of `header`'s image.
std::size_t pngRowBytes(const PngImageHeader& header);

// Writes one PNG file. Use: create, then writeRow once per row from the top,
// then finish. The picture is written into a new file beside the target and
// takes the target's place at finish, once it is complete. A writer that
// fails, or is destroyed or discarded before finish, removes its new file and
// leaves the target as it was. A folder, a device or a pipe named as the
// output is refused.
class PngWriter {
  public:
    enum class Failure {
        None,
        Create,  // the file could not be created, or the target takes no picture
        Encode,  // the encoder, the writing of the file or its replacing the target failed
        Usage,   // wrong row length, too many or too few rows, or out of order
    };

    PngWriter();
    ~PngWriter();
    PngWriter(PngWriter&&) noexcept;
    PngWriter& operator=(PngWriter&&) noexcept;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // Starts the file for `path` (replacing a file of that name at finish) for an image of
    // `header`'s size and format. Width and height must be 1 or more.
    Failure create(const std::string& path, const PngImageHeader& header);
    // REQUIRES: row holds exactly pngRowBytes(header) bytes.
    Failure writeRow(std::span<const std::uint8_t> row);
    // Completes the file after the last row, closes it and puts it in the
    // target's place.
    Failure finish();
    // Releases everything and removes an unfinished file; the target stays.
    void discard();

    // What went wrong, for the failures: the system's code and text, or code 0
    // and the encoder's own text.
    const SystemError& error() const;

    struct Encoder;

  private:
    Failure fail(Failure failure, SystemError error);

    std::unique_ptr<Encoder> encoder_;
    OutputTarget output_;
    std::size_t rowBytes_ = 0;
    std::uint32_t rowsLeft_ = 0;
    SystemError error_;
};

}  // namespace cartolux
