#pragma once

// The program thread's message loop: filters that may consume a message before
// it is translated and dispatched, and idle handlers run when the queue is
// empty.

#include "platform/WindowsHeaders.h"

#include <vector>

namespace cartolux {

class MessageFilter {
  public:
    virtual ~MessageFilter() = default;
    // True when the message has been handled and must not be dispatched.
    virtual bool filterMessage(MSG& message) = 0;
};

class IdleHandler {
  public:
    virtual ~IdleHandler() = default;
    virtual void onIdle() = 0;
};

class MessageLoop {
  public:
    // Both lists keep registration order; nothing is ever removed. The
    // objects must outlive the loop's run.
    void addFilter(MessageFilter& filter) { filters_.push_back(&filter); }
    void addIdleHandler(IdleHandler& handler) { idleHandlers_.push_back(&handler); }

    // Runs until the quit message and returns its wParam as the exit code.
    int run();

    // The message being processed; after `run`, the quit message.
    const MSG& message() const { return message_; }

    // Whether processing this message lets the next empty queue run the idle
    // handlers again. Mouse moves, paints and the caret's blink do not.
    static bool causesIdle(UINT message);

  private:
    bool offerToFilters();
    void runIdleHandlers();

    std::vector<MessageFilter*> filters_;
    std::vector<IdleHandler*> idleHandlers_;
    MSG message_{};
};

}  // namespace cartolux
