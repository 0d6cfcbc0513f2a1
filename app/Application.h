#pragma once

// The program's start-up: startUp calls appMain, which calls runMainWindow,
// which runs the message loop.

#include "platform/WindowsHeaders.h"

namespace cartolux {

// The process entry: ends the process with appMain's result (-1 when there
// is no command line). The command line's arguments are ignored.
[[noreturn]] void startUp();

// Prepares COM, the common controls and the module state, runs the main
// window and returns its exit code.
int appMain(HINSTANCE instance, int showCommand);

// Creates, shows and runs the main window: 2 after a normal exit, 0 when the
// window cannot be created.
int runMainWindow(int showCommand);

// The show command from the start-up information, else SW_SHOWDEFAULT.
int startUpShowCommand(const STARTUPINFOA& info);

}  // namespace cartolux
