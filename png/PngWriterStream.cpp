// Native side of the PNG writer: the stream of PNG bytes, compressed on
// every core (png/PngStream.h), written through a C file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "mapping/OutputFile.h"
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
        file_ = newFile_ ? createFile(path) : openStream(path);
        if (!file_) {
            error = lastSystemError();
            return PngWriter::Failure::Create;
        }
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
        if (flushed && (std::fflush(file) != 0 || (newFile_ && ::fsync(::fileno(file)) != 0))) {
            failure = lastSystemError();
            flushed = false;
        }
        if (flushed && newFile_ && !holdsWhatWasWritten(file)) {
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
    // O_EXCL: the new file is this run's alone, never one that another run
    // or another program has made under the same name. O_APPEND changes
    // nothing for a file written from start to end, but once another program
    // cuts it, what follows lands at the new end and the file comes out
    // shorter than what was written, which finish() sees.
    static std::FILE* createFile(const std::string& path) {
        return fileOf(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666));
    }

    // A device or a pipe, opened without waiting: a named pipe that nobody
    // reads is refused (ENXIO) instead of holding the run up for ever; once
    // open, writes wait as usual.
    static std::FILE* openStream(const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            const int code = errno;
            ::close(fd);
            errno = code;
            return nullptr;
        }
        return fileOf(fd);
    }

    static std::FILE* fileOf(int fd) {
        if (fd < 0) return nullptr;
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            const int code = errno;
            ::close(fd);
            errno = code;
        }
        return file;
    }

    // Another program that cut or grew the new file while it was written
    // leaves it a size other than what was written (see createFile). One
    // that rewrote bytes in place is not seen.
    bool holdsWhatWasWritten(std::FILE* file) const {
        struct stat status {};
        return ::fstat(::fileno(file), &status) == 0 &&
               static_cast<std::uint64_t>(status.st_size) == bytesWritten_;
    }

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
