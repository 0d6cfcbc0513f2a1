/*
 * Gathers stream text and hands it to standard output in blocks, or at once on a terminal. Small
 * writes fill the buffer; overflow, sync and large writes empty it through put, which keeps the
 * first error for finish to report.
 */
#include "mapping/StandardText.h"

#include "mapping/OutputFile.h"
#include "mapping/OutputFilePlatform.h"

namespace cartolux {

namespace {

constexpr std::size_t kHeldBytes = 1 << 16;

}  // namespace

StandardText::StandardText() {
    if (standardOutputIsTerminal()) return;  // unbuffered: every write goes at once
    held_.resize(kHeldBytes);
    setp(held_.data(), held_.data() + held_.size());
}

// After the first failure nothing more is written: the stream is bad from
// then on, and the command's end reports that first cause.
bool StandardText::put(const char* text, std::size_t size) {
    if (error_) return false;
    if (size == 0) return true;
    error_ = output::writeStandardOutput(reinterpret_cast<const std::uint8_t*>(text), size);
    return !error_;
}

bool StandardText::flushHeld() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    const bool written = put(pbase(), size);
    // Reset even when the write failed, so the same bytes are not offered twice.
    if (!held_.empty()) setp(held_.data(), held_.data() + held_.size());
    return written;
}

StandardText::int_type StandardText::overflow(int_type c) {
    if (!flushHeld()) return traits_type::eof();
    // A bare flush request carries no letter; not_eof keeps its success from reading as failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char letter = traits_type::to_char_type(c);
    if (held_.empty()) return put(&letter, 1) ? c : traits_type::eof();
    *pptr() = letter;
    pbump(1);
    return c;
}

std::streamsize StandardText::xsputn(const char* text, std::streamsize size) {
    // With 65530 bytes held, 6 are free: a 10-byte text flushes those first, keeping the order,
    // then goes out uncopied.
    if (size <= epptr() - pptr()) return std::streambuf::xsputn(text, size);
    if (!flushHeld() || !put(text, static_cast<std::size_t>(size))) return 0;
    return size;
}

int StandardText::sync() { return flushHeld() ? 0 : -1; }

Outcome StandardText::finish() {
    // The result can be ignored: error_ also covers earlier writes.
    flushHeld();
    if (error_) return outputFailure(FailureKind::WriteFailed, "standard output", *error_);
    return {};
}

}  // namespace cartolux
