#pragma once

// The PNG encoder: our own stream, its rows compressed in bands on every
// core, written through the output routine (a new file replacing its target,
// a device or pipe, or standard output). Rows are handed over one at a time,
// top row first, so an image never has to exist as a whole in the encoder's
// format.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "mapping/OutputFile.h"
#include "platform/Result.h"

namespace cartolux {

struct PngColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

using PngPalette = std::array<PngColour, 256>;

enum class PngPixelFormat {
    Indexed8,  // an index into the palette a pixel: bitDepth bits, 8 by default
    Rgb8,      // three bytes per pixel: red, green, blue
    Rgba8,     // four bytes per pixel: red, green, blue, alpha (not premultiplied)
};

// How hard the compressor tries: the default, or the smallest file it can
// make in reasonable time.
enum class PngEffort { Default, Optimize };

struct PngImageHeader {
    std::uint32_t widthPx = 0;
    std::uint32_t heightPx = 0;
    PngPixelFormat format = PngPixelFormat::Indexed8;
    PngPalette palette{};  // used by Indexed8 only
    // Transparency, when any: the palette entry (Indexed8) or the colour
    // (Rgb8) that is fully transparent; every other pixel is opaque.
    std::optional<std::uint8_t> transparentIndex;
    std::optional<PngColour> transparentColour;
    // Indexed8 only: bits per index (1, 2, 4 or 8; the pixels of a row packed
    // from the high bits down) and the palette entries written.
    std::uint8_t bitDepth = 8;
    std::uint16_t paletteSize = 256;
    PngEffort effort = PngEffort::Default;
    // Indexed8 only, in place of transparentIndex: the alpha of each of the
    // first `alphaEntries` palette entries (the rest are opaque).
    std::uint16_t alphaEntries = 0;
    std::array<std::uint8_t, 256> paletteAlpha{};
};

// Bytes in one row of `header`'s image.
std::size_t pngRowBytes(const PngImageHeader& header);

// Writes one PNG. Use: create (a file) or start (a sink of the caller's),
// then writeRow once per row from the top, then finish. A file is written
// into a new file beside the target and takes the target's place at finish,
// once it is complete; an existing device or pipe takes the bytes as they
// come. A writer that fails, or is destroyed or discarded before finish,
// removes its new file and leaves the target as it was. A folder named as
// the output is refused.
class PngWriter {
  public:
    PngWriter();
    ~PngWriter();
    PngWriter(PngWriter&&) noexcept;
    PngWriter& operator=(PngWriter&&) noexcept;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // Starts the file for `path` (replacing a file of that name at finish)
    // for an image of `header`'s size and format. Width and height must be 1
    // or more (Usage).
    Outcome create(const std::string& path, const PngImageHeader& header,
                   const OutputContext& context = {});
    // The same into `sink`, which must outlive the writer.
    Outcome start(ByteSink& sink, const PngImageHeader& header);
    // Usage unless row holds exactly pngRowBytes(header) bytes and rows are
    // left; WriteFailed when the encoder or the sink failed.
    Outcome writeRow(std::span<const std::uint8_t> row);
    // Completes the image after the last row and finishes its sink.
    Outcome finish();
    // Releases everything and removes an unfinished file; the target stays.
    void discard();

    struct Encoder;

  private:
    Outcome fail(Failure failure);

    std::unique_ptr<ByteSink> ownSink_;  // the file or device of create()
    ByteSink* sink_ = nullptr;
    std::unique_ptr<Encoder> encoder_;
    std::string path_;  // in failures
    std::size_t rowBytes_ = 0;
    std::uint32_t rowsLeft_ = 0;
};

}  // namespace cartolux
