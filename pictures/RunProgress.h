#pragma once

// How a run of pictures tells of its progress: the pictures done, the
// screens of the picture being drawn and the tiles written. A front end shows it as it likes (the
// command line as one line on a terminal); the runner only reports.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "render/DrawProgress.h"

namespace cartolux {

class RunProgress {
  public:
    virtual ~RunProgress() = default;
    // Runs `write` (which writes lines of its own) with whatever the progress
    // shows out of the way, then counts one more picture done when
    // `pictureDone`.
    virtual void around(const std::function<void()>& write, bool pictureDone) = 0;
    // `done` of `total` screens of `picture` drawn; from any thread.
    virtual void screenDrawn(const std::string& picture, int done, int total) = 0;
    // One more tile of a picture written (an atlas's); from any thread.
    virtual void tileWritten() {}
};

// The progress of a run of `pictures` pictures, made when the run begins and
// ended with it; none: the run shows none.
using RunProgressMaker = std::function<std::unique_ptr<RunProgress>(std::size_t pictures)>;

// Tells `progress` of the screens the calling thread draws for `picture`
// while it lives.
class PictureProgress : public ScreenObserver {
  public:
    PictureProgress(RunProgress& progress, std::string picture)
        : progress_(progress), picture_(std::move(picture)), hook_(*this) {}
    void screenDrawn(int done, int total) override { progress_.screenDrawn(picture_, done, total); }

  private:
    RunProgress& progress_;
    std::string picture_;
    ObservedScreens hook_;
};

}  // namespace cartolux
