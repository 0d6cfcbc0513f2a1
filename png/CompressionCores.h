#pragma once

// The cores of the process, shared between the threads that draw pictures
// and the helper threads that compress PNG image data. A thread that draws a
// batch's pictures holds a core while it runs; a PNG stream hands a band to a
// helper thread only while it can take a free core, and compresses it on its
// own thread otherwise. So a batch of many jobs runs about one busy thread per
// core, and a lone picture still compresses on every core.

namespace cartolux {

class CompressionCores {
  public:
    // Takes a free core for a helper thread; false when every core is held.
    static bool tryTake();
    // Gives back a core that tryTake took.
    static void giveBack();
};

// Holds one core while it lives, taken even when none is free: the thread
// that holds it runs in any case.
class HeldCore {
  public:
    HeldCore();
    ~HeldCore();
    HeldCore(const HeldCore&) = delete;
    HeldCore& operator=(const HeldCore&) = delete;
};

}  // namespace cartolux
