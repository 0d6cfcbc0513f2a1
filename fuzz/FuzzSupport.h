#pragma once

// What the writer targets share: a scratch folder of the process's own for
// the files they write, reading a file back, an independent PNG and bitmap
// decoder (stb_image), and a reader of the fuzzer's bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/DecodedImage.h"

namespace cartolux::fuzzing {

// A folder made once per process under $CARTOLUX_FUZZ_OUTPUT_DIR (or /dev/shm).
const std::string& scratchFolder();
// The whole file, or nothing when it cannot be read. readFileInto keeps the
// vector's storage, for targets that read files on every run.
std::vector<std::uint8_t> readFileBytes(const std::string& path);
bool readFileInto(const std::string& path, std::vector<std::uint8_t>& bytes);
bool fileExists(const std::string& path);

// The independent decoder the tests use.
using test::decodeImage;
using Decoded = test::DecodedImage;

// Takes bytes from the front of the input; zeros once it is used up.
class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
    // A number from `first` to `last`.
    int within(int first, int last) { return first + u8() % (last - first + 1); }
    bool flag() { return (u8() & 1) != 0; }
    std::size_t left() const { return size_ - at_; }
    const std::uint8_t* rest() const { return data_ + at_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Ends the run as a finding, with the reason on standard error.
[[noreturn]] void finding(const char* what);

}  // namespace cartolux::fuzzing
