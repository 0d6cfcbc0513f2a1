// The platform-independent part of the PNG writer: the order of the calls,
// row lengths and row counts, and the sink the bytes go to.

#include "png/PngWriter.h"

#include <utility>

#include "platform/MoveAssign.h"
#include "png/PngEncoder.h"

namespace cartolux {

namespace {

Failure usage(const std::string& path, std::string text) {
    return {FailureKind::Usage, path, std::nullopt, std::move(text)};
}

}  // namespace

// Widening the width to size_t first keeps the products out of 32-bit arithmetic where size_t is
// larger. Packed indexes round up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2.
std::size_t pngRowBytes(const PngImageHeader& header) {
    if (header.format == PngPixelFormat::Rgb8) return std::size_t{header.widthPx} * 3;
    if (header.format == PngPixelFormat::Rgba8) return std::size_t{header.widthPx} * 4;
    return (std::size_t{header.widthPx} * header.bitDepth + 7) / 8;
}

namespace {

// The depth is checked before it is used as a shift. Depth 4 then allows 1 to 16 entries, and a
// transparent index must be below the entry count, not just below 16.
bool validPalette(const PngImageHeader& header) {
    const unsigned depth = header.bitDepth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return false;
    if (header.paletteSize == 0 || header.paletteSize > (1u << depth)) return false;
    if (header.alphaEntries > header.paletteSize) return false;
    return !header.transparentIndex || *header.transparentIndex < header.paletteSize;
}

}  // namespace

PngWriter::PngWriter() = default;
PngWriter::~PngWriter() { discard(); }
// sink_ is copied as a plain pointer and stays valid, because the object ownSink_ holds does not
// move. The writer moved from has no encoder, so writeRow and finish refuse it.
PngWriter::PngWriter(PngWriter&&) noexcept = default;

PngWriter& PngWriter::operator=(PngWriter&& other) noexcept {
    return moveAssign(*this, std::move(other));
}

Outcome PngWriter::create(const std::string& path, const PngImageHeader& header,
                          const OutputContext& context) {
    discard();
    path_ = path;
    if (header.widthPx == 0 || header.heightPx == 0)
        return usage(path, "A PNG image needs a width and a height of at least 1");
    // A device or a pipe takes the bytes as they are made; a file is made
    // beside its target and replaces it at finish.
    Outcome opened;
    if (isStreamTarget(path)) {
        auto device = std::make_unique<DeviceOutput>();
        opened = device->open(path, context);
        ownSink_ = std::move(device);
    } else {
        auto file = std::make_unique<OutputFile>();
        opened = file->create(path, context);
        ownSink_ = std::move(file);
    }
    if (!opened) {
        ownSink_.reset();
        return opened;
    }
    // A palette refused by start returns without discarding, so the output just opened is dropped
    // here. After a failure that went through fail, this second discard does nothing.
    Outcome started = start(*ownSink_, header);
    if (!started) discard();
    return started;
}

Outcome PngWriter::start(ByteSink& sink, const PngImageHeader& header) {
    // Only the encoder is dropped: create passes *ownSink_ in as `sink`, so releasing ownSink_
    // here would leave that reference dangling.
    encoder_.reset();
    if (header.widthPx == 0 || header.heightPx == 0)
        return usage(path_, "A PNG image needs a width and a height of at least 1");
    if (header.format == PngPixelFormat::Indexed8 && !validPalette(header))
        return usage(path_,
                     "A PNG palette needs 1 to 256 entries, as many as its bit depth of 1, 2, 4 "
                     "or 8 can index");
    sink_ = &sink;
    auto encoder = openPngEncoder(sink, header, path_);
    if (!encoder) return fail(encoder.failure());
    encoder_ = std::move(*encoder);
    rowBytes_ = pngRowBytes(header);
    rowsLeft_ = header.heightPx;
    return {};
}

Outcome PngWriter::writeRow(std::span<const std::uint8_t> row) {
    if (!encoder_) return usage(path_, "No PNG file is open for writing");
    // A wrong length ends the whole image: fail discards the output, and later calls report that
    // no file is open.
    if (row.size() != rowBytes_)
        return fail(usage(path_, "A PNG row of " + std::to_string(row.size()) +
                                     " bytes was given where " + std::to_string(rowBytes_) +
                                     " are needed"));
    if (rowsLeft_ == 0) return fail(usage(path_, "More rows than the PNG image has"));
    if (Outcome written = encoder_->writeRow(row.data()); !written) return fail(written.failure());
    --rowsLeft_;
    return {};
}

Outcome PngWriter::finish() {
    if (!encoder_) return usage(path_, "No PNG file is open for writing");
    if (rowsLeft_ != 0)
        return fail(
            usage(path_, "The PNG image lacks " + std::to_string(rowsLeft_) + " of its rows"));
    // The encoder ends first because its last bytes still go to the sink. The sink is then
    // finished before ownSink_ is reset, since sink_ may point to that object.
    if (Outcome ended = encoder_->finish(); !ended) return fail(ended.failure());
    encoder_.reset();
    Outcome finished = sink_->finish();
    ownSink_.reset();
    sink_ = nullptr;
    return finished;
}

void PngWriter::discard() {
    encoder_.reset();
    ownSink_.reset();  // a new file not finished is removed
    sink_ = nullptr;
}

// The failure is taken by value, so it outlives the encoder that discard destroys.
Outcome PngWriter::fail(Failure failure) {
    discard();
    return failure;
}

}  // namespace cartolux
