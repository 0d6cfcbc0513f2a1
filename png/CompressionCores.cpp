#include "png/CompressionCores.h"

#include <atomic>

#include "platform/ResourceLimits.h"

namespace cartolux {

namespace {

// Below zero while more threads draw than there are cores.
std::atomic<int>& freeCores() {
    static std::atomic<int> cores{static_cast<int>(usableProcessors())};
    return cores;
}

}  // namespace

bool CompressionCores::tryTake() {
    std::atomic<int>& cores = freeCores();
    int free = cores.load();
    // A failed exchange reloads free, so the test sees the current count.
    while (free > 0)
        if (cores.compare_exchange_weak(free, free - 1)) return true;
    return false;
}

void CompressionCores::giveBack() { ++freeCores(); }

HeldCore::HeldCore() { --freeCores(); }

HeldCore::~HeldCore() { ++freeCores(); }

}  // namespace cartolux
