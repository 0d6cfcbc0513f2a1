#pragma once

// A watch on one file for the saves that replace or rewrite it, and the
// request to stop that Ctrl-C makes. The watch is on the file's folder, so a
// save that writes the file in place and one that writes another file and
// renames it over this one are both seen. The folder is followed by its
// path: one renamed, replaced or removed and made again is watched anew.

#include <memory>
#include <string>

#include "platform/Result.h"

namespace cartolux {

enum class WatchEvent {
    Touched,   // the file was written, created, or renamed into place, or its
               // folder is another one now
    TimedOut,  // nothing happened to it in the time given
    Stopped,   // Ctrl-C (SIGINT) asked the program to stop
};

class FileWatch {
  public:
    // Watches the folder of `path` for changes to the file itself. From then
    // on Ctrl-C no longer ends the process: it makes `wait` give Stopped.
    static Result<FileWatch> open(const std::string& path);

    FileWatch(FileWatch&&) noexcept;
    FileWatch& operator=(FileWatch&&) noexcept;
    ~FileWatch();

    // Waits up to `timeoutMs` milliseconds (negative: without end) for the
    // next change to the file, taking every change that has come so far.
    // Stopped wins over a change that came at the same time.
    Result<WatchEvent> wait(int timeoutMs);
    // Whether Ctrl-C has asked to stop, without waiting.
    bool stopRequested() const;
    // While `passed`, as during a run the watch started, Ctrl-C is the
    // program's own again: it interrupts the run as it would any other.
    void passInterrupts(bool passed);

  private:
    struct State;
    explicit FileWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace cartolux
