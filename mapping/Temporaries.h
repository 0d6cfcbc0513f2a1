#pragma once

// The files and folders a run makes that must not outlive it: the new
// output files before they take their targets' places, the new atlas folder
// before it is swapped in, the old one after. An interrupt removes them all
// before the process ends. Making, moving and removing such a file happens
// under a hold, so that the removal never runs between a file's creation
// and its entry in the list, nor half-way through a move.

#include <cstdint>
#include <shared_mutex>
#include <string>

namespace cartolux {

enum class TemporaryKind { File, Folder };

// One entry of the list; forgotten when destroyed (the caller has removed
// or moved the file by then).
class TemporaryEntry {
  public:
    TemporaryEntry() = default;
    ~TemporaryEntry() { forget(); }
    TemporaryEntry(TemporaryEntry&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    TemporaryEntry& operator=(TemporaryEntry&& other) noexcept;
    TemporaryEntry(const TemporaryEntry&) = delete;
    TemporaryEntry& operator=(const TemporaryEntry&) = delete;

    void forget();

  private:
    friend TemporaryEntry listTemporary(std::string path, TemporaryKind kind);
    explicit TemporaryEntry(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

// Held while a temporary is made, listed, moved or removed.
std::shared_lock<std::shared_mutex> holdTemporaries();

// Lists `path`, to be removed (a folder with all it holds) if the process
// is interrupted before the entry is forgotten. Called under the hold,
// before the file is made.
TemporaryEntry listTemporary(std::string path, TemporaryKind kind);

// Waits for the holds to end, removes every listed temporary, writes
// `line` to the error stream and ends the process with `status`. Never
// returns; every other thread is stopped where it is.
[[noreturn]] void removeTemporariesAndExit(int status, const char* line);

}  // namespace cartolux
