#pragma once

#include <string>

namespace cartolux {

// An operating-system failure: the error code as the system gave it (errno on
// POSIX, GetLastError on Windows) and the system's own text for it.
struct SystemError {
    int code = 0;
    std::string text;
};

// The system's message text for an error code, in the user's default language
// on Windows; without a trailing line break.
std::string systemErrorText(int code);

// The calling thread's last error (errno or GetLastError) with its text.
SystemError lastSystemError();

// The refusal to write a file that is held open for reading by this program
// (the open quest export): Windows' sharing violation, EBUSY on POSIX.
SystemError fileInUseError();

// The refusal of a device or a pipe named as an output: only a regular file
// can be written in place, and replaced whole.
SystemError notAFileError();

// The cause in a system error as words that follow "cannot write PATH: ":
// the system's text in lower case without its full stop, or, where the text
// goes on after the system's own words, the part that says more.
std::string plainCause(const SystemError& error);

}  // namespace cartolux
