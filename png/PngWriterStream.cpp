// The PNG writer's encoder on every system: the stream of PNG bytes,
// compressed on every core (png/PngStream.h), written through a C file.

#include <cstdio>
#include <optional>
#include <string>

#include "mapping/OutputFile.h"
#include "mapping/StreamFile.h"
#include "png/PngEncoder.h"
#include "png/PngStream.h"

namespace cartolux {

namespace {

class StreamEncoder final : public PngWriter::Encoder {
  public:
    ~StreamEncoder() override {
        stream_.reset();
        if (file_) std::fclose(file_);
    }

    PngWriter::Failure open(const std::string& path, PngTarget target, const PngImageHeader& header,
                            SystemError& error) {
        newFile_ = target == PngTarget::NewFile;
        file_ = newFile_ ? createStreamFile(path, error) : openStreamDevice(path, error);
        if (!file_) return PngWriter::Failure::Create;
        stream_.emplace(header,
                        [this](std::span<const std::uint8_t> bytes) { return writeBytes(bytes); });
        if (!stream_->start()) {
            error = takeError();
            return PngWriter::Failure::Encode;
        }
        return PngWriter::Failure::None;
    }

    bool writeRow(const std::uint8_t* row, SystemError& error) override {
        if (stream_->addRow(row)) return true;
        error = takeError();
        return false;
    }

    bool finish(SystemError& error) override {
        if (!stream_->finish()) {
            error = takeError();
            return false;
        }
        // Disk-full and similar errors may show only when the last buffer
        // goes out, so flushing and closing are checked too. The data reach
        // the disk before the file takes the target's place.
        std::FILE* file = file_;
        file_ = nullptr;
        SystemError failure;
        bool flushed = !takeOutputFault(OutputStep::Flush, failure);
        if (flushed && newFile_) {
            failure = syncStreamFile(file);
            flushed = failure.code == 0;
        } else if (flushed && std::fflush(file) != 0) {
            failure = lastSystemError();
            flushed = false;
        }
        // Another program that cut or grew the new file while it was written
        // leaves it a size other than what was written. One that rewrote
        // bytes in place is not seen.
        if (flushed && newFile_ && !streamFileHasSize(file, bytesWritten_)) {
            failure = outputChangedError();
            flushed = false;
        }
        SystemError closeFailure;
        bool closed = !takeOutputFault(OutputStep::Close, closeFailure);
        if (std::fclose(file) != 0) {
            closeFailure = lastSystemError();
            closed = false;
        }
        if (!flushed)
            error = failure;
        else if (!closed)
            error = closeFailure;
        return flushed && closed;
    }

  private:
    bool writeBytes(std::span<const std::uint8_t> bytes) {
        bytesWritten_ += bytes.size();
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
        writeError_ = lastSystemError();
        return false;
    }

    // The system's error of a failed write, else the stream's own text.
    SystemError takeError() {
        SystemError error = std::move(writeError_);
        writeError_ = {};
        if (error.text.empty()) error = {0, stream_->error()};
        if (error.text.empty()) error.text = "The PNG encoder failed";
        return error;
    }

    std::FILE* file_ = nullptr;
    bool newFile_ = true;  // a device or a pipe is not synced
    std::uint64_t bytesWritten_ = 0;
    std::optional<PngStream> stream_;
    SystemError writeError_;
};

}  // namespace

PngWriter::Failure openPngEncoder(const std::string& path, PngTarget target,
                                  const PngImageHeader& header,
                                  std::unique_ptr<PngWriter::Encoder>& encoder,
                                  SystemError& error) {
    auto stream = std::make_unique<StreamEncoder>();
    const PngWriter::Failure failure = stream->open(path, target, header, error);
    if (failure == PngWriter::Failure::None) encoder = std::move(stream);
    return failure;
}

}  // namespace cartolux
