// The owning handle: released exactly once, whoever ends up holding it, and
// a failed release reported by close().

#include <gtest/gtest.h>

#include <vector>

#include "platform/OwnedHandle.h"

namespace cartolux {
namespace {

// A kind whose handles are small numbers; releases are recorded, and handle
// 13 refuses to be released.
struct CountedKind {
    using Value = int;
    static inline std::vector<int> released;
    static Value none() { return 0; }
    static bool release(Value value) {
        released.push_back(value);
        return value != 13;
    }
};
using Counted = OwnedHandle<CountedKind>;

class OwnedHandleTest : public ::testing::Test {
  protected:
    void SetUp() override { CountedKind::released.clear(); }
    const std::vector<int>& released() const { return CountedKind::released; }
};

TEST_F(OwnedHandleTest, ReleasedOnceByItsLastOwner) {
    {
        Counted first(7);
        Counted second(std::move(first));
        EXPECT_FALSE(first.isValid());
        Counted third;
        third = std::move(second);
        EXPECT_EQ(third.get(), 7);
        EXPECT_TRUE(released().empty());
    }
    EXPECT_EQ(released(), std::vector<int>{7});
}

TEST_F(OwnedHandleTest, AssigningReleasesTheHandleHeldBefore) {
    Counted held(3);
    held = Counted(4);
    EXPECT_EQ(released(), std::vector<int>{3});
    held.reset(5);
    EXPECT_EQ(released(), (std::vector<int>{3, 4}));
    EXPECT_EQ(held.take(), 5);  // given up, never released
    EXPECT_EQ(released(), (std::vector<int>{3, 4}));
}

TEST_F(OwnedHandleTest, CloseReportsTheSystemsAnswerAndGivesTheHandleUp) {
    const struct {
        int value;
        bool closed;
    } cases[] = {{8, true}, {13, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CountedKind::released.clear();
        Counted handle(c.value);
        EXPECT_EQ(handle.close(), c.closed);
        EXPECT_FALSE(handle.isValid());
        EXPECT_EQ(released().size(), c.value == 0 ? 0u : 1u);  // "none" is never released
        EXPECT_TRUE(handle.close());                           // nothing left to release
    }
}

}  // namespace
}  // namespace cartolux
