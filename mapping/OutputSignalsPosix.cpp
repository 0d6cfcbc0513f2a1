/*
 * Sets SIGPIPE and SIGXFSZ to ignored for the whole process, replacing their earlier actions.
 */
#include <signal.h>

#include "mapping/OutputSignals.h"

namespace cartolux {

void ignoreOutputSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace cartolux
