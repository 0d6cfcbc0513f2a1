#pragma once

namespace cartolux {

// Called once at start-up by the command line, before it starts any thread.
// An interrupt (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl-C, Ctrl-Break and
// the console closed) then removes every temporary of the run (see
// Temporaries.h), writes `line` to the error stream and ends the process
// with the shell's status for the signal: 130, 143, 129. A signal the
// process was started with ignored stays ignored; one for which the program
// has set a handler of its own meanwhile goes to that handler.
void removeTemporariesOnInterrupt(const char* line);

}  // namespace cartolux
