#include "render/DrawProgress.h"

namespace cartolux {

namespace {
// One a thread: the pictures of a batch are drawn on several at once.
thread_local ScreenObserver* currentObserver = nullptr;
}  // namespace

ObservedScreens::ObservedScreens(ScreenObserver& observer) : previous_(currentObserver) {
    currentObserver = &observer;
}

ObservedScreens::~ObservedScreens() { currentObserver = previous_; }

void noteScreenDrawn(int done, int total) {
    if (currentObserver) currentObserver->screenDrawn(done, total);
}

}  // namespace cartolux
