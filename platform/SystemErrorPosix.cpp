// The system's errors on POSIX: errno and strerror.

#include <cerrno>
#include <cstring>

#include "platform/SystemError.h"

namespace cartolux {

std::string systemErrorText(int code) { return std::strerror(code); }

// errno is copied first, since a later library call may overwrite it.
SystemError lastSystemError() {
    const int code = errno;
    return {code, systemErrorText(code)};
}

// No system call has failed here: the code is chosen by hand and errno is not consulted.
SystemError fileInUseError() {
    return {EBUSY, systemErrorText(EBUSY) + ": the output file is the open quest export"};
}

SystemError notAFileError() {
    return {EINVAL, systemErrorText(EINVAL) + ": the output is a device or a pipe, not a file"};
}

}  // namespace cartolux
