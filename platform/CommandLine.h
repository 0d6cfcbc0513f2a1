#pragma once

// The command line's arguments as UTF-8, the encoding of every text the
// program holds: on Windows read again in UTF-16 from the system, since
// main's narrow arguments are in the ANSI code page and lose every letter
// outside it; on POSIX as given.

#include <string>
#include <vector>

namespace cartolux {

std::vector<std::string> utf8Arguments(int argc, char** argv);

// UTF-8 text written to a console shows as such (on Windows the console is
// set to UTF-8 for the run and put back at its end); output redirected to a
// file or pipe keeps its bytes.
void showUtf8OnConsole();

}  // namespace cartolux
