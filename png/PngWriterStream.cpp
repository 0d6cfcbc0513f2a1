// The PNG encoder: the stream of PNG bytes, compressed on every core
// (png/PngStream.h), handed to the output routine's sink.

#include <optional>
#include <string>

#include "png/PngEncoder.h"
#include "png/PngStream.h"

namespace cartolux {

namespace {

// Adapts PngStream, which reports success as a bool, to the Outcome that PngWriter expects. Rows
// go into the stream, and its finished bytes come back through writeBytes to the sink. A sink's
// refusal is kept in sinkFailure_ on the way, and takeFailure turns it or the stream's own error
// into the result.
class StreamEncoder final : public PngWriter::Encoder {
  public:
    StreamEncoder(ByteSink& sink, const PngImageHeader& header, std::string path)
        : sink_(sink), path_(std::move(path)) {
        // The callback captures this, so the encoder must stay at one address; it is held by
        // unique_ptr, and moving that pointer does not move the object.
        stream_.emplace(header,
                        [this](std::span<const std::uint8_t> bytes) { return writeBytes(bytes); });
    }

    Outcome start() { return stream_->start() ? Outcome{} : takeFailure(); }
    Outcome writeRow(const std::uint8_t* row) override {
        return stream_->addRow(row) ? Outcome{} : takeFailure();
    }
    Outcome finish() override { return stream_->finish() ? Outcome{} : takeFailure(); }

  private:
    bool writeBytes(std::span<const std::uint8_t> bytes) {
        Outcome written = sink_.write(bytes);
        if (written) return true;
        // The stream learns only false from here, so the sink's reason is stored before returning.
        sinkFailure_ = written.failure();
        return false;
    }

    // The sink's failure, else the stream's own text.
    Outcome takeFailure() {
        // Asked first, because the stream's error text is empty when the sink refused.
        if (sinkFailure_) return *sinkFailure_;
        std::string text = stream_->error();
        if (text.empty()) text = "The PNG encoder failed";
        const FailureKind kind =
            stream_->outOfMemory() ? FailureKind::OutOfMemory : FailureKind::WriteFailed;
        return Failure{kind, path_, std::nullopt, text};
    }

    ByteSink& sink_;
    std::string path_;
    std::optional<PngStream> stream_;
    std::optional<Failure> sinkFailure_;
};

}  // namespace

Result<std::unique_ptr<PngWriter::Encoder>> openPngEncoder(ByteSink& sink,
                                                           const PngImageHeader& header,
                                                           const std::string& path) {
    auto encoder = std::make_unique<StreamEncoder>(sink, header, path);
    // The signature and header chunks are written here, so a sink that refuses them fails the
    // opening, before any row is given.
    if (Outcome started = encoder->start(); !started) return started.failure();
    return std::unique_ptr<PngWriter::Encoder>(std::move(encoder));
}

}  // namespace cartolux
