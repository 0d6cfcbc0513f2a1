#pragma once

// The text a command prints on standard output, written with every write
// checked, as the pictures written there are: a full disk, a closed pipe or
// a device error is kept, with the system's code and text, for the end of
// the command to report, instead of being lost in a stream's state.

#include <optional>
#include <streambuf>
#include <vector>

#include "platform/Result.h"
#include "platform/SystemError.h"

namespace cartolux {

class StandardText final : public std::streambuf {
  public:
    // Buffered, but for a terminal, which sees each write as it comes.
    StandardText();
    StandardText(const StandardText&) = delete;
    StandardText& operator=(const StandardText&) = delete;

    // Writes what is held: WriteFailed with the first error any write met.
    Outcome finish();

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;

  private:
    bool put(const char* text, std::size_t size);
    bool flushHeld();

    std::vector<char> held_;
    std::optional<SystemError> error_;
};

}  // namespace cartolux
