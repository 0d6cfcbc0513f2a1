#pragma once

// The installer run as a person runs it: started with a mode switch and a
// /D= folder, each page passed with its default button, the folder page
// read, and the program not started at the end.

#include <string>

namespace cartolux::driver {

// 0 when the folder page offered `folder` and the installer finished with
// exit code 0; else what went wrong is printed and a code above 0 returned.
int installInteractively(const std::string& setup, const std::string& modeSwitch,
                         const std::string& folder);

}  // namespace cartolux::driver
