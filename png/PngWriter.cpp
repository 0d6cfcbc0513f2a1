// The platform-independent part of the PNG writer: the order of the calls,
// row lengths and row counts, and the output-file rule: the PNG is written
// into a new file beside the target, which takes the target's place only once
// it is complete.

#include "png/PngWriter.h"

#include <utility>

#include "png/PngEncoder.h"

namespace cartolux {

std::size_t pngRowBytes(const PngImageHeader& header) {
    if (header.format == PngPixelFormat::Rgb8) return std::size_t{header.widthPx} * 3;
    return (std::size_t{header.widthPx} * header.bitDepth + 7) / 8;
}

namespace {

bool validPalette(const PngImageHeader& header) {
    const unsigned depth = header.bitDepth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return false;
    if (header.paletteSize == 0 || header.paletteSize > (1u << depth)) return false;
    return !header.transparentIndex || *header.transparentIndex < header.paletteSize;
}

}  // namespace

PngWriter::PngWriter() = default;
PngWriter::~PngWriter() { discard(); }
PngWriter::PngWriter(PngWriter&&) noexcept = default;

PngWriter& PngWriter::operator=(PngWriter&& other) noexcept {
    if (this != &other) {
        discard();
        encoder_ = std::move(other.encoder_);
        output_ = std::move(other.output_);
        rowBytes_ = other.rowBytes_;
        rowsLeft_ = other.rowsLeft_;
        error_ = std::move(other.error_);
    }
    return *this;
}

PngWriter::Failure PngWriter::create(const std::string& path, const PngImageHeader& header) {
    discard();
    error_ = {};
    if (header.widthPx == 0 || header.heightPx == 0)
        return fail(Failure::Usage, {0, "A PNG image needs a width and a height of at least 1"});
    if (header.format == PngPixelFormat::Indexed8 && !validPalette(header))
        return fail(Failure::Usage, {0,
                                     "A PNG palette needs 1 to 256 entries, as many as its "
                                     "bit depth of 1, 2, 4 or 8 can index"});
    // A device or a pipe takes the bytes as they are made; a file is made
    // beside its target and replaces it at finish.
    OutputTarget output;
    const bool stream = isStreamTarget(path);
    if (stream) {
        output.path = path;
    } else {
        error_ = prepareOutput(path, output);
        if (error_.code != 0) return Failure::Create;
    }
    const Failure failure =
        openPngEncoder(stream ? path : output.temporaryPath,
                       stream ? PngTarget::Stream : PngTarget::NewFile, header, encoder_, error_);
    if (failure != Failure::None) {
        encoder_.reset();
        if (failure == Failure::Create) error_ = explainCreateFailure(output, error_);
        // A file that was created but could not be started is not a picture.
        removeTemporary(output);
        return failure;
    }
    output_ = std::move(output);
    rowBytes_ = pngRowBytes(header);
    rowsLeft_ = header.heightPx;
    return Failure::None;
}

PngWriter::Failure PngWriter::writeRow(std::span<const std::uint8_t> row) {
    if (!encoder_) return fail(Failure::Usage, {0, "No PNG file is open for writing"});
    if (row.size() != rowBytes_)
        return fail(Failure::Usage,
                    {0, "A PNG row of " + std::to_string(row.size()) + " bytes was given where " +
                            std::to_string(rowBytes_) + " are needed"});
    if (rowsLeft_ == 0) return fail(Failure::Usage, {0, "More rows than the PNG image has"});
    SystemError error;
    if (!encoder_->writeRow(row.data(), error)) return fail(Failure::Encode, std::move(error));
    --rowsLeft_;
    return Failure::None;
}

PngWriter::Failure PngWriter::finish() {
    if (!encoder_) return fail(Failure::Usage, {0, "No PNG file is open for writing"});
    if (rowsLeft_ != 0)
        return fail(Failure::Usage,
                    {0, "The PNG image lacks " + std::to_string(rowsLeft_) + " of its rows"});
    SystemError error;
    if (!encoder_->finish(error)) return fail(Failure::Encode, std::move(error));
    encoder_.reset();
    if (!output_.temporaryPath.empty()) error = replaceTarget(output_);
    output_ = {};
    if (error.code != 0) return fail(Failure::Encode, std::move(error));
    return Failure::None;
}

void PngWriter::discard() {
    if (!encoder_) return;
    encoder_.reset();
    removeTemporary(output_);
    output_ = {};
}

const SystemError& PngWriter::error() const { return error_; }

PngWriter::Failure PngWriter::fail(Failure failure, SystemError error) {
    discard();
    error_ = std::move(error);
    return failure;
}

}  // namespace cartolux
