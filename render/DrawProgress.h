#pragma once

// Who is told of each screen a render draws: a front end that shows
// progress hooks itself in for the runs of one thread. Without a hook a run
// tells no one.

namespace cartolux {

class ScreenObserver {
  public:
    virtual ~ScreenObserver() = default;
    // `done` of the run's `total` screens are drawn; on the drawing thread.
    virtual void screenDrawn(int done, int total) = 0;
};

// Hooks `observer` in for the render runs of the calling thread while it lives.
class ObservedScreens {
  public:
    explicit ObservedScreens(ScreenObserver& observer);
    ~ObservedScreens();
    ObservedScreens(const ObservedScreens&) = delete;
    ObservedScreens& operator=(const ObservedScreens&) = delete;

  private:
    ScreenObserver* previous_;
};

// Tells the calling thread's observer, if any.
void noteScreenDrawn(int done, int total);

}  // namespace cartolux
