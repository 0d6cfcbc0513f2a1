/*
 * Pumps the thread's messages until the quit message. A message goes to the filters first, is
 * dispatched only if none takes it, and then decides whether the idle handlers may run again.
 */
#include "shell/MessageLoop.h"

namespace cartolux {

namespace {
constexpr UINT kCaretBlinkTimer = 0x0118;
}

bool MessageLoop::causesIdle(UINT message) {
    return message != WM_MOUSEMOVE && message != WM_NCMOUSEMOVE && message != WM_PAINT &&
           message != kCaretBlinkTimer;
}

int MessageLoop::run() {
    bool idle = true;
    for (;;) {
        MSG waiting;
        // Clearing idle after the handlers lets GetMessageA block, so they run once per emptied
        // queue and not in a busy loop.
        if (idle && !PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE)) {
            runIdleHandlers();
            idle = false;
        }
        const BOOL got = GetMessageA(&message_, nullptr, 0, 0);
        if (got == -1) continue;  // an error: nothing to process
        if (got == 0) return static_cast<int>(message_.wParam);
        if (!offerToFilters()) {
            TranslateMessage(&message_);
            DispatchMessageA(&message_);
        }
        // Messages taken by a filter count here too.
        if (causesIdle(message_.message)) idle = true;
    }
}

// The last registered filter is asked first.
bool MessageLoop::offerToFilters() {
    for (auto it = filters_.rbegin(); it != filters_.rend(); ++it)
        if ((*it)->filterMessage(message_)) return true;
    return false;
}

void MessageLoop::runIdleHandlers() {
    for (IdleHandler* handler : idleHandlers_) handler->onIdle();
}

}  // namespace cartolux
