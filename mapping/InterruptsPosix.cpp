// POSIX side of the interrupts: the signals are blocked in every thread and
// taken by one thread of their own with sigwait, so that the removal runs
// as ordinary code, not in a signal handler.

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "mapping/Interrupts.h"
#include "mapping/Temporaries.h"

namespace cartolux {

namespace {

bool isIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void removeTemporariesOnInterrupt(const char* line) {
    sigset_t taken;
    sigemptyset(&taken);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        if (!isIgnored(signal)) sigaddset(&taken, signal);
    // Threads started later inherit the mask; only the waiting thread takes them.
    if (::pthread_sigmask(SIG_BLOCK, &taken, nullptr) != 0) return;
    std::thread([taken, line] {
        for (;;) {
            int signal = 0;
            if (::sigwait(&taken, &signal) != 0) continue;
            // A part of the program that takes the signal itself (the watch,
            // for which Ctrl-C means stop) gets it instead.
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL &&
                current.sa_handler != SIG_IGN && !(current.sa_flags & SA_SIGINFO)) {
                current.sa_handler(signal);
                continue;
            }
            removeTemporariesAndExit(128 + signal, line);
        }
    }).detach();
}

}  // namespace cartolux
