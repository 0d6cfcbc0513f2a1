#pragma once

// The module state of the program: the instance that resources are loaded
// from, and the table from thread to that thread's message loop. Touched by
// the program's one thread only.

#include "platform/WindowsHeaders.h"

#include "shell/MessageLoop.h"

namespace cartolux {

void initModule(HINSTANCE instance);
void termModule();

// The instance given to initModule, else the program's own module.
HINSTANCE moduleInstance();

void enterLoop(MessageLoop& loop);  // for the current thread
void removeLoop();                  // of the current thread
// The loop of the current thread, or none.
MessageLoop* currentLoop();

}  // namespace cartolux
