#pragma once

namespace cartolux {

// Called once at start-up by each program. A pipe whose reader has gone and
// a file-size limit end a process by a signal (SIGPIPE, SIGXFSZ) by default,
// with no message and a half-written file; ignored, they make the write fail
// with EPIPE or EFBIG instead, which the writers report and clean up after.
// Windows has neither signal: nothing to do there.
void ignoreOutputSignals();

}  // namespace cartolux
