#pragma once

// Work done again after each completed save of an export (render --watch,
// atlas --watch): the saves seen on the export's folder, each waited out
// until the file has settled, and the work run once the export opens.

#include <functional>
#include <string>

#include "platform/Result.h"
#include "quest/QuestExport.h"

namespace cartolux {

// How long the export's size and time must stay the same before a save
// counts as complete, at the least: a save written in pieces must stay so
// for twice its longest pause.
inline constexpr int kSettleMs = 200;

struct SaveWatchHooks {
    // One run of the work, Ctrl-C interrupting it as it would without the
    // watch; false ends the watch at once.
    std::function<bool()> run;
    // Once, after the first run: the watch is under way.
    std::function<void()> watching;
    // The export did not open after a save, and nothing more of it was
    // written for a while (one still being written, told once); the next
    // save is awaited.
    std::function<void(const OpenResult&)> notOpened;
    // The export has been missing for a while after a save (deleted, or its
    // folder moved away); told once until it is back, and its return awaited.
    std::function<void()> gone;
};

struct SaveWatchEnd {
    enum class Why {
        Stopped,      // Ctrl-C between runs
        Refused,      // a run said not to go on
        CannotWatch,  // the watch could not be set up (`failure`)
        WaitFailed,   // waiting for a save failed (`failure`)
        SettleFailed  // waiting for a save to settle failed (`failure`)
    };
    Why why = Why::Stopped;
    Failure failure;
};

// Runs `hooks.run` once, then again after each completed save of the export
// at `path`, until Ctrl-C. The watch is in place before the first run, so a
// save during it is seen.
SaveWatchEnd runAfterEachSave(const std::string& path, const SaveWatchHooks& hooks);

}  // namespace cartolux
