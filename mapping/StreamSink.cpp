/*
 * Asks the fault source, if one was given, before touching the caller's stream, then turns the
 * stream's state into the outcome.
 */
#include "mapping/StreamSink.h"

namespace cartolux {

Outcome StreamSink::write(std::span<const std::uint8_t> bytes) {
    // A fault returns before any of these bytes reach the stream.
    if (auto fault = faultAt(OutputStep::Write)) return *fault;
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return checked();
}

Outcome StreamSink::finish() {
    if (auto fault = faultAt(OutputStep::Flush)) return *fault;
    out_.flush();
    return checked();
}

std::optional<Failure> StreamSink::faultAt(OutputStep step) const {
    if (!faults_) return std::nullopt;
    const std::optional<SystemError> error = faults_->faultAt(step, "-", {});
    if (!error) return std::nullopt;
    return outputFailure(FailureKind::WriteFailed, {}, *error);
}

Outcome StreamSink::checked() const {
    // The stream's error state stays set until cleared, so a write that failed earlier also fails
    // finish().
    if (out_) return {};
    return Failure{FailureKind::WriteFailed, {}, std::nullopt, "the stream refused the bytes"};
}

}  // namespace cartolux
