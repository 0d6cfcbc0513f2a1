#pragma once

// A folder of many files replaced as a whole: everything is written into a
// new hidden folder beside the target, which then takes the target's place
// in one step, and the old folder is removed after. A failed or interrupted
// run leaves the target exactly as it was; of two runs at once, one's whole
// folder is left. A killed run's new folder is removed by the next run to
// the same target.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mapping/Temporaries.h"
#include "platform/Result.h"
#include "platform/SystemError.h"

namespace cartolux {

// Makes the folder `path` and each folder above it that is missing, named
// as the output routine names the files in it (on Windows a name may end in
// a space or a dot). None when they are all there, else the system's error.
std::optional<SystemError> makeFolders(const std::string& path);

class OutputFolder {
  public:
    OutputFolder() = default;
    ~OutputFolder() { discard(); }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Makes this run's new folder, empty, beside `target`: CreateFailed, also
    // when the old folder could not be removed once replaced.
    Outcome create(const std::string& target);
    // Where the files go meanwhile. Never shown to the user.
    const std::string& path() const { return path_; }
    // What may not be removed in the old folder once it is out of the
    // target's place (`old` is where it lies then): empty when all of it
    // may go, else the path of one entry below `old` that may not.
    using OldFolderCheck = std::function<std::string(const std::string& old)>;
    // Puts the new folder in the target's place and removes the old one:
    // FinishFailed with the system's error, and the target kept. With
    // `check`, the old folder is checked again once it is out of place,
    // so that nothing put there meanwhile is lost: an entry that may not go
    // puts the old folder back, and FinishFailed names it.
    Outcome finish(const OldFolderCheck& check = {});
    // Removes the new folder and all it holds.
    void discard();
    // After a finish that put the new folder in place: the old folder, still
    // there under a hidden name, when it could not be removed.
    const std::optional<Failure>& leftoverFailure() const { return leftoverFailure_; }

  private:
    Failure keptFailure(const std::string& old, const std::string& kept) const;

    std::string target_;  // as given: the name in messages
    std::string place_;   // the target without a final separator
    std::string path_;
    TemporaryEntry entry_;
    std::shared_ptr<void> lock_;  // the new folder's hold, which other runs' sweeps keep off
    std::optional<Failure> leftoverFailure_;
};

}  // namespace cartolux
