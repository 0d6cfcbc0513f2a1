#pragma once

// An output written from start to end through a C stream, as the PNG writer
// writes its files: a new file of the run's own, or a device or a pipe that
// takes the bytes as they come.

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/SystemError.h"

namespace cartolux {

// Creates `path`, which must not exist, for writing; no other program may
// write it while it is open. Every write lands at the file's end, so that a
// file another program cuts comes out shorter than what was written.
// nullptr with `error` set when the system refuses.
std::FILE* createStreamFile(const std::string& path, SystemError& error);

// Opens the existing device or pipe `path` for writing, never waiting for a
// reader: a named pipe that nobody reads is refused.
std::FILE* openStreamDevice(const std::string& path, SystemError& error);

// Flushes `file` and has the system put its data on the disk. Code 0 on
// success.
SystemError syncStreamFile(std::FILE* file);

// True when the open `file` is exactly `size` bytes long.
bool streamFileHasSize(std::FILE* file, std::uint64_t size);

}  // namespace cartolux
