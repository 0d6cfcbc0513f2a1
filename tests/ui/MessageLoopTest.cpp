// The message loop's filters and idle passes.

#include <gtest/gtest.h>

#include <vector>

#include "shell/MessageLoop.h"

namespace cartolux {
namespace {

struct CountingIdle final : IdleHandler {
    void onIdle() override { ++passes; }
    int passes = 0;
};

struct RecordingFilter final : MessageFilter {
    explicit RecordingFilter(std::vector<int>& order, int name, UINT consumes)
        : order_(order), name_(name), consumes_(consumes) {}
    bool filterMessage(MSG& message) override {
        // WM_USER is the lower limit so that window and system messages below it cannot disturb
        // the expected order.
        if (message.message >= WM_USER) order_.push_back(name_);
        return message.message == consumes_;
    }
    std::vector<int>& order_;
    int name_;
    UINT consumes_;
};

TEST(MessageLoopTest, ReturnsTheQuitCode) {
    MessageLoop loop;
    // Posted before run(), so the loop finds its quit message at once and does not wait.
    PostQuitMessage(7);
    EXPECT_EQ(loop.run(), 7);
    EXPECT_EQ(loop.message().message, static_cast<UINT>(WM_QUIT));
}

TEST(MessageLoopTest, FiltersAreAskedLastRegisteredFirstUntilOneConsumes) {
    std::vector<int> order;
    // `first` consumes message 0, which is never posted here, so only `second` can stop one.
    RecordingFilter first(order, 1, 0), second(order, 2, WM_USER + 2);
    MessageLoop loop;
    loop.addFilter(first);
    loop.addFilter(second);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 0, 0);
    PostQuitMessage(0);
    loop.run();
    // WM_USER + 1 passes 2 and reaches 1; WM_USER + 2 is consumed by 2, so 1 does not see it.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 2}));
}

TEST(MessageLoopTest, IdleRunsOnceWhenTheQueueEmptiesAfterMessagesThatCount) {
    CountingIdle idle;
    MessageLoop loop;
    loop.addIdleHandler(idle);
    // One pass at the start; the mouse move and the paint cause none; the
    // user message causes one more when the queue is empty again.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        // A timer callback must be a plain function, so the lambda cannot capture and its count is
        // static, lasting as long as the process.
        static int ticks = 0;
        if (++ticks == 1) {
            PostThreadMessageA(GetCurrentThreadId(), WM_MOUSEMOVE, 0, 0);
            PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
        } else {
            KillTimer(nullptr, id);
            // WM_TIMER counts as well, but the quit message ends the loop before this second tick
            // can add a pass.
            PostQuitMessage(0);
        }
    });
    loop.run();
    // The second tick has normally ended the timer already; this covers a loop that returned
    // earlier.
    KillTimer(nullptr, timer);
    // At the start, and once after the first tick's messages.
    EXPECT_EQ(idle.passes, 2);
}

TEST(MessageLoopTest, MouseMovesPaintsAndTheCaretBlinkCauseNoIdlePass) {
    EXPECT_FALSE(MessageLoop::causesIdle(WM_MOUSEMOVE));
    EXPECT_FALSE(MessageLoop::causesIdle(WM_NCMOUSEMOVE));
    EXPECT_FALSE(MessageLoop::causesIdle(WM_PAINT));
    EXPECT_FALSE(MessageLoop::causesIdle(0x0118));
    EXPECT_TRUE(MessageLoop::causesIdle(WM_KEYDOWN));
    EXPECT_TRUE(MessageLoop::causesIdle(WM_TIMER));
}

}  // namespace
}  // namespace cartolux
