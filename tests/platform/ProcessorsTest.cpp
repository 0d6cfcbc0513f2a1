#include <gtest/gtest.h>

#include <thread>

#include "platform/ResourceLimits.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace {

using cartolux::usableProcessors;

TEST(UsableProcessors, AtLeastOneAndNoMoreThanTheMachineHas) {
    const unsigned usable = usableProcessors();
    EXPECT_GE(usable, 1u);
    if (const unsigned machine = std::thread::hardware_concurrency(); machine != 0) {
        EXPECT_LE(usable, machine);
    }
}

#ifdef __linux__
// A thread held to one processor, as taskset holds a process, counts one:
// the jobs and the compressor's helpers follow what the process may use.
TEST(UsableProcessors, FollowTheAffinityTheProcessIsHeldTo) {
    unsigned counted = 0;
    std::thread held([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
        int first = 0;
        while (!CPU_ISSET(first, &allowed)) ++first;
        CPU_ZERO(&allowed);
        CPU_SET(first, &allowed);
        ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
        counted = usableProcessors();
    });
    held.join();
    EXPECT_EQ(counted, 1u);
}
#endif

}  // namespace
