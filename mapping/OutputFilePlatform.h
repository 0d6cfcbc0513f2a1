#pragma once

// Inside the output-file rule: what each platform's source file provides to
// the common part (OutputFile.cpp).

#include <cstdint>
#include <string>

#include "platform/SystemError.h"

namespace cartolux::output {

// The path a picture for `target` ends up at: a symbolic link is followed, so
// that the link stays and the file it names is replaced.
std::string resolvedTarget(const std::string& target);
// Code 0 when `target` is missing or a regular file; else why it cannot take
// a picture (a folder, a device or a pipe).
SystemError checkTargetKind(const std::string& target);
// True when `target` is an existing device or pipe.
bool isStream(const std::string& target);
// True when `path` is an existing file this process may open for writing.
bool isWritableFile(const std::string& path);
// True when `code` says the system refused the access (permissions, policy).
bool isRefusal(int code);
// True unless the process `id` has certainly ended.
bool processIsRunning(std::uint64_t id);
std::uint64_t currentProcessId();
// Moves `from` over `to` in one step, replacing it.
SystemError moveOver(const std::string& from, const std::string& to);
// The system's errors for an empty output name and for a folder named as the
// output.
SystemError noNameError();
SystemError folderError();
// Removes the regular file `path`, ignoring failure.
void removeFile(const std::string& path);

}  // namespace cartolux::output
