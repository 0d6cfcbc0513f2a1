#pragma once

// Progress of long work on a terminal: one line on standard error, updated
// in place (pictures done of all, the current picture's screens or the
// tiles written) and cleared at the end. Nothing is shown when standard error is no terminal, with
// --quiet, or with TERM=dumb, so logs and pipes get only the results.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "pictures/RunProgress.h"

namespace cartolux::cli {

// Whether progress lines may go to `err`: the process's standard error, a
// terminal that understands a carriage return, and no --quiet.
bool progressWanted(const std::ostream& err, bool quiet);

class Progress final : public RunProgress {
  public:
    // `pictures` of 0: a single picture, shown only once it has taken
    // `delay`; a batch is shown from its start.
    Progress(std::ostream& err, std::string_view command, std::size_t pictures, bool quiet,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~Progress() override;
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    bool shown() const { return enabled_; }
    // Runs `write` (which writes lines of its own) with the progress line
    // out of the way, then draws it again with one more picture done when
    // `pictureDone`.
    void around(const std::function<void()>& write, bool pictureDone) override;
    // `done` of `total` screens of `picture` drawn; from any thread.
    void screenDrawn(const std::string& picture, int done, int total) override;
    // One more tile written; from any thread.
    void tileWritten() override;

  private:
    void draw(bool force);  // REQUIRES: mutex_ held
    void erase();           // REQUIRES: mutex_ held

    std::ostream& err_;
    std::string start_;
    std::size_t pictures_;
    bool enabled_;
    std::chrono::steady_clock::time_point begun_;
    std::chrono::steady_clock::time_point lastDrawn_{};
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::size_t picturesDone_ = 0;
    std::string picture_;
    int screensDone_ = 0, screenCount_ = 0;
    std::size_t tiles_ = 0;
    std::size_t shownLength_ = 0;
};

// A run's progress as this line on `err`, for the picture runner.
RunProgressMaker progressLine(std::ostream& err, std::string_view command, bool quiet);

}  // namespace cartolux::cli
