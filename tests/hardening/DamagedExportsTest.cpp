// Random damage to a valid export (cuts, bytes in counts and in references,
// bytes anywhere), each placed before an inaccessible page: every one opens or
// is refused cleanly, and an accepted one gives its lists and every grid.

#include <gtest/gtest.h>

#include "quest/QuestExport.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/support/GuardedRegion.h"

namespace cartolux::hardening {
namespace {

using test::GuardedRegion;

constexpr std::uint32_t kDamagedExports = 400;

TEST(DamagedExports, EachOpensOrIsRefusedAndItsGridsAreComputed) {
    const Bytes sound = soundQuest().bytes();
    GuardedRegion region(sound.size());
    ASSERT_TRUE(region.isReady());
    std::size_t accepted = 0;
    for (std::uint32_t seed = 1; seed <= kDamagedExports; ++seed) {
        const Damage damage = damaged(sound, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + damage.what);
        QuestExport quest;
        const OpenResult result =
            quest.openBytes(region.placeAtEnd(damage.bytes.data(), damage.bytes.size()),
                            damage.bytes.size(), "damaged.qsu");
        EXPECT_EQ(quest.isOpen(), result.accepted());
        if (!result.accepted()) {
            EXPECT_FALSE(openFailureText(result).empty());
            continue;
        }
        ++accepted;
        EXPECT_LE(quest.sections().end, damage.bytes.size());
        runEveryReader(quest);
    }
    // The damage must leave enough exports open to reach the readers.
    EXPECT_GT(accepted, kDamagedExports / 3);
}

}  // namespace
}  // namespace cartolux::hardening
