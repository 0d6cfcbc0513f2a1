#pragma once

// Standard output as a stream the caller holds (a test's), in the shape of
// the output routine's sinks: every write checked, and the faults of the
// context met as the process's own standard output meets them.

#include <optional>
#include <ostream>

#include "mapping/OutputFile.h"

namespace cartolux {

class StreamSink final : public ByteSink {
  public:
    StreamSink(std::ostream& out, const OutputFaults* faults) : out_(out), faults_(faults) {}
    Outcome write(std::span<const std::uint8_t> bytes) override;
    Outcome finish() override;

  private:
    std::optional<Failure> faultAt(OutputStep step) const;
    Outcome checked() const;

    std::ostream& out_;
    const OutputFaults* faults_;
};

}  // namespace cartolux
