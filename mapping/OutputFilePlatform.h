#pragma once

// Inside the output routine: what each platform's source file provides to
// the common part (OutputFile.cpp). Each step gives none when the system did
// it, else the system's error.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapping/OutputFile.h"
#include "platform/Result.h"
#include "platform/SystemError.h"

namespace cartolux::output {

using Refusal = std::optional<SystemError>;

// A new name beside `target` for a file or folder of this run's alone:
// hidden, marked, with the process id and a random part.
std::string newTemporaryName(const std::filesystem::path& target);
// The temporaries beside `target` whose process has ended.
std::vector<std::filesystem::path> staleTemporaries(const std::filesystem::path& target);

// The names of the entries of `folder` (UTF-8, without "." and ".."); none
// when it cannot be read, with the system's error in `error` when given.
// Listed with the system's own calls: the file-system library ends the
// process when memory runs out while it lists a folder.
std::optional<std::vector<std::string>> namesIn(const std::filesystem::path& folder,
                                                SystemError* error = nullptr);

// A new, empty folder at `path`, which must not exist.
Refusal makeNewFolder(const std::string& path);
// Puts the folder `fresh` in the place of `target` (missing, or a folder) in
// one step where the system can. `leftover` is then what is to be removed:
// the old folder under another name, or empty when there was none.
Refusal putFolderInPlace(const std::string& fresh, const std::string& target,
                         std::string& leftover);
// Removes `path` and, when it is a folder, all it holds; a link is removed,
// never followed. None when nothing of it is left, else the first error.
Refusal removeTree(const std::string& path);
// Undoes putFolderInPlace that left `leftover`: the old folder back at
// `target`, the new one back at `fresh`.
Refusal takeFolderBack(const std::string& fresh, const std::string& target,
                       const std::string& leftover);

// The path a file for `target` ends up at: a symbolic link is followed, so
// that the link stays and the file it names is replaced.
std::string resolvedTarget(const std::string& target);
// True when `path` itself is a symbolic link (or, on Windows, any reparse point).
bool isLink(const std::string& path);
// None when `target` is missing or a regular file; else why it cannot take
// a file (a folder, a device or a pipe).
Refusal checkTargetKind(const std::string& target);
// True when `target` is an existing device or pipe.
bool isStream(const std::string& target);
// True when `path` is an existing file this process may open for writing.
bool isWritableFile(const std::string& path);
// True when `code` says the system refused the access (permissions, policy).
bool isRefusal(int code);
// True unless the process `id` has certainly ended, as seen from here (the
// probe's answer where a test set one).
bool processIsRunning(std::uint64_t id);
bool ownerIsRunning(std::uint64_t id);

// A hold on a new file or folder of this run's that tells every other run
// that it is in use, wherever that run runs: in another process-id
// namespace or on another machine sharing the folder, where the process id
// in its name says nothing. Released when destroyed.
class TemporaryLock {
  public:
    TemporaryLock() = default;
    ~TemporaryLock() { release(); }
    TemporaryLock(TemporaryLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    TemporaryLock& operator=(TemporaryLock&& other) noexcept;
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;

    // Takes the hold on the file or folder `path`; none when the system gives none.
    static TemporaryLock take(const std::string& path, bool isFolder);
    void release();

  private:
    std::intptr_t handle_ = -1;
};
// True when some process holds the TemporaryLock of `path`.
bool isLockedByAnother(const std::string& path);
std::uint64_t currentProcessId();
// Moves `from` over `to` in one step, replacing it.
Refusal moveOver(const std::string& from, const std::string& to);
// The system's errors for an empty output name and for a folder named as the
// output.
SystemError noNameError();
SystemError folderError();
// None when the system lets what `path` holds be removed, as far as it can
// tell before trying: a folder must take changes; on Windows no entry may be
// read-only.
Refusal removalRefusal(const std::string& path, bool isFolder);
// Removes the regular file `path`, ignoring failure.
void removeFile(const std::string& path);

// Creates `path`, which must not exist, not even as a link, for reading and
// writing, shared for reading only.
Refusal createNewFile(const std::string& path, OutputFile::HandlesPtr& handles);
// Opens the existing device or pipe `path` for writing, without waiting for
// a reader.
Refusal openDevice(const std::string& path, OutputFile::HandlesPtr& handles);
Refusal writeBytes(OutputFile::Handles& handles, const std::uint8_t* bytes, std::size_t size);
// Sizes the file, reserves its space and maps a writable view of all of it
// in `pages`; `kind` says which step refused.
Refusal sizeAndMap(OutputFile::Handles& handles, std::uint64_t size, MappedPages pages,
                   FailureKind& kind);
// Starts the write-back of a range of the mapped file, where the system can.
void startWriteBack(OutputFile::Handles& handles, std::uint64_t offset, std::uint64_t length);
std::uint8_t* viewOf(OutputFile::Handles& handles);
// The file's length as the system holds it; none when it cannot tell.
std::optional<std::uint64_t> lengthOf(OutputFile::Handles& handles);
Refusal flushView(OutputFile::Handles& handles);
// Releases the view, then the mapping.
void releaseView(OutputFile::Handles& handles);
// Puts the file's data and its length on the disk.
Refusal syncFile(OutputFile::Handles& handles);
Refusal closeFile(OutputFile::Handles& handles);
// Frees the handles, releasing what they still hold without flushing it.
void freeHandles(OutputFile::HandlesPtr& handles);

// Writes all of `bytes` to standard output, switched to binary.
Refusal writeStandardOutput(const std::uint8_t* bytes, std::size_t size);

}  // namespace cartolux::output
