// Native side of the PNG writer: the system's PNG library writing through a
// C file. The library reports errors by a long jump; every call into it is
// made from a small guard function that holds no object with a destructor,
// so the jump never skips one.

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <string>

#include "png/PngEncoder.h"

namespace cartolux {

namespace {

class LibpngEncoder final : public PngWriter::Encoder {
  public:
    ~LibpngEncoder() override {
        png_destroy_write_struct(&png_, &info_);
        if (file_) std::fclose(file_);
    }

    PngWriter::Failure open(const std::string& path, const PngImageHeader& header,
                            SystemError& error) {
        file_ = createFile(path);
        if (!file_) {
            error = lastSystemError();
            return PngWriter::Failure::Create;
        }
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            error = {ENOMEM, systemErrorText(ENOMEM)};
            return PngWriter::Failure::Encode;
        }
        png_set_write_fn(png_, this, onWrite, onFlush);
        if (!guardedWriteHeader(header)) {
            error = takeError();
            return PngWriter::Failure::Encode;
        }
        return PngWriter::Failure::None;
    }

    bool writeRow(const std::uint8_t* row, SystemError& error) override {
        if (guardedWriteRow(row)) return true;
        error = takeError();
        return false;
    }

    bool finish(SystemError& error) override {
        if (!guardedWriteEnd()) {
            error = takeError();
            return false;
        }
        // Disk-full and similar errors may show only when the last buffer
        // goes out, so flushing and closing are checked too. The data reach
        // the disk before the file takes the target's place.
        std::FILE* file = file_;
        file_ = nullptr;
        SystemError failure;
        if (!takeOutputFault(OutputStep::Flush, failure) &&
            (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0))
            failure = lastSystemError();
        SystemError closeFailure;
        takeOutputFault(OutputStep::Close, closeFailure);
        if (std::fclose(file) != 0) closeFailure = lastSystemError();
        if (failure.code == 0) failure = closeFailure;
        if (failure.code != 0) error = failure;
        return failure.code == 0;
    }

  private:
    // O_EXCL: the new file is this run's alone, never one that another run
    // or another program has made under the same name.
    static std::FILE* createFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            const int code = errno;
            ::close(fd);
            errno = code;
        }
        return file;
    }

    bool guardedWriteHeader(const PngImageHeader& header) {
        if (setjmp(png_jmpbuf(png_))) return false;
        const bool indexed = header.format == PngPixelFormat::Indexed8;
        png_set_IHDR(png_, info_, header.widthPx, header.heightPx, 8,
                     indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (indexed) {
            png_color palette[256];
            for (std::size_t i = 0; i < header.palette.size(); ++i)
                palette[i] = {header.palette[i].red, header.palette[i].green,
                              header.palette[i].blue};
            png_set_PLTE(png_, info_, palette, 256);
            if (header.transparentIndex) {
                // Entries past the last one listed are opaque.
                png_byte alpha[256];
                std::fill(alpha, alpha + 256, png_byte{255});
                alpha[*header.transparentIndex] = 0;
                png_set_tRNS(png_, info_, alpha, *header.transparentIndex + 1, nullptr);
            }
        } else if (header.transparentColour) {
            png_color_16 colour{};
            colour.red = header.transparentColour->red;
            colour.green = header.transparentColour->green;
            colour.blue = header.transparentColour->blue;
            png_set_tRNS(png_, info_, nullptr, 0, &colour);
        }
        // Map pictures are tiles repeated along each row: unfiltered rows let
        // the compressor find the repeats whole, which gives smaller files,
        // sooner, than the adaptive row filters.
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png_, info_);
        return true;
    }

    bool guardedWriteRow(const std::uint8_t* row) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_row(png_, row);
        return true;
    }

    bool guardedWriteEnd() {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_end(png_, nullptr);
        return true;
    }

    SystemError takeError() {
        SystemError error = std::move(error_);
        error_ = {};
        if (error.text.empty()) error.text = "The PNG encoder failed";
        return error;
    }

    static LibpngEncoder& self(png_structp png) {
        return *static_cast<LibpngEncoder*>(png_get_io_ptr(png));
    }

    static void onError(png_structp png, png_const_charp message) {
        auto& encoder = *static_cast<LibpngEncoder*>(png_get_error_ptr(png));
        // A failed write has already recorded the system's error; keep it.
        if (encoder.error_.text.empty()) encoder.error_ = {0, message};
        png_longjmp(png, 1);
    }

    static void onWarning(png_structp, png_const_charp) {}

    static void onWrite(png_structp png, png_bytep data, png_size_t length) {
        LibpngEncoder& encoder = self(png);
        if (std::fwrite(data, 1, length, encoder.file_) == length) return;
        encoder.error_ = lastSystemError();
        png_error(png, "Writing the PNG file failed");
    }

    static void onFlush(png_structp png) { std::fflush(self(png).file_); }

    std::FILE* file_ = nullptr;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    SystemError error_;
};

}  // namespace

PngWriter::Failure openPngEncoder(const std::string& path, const PngImageHeader& header,
                                  std::unique_ptr<PngWriter::Encoder>& encoder,
                                  SystemError& error) {
    auto libpng = std::make_unique<LibpngEncoder>();
    const PngWriter::Failure failure = libpng->open(path, header, error);
    if (failure == PngWriter::Failure::None) encoder = std::move(libpng);
    return failure;
}

}  // namespace cartolux
