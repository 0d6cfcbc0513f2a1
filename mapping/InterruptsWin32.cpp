// Win32 side of the interrupts: the console's control handler, which the
// system runs on a thread of its own.

#include "platform/WindowsHeaders.h"

#include "mapping/Interrupts.h"
#include "mapping/Temporaries.h"

namespace cartolux {

namespace {

const char* interruptLine = "";

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            removeTemporariesAndExit(130, interruptLine);
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            removeTemporariesAndExit(129, interruptLine);
        default:
            return FALSE;
    }
}

}  // namespace

void removeTemporariesOnInterrupt(const char* line) {
    interruptLine = line;
    SetConsoleCtrlHandler(onControl, TRUE);
}

}  // namespace cartolux
